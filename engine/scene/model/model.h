#pragma once
// XK::Model: the static mesh model carried by MODEL lumps. It owns its drawable geometry (a vertex
// pool of separate per-attribute streams, a triangle list and one mesh per material with a strip
// and a list of 16-bit indices) and, optionally, the editable source form (faces with per-corner
// attributes and skin weights) from which the geometry is built. Every model sits in one global
// list that serves the load cache, the memory report and the release at shutdown.
//
// Main thread (or the loading thread that builds a model); device work takes the render lock.
#include <cstdint>
#include <vector>

#include "engine/maths/types.h"
#include "engine/render/draw_layer.h"
#include "engine/scene/lump_object.h"
#include "platform/gpu/gpu_types.h"

namespace XK {

class Material;
class Lump;
struct ModelGeometry;
struct ModelEditData;
struct ModelSkeleton;

// Model flags (first byte).
inline constexpr uint8_t XK_MODEL_DEFAULT_FORMAT = 0x01;
inline constexpr uint8_t XK_MODEL_SPLIT_MESHES = 0x02;
inline constexpr uint8_t XK_MODEL_MESHES_SPLIT = 0x04;
inline constexpr uint8_t XK_MODEL_SKINNED = 0x08;
inline constexpr uint8_t XK_MODEL_SPHERE_NORMALS = 0x10;
inline constexpr uint8_t XK_MODEL_PRIVATE = 0x40;
inline constexpr uint8_t XK_MODEL_NEEDS_TANGENTS = 0x80;
// Second flag byte.
inline constexpr uint8_t XK_MODEL2_COMPRESSED = 0x01;
inline constexpr uint8_t XK_MODEL2_THIN = 0x02;

// Geometry change marks.
inline constexpr uint32_t XK_MODEL_VERTICES_CHANGED = 0x8000;
inline constexpr uint32_t XK_MODEL_FACES_CHANGED = 0x4000;

// Edit flags.
inline constexpr uint32_t XK_EDIT_ONE_GROUP = 0x01;
inline constexpr uint32_t XK_EDIT_NO_STRIPS = 0x02;
inline constexpr uint32_t XK_EDIT_HAS_SKIN = 0x04;

// Bits of the engine's model-flag word xk_ModelFlags().
inline constexpr uint32_t XK_MODELFLAGS_KEEP_EDIT_DATA = 0x01;
inline constexpr uint32_t XK_MODELFLAGS_NO_STRIPS = 0x04;
inline constexpr uint32_t XK_MODELFLAGS_DEFAULT_FORMAT = 0x08;
inline constexpr uint32_t XK_MODELFLAGS_DROP_FACE_LIST = 0x20;
// The word itself is the materials area's xk_ModelFlags().

// The vertex format a model uses when nothing asks for more: one position stream, normal
// frame, one colour, two texture sets.
inline constexpr uint32_t XK_MODEL_DEFAULT_VERTEX_FORMAT = 0x4984;

// Returned by geometry operations on a model without geometry.
inline constexpr int ERR_MODEL_NO_GEOMETRY = 77;

// Limits of the skin and skeleton records.
inline constexpr int XK_SKIN_MAX_INFLUENCES = 20;
inline constexpr int XK_SKELETON_MAX_BONES = 100;

struct ModelFace {
  uint32_t index[3];
  uint16_t mesh;
  uint16_t aux;
};

// The exchange form of one vertex.
struct ModelVertex {
  xkV3 position;
  xkV3 normal;
  uint32_t colour;
  float uv0[2];
  float uv1[2];
};

using MeshDrawCallback = bool (*)(Lump* lump, Material** material, const xkM34* world, struct ModelMesh* mesh);

inline constexpr uint8_t XK_MESH_HIDDEN = 0x01;

// One material's part of the geometry: a strip and a list, each with a base vertex added to its
// 16-bit indices.
struct ModelMesh {
  Material* material = nullptr; // one reference; null: the lump's material or the default
  int32_t stripCount = 0;
  int32_t stripSpan = 0;
  int32_t stripBase = 0;
  std::vector<uint16_t> strip;
  GpuBuffer stripBuffer;
  int32_t listCount = 0;
  int32_t listSpan = 0;
  int32_t listBase = 0;
  bool listFourFold = false;
  std::vector<uint16_t> list;
  GpuBuffer listBuffer;
  MeshDrawCallback drawCallback = nullptr;
  float radius = 0.0f;
  xkV3 centre{};
  xkBox box{};
  uint8_t meshFlags = 0;
  ModelGeometry* geometry = nullptr;
  xkMesh draw{};                 // the draw layer's record: buffers, counts, format
  uint32_t batchHead = 0;        // render queues
  uint16_t batchCount = 0;
  std::vector<uint32_t> entries; // not used by the model code
};

// The drawable geometry.
struct ModelGeometry {
  uint32_t changeMarks = 0;
  int32_t faceCount = 0;
  std::vector<ModelFace> faces; // empty when the face list was dropped
  ModelSkeleton* skeleton = nullptr;
  int64_t byteAccount = 0;
  int32_t vertexCount = 0;
  std::vector<ModelMesh> meshes;
  class Model* model = nullptr;
  GpuBuffer vertexBuffer;
  uint32_t vertexBufferBytes = 0;
  uint32_t vertexFormat = 0;
  int32_t vertexSize = 0;
  std::vector<xkV3> positions[3];
  std::vector<xkV3> normals[3]; // normal, tangent, binormal
  std::vector<uint32_t> colours[3];
  std::vector<xkV2> texCoords[3];
  std::vector<uint8_t> boneIndices[4];
  std::vector<uint8_t> boneWeights[4];
  int MeshCount() const { return int(meshes.size()); }
};

struct EditVertex {
  xkV3 position;
  int32_t run;     // where this vertex's run starts in the vertex map
  int16_t runLength;
};

inline constexpr uint16_t XK_EDITFACE_SKIP = 0x01;

struct EditFace {
  int32_t index[3];
  float uv[3][4]; // per corner u0, v0, u1, v1
  uint32_t colour[3];
  Material* material;
  uint16_t group;
  uint16_t flags;
  xkV3 cornerNormal[3];
  xkV3 normal;    // face normal (computed by the build)
  float distance; // plane distance
  uint8_t degenerate;
  uint32_t trailing;
};

struct SkinBone {
  char name[32];
  int8_t value;
  xkM34 bind;
};

struct SkinVertex {
  int16_t count;
  uint16_t bone[XK_SKIN_MAX_INFLUENCES];
  float weight[XK_SKIN_MAX_INFLUENCES];
  xkV3 offset[XK_SKIN_MAX_INFLUENCES];
};

struct ModelSkin {
  std::vector<SkinBone> bones;
  std::vector<SkinVertex> vertices;
};

struct ModelEditData {
  std::vector<EditVertex> vertices;
  std::vector<EditFace> faces;
  uint32_t flags = 0;
  std::vector<int32_t> faceOrigin; // edit face of each geometry triangle; empty when absent
  std::vector<int32_t> faceOrder;  // build scratch kept with the edit data
  std::vector<int32_t> vertexMap;  // geometry vertices grouped by edit vertex
  ModelSkin* skin = nullptr;
  class Model* model = nullptr;
  int VertexCount() const { return int(vertices.size()); }
  int FaceCount() const { return int(faces.size()); }
};

class Model : public LumpObject {
public:
  Model();
  ~Model() override;
  // The frame operations (model_draw.cpp, model_lights.cpp): frustum test of the bounding sphere,
  // then the meshes queued, or drawn at once for the shadow and depth passes.
  int Gather(GatherContext* context, Lump* lump) override;
  int GatherSecond(GatherContext* context, Lump* lump) override;
  int GatherThird(GatherContext* context, Lump* lump) override;
  void Render(RenderView* view, CaptureItem* item) override;
  // The debug displays of the lump's debug bits (model_debug.cpp).
  void RenderDebug(Lump* lump, RenderView* view) override;
  void Save(SaveStream*) override {}
  Model* GetModel() override { return this; }
  int Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) override;
  bool IsLitBy(Lump* lightLump, Lump* lump) override;
  const LightSet* GetLightSet(Lump* lump) override;
  uint32_t TestVisibility(const Frustum* frustum, Lump* lump, uint32_t* result) override;
  uint32_t TestSweptVisibility(const xkV3& movement, const Frustum* frustum, Lump* lump, uint32_t* result) override;

  ModelGeometry* geometry = nullptr;
  ModelEditData* editData = nullptr;
  char* name = nullptr;
  void* extension = nullptr;
  uint32_t reserved0 = 0;
  uint32_t nameHash = 0;
  int32_t one = 1;
  float radius = 0.0f;
  xkBox box{};
  xkV3 centre{};
  int32_t reserved1 = -1;
  float meshSplitSize = 30.0f;
  uint32_t reserved2 = 0;
  uint8_t flags = 0;
  uint8_t flags2 = 0;
  uint32_t checksum = 0;
  Model* previous = nullptr;
  Model* next = nullptr;
};

// ---- creation and lifetime

// A new model appended to the global list; with counts, edit data of that many zero-filled
// vertices and faces. Null (error 14) when memory fails.
Model* xk_Model_Create(int vertexCount, int faceCount);
// Edit data of the given counts (replacing any old edit data). False (error 14) on failure.
bool xk_Model_CreateEditData(Model* model, int vertexCount, int faceCount);
void xk_Model_FreeEditData(Model* model);
// Replaces the geometry by a new empty one.
ModelGeometry* xk_Model_CreateGeometry(Model* model);
// Sizes the mesh array to count meshes, copied from source when given.
void xk_ModelGeometry_AllocMeshes(ModelGeometry* geometry, int count, const ModelMesh* source);
void xk_Model_SetName(Model* model, const char* name);
const char* xk_Model_GetName(const Model* model);
// Releases one reference of every listed model (engine shutdown).
void xk_Models_ReleaseAll();
void xk_Model_Link(Model* model);
void xk_Model_Unlink(Model* model);
void xk_Model_Relink(Model* model, Model** first);
void xk_Models_ResetList();
Model* xk_Models_First();
int xk_Models_LinkedCount();
int xk_Models_CreatedCount();
int64_t xk_Models_TotalGeometryBytes();
// The first listed model of this name (any case) and name hash (0: any hash).
Model* xk_Model_FindLoaded(const char* name, uint32_t hash);
void xk_Model_FreeData(Model* model);

// ---- materials

Material* xk_Model_GetMeshMaterial(Model* model, int meshIndex, Lump* lump);
bool xk_Model_ReplaceMaterial(Model* model, Material* newMaterial, Material* oldMaterial);
void xk_Model_CollectMaterials(Model* model, Material** first);
void xk_Models_CollectMaterials(Model* firstModel, int* count);
uint32_t xk_Model_GetMeshFlags(const ModelGeometry* geometry);
int xk_Model_CountCollisionFaces(const Model* model);
// which: 0 both marks, 1 vertices, 2 faces. 0, or 77 without geometry.
int xk_Model_MarkChanged(Model* model, int which);
// x, y, z in turn, each equal within 0.0001: -1, 0 or 1.
int xk_Vertex_CompareWithTolerance(const xkV3& a, const xkV3& b);

// The cast the scene's registry uses.
Model* xk_Model_FromObject(LumpObject* object);

} // namespace XK
