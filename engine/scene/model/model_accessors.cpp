/*
 * Gives access to a model's geometry, whose vertices are stored as parallel streams, one per
 * attribute, any of which may be absent. The vertex functions gather those streams into one
 * ModelVertex or scatter it back. Direct edits set no change marks, so a caller marks the model
 * with xk_Model_MarkChanged and then calls xk_Model_CommitChanges to refresh the device buffer;
 * xk_Model_Transform does both itself when there is no edit data. Changing the vertex format adds
 * or drops whole streams and keeps the byte account in step. Models named in scene records are
 * offered to an application hook before the normal load by name.
 */
#include "engine/scene/model/model_accessors.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>

#include "engine/foundation/bits/bit_pack.h"
#include "engine/maths/matrix.h"
#include "engine/maths/plane.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_buffers.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/model/model_format.h"
#include "engine/scene/model/skeleton.h"

namespace XK {

// Only fields whose stream exists are written; the others keep what the caller had in them, so
// initialise the record first. Tangents, binormals and the further position, colour and texture
// streams are not part of this form.
void xk_Model_GetVertex(const Model* model, int i, ModelVertex* out) {
  const ModelGeometry* g = model->geometry;
  const size_t v = size_t(i);
  if (!g->positions[0].empty()) out->position = g->positions[0][v];
  if (!g->normals[0].empty()) out->normal = g->normals[0][v];
  if (!g->texCoords[0].empty()) std::memcpy(out->uv0, &g->texCoords[0][v], 8);
  if (!g->texCoords[1].empty()) std::memcpy(out->uv1, &g->texCoords[1][v], 8);
  if (!g->colours[0].empty()) out->colour = g->colours[0][v];
}

// Fields whose stream is absent are ignored: writing a colour to a model without a colour stream
// does not create one.
void xk_Model_SetVertex(Model* model, int i, const ModelVertex& in) {
  ModelGeometry* g = model->geometry;
  const size_t v = size_t(i);
  if (!g->positions[0].empty()) g->positions[0][v] = in.position;
  if (!g->normals[0].empty()) g->normals[0][v] = in.normal;
  if (!g->texCoords[0].empty()) std::memcpy(&g->texCoords[0][v], in.uv0, 8);
  if (!g->texCoords[1].empty()) std::memcpy(&g->texCoords[1][v], in.uv1, 8);
  if (!g->colours[0].empty()) g->colours[0][v] = in.colour;
}

void xk_Model_GetPosition(const Model* model, int i, xkV3* out) {
  if (!model->geometry->positions[0].empty()) {
    *out = model->geometry->positions[0][size_t(i)];
  }
}

// Unlike xk_Model_GetPosition, this requires the position stream to exist.
void xk_Model_SetPosition(Model* model, int i, const xkV3& in) { model->geometry->positions[0][size_t(i)] = in; }

void xk_Model_GetFace(const Model* model, int f, ModelFace* out) { *out = model->geometry->faces[size_t(f)]; }
uint16_t xk_Model_GetFaceAux(const Model* model, int f) { return model->geometry->faces[size_t(f)].aux; }
// The pointer leads into the geometry's own vector and is valid only until that vector is resized
// or freed.
void xk_Model_GetFaces(const Model* model, const ModelFace** out) { *out = model->geometry->faces.data(); }
// This is the stored count, which can be above zero while the face list itself is empty because it
// was dropped.
int xk_Model_GetFaceCount(const Model* model) { return model->geometry->faceCount; }
int xk_Model_GetVertexCount(const Model* model) { return model->geometry->vertexCount; }

Material* xk_Model_GetFaceMaterial(const Model* model, int f) {
  const ModelEditData* e = model->editData;
  // With edit data, the triangle is mapped back to the edit face it came from: if faceOrigin[5] is
  // 2, triangle 5 reports the material of edit face 2. Otherwise the material of the triangle's
  // mesh is used, which may be null.
  if (e && !e->faceOrigin.empty() && !e->faces.empty()) {
    return e->faces[size_t(e->faceOrigin[size_t(f)])].material;
  }
  return model->geometry->meshes[model->geometry->faces[size_t(f)].mesh].material;
}

void xk_Model_GetPosedFacePlane(Lump* posedLump, Model* model, int f, xkPlane* out) {
  xkV3 p[3];
  for (int k = 0; k < 3; ++k) {
    xk_SkinMesh_ComputeVertexPosition(posedLump, model, int(model->geometry->faces[size_t(f)].index[k]), &p[k]);
  }
  xk_Plane_FromPoints(out, p[0], p[1], p[2]);
}

void xk_Model_GetFacePlane(Lump* posedLump, Model* model, int f, xkPlane* out) {
  if (posedLump && model->geometry->skeleton) {
    xk_Model_GetPosedFacePlane(posedLump, model, f, out);
    return;
  }
  const ModelFace& face = model->geometry->faces[size_t(f)];
  const auto& P = model->geometry->positions[0];
  xk_Plane_FromPoints(out, P[face.index[0]], P[face.index[1]], P[face.index[2]]);
}

void xk_Model_GetBounds(const Model* model, xkBox* box, float* radius) {
  if (box) *box = model->box;
  if (radius) *radius = model->radius;
}

// Writing through this address changes the box alone; the centre, radius and mesh centres follow
// only through xk_Model_SetBounds.
void xk_Model_GetBoxAddress(Model* model, xkBox** out) { *out = &model->box; }

void xk_Model_GetVertexFormatFields(const Model* model, int* positions, int* bonePairs, int* normals, int* colours,
                                    int* texSets) {
  const VertexFormatCounts c = xk_VertexFormat_Counts(model->geometry->vertexFormat);
  if (positions) *positions = c.positions;
  if (bonePairs) *bonePairs = c.bonePairs;
  if (normals) *normals = c.normals;
  if (colours) *colours = c.colours;
  if (texSets) *texSets = c.texSets;
}

void xk_Model_SetBounds(Model* model, const xkBox* box, float radius) {
  if (box) {
    // The old centre is saved before it is overwritten, because the mesh centres are shifted by
    // the difference. Going from centre (0,0,0) to a box from (0,0,0) to (4,2,2) gives centre
    // (2,1,1), and each mesh centre moves by that amount. Mesh boxes and radii stay as they are.
    const xkV3 old = model->centre;
    model->box = *box;
    model->centre = {(box->min.x + box->max.x) * 0.5f, (box->min.y + box->max.y) * 0.5f,
                     (box->min.z + box->max.z) * 0.5f};
    xkV3 moved;
    xk_V3_SubtractInto(&moved, model->centre, old);
    if (model->geometry) {
      for (ModelMesh& mesh : model->geometry->meshes) {
        xk_V3_Add(&mesh.centre, moved);
      }
    }
  }
  if (radius != 0.0f) {
    model->radius = radius;
  }
}

bool xk_Model_SetVertexFormat(Model* model, int bonePairs) {
  if (!model || !model->geometry) {
    return false;
  }
  ModelGeometry* g = model->geometry;
  const VertexFormatCounts now = xk_VertexFormat_Counts(g->vertexFormat);
  // Starting from the current counts means that a request for bone pairs alone leaves the other
  // streams untouched. The limit of 4 matches the four bone index and weight streams, so a request
  // for 6 becomes 4.
  VertexFormatCounts want = now;
  if (bonePairs < 0) {
    want = xk_VertexFormat_Counts(xk_Model_GetMeshFlags(g));
  } else {
    want.bonePairs = std::min(bonePairs, 4);
  }
  if (std::memcmp(&want, &now, sizeof want) == 0) {
    return false;
  }
  xk_Model_ResizeVertexStreams(g, want.positions, want.bonePairs, want.normals, want.colours, want.texSets);
  g->vertexFormat = xk_VertexFormat_FromCounts(want);
  xk_ModelGeometry_ComputeVertexFormat(g);
  return true;
}

namespace {

// Makes the first count streams of a group exist and frees the rest, returning the signed change
// in bytes. Streams that already hold data are left alone. With 100 vertices, going from one
// colour stream to two adds 100 zeros and returns 400.
template <typename T, size_t N>
int64_t ResizeGroup(std::vector<T> (&streams)[N], int count, size_t vertices) {
  int64_t change = 0;
  for (size_t s = 0; s < N; ++s) {
    const bool want = int(s) < count;
    if (want && streams[s].empty() && vertices) {
      streams[s].assign(vertices, T{});
      change += int64_t(vertices * sizeof(T));
    } else if (!want && !streams[s].empty()) {
      change -= int64_t(streams[s].size() * sizeof(T));
      // Swapping with an empty vector gives the memory back, whereas clear would keep the
      // capacity.
      std::vector<T>().swap(streams[s]);
    }
  }
  return change;
}

} // namespace

void xk_Model_ResizeVertexStreams(ModelGeometry* g, int positions, int bonePairs, int normals, int colours,
                                  int texSets) {
  const size_t n = size_t(std::max(g->vertexCount, 0));
  int64_t change = ResizeGroup(g->positions, positions, n);
  // Indices and weights take the same count so that they stay paired: two bone pairs on 100
  // vertices cost 200 bytes of indices and 200 of weights.
  change += ResizeGroup(g->boneIndices, bonePairs, n);
  change += ResizeGroup(g->boneWeights, bonePairs, n);
  change += ResizeGroup(g->normals, normals, n);
  change += ResizeGroup(g->colours, colours, n);
  change += ResizeGroup(g->texCoords, texSets, n);
  g->byteAccount += change;
}

int xk_Model_Transform(Model* model, const xkM34& matrix) {
  // When edit data exists, the matrix goes into its vertices and the geometry is rebuilt from
  // them. Changing only the geometry would be undone by the next build.
  if (model->editData) {
    for (EditVertex& v : model->editData->vertices) {
      xk_M34_TransformPointInPlace(&v.position, matrix);
    }
    return xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  }
  if (!model->geometry) {
    return 0;
  }
  // Both marks are needed: xk_Model_CommitChanges refills the vertex buffer only when the face
  // mark is set, so a vertex mark alone would not bring the new positions to the device.
  xk_Model_MarkChanged(model, 0);
  // The box starts inside out so that the first vertex sets both corners.
  xkBox box{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  for (int i = 0; i < model->geometry->vertexCount; ++i) {
    ModelVertex v{};
    xk_Model_GetVertex(model, i, &v);
    xk_M34_TransformPointInPlace(&v.position, matrix);
    xk_Model_SetVertex(model, i, v);
    box.min = {std::min(box.min.x, v.position.x), std::min(box.min.y, v.position.y), std::min(box.min.z, v.position.z)};
    box.max = {std::max(box.max.x, v.position.x), std::max(box.max.y, v.position.y), std::max(box.max.z, v.position.z)};
  }
  // The radius is half the box diagonal: a box from (0,0,0) to (4,2,4) has a diagonal of 6 and
  // gives 3.
  xk_Model_SetBounds(model, &box, xk_V3_Distance(box.min, box.max) * 0.5f);
  xk_Model_CommitChanges(model, 1);
  return 0;
}

int xk_Model_CommitChanges(Model* model, uint32_t options) {
  ModelGeometry* g = model->geometry;
  if (!g) {
    return 0;
  }
  // The vertex mark is cleared without any device work. An early return on error leaves the face
  // mark set, so a later call tries again: marks of 0xC000 become 0x4000 when creating the buffer
  // fails.
  g->changeMarks &= ~XK_MODEL_VERTICES_CHANGED;
  if (g->changeMarks & XK_MODEL_FACES_CHANGED) {
    if (options & 1) {
      int result = xk_ModelGeometry_CreateVertexBuffer(g);
      if (result == 0) {
        result = xk_ModelGeometry_FillVertexBuffer(g);
      }
      if (result != 0) {
        return result;
      }
    }
    g->changeMarks &= ~XK_MODEL_FACES_CHANGED;
  }
  return 0;
}

namespace {
SceneModelHook g_sceneModelHook = nullptr;
} // namespace

// There is one hook at a time; a new one replaces the old, and null turns it off.
void xk_Model_SetSceneModelHook(SceneModelHook hook) { g_sceneModelHook = hook; }

Model* xk_Model_LoadReferenced(MemReader* cursor, Lump* lump, int sceneVersion, const char* folder) {
  constexpr size_t kBuffer = 256;
  std::string name;
  if (sceneVersion < 0x0400) {
    if (size_t(cursor->end - cursor->at) < 32) {
      cursor->overrun = true;
      return nullptr;
    }
    // A name may fill all 32 bytes without a terminator, hence strnlen. The cursor moves past the
    // whole field however short the name is.
    name.assign(reinterpret_cast<const char*>(cursor->at), strnlen(reinterpret_cast<const char*>(cursor->at), 32));
    cursor->at += 32;
  } else {
    const uint32_t length = uint32_t(xk_Mem_ReadInt(cursor));
    // The bytes are padded to a multiple of four, so a length of 5 takes 8. A negative length
    // reads as a huge unsigned value and is caught by the buffer limit below.
    const size_t padded = (size_t(length) + 3) & ~size_t(3);
    if (cursor->overrun || length >= kBuffer || size_t(cursor->end - cursor->at) < padded) {
      cursor->overrun = true;
      return nullptr;
    }
    name.assign(reinterpret_cast<const char*>(cursor->at), strnlen(reinterpret_cast<const char*>(cursor->at), length));
    cursor->at += padded;
  }
  const std::string path = std::string(folder ? folder : "") + name;
  // The cursor is already past the name here, so the caller can go on reading the record although
  // no model is returned.
  if (path.size() >= kBuffer) {
    return nullptr;
  }
  // The hook sees both the path with its folder and the bare name. If it returns null, the normal
  // load uses the bare name without the folder.
  if (g_sceneModelHook) {
    if (Model* model = g_sceneModelHook(lump, path.c_str(), name.c_str())) {
      return model;
    }
  }
  return xk_Model_LoadByName(name.c_str());
}

} // namespace XK
