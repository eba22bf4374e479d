/*
 * Turns a model's editable faces and vertices into drawable meshes. xk_Model_BuildGeometry runs
 * the steps its options select: planes, corner normals, bounds, then a full build or a position
 * refresh, and skin data last. A full build merges matching face corners into render vertices,
 * groups them by material, replaces the old geometry and uploads it. It also records in vertexMap,
 * run and runLength which render vertices came from which edit vertex, and
 * xk_Model_RefreshPositions depends on that record to move vertices without rebuilding.
 */
#include "engine/materials/material_lookup.h"
#include "engine/scene/model/model_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/foundation/core/error.h"
#include "engine/materials/material.h"
#include "engine/maths/queries.h"
#include "engine/maths/vector.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_buffers.h"
#include "engine/scene/model/model_build_local.h"
#include "engine/scene/model/model_format.h"
#include "engine/scene/model/skin_data.h"
#include "engine/scene/model/tristrip.h"

namespace XK {

namespace {

constexpr float kTolerance = 0.0001f;
// Tested before a face is added, so a mesh can pass it by one face: at 16380 indices one more
// fits, making 16383, or 5461 triangles. Mesh-relative indices therefore fit the 16-bit lists.
constexpr int kMeshIndexLimit = 16381;

// Sorting needs an exact order, since a comparison with tolerance is not transitive. Tolerance is
// applied afterwards, between neighbours in the sorted list.
bool ExactLess(const xkV3& a, const xkV3& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

const xkV3& Position(const ModelEditData* e, int32_t i) { return e->vertices[size_t(i)].position; }

} // namespace

void xk_EditFaces_ComputePlanes(Model* model) {
  ModelEditData* e = model->editData;
  for (EditFace& f : e->faces) {
    const int32_t i0 = f.index[0], i1 = f.index[1], i2 = f.index[2];
    if (i0 == i1 || i0 == i2) {
      // A face with a repeated index has no plane of its own and takes the normal of its odd
      // corner: indices 5, 5, 7 use corner 2. If all three are equal, corner 0 is used. degenerate
      // is left as it was.
      f.normal = (i1 == i2) ? f.cornerNormal[0] : (i0 == i2 ? f.cornerNormal[1] : f.cornerNormal[2]);
    } else if (i1 == i2) {
      f.normal = f.cornerNormal[0];
    } else {
      xkV3 e1, e2, n;
      xk_V3_SubtractInto(&e1, Position(e, i1), Position(e, i0));
      xk_V3_SubtractInto(&e2, Position(e, i2), Position(e, i0));
      xk_V3_Cross(&n, e1, e2);
      // Three different indices can still span no area. Such a face gets a placeholder normal, and
      // GeometryBuilder::Run leaves it out.
      if (xk_V3_Length(n) <= 1.1920929e-7f) {
        f.degenerate = 1;
        n = {0.0f, 0.0f, 1.0f};
      } else {
        xk_V3_Normalise(&n);
        f.degenerate = 0;
      }
      f.normal = n;
    }
    f.distance = xk_V3_Dot(f.normal, Position(e, i0));
  }
}

void xk_Corners_Sort(std::vector<CornerRecord>* corners) {
  std::sort(corners->begin(), corners->end(), [](const CornerRecord& a, const CornerRecord& b) {
    if (ExactLess(a.position, b.position)) return true;
    if (ExactLess(b.position, a.position)) return false;
    return a.mask < b.mask;
  });
}

// Needs f.normal from xk_EditFaces_ComputePlanes. The corner records point into e->faces, so that
// vector must not be resized while they are in use.
void xk_EditFaces_SmoothCornerNormals(Model* model) {
  ModelEditData* e = model->editData;
  if (model->flags & XK_MODEL_SPHERE_NORMALS) {
    for (EditFace& f : e->faces) {
      for (int k = 0; k < 3; ++k) xk_V3_NormaliseInto(&f.cornerNormal[k], Position(e, f.index[k]));
    }
    return;
  }
  std::vector<CornerRecord> corners;
  corners.reserve(e->faces.size() * 3);
  for (EditFace& f : e->faces) {
    const uint32_t mask = (e->flags & XK_EDIT_ONE_GROUP) ? 1u : f.group;
    for (int k = 0; k < 3; ++k) {
      f.cornerNormal[k] = f.normal;
      corners.push_back({Position(e, f.index[k]), mask, f.normal, &f.cornerNormal[k]});
    }
  }
  xk_Corners_Sort(&corners);
  for (size_t start = 0; start < corners.size();) {
    size_t end = start + 1;
    // Compared with the first corner of the run, not the previous one, so a chain of small gaps
    // cannot stretch the run.
    while (end < corners.size() && xk_Vertex_CompareWithTolerance(corners[end].position, corners[start].position) == 0) {
      ++end;
    }
    for (size_t k = start; k < end; ++k) {
      for (size_t j = start; j < end; ++j) {
        if (j != k && (corners[k].mask & corners[j].mask)) {
          // The mask grows during the walk, so smoothing can spread and depends on order. With
          // masks 1, 2, 3 the first corner joins the third and becomes 3; the second then meets
          // that widened mask and joins both. A face with mask 0 joins nothing and keeps its flat
          // normal.
          corners[k].mask |= corners[j].mask;
          xk_V3_Add(corners[k].normal, corners[j].faceNormal);
        }
      }
    }
    start = end;
  }
  for (CornerRecord& c : corners) {
    // Opposite normals can cancel out completely, and a zero vector has no direction to normalise.
    if (xk_V3_LengthSquared(*c.normal) == 0.0f) {
      *c.normal = c.faceNormal;
    } else {
      xk_V3_Normalise(c.normal);
    }
  }
}

// The box starts 0.001 around the first vertex, so even a flat model has some thickness. Other
// vertices add no padding: x values 0 then 4 give -0.001 to 4. Without vertices the old bounds
// stay.
void xk_Model_ComputeBounds(Model* model) {
  const ModelEditData* e = model->editData;
  if (e->vertices.empty()) return;
  const xkV3& p0 = e->vertices[0].position;
  xkBox box{{p0.x - 0.001f, p0.y - 0.001f, p0.z - 0.001f}, {p0.x + 0.001f, p0.y + 0.001f, p0.z + 0.001f}};
  for (const EditVertex& v : e->vertices) {
    box.min = {std::min(box.min.x, v.position.x), std::min(box.min.y, v.position.y), std::min(box.min.z, v.position.z)};
    box.max = {std::max(box.max.x, v.position.x), std::max(box.max.y, v.position.y), std::max(box.max.z, v.position.z)};
  }
  model->box = box;
  model->centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
  float radius = 0.0f;
  for (const EditVertex& v : e->vertices) radius = std::max(radius, xk_V3_Distance(v.position, model->centre));
  model->radius = radius;
}

namespace {

bool Near(float a, float b) { return std::fabs(a - b) <= kTolerance; }

} // namespace

// Compares just the attributes the format needs, so a corner may join a vertex that differs in an
// unused one. uv holds both sets in a row. Position is left to the caller, which searches the
// vertices of one edit vertex.
bool xk_RenderVertex_Matches(const RenderVertex& r, const xkV3& normal, const float* uv, uint32_t colour,
                             uint32_t needs) {
  const VertexFormatCounts c = xk_VertexFormat_Counts(needs);
  if (c.normals && !(Near(r.v.normal.x, normal.x) && Near(r.v.normal.y, normal.y) && Near(r.v.normal.z, normal.z))) {
    return false;
  }
  if (c.texSets >= 1 && !(Near(r.v.uv0[0], uv[0]) && Near(r.v.uv0[1], uv[1]))) return false;
  if (c.texSets >= 2 && !(Near(r.v.uv1[0], uv[2]) && Near(r.v.uv1[1], uv[3]))) return false;
  if (c.colours && r.v.colour != colour) return false;
  return true;
}

namespace {

uint32_t VertexNeeds(const Material* material) {
  if (!material) material = xk_Material_GetDefault();
  const uint32_t needs = material ? material->vertexNeeds : 0;
  return needs ? needs : XK_MODEL_DEFAULT_VERTEX_FORMAT;
}

xkBox MeshBox(const BuildMesh& mesh, const std::vector<RenderVertex>& vertices) {
  xkBox box{{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f}};
  for (uint32_t i : mesh.indices) {
    const xkV3& p = vertices[size_t(mesh.first) + i].v.position;
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  }
  return box;
}

// Serves a single build. New data gathers in build_ while the old geometry stays on the model,
// because the material sort still reads it. chainHead_ and chainTail_ hold, per edit vertex, the
// ends of a list linked through chainNext, with -1 for none.
class GeometryBuilder {
public:
  explicit GeometryBuilder(Model* model) : model_(model), e_(model->editData) {}

  int Run();

private:
  void AddFace(int32_t faceIndex);
  int32_t CornerVertex(const EditFace& f, int k);
  void CloseMesh();

  Model* model_;
  ModelEditData* e_;
  MeshBuild build_;
  std::vector<int32_t> chainHead_;
  std::vector<int32_t> chainTail_;
  // Points into build_.meshes, so it is reset before a push_back that could move the elements.
  BuildMesh* current_ = nullptr;
};

// Finds or adds the render vertex for one corner. Vertices before current_->first belong to
// earlier meshes and are not reused, which keeps a mesh's vertices in one contiguous range. A
// corner point where three flat faces of one mesh meet at right angles gets three render vertices
// and a runLength of 3.
int32_t GeometryBuilder::CornerVertex(const EditFace& f, int k) {
  std::vector<RenderVertex>& vertices = build_.vertices;
  const int32_t ev = f.index[k];
  const uint32_t needs = VertexNeeds(f.material);
  for (int32_t r = chainHead_[size_t(ev)]; r >= 0; r = vertices[size_t(r)].chainNext) {
    if (r >= current_->first &&
        xk_RenderVertex_Matches(vertices[size_t(r)], f.cornerNormal[k], f.uv[k], f.colour[k], needs)) {
      return r;
    }
  }
  RenderVertex rv{};
  rv.v.position = Position(e_, ev);
  rv.v.normal = f.cornerNormal[k];
  rv.v.colour = f.colour[k];
  rv.v.uv0[0] = f.uv[k][0], rv.v.uv0[1] = f.uv[k][1];
  rv.v.uv1[0] = f.uv[k][2], rv.v.uv1[1] = f.uv[k][3];
  rv.editVertex = ev;
  rv.chainNext = -1;
  const int32_t index = int32_t(vertices.size());
  vertices.push_back(rv);
  if (chainTail_[size_t(ev)] >= 0) {
    vertices[size_t(chainTail_[size_t(ev)])].chainNext = index;
  } else {
    chainHead_[size_t(ev)] = index;
  }
  chainTail_[size_t(ev)] = index;
  ++e_->vertices[size_t(ev)].runLength;
  return index;
}

// Expects faces grouped by material, since a change of material starts a new mesh. Face indices
// count over the whole geometry and mesh indices from first: with first 100, vertex 103 is stored
// as 103 and 3. faceOrigin grows in step with build_.faces.
void GeometryBuilder::AddFace(int32_t faceIndex) {
  const EditFace& f = e_->faces[size_t(faceIndex)];
  if (!current_ || current_->material != f.material || current_->indices.size() >= size_t(kMeshIndexLimit)) {
    CloseMesh();
    build_.meshes.push_back({f.material, int32_t(build_.vertices.size()), 0, {}, {}});
    current_ = &build_.meshes.back();
  }
  ModelFace face{};
  for (int k = 0; k < 3; ++k) {
    const int32_t r = CornerVertex(f, k);
    face.index[k] = uint32_t(r);
    current_->indices.push_back(uint32_t(r - current_->first));
  }
  face.mesh = uint16_t(build_.meshes.size() - 1);
  face.aux = f.flags;
  current_->faces.push_back(int32_t(build_.faces.size()));
  build_.faces.push_back(face);
  e_->faceOrigin.push_back(faceIndex);
}

void GeometryBuilder::CloseMesh() {
  if (current_) current_->end = int32_t(build_.vertices.size());
  current_ = nullptr;
}

int GeometryBuilder::Run() {
  for (EditVertex& v : e_->vertices) v.run = 0, v.runLength = 0;
  e_->faceOrigin.clear();
  e_->faceOrigin.reserve(e_->faces.size());
  // Must run before xk_Model_FreeGeometry, because it reads the materials of the existing meshes.
  xk_EditFaces_SortByMaterial(e_, model_->geometry);
  chainHead_.assign(e_->vertices.size(), -1);
  chainTail_.assign(e_->vertices.size(), -1);
  for (int32_t f : e_->faceOrder) {
    const EditFace& face = e_->faces[size_t(f)];
    if ((face.flags & XK_EDITFACE_SKIP) || face.degenerate) continue;
    bool inRange = true;
    for (int32_t i : face.index) inRange = inRange && i >= 0 && i < e_->VertexCount();
    if (inRange) AddFace(f);
  }
  CloseMesh();
  if (model_->flags & XK_MODEL_SPLIT_MESHES) {
    model_->flags |= XK_MODEL_MESHES_SPLIT;
    // The size is read again on each turn, since a split appends a mesh that must be tested on all
    // three axes too.
    for (size_t m = 0; m < build_.meshes.size(); ++m) {
      for (int axis = 0; axis < 3; ++axis) {
        while (xk_ModelMesh_Split(&build_, m, axis, model_->meshSplitSize)) {
        }
      }
    }
    xk_Model_CompactMeshVertices(&build_, e_);
  }
  xk_Model_FreeGeometry(model_);
  ModelGeometry* g = xk_Model_CreateGeometry(model_);
  const std::vector<RenderVertex>& vertices = build_.vertices;
  xk_ModelGeometry_AllocMeshes(g, int(build_.meshes.size()), nullptr);
  for (size_t m = 0; m < build_.meshes.size(); ++m) xk_ModelMesh_FinishList(&g->meshes[m], build_.meshes[m], vertices);
  std::vector<ModelVertex> records(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) records[i] = vertices[i].v;
  // Set before xk_ModelGeometry_SetVertices, which computes tangents from the faces.
  g->faces = build_.faces;
  g->faceCount = int32_t(build_.faces.size());
  xk_ModelGeometry_SetVertices(int(records.size()), g, records.data());
  // The vertex map groups render vertices by the edit vertex they came from.
  e_->vertexMap.assign(vertices.size(), 0);
  int32_t at = 0;
  // Running sums of runLength give the start of each group: lengths 2, 1, 3 give runs 0, 2, 3. The
  // lengths add up to the render vertex count, so the map is filled exactly.
  for (EditVertex& v : e_->vertices) {
    v.run = at;
    at += v.runLength;
  }
  std::vector<int32_t> fill(e_->vertices.size(), 0);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const size_t ev = size_t(vertices[i].editVertex);
    e_->vertexMap[size_t(e_->vertices[ev].run + fill[ev]++)] = int32_t(i);
  }
  if (!(e_->flags & XK_EDIT_NO_STRIPS) && !(xk_ModelFlags() & XK_MODELFLAGS_NO_STRIPS)) {
    xk_Model_BuildTriStrips(model_);
  }
  xk_Model_UploadGeometry(model_);
  return 0;
}

} // namespace

// Existing materials get their ordinal from their first mesh, which helps keep mesh order across
// rebuilds. For meshes A and B and a new material D, the ordinals are 1, 2 and 3. The stable sort
// keeps face order within a material.
void xk_EditFaces_SortByMaterial(ModelEditData* e, const ModelGeometry* existing) {
  std::unordered_map<const Material*, int> ordinal;
  if (existing) {
    for (int i = 0; i < existing->MeshCount(); ++i) ordinal.emplace(existing->meshes[size_t(i)].material, i + 1);
  }
  int next = int(ordinal.size()) + 1;
  for (const EditFace& f : e->faces) {
    if (ordinal.emplace(f.material, next).second) ++next;
  }
  e->faceOrder.resize(e->faces.size());
  for (size_t i = 0; i < e->faceOrder.size(); ++i) e->faceOrder[i] = int32_t(i);
  std::stable_sort(e->faceOrder.begin(), e->faceOrder.end(), [&](int32_t a, int32_t b) {
    return ordinal[e->faces[size_t(a)].material] < ordinal[e->faces[size_t(b)].material];
  });
}

// Takes a material reference for the mesh, which xk_Model_FreeGeometry releases. Bounds cover just
// the vertices the indices use.
void xk_ModelMesh_FinishList(ModelMesh* out, const BuildMesh& mesh, const std::vector<RenderVertex>& vertices) {
  if (mesh.material) mesh.material->AddRef();
  out->material = mesh.material;
  out->listBase = mesh.first;
  out->listSpan = mesh.end - mesh.first;
  out->listCount = int32_t(mesh.indices.size());
  out->list.assign(mesh.indices.begin(), mesh.indices.end());
  out->strip.clear();
  out->stripCount = out->stripSpan = out->stripBase = 0;
  out->box = MeshBox(mesh, vertices);
  out->centre = {(out->box.min.x + out->box.max.x) * 0.5f, (out->box.min.y + out->box.max.y) * 0.5f,
                 (out->box.min.z + out->box.max.z) * 0.5f};
  float radius = 0.0f;
  for (uint32_t i : mesh.indices) {
    radius = std::max(radius, xk_V3_Distance(vertices[size_t(mesh.first) + i].v.position, out->centre));
  }
  out->radius = radius;
}

// Halves a mesh at the middle of its box, so an extent of 0 to 10 is divided at 5. Triangles are
// not cut; each goes whole to one side by its area fraction, with exactly half going to moved.
// Both parts still share the old vertex range until xk_Model_CompactMeshVertices runs.
bool xk_ModelMesh_Split(MeshBuild* build, size_t meshIndex, int axis, float splitSize) {
  const std::vector<RenderVertex>& vertices = build->vertices;
  BuildMesh& mesh = build->meshes[meshIndex];
  const xkBox box = MeshBox(mesh, vertices);
  const float lo = (&box.min.x)[axis], hi = (&box.max.x)[axis];
  if (hi - lo <= splitSize) return false;
  xkPlane plane{{0.0f, 0.0f, 0.0f}, (lo + hi) * 0.5f};
  (&plane.n.x)[axis] = 1.0f;
  BuildMesh stay{mesh.material, mesh.first, mesh.end, {}, {}};
  BuildMesh moved{mesh.material, mesh.first, mesh.end, {}, {}};
  for (size_t t = 0; t < mesh.faces.size(); ++t) {
    const uint32_t* idx = &mesh.indices[3 * t];
    const xkV3 a = vertices[size_t(mesh.first) + idx[0]].v.position;
    const xkV3 b = vertices[size_t(mesh.first) + idx[1]].v.position;
    const xkV3 c = vertices[size_t(mesh.first) + idx[2]].v.position;
    float front = 0.0f;
    xk_Triangle_PlaneAreaFraction(plane, &a, &b, &c, &front);
    BuildMesh& to = front < 0.5f ? stay : moved;
    to.indices.insert(to.indices.end(), idx, idx + 3);
    to.faces.push_back(mesh.faces[t]);
  }
  // With all faces on one side nothing is gained, and returning false ends the caller's loop.
  // Otherwise each part has fewer faces than before.
  if (stay.faces.empty() || moved.faces.empty()) return false;
  const uint16_t movedNumber = uint16_t(build->meshes.size());
  for (int32_t f : moved.faces) build->faces[size_t(f)].mesh = movedNumber;
  build->meshes[meshIndex] = std::move(stay);
  build->meshes.push_back(std::move(moved));
  return true;
}

// Gives each mesh its own contiguous vertices again. remap is reset per mesh, so shared vertices
// are duplicated: meshes using 0 to 3 and 2 to 5 become ranges 0 to 4 and 4 to 8, ends excluded.
// runLength is recounted to match. chainNext keeps old numbers, so chains must not be followed
// afterwards.
int xk_Model_CompactMeshVertices(MeshBuild* build, ModelEditData* e) {
  std::vector<RenderVertex>& vertices = build->vertices;
  for (EditVertex& v : e->vertices) v.runLength = 0;
  std::vector<RenderVertex> placed;
  placed.reserve(vertices.size());
  std::vector<int32_t> remap(vertices.size(), -1);
  for (BuildMesh& mesh : build->meshes) {
    std::fill(remap.begin(), remap.end(), -1);
    const int32_t first = int32_t(placed.size());
    for (uint32_t& index : mesh.indices) {
      const size_t old = size_t(mesh.first) + index;
      if (remap[old] < 0) {
        remap[old] = int32_t(placed.size());
        placed.push_back(vertices[old]);
        ++e->vertices[size_t(vertices[old].editVertex)].runLength;
      }
      index = uint32_t(remap[old] - first);
    }
    for (int32_t f : mesh.faces) {
      for (uint32_t& corner : build->faces[size_t(f)].index) corner = uint32_t(remap[corner]);
    }
    // Changed last, because the index loop still needs the old first.
    mesh.first = first;
    mesh.end = int32_t(placed.size());
  }
  vertices.swap(placed);
  return int(vertices.size());
}

int xk_Model_BuildDrawableGeometry(Model* model) {
  if (!model->editData) return ERR_INVALID_PARAMETER;
  return GeometryBuilder(model).Run();
}

void xk_Model_RefreshPositions(Model* model) {
  ModelGeometry* g = model->geometry;
  const ModelEditData* e = model->editData;
  if (!g || !e || g->positions[0].empty()) return;
  // Without this mark xk_ModelGeometry_RefreshVertexBuffer would return before uploading. Normals
  // and mesh bounds are not recomputed here.
  g->changeMarks |= XK_MODEL_FACES_CHANGED;
  for (const EditVertex& v : e->vertices) {
    for (int k = 0; k < v.runLength; ++k) {
      const size_t at = size_t(v.run + k);
      if (at < e->vertexMap.size() && size_t(e->vertexMap[at]) < g->positions[0].size()) {
        g->positions[0][size_t(e->vertexMap[at])] = v.position;
      }
    }
  }
  xk_ModelGeometry_RefreshVertexBuffer(g);
}

// Planes come before normals, which start from the face normals. A requested rebuild skips the
// format check and takes precedence over a position refresh. Skin data follows a successful
// geometry step, because a full build replaces the geometry along with its skeleton.
int xk_Model_BuildGeometry(Model* model, Model* /*source*/, uint32_t options) {
  if (!model->editData) return ERR_INVALID_PARAMETER;
  if (options & XK_BUILD_PLANES) xk_EditFaces_ComputePlanes(model);
  if (options & XK_BUILD_NORMALS) xk_EditFaces_SmoothCornerNormals(model);
  if (options & XK_BUILD_BOUNDS) xk_Model_ComputeBounds(model);
  const bool withSkin = (options & XK_BUILD_SKIN) && (model->editData->flags & XK_EDIT_HAS_SKIN);
  bool rebuild = options & XK_BUILD_REBUILD;
  int result = 0;
  if ((options & XK_BUILD_CHECK_FORMAT) && !rebuild) {
    if (!model->geometry) {
      result = xk_Model_BuildDrawableGeometry(model);
      if (result == 0 && withSkin) {
        xk_Model_BuildSkinData(model);
        xk_Model_RefreshSkinStreams(model);
      }
      return result;
    }
    xk_Model_MarkChanged(model, 2);
    rebuild = xk_Model_SetVertexFormat(model, -1);
    xk_Model_CommitChanges(model, 0);
  }
  if (!model->geometry || rebuild) {
    result = xk_Model_BuildDrawableGeometry(model);
  } else if (options & XK_BUILD_REFRESH_POSITIONS) {
    xk_Model_RefreshPositions(model);
  }
  if (result == 0 && withSkin) {
    xk_Model_BuildSkinData(model);
    xk_Model_RefreshSkinStreams(model);
  }
  return result;
}

// Merges vertices by position and renumbers the face corners: sorted corners at x = 0, 0 and 1
// give two vertices and indices 0, 0, 1. Each merged vertex takes the position of the first corner
// in its run, and vertices no face uses disappear.
void xk_EditData_WeldVertices(Model* model) {
  ModelEditData* e = model->editData;
  struct Corner {
    xkV3 position;
    int32_t face;
    int32_t corner;
  };
  std::vector<Corner> corners;
  for (size_t f = 0; f < e->faces.size(); ++f) {
    for (int k = 0; k < 3; ++k) {
      const int32_t i = e->faces[f].index[k];
      if (i >= 0 && i < e->VertexCount()) corners.push_back({Position(e, i), int32_t(f), k});
    }
  }
  std::stable_sort(corners.begin(), corners.end(),
                   [](const Corner& a, const Corner& b) { return ExactLess(a.position, b.position); });
  std::vector<EditVertex> welded;
  for (size_t c = 0; c < corners.size(); ++c) {
    if (welded.empty() || xk_Vertex_CompareWithTolerance(corners[c].position, welded.back().position) != 0) {
      // With a run length of zero, xk_Model_RefreshPositions moves nothing until the next full
      // build.
      welded.push_back({corners[c].position, 0, 0});
    }
    e->faces[size_t(corners[c].face)].index[corners[c].corner] = int32_t(welded.size() - 1);
  }
  e->vertices.swap(welded);
}

} // namespace XK
