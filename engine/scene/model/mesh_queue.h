#pragma once
// The mesh queues a gather fills for one camera: opaque meshes chained by material (with
// instancing on, the lumps that show one mesh with its own material chained on that mesh as one
// batch), receivers of the secondary pass chained by material on a second list, and translucent
// meshes in the depth buckets; and the depth and shadow passes that draw a model's meshes at once.
//
// One engine-wide queue on the thread that gathers and draws the frame; not locked. The renderer
// walks it after the gather and resets it (xk_MeshQueue_Reset) before the next.
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace XK {

class Lump;
class Material;
class Model;
struct GatherContext;
struct ModelMesh;
struct xkM34;

inline constexpr uint32_t XK_MESH_QUEUE_CAPACITY = 4096;
// Lump flag that sends shadow receivers to the secondary list (with the renderer's switch on).
inline constexpr uint32_t XK_LUMP_FLAG_SECONDARY = 0x08000000;

struct MeshQueueItem {
  MeshQueueItem* next;       // the material's (or secondary) chain
  Lump* lump;
  ModelMesh* mesh;
  uint8_t visible;           // the lump straddles the view and the mesh was tested itself
  MeshQueueItem* batchNext;  // the mesh's batch chain
};

struct MaterialChains {
  MeshQueueItem* items = nullptr;
  MeshQueueItem* secondaryItems = nullptr;
};

struct MeshQueue {
  std::vector<Material*> secondaryMaterials;  // the secondary material list, head first
  std::vector<Material*> materials;           // the material list in drawing order
  std::unordered_map<Material*, MaterialChains> chains;
  std::vector<MeshQueueItem> storage;         // the item run
  uint32_t count = 0;
  uint32_t capacity = 0;
};

MeshQueue& xk_MeshQueue();
// Empties the lists and chains and clears the batch chains of the queued meshes.
void xk_MeshQueue_Reset();
// The instancing switch (the console variable "xk_Batches").
bool& xk_Batches_Enabled();
void xk_Batches_RegisterConsoleVariable();
int xk_Batches_OnConsoleChange(int argc, char** argv);

// Queues every mesh of the model on the lump; the lump's first child, or null when it skips its
// children (or there is no model).
Lump* xk_Model_GatherMeshes(GatherContext* context, Lump* lump, Model* model);
Lump* xk_Model_DrawDepth(Model* model, Lump* lump, GatherContext* context);
Lump* xk_Model_DrawShadow(Model* model, Lump* lump, GatherContext* context);

void xk_MeshQueue_AddToBatch(MeshQueue* queue, ModelMesh* mesh, Material* material, MeshQueueItem* item);
void xk_MeshQueue_AddToSecondary(Material* material, MeshQueueItem* item, MeshQueue* queue);
void xk_MeshQueue_AddSorted(GatherContext* context, ModelMesh* mesh, const xkM34& lumpMatrix, Material* material,
                            Lump* lump, uint8_t visible);

// The item chain of a mesh's batch (first item first), or null.
MeshQueueItem* xk_ModelMesh_BatchChain(const ModelMesh* mesh);

} // namespace XK
