#include "engine/scene/model/model_file_old.h"

#include <algorithm>
#include <cfloat>

#include "engine/maths/vector.h"
#include "engine/scene/model/model_file_local.h"

namespace XK {

namespace {

void GrowBox(xkBox* box, const xkV3& p) {
  box->min = {std::min(box->min.x, p.x), std::min(box->min.y, p.y), std::min(box->min.z, p.z)};
  box->max = {std::max(box->max.x, p.x), std::max(box->max.y, p.y), std::max(box->max.z, p.z)};
}

// Calls visit(position) for every vertex the mesh's strip and list reference.
template <typename Visit>
void ForMeshVertices(const ModelGeometry& g, const ModelMesh& mesh, Visit visit) {
  const auto& positions = g.positions[0];
  auto run = [&](const std::vector<uint16_t>& indices, int32_t count, int32_t base) {
    for (int32_t i = 0; i < count && size_t(i) < indices.size(); ++i) {
      const size_t v = size_t(base) + indices[size_t(i)];
      if (v < positions.size()) visit(positions[v]);
    }
  };
  run(mesh.strip, mesh.stripCount, mesh.stripBase);
  run(mesh.list, mesh.listCount, mesh.listBase);
}

} // namespace

void xk_Model_RecomputeMeshBounds(Model* model) {
  ModelGeometry* g = model->geometry;
  if (!g) return;
  for (ModelMesh& mesh : g->meshes) {
    xkBox box{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    bool any = false;
    ForMeshVertices(*g, mesh, [&](const xkV3& p) { GrowBox(&box, p), any = true; });
    mesh.box = box;
    mesh.centre = {};
    mesh.radius = 0.0f;
    if (!any) continue;
    mesh.centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    ForMeshVertices(*g, mesh, [&](const xkV3& p) { mesh.radius = std::max(mesh.radius, xk_V3_Distance(p, mesh.centre)); });
  }
}

int xk_Model_RecomputeMeshCentres(Model* model) {
  ModelGeometry* g = model->geometry;
  if (!g || g->positions[0].empty()) return ERR_MODEL_NO_GEOMETRY;
  for (ModelMesh& mesh : g->meshes) {
    xkBox box{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    bool any = false;
    ForMeshVertices(*g, mesh, [&](const xkV3& p) { GrowBox(&box, p), any = true; });
    mesh.centre = any ? xkV3{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f}
                      : xkV3{};
  }
  return 0;
}

void xk_EditData_RemoveDegenerateFaces(Model* model) {
  ModelEditData* e = model->editData;
  auto degenerate = [e](const EditFace& f) {
    xkV3 a, b, n;
    xk_V3_SubtractInto(&a, e->vertices[size_t(f.index[1])].position, e->vertices[size_t(f.index[0])].position);
    xk_V3_SubtractInto(&b, e->vertices[size_t(f.index[2])].position, e->vertices[size_t(f.index[0])].position);
    xk_V3_Cross(&n, a, b);
    return xk_V3_Length(n) <= 1.1920929e-7f;
  };
  if (std::all_of(e->faces.begin(), e->faces.end(), degenerate)) return;
  e->faces.erase(std::remove_if(e->faces.begin(), e->faces.end(), degenerate), e->faces.end());
}

void xk_EditData_RemoveUnusedVertices(Model* model) {
  ModelEditData* e = model->editData;
  std::vector<int32_t> remap(e->vertices.size(), -1);
  for (const EditFace& f : e->faces) {
    for (int32_t i : f.index) remap[size_t(i)] = 0;
  }
  std::vector<EditVertex> kept;
  for (size_t v = 0; v < remap.size(); ++v) {
    if (remap[v] == 0) {
      remap[v] = int32_t(kept.size());
      kept.push_back(e->vertices[v]);
    }
  }
  for (EditFace& f : e->faces) {
    for (int32_t& i : f.index) i = remap[size_t(i)];
  }
  e->vertices.swap(kept);
}

bool xk_ModelFile_IsOldVersion(uint16_t) { return false; }

Model* xk_Model_ReadOldVersion(ModelByteReader&, uint16_t, uint32_t, const char*) { return nullptr; }

} // namespace XK
