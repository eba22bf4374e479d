/*
 * Turns an old-layout model body into a finished model, and holds repair passes over meshes and
 * edit data. The reader checks its counts against the bytes left, copies fixed-size vertex and
 * face records into new edit data and loads the named materials. It then welds, drops faces with
 * almost no area, drops vertices no face uses and builds geometry from the rest. The two recompute
 * functions work on finished geometry instead, walking the vertices that strips and lists point
 * to. The edit-data passes index vertices straight from the faces, so face indices must be in
 * range before they run.
 */
#include "engine/scene/model/model_file_old.h"

#include <algorithm>
#include <cfloat>

#include <cstring>
#include <string>

#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"
#include "engine/materials/material.h"
#include "engine/maths/vector.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_file_local.h"
#include "engine/scene/progress.h"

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
    // A count larger than the index array stops at the array's end, and an index past the last
    // position is passed over.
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
    // The box starts inside out, so the first vertex becomes both its minimum and its maximum.
    xkBox box{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    bool any = false;
    ForMeshVertices(*g, mesh, [&](const xkV3& p) { GrowBox(&box, p), any = true; });
    mesh.box = box;
    mesh.centre = {};
    mesh.radius = 0.0f;
    // A mesh that references no vertices keeps a zero centre and radius, since the midpoint of an
    // untouched box means nothing.
    if (!any) continue;
    mesh.centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    // This needs a second walk because the centre is known only once the whole box is. The radius
    // is the distance to the farthest vertex, which can be less than half the box's diagonal.
    ForMeshVertices(*g, mesh, [&](const xkV3& p) { mesh.radius = std::max(mesh.radius, xk_V3_Distance(p, mesh.centre)); });
  }
}

// Unlike the bounds pass, this leaves each mesh's box and radius as they were.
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
    // The cross product of two edges is twice the triangle's area in length. Corners at x = 0, 1
    // and 2 on one line give 0, so that face counts as degenerate.
    return xk_V3_Length(n) <= 1.1920929e-7f;
  };
  // When every face is degenerate they all stay, so this pass never empties a model. An empty face
  // list returns here too.
  if (std::all_of(e->faces.begin(), e->faces.end(), degenerate)) return;
  e->faces.erase(std::remove_if(e->faces.begin(), e->faces.end(), degenerate), e->faces.end());
}

void xk_EditData_RemoveUnusedVertices(Model* model) {
  ModelEditData* e = model->editData;
  // The table first marks vertices as unused (-1) or used (0), then holds each used vertex's new
  // index. With four vertices and faces using 0, 2 and 3 it ends as 0, -1, 1, 2. Each entry is
  // tested once, before it is overwritten, so a new index of 0 is not mistaken for the mark.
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

bool xk_ModelFile_IsOldVersion(uint16_t version) { return version == 0x0402 || version == 0x0403; }

namespace {

constexpr int kMaxOldMaterials = 1024;
constexpr int kOldNameBytes = 17;

// Loads the named materials beside the model so later lookups find them; the faces keep their
// material index in the group value and no material.
void LoadOldMaterials(ModelByteReader& r, int count, const char* path) {
  std::string folder = path ? path : "";
  const size_t slash = folder.find_last_of("/\\");
  // The trailing slash stays, so "a/b/crate.mdl" gives "a/b/". A path without a slash gives an
  // empty folder and the bare material name.
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  xk_Progress_BeginStage(count);
  xk_Progress_SetText("Loading materials...");
  for (int i = 0; i < count; ++i) {
    // One byte more than the stored field keeps the name terminated even when all 17 bytes are
    // used.
    char name[kOldNameBytes + 1] = {};
    r.Bytes(name, kOldNameBytes);
    if (Material* material = xk_ModelFile_LoadMaterial(folder + name, nullptr)) material->Release();
    xk_Progress_Step();
  }
  xk_Progress_EndStage();
}

} // namespace

Model* xk_Model_ReadOldVersion(ModelByteReader& r, uint16_t version, uint32_t, const char* path) {
  const uint16_t vertices = r.U16(), faces = r.U16(), materials = r.U16();
  const uint32_t editFlags = r.U32();
  r.Skip(4);
  const uint64_t vertexBytes = version == 0x0402 ? 36 : 44;
  // All records are measured here, before anything is allocated, which lets the loops below copy
  // straight from the read position. For 0x0402, 8 vertices, 12 faces and 1 material need 288 +
  // 240 + 17 = 545 bytes.
  if (r.failed || !r.Has(vertices * vertexBytes + faces * 20ull + materials * uint64_t(kOldNameBytes))) return nullptr;
  if (materials > kMaxOldMaterials) {
    xk_Log_Printf("model %s: TOO MANY MATERIALS (%d)\n", path ? path : "", materials);
    xk_SetLastError(ERR_BAD_DATA);
    return nullptr;
  }
  // Edit data even for a file of no vertices or faces (the counts alone make none).
  Model* model = xk_Model_Create(0, 0);
  if (!model || !xk_Model_CreateEditData(model, vertices, faces)) return nullptr;
  ModelEditData* e = model->editData;
  e->flags = editFlags;
  std::string name = path ? path : "";
  const size_t slash = name.find_last_of("/\\");
  // The folder goes first, so that a dot in a folder name is not taken for the start of the
  // extension.
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  xk_Model_SetName(model, name.c_str());
  std::vector<xkV2> uv(vertices);
  for (size_t v = 0; v < vertices; ++v) {
    const uint8_t* record = r.at;
    std::memcpy(&e->vertices[v].position, record, 12);
    // Only the position at byte 0 and the texture coordinates at byte 24 are used; the rest of the
    // record is stepped over.
    std::memcpy(&uv[v], record + 24, 8);
    r.Skip(vertexBytes);
  }
  for (EditFace& f : e->faces) {
    const uint8_t* record = r.at;
    uint16_t index[3], material;
    std::memcpy(index, record, 6);
    std::memcpy(&material, record + 18, 2);
    r.Skip(20);
    for (int k = 0; k < 3; ++k) {
      if (index[k] >= vertices) {
        model->Release();
        xk_SetLastError(ERR_BAD_DATA);
        return nullptr;
      }
      f.index[k] = index[k];
      // The file stores texture coordinates per vertex but edit data keeps them per face corner,
      // so each corner gets a copy.
      f.uv[k][0] = uv[index[k]].x, f.uv[k][1] = uv[index[k]].y;
      f.colour[k] = 0xFFFFFFFF;
    }
    f.group = material;
  }
  LoadOldMaterials(r, materials, path);
  // The order matters: removing faces can leave vertices without a user, so unused vertices go
  // last, and the geometry is built from the cleaned edit data.
  xk_EditData_WeldVertices(model);
  xk_EditData_RemoveDegenerateFaces(model);
  xk_EditData_RemoveUnusedVertices(model);
  xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  return model;
}

} // namespace XK
