#pragma once
// The steps of building drawable geometry from edit data, with the records they share while a
// build runs. Private to the model builder and its tests.
#include <cstdint>
#include <vector>

#include "engine/scene/model/model.h"

namespace XK {

// A corner of an edit face while corner normals are smoothed.
struct CornerRecord {
  xkV3 position;
  uint32_t mask;   // smoothing groups
  xkV3 faceNormal;
  xkV3* normal;    // the corner normal being summed
};

struct RenderVertex {
  ModelVertex v;
  int32_t editVertex;
  int32_t chainNext; // the next render vertex made from the same edit vertex, or -1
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

// What a build has made so far: render vertices, meshes and geometry faces.
struct MeshBuild {
  std::vector<RenderVertex> vertices;
  std::vector<BuildMesh> meshes;
  std::vector<ModelFace> faces;
};

// By position (x, then y, then z, each equal within 0.0001), then by smoothing mask.
void xk_Corners_Sort(std::vector<CornerRecord>* corners);
// Fills the face order: by material ordinal (the existing geometry's meshes first, then the
// materials in order of first use), ties by face index.
void xk_EditFaces_SortByMaterial(ModelEditData* edit, const ModelGeometry* existing);
// Whether a render vertex serves a corner: the normal, texture sets and colour the material's
// vertex needs read, floats equal within 0.0001, colours exactly.
bool xk_RenderVertex_Matches(const RenderVertex& vertex, const xkV3& normal, const float* uv, uint32_t colour,
                             uint32_t needs);
// Closes a built mesh into the geometry's record: a reference on the material, the index list,
// cleared strips, box, centre and radius.
void xk_ModelMesh_FinishList(ModelMesh* out, const BuildMesh& mesh, const std::vector<RenderVertex>& vertices);
// Splits the mesh through the middle of its box along the axis when it is longer than splitSize;
// the triangles mostly in front go to a new mesh. False when nothing was split.
bool xk_ModelMesh_Split(MeshBuild* build, size_t meshIndex, int axis, float splitSize);
// Gives each mesh its own run of render vertices (a vertex two meshes use is copied) and counts
// the edit vertices' runs again. Returns the new render vertex count.
int xk_Model_CompactMeshVertices(MeshBuild* build, ModelEditData* edit);

} // namespace XK
