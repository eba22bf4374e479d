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
#include "engine/scene/model/model_format.h"
#include "engine/scene/model/skin_data.h"
#include "engine/scene/model/tristrip.h"

namespace XK {

namespace {

constexpr float kTolerance = 0.0001f;
constexpr int kMeshIndexLimit = 16381;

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
      f.normal = (i1 == i2) ? f.cornerNormal[0] : (i0 == i2 ? f.cornerNormal[1] : f.cornerNormal[2]);
    } else if (i1 == i2) {
      f.normal = f.cornerNormal[0];
    } else {
      xkV3 e1, e2, n;
      xk_V3_SubtractInto(&e1, Position(e, i1), Position(e, i0));
      xk_V3_SubtractInto(&e2, Position(e, i2), Position(e, i0));
      xk_V3_Cross(&n, e1, e2);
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

void xk_EditFaces_SmoothCornerNormals(Model* model) {
  ModelEditData* e = model->editData;
  if (model->flags & XK_MODEL_SPHERE_NORMALS) {
    for (EditFace& f : e->faces) {
      for (int k = 0; k < 3; ++k) xk_V3_NormaliseInto(&f.cornerNormal[k], Position(e, f.index[k]));
    }
    return;
  }
  struct Corner {
    xkV3 position;
    uint32_t mask;
    xkV3 faceNormal;
    xkV3* normal;
  };
  std::vector<Corner> corners;
  corners.reserve(e->faces.size() * 3);
  for (EditFace& f : e->faces) {
    const uint32_t mask = (e->flags & XK_EDIT_ONE_GROUP) ? 1u : f.group;
    for (int k = 0; k < 3; ++k) {
      f.cornerNormal[k] = f.normal;
      corners.push_back({Position(e, f.index[k]), mask, f.normal, &f.cornerNormal[k]});
    }
  }
  std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) {
    if (ExactLess(a.position, b.position)) return true;
    if (ExactLess(b.position, a.position)) return false;
    return a.mask < b.mask;
  });
  for (size_t start = 0; start < corners.size();) {
    size_t end = start + 1;
    while (end < corners.size() && xk_Vertex_CompareWithTolerance(corners[end].position, corners[start].position) == 0) {
      ++end;
    }
    for (size_t k = start; k < end; ++k) {
      for (size_t j = start; j < end; ++j) {
        if (j != k && (corners[k].mask & corners[j].mask)) {
          corners[k].mask |= corners[j].mask;
          xk_V3_Add(corners[k].normal, corners[j].faceNormal);
        }
      }
    }
    start = end;
  }
  for (Corner& c : corners) {
    if (xk_V3_LengthSquared(*c.normal) == 0.0f) {
      *c.normal = c.faceNormal;
    } else {
      xk_V3_Normalise(c.normal);
    }
  }
}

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

struct RenderVertex {
  ModelVertex v;
  int32_t editVertex;
  int32_t chainNext;
};

// A mesh while it is being built: its material, vertex range, indices relative to its first
// vertex and the geometry faces that belong to it.
struct BuildMesh {
  Material* material;
  int32_t first;
  int32_t end;
  std::vector<uint32_t> indices;
  std::vector<int32_t> faces;
};

bool Near(float a, float b) { return std::fabs(a - b) <= kTolerance; }

bool RenderVertexMatches(const RenderVertex& r, const xkV3& normal, const float* uv, uint32_t colour, uint32_t needs) {
  const VertexFormatCounts c = xk_VertexFormat_Counts(needs);
  if (c.normals && !(Near(r.v.normal.x, normal.x) && Near(r.v.normal.y, normal.y) && Near(r.v.normal.z, normal.z))) {
    return false;
  }
  if (c.texSets >= 1 && !(Near(r.v.uv0[0], uv[0]) && Near(r.v.uv0[1], uv[1]))) return false;
  if (c.texSets >= 2 && !(Near(r.v.uv1[0], uv[2]) && Near(r.v.uv1[1], uv[3]))) return false;
  if (c.colours && r.v.colour != colour) return false;
  return true;
}

uint32_t VertexNeeds(const Material* material) {
  if (!material) material = xk_Material_GetDefault();
  const uint32_t needs = material ? material->vertexNeeds : 0;
  return needs ? needs : XK_MODEL_DEFAULT_VERTEX_FORMAT;
}

class GeometryBuilder {
public:
  explicit GeometryBuilder(Model* model) : model_(model), e_(model->editData) {}

  int Run();

private:
  void OrderFaces();
  void AddFace(int32_t faceIndex);
  int32_t CornerVertex(const EditFace& f, int k);
  void CloseMesh();
  void FinishList(ModelMesh* out, const BuildMesh& mesh);
  bool Split(size_t meshIndex, int axis);
  void Compact();
  xkBox MeshBox(const BuildMesh& mesh) const;

  Model* model_;
  ModelEditData* e_;
  std::vector<RenderVertex> vertices_;
  std::vector<int32_t> chainHead_;
  std::vector<int32_t> chainTail_;
  std::vector<BuildMesh> meshes_;
  std::vector<ModelFace> faces_;
  BuildMesh* current_ = nullptr;
};

void GeometryBuilder::OrderFaces() {
  std::unordered_map<const Material*, int> ordinal;
  if (model_->geometry) {
    for (int i = 0; i < model_->geometry->MeshCount(); ++i) {
      ordinal.emplace(model_->geometry->meshes[size_t(i)].material, i + 1);
    }
  }
  int next = int(ordinal.size()) + 1;
  for (const EditFace& f : e_->faces) {
    if (ordinal.emplace(f.material, next).second) ++next;
  }
  e_->faceOrder.resize(e_->faces.size());
  for (size_t i = 0; i < e_->faceOrder.size(); ++i) e_->faceOrder[i] = int32_t(i);
  std::stable_sort(e_->faceOrder.begin(), e_->faceOrder.end(), [&](int32_t a, int32_t b) {
    return ordinal[e_->faces[size_t(a)].material] < ordinal[e_->faces[size_t(b)].material];
  });
}

int32_t GeometryBuilder::CornerVertex(const EditFace& f, int k) {
  const int32_t ev = f.index[k];
  const uint32_t needs = VertexNeeds(f.material);
  for (int32_t r = chainHead_[size_t(ev)]; r >= 0; r = vertices_[size_t(r)].chainNext) {
    if (r >= current_->first && RenderVertexMatches(vertices_[size_t(r)], f.cornerNormal[k], f.uv[k], f.colour[k], needs)) {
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
  const int32_t index = int32_t(vertices_.size());
  vertices_.push_back(rv);
  if (chainTail_[size_t(ev)] >= 0) {
    vertices_[size_t(chainTail_[size_t(ev)])].chainNext = index;
  } else {
    chainHead_[size_t(ev)] = index;
  }
  chainTail_[size_t(ev)] = index;
  ++e_->vertices[size_t(ev)].runLength;
  return index;
}

void GeometryBuilder::AddFace(int32_t faceIndex) {
  const EditFace& f = e_->faces[size_t(faceIndex)];
  if (!current_ || current_->material != f.material || current_->indices.size() >= size_t(kMeshIndexLimit)) {
    CloseMesh();
    meshes_.push_back({f.material, int32_t(vertices_.size()), 0, {}, {}});
    current_ = &meshes_.back();
  }
  ModelFace face{};
  for (int k = 0; k < 3; ++k) {
    const int32_t r = CornerVertex(f, k);
    face.index[k] = uint32_t(r);
    current_->indices.push_back(uint32_t(r - current_->first));
  }
  face.mesh = uint16_t(meshes_.size() - 1);
  face.aux = f.flags;
  current_->faces.push_back(int32_t(faces_.size()));
  faces_.push_back(face);
  e_->faceOrigin.push_back(faceIndex);
}

void GeometryBuilder::CloseMesh() {
  if (current_) current_->end = int32_t(vertices_.size());
  current_ = nullptr;
}

xkBox GeometryBuilder::MeshBox(const BuildMesh& mesh) const {
  xkBox box{{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f}};
  for (uint32_t i : mesh.indices) {
    const xkV3& p = vertices_[size_t(mesh.first) + i].v.position;
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  }
  return box;
}

void GeometryBuilder::FinishList(ModelMesh* out, const BuildMesh& mesh) {
  if (mesh.material) mesh.material->AddRef();
  out->material = mesh.material;
  out->listBase = mesh.first;
  out->listSpan = mesh.end - mesh.first;
  out->listCount = int32_t(mesh.indices.size());
  out->list.assign(mesh.indices.begin(), mesh.indices.end());
  out->strip.clear();
  out->stripCount = out->stripSpan = out->stripBase = 0;
  out->box = MeshBox(mesh);
  out->centre = {(out->box.min.x + out->box.max.x) * 0.5f, (out->box.min.y + out->box.max.y) * 0.5f,
                 (out->box.min.z + out->box.max.z) * 0.5f};
  float radius = 0.0f;
  for (uint32_t i : mesh.indices) {
    radius = std::max(radius, xk_V3_Distance(vertices_[size_t(mesh.first) + i].v.position, out->centre));
  }
  out->radius = radius;
}

bool GeometryBuilder::Split(size_t meshIndex, int axis) {
  BuildMesh& mesh = meshes_[meshIndex];
  const xkBox box = MeshBox(mesh);
  const float lo = (&box.min.x)[axis], hi = (&box.max.x)[axis];
  if (hi - lo <= model_->meshSplitSize) return false;
  xkPlane plane{{0.0f, 0.0f, 0.0f}, (lo + hi) * 0.5f};
  (&plane.n.x)[axis] = 1.0f;
  BuildMesh stay{mesh.material, mesh.first, mesh.end, {}, {}};
  BuildMesh moved{mesh.material, mesh.first, mesh.end, {}, {}};
  for (size_t t = 0; t < mesh.faces.size(); ++t) {
    const uint32_t* idx = &mesh.indices[3 * t];
    const xkV3 a = vertices_[size_t(mesh.first) + idx[0]].v.position;
    const xkV3 b = vertices_[size_t(mesh.first) + idx[1]].v.position;
    const xkV3 c = vertices_[size_t(mesh.first) + idx[2]].v.position;
    float front = 0.0f;
    xk_Triangle_PlaneAreaFraction(plane, &a, &b, &c, &front);
    BuildMesh& to = front < 0.5f ? stay : moved;
    to.indices.insert(to.indices.end(), idx, idx + 3);
    to.faces.push_back(mesh.faces[t]);
  }
  if (stay.faces.empty() || moved.faces.empty()) return false;
  const uint16_t movedNumber = uint16_t(meshes_.size());
  for (int32_t f : moved.faces) faces_[size_t(f)].mesh = movedNumber;
  meshes_[meshIndex] = std::move(stay);
  meshes_.push_back(std::move(moved));
  return true;
}

void GeometryBuilder::Compact() {
  for (EditVertex& v : e_->vertices) v.runLength = 0;
  std::vector<RenderVertex> placed;
  placed.reserve(vertices_.size());
  std::vector<int32_t> remap(vertices_.size(), -1);
  for (size_t m = 0; m < meshes_.size(); ++m) {
    BuildMesh& mesh = meshes_[m];
    std::fill(remap.begin(), remap.end(), -1);
    const int32_t first = int32_t(placed.size());
    for (uint32_t& index : mesh.indices) {
      const size_t old = size_t(mesh.first) + index;
      if (remap[old] < 0) {
        remap[old] = int32_t(placed.size());
        placed.push_back(vertices_[old]);
        ++e_->vertices[size_t(vertices_[old].editVertex)].runLength;
      }
      index = uint32_t(remap[old] - first);
    }
    for (int32_t f : mesh.faces) {
      for (uint32_t& corner : faces_[size_t(f)].index) corner = uint32_t(remap[corner]);
    }
    mesh.first = first;
    mesh.end = int32_t(placed.size());
  }
  vertices_.swap(placed);
}

int GeometryBuilder::Run() {
  for (EditVertex& v : e_->vertices) v.run = 0, v.runLength = 0;
  e_->faceOrigin.clear();
  e_->faceOrigin.reserve(e_->faces.size());
  OrderFaces();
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
    for (size_t m = 0; m < meshes_.size(); ++m) {
      for (int axis = 0; axis < 3; ++axis) {
        while (Split(m, axis)) {
        }
      }
    }
    Compact();
  }
  xk_Model_FreeGeometry(model_);
  ModelGeometry* g = xk_Model_CreateGeometry(model_);
  xk_ModelGeometry_AllocMeshes(g, int(meshes_.size()), nullptr);
  for (size_t m = 0; m < meshes_.size(); ++m) FinishList(&g->meshes[m], meshes_[m]);
  std::vector<ModelVertex> records(vertices_.size());
  for (size_t i = 0; i < vertices_.size(); ++i) records[i] = vertices_[i].v;
  g->faces = faces_;
  g->faceCount = int32_t(faces_.size());
  xk_ModelGeometry_SetVertices(int(records.size()), g, records.data());
  // The vertex map groups render vertices by the edit vertex they came from.
  e_->vertexMap.assign(vertices_.size(), 0);
  int32_t at = 0;
  for (EditVertex& v : e_->vertices) {
    v.run = at;
    at += v.runLength;
  }
  std::vector<int32_t> fill(e_->vertices.size(), 0);
  for (size_t i = 0; i < vertices_.size(); ++i) {
    const size_t ev = size_t(vertices_[i].editVertex);
    e_->vertexMap[size_t(e_->vertices[ev].run + fill[ev]++)] = int32_t(i);
  }
  if (!(e_->flags & XK_EDIT_NO_STRIPS) && !(xk_ModelFlags() & XK_MODELFLAGS_NO_STRIPS)) {
    xk_Model_BuildTriStrips(model_);
  }
  xk_Model_UploadGeometry(model_);
  return 0;
}

} // namespace

int xk_Model_BuildDrawableGeometry(Model* model) {
  if (!model->editData) return ERR_INVALID_PARAMETER;
  return GeometryBuilder(model).Run();
}

void xk_Model_RefreshPositions(Model* model) {
  ModelGeometry* g = model->geometry;
  const ModelEditData* e = model->editData;
  if (!g || !e || g->positions[0].empty()) return;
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
      welded.push_back({corners[c].position, 0, 0});
    }
    e->faces[size_t(corners[c].face)].index[corners[c].corner] = int32_t(welded.size() - 1);
  }
  e->vertices.swap(welded);
}

} // namespace XK
