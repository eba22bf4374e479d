// The mesh queues: gathering a model's meshes, instance batches, the secondary list, the depth
// buckets, and the depth and shadow passes.
#include "engine/scene/model/mesh_queue.h"

#include <algorithm>

#include "engine/console/console.h"
#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/render/draw_layer.h"
#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/render/state_cache.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_material_draw.h"
#include "engine/startup/frame.h"

namespace XK {
namespace {

constexpr uint32_t kBatchesFlags = 0x2000001;

MeshQueue g_queue;
bool g_instancing = false;

// Pushing at the head makes each chain run from the newest item to the oldest.
void Push(MeshQueueItem** head, MeshQueueItem* item) {
  item->next = *head;
  *head = item;
}

// The material a depth or shadow pass draws a mesh with, or null to skip it.
Material* PassMaterial(const Lump* lump, const ModelMesh& mesh) {
  Material* override = dynamic_cast<Material*>(lump->materialOverride);
  Material* material = (lump->flags & XK_LUMP_FLAG_FORCE_MATERIAL) ? override : mesh.material;
  if (!material && !(lump->flags & XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK)) material = override;
  if (!material) material = xk_Material_GetDefault();
  // Invisibility is checked last, so an invisible material skips the mesh instead of falling back
  // to the default one.
  return material && !(material->flags & XK_MATFLAG_INVISIBLE) ? material : nullptr;
}

xkM34 PassMatrix(const Lump* lump, const GatherContext* context) {
  xkM34 m = lump->world;
  if (lump->flags & XK_LUMP_FLAG_BILLBOARD) xk_M33_Mul(&m, lump->world, context->extraRotation);
  return m;
}

Lump* NextForWalk(Lump* lump) { return (lump->flags & XK_LUMP_FLAG_SKIP_CHILDREN) ? nullptr : lump->firstChild; }

template <class DrawFn>
Lump* DrawEveryMesh(Model* model, Lump* lump, GatherContext* context, bool shadow, DrawFn draw) {
  if (!model || !model->geometry) return NextForWalk(lump);
  const xkM34 matrix = PassMatrix(lump, context);
  // Set once before the loop, since the meshes of a lump share one matrix. Without a view the
  // constants stay as they are.
  if (context && context->view) xk_SetViewTransformConstants(&matrix, context->view->viewProjection, context->view->view);
  for (ModelMesh& mesh : model->geometry->meshes) {
    if (mesh.meshFlags & XK_MESH_HIDDEN) continue;
    Material* material = PassMaterial(lump, mesh);
    if (!material || (shadow && (material->flags & XK_MATFLAG_NO_CAST_SHADOWS))) continue;
    draw(mesh, material, matrix);
  }
  return NextForWalk(lump);
}

} // namespace

MeshQueue& xk_MeshQueue() { return g_queue; }
bool& xk_Batches_Enabled() { return g_instancing; }

void xk_MeshQueue_Reset() {
  // Batch heads live on the meshes, not in the queue, so they are cleared through the queued items
  // before count drops to 0; a head left behind would index an unrelated item in the next gather.
  // The queued meshes must therefore still exist at this point.
  for (uint32_t i = 0; i < g_queue.count; ++i) {
    ModelMesh* mesh = g_queue.storage[i].mesh;
    mesh->batchHead = 0;
    mesh->batchCount = 0;
  }
  g_queue.count = 0;
  g_queue.materials.clear();
  g_queue.secondaryMaterials.clear();
  g_queue.chains.clear();
}

// Also sizes the item storage. Until this has run the capacity is 0 and gathering stores no items.
// Chains hold pointers into the storage, so it must not be resized while anything is queued.
void xk_Batches_RegisterConsoleVariable() {
  g_queue.count = 0;
  g_queue.capacity = XK_MESH_QUEUE_CAPACITY;
  g_queue.storage.resize(XK_MESH_QUEUE_CAPACITY);
  xk_Console_AddCommand("xk_Batches", kBatchesFlags, "1 = Instance geometry is on", xk_Batches_OnConsoleChange);
}

int xk_Batches_OnConsoleChange(int, char**) {
  const xkConsoleCommand* variable = xk_Console_FindCommand("xk_Batches");
  // Reads the variable back instead of the arguments; a missing or non-integer variable turns
  // instancing off.
  g_instancing = variable && (variable->flags & XK_VAR_INT) && variable->intValue != 0;
  return 0;
}

MeshQueueItem* xk_ModelMesh_BatchChain(const ModelMesh* mesh) {
  // batchHead is the storage index plus one, which leaves 0 to mean no batch: item 0 is stored as
  // 1.
  return mesh->batchHead ? &g_queue.storage[mesh->batchHead - 1] : nullptr;
}

Lump* xk_Model_GatherMeshes(GatherContext* context, Lump* lump, Model* model) {
  // Without geometry the walk stops at this lump, whereas the depth and shadow passes go on to its
  // children.
  if (!model || !model->geometry) return nullptr;
  const RenderOverrides& overrides = xk_RenderOverrides();
  for (int i = 0; i < model->geometry->MeshCount(); ++i) {
    ModelMesh& mesh = model->geometry->meshes[size_t(i)];
    Material* material = xk_Model_GetMeshMaterial(model, i, lump);
    if (!material) continue;
    // In a depth-only gather without the secondary list, materials that cast no shadow have
    // nothing to add.
    if ((material->flags & XK_MATFLAG_NO_CAST_SHADOWS) && overrides.depthOnly && !overrides.secondaryList) continue;
    uint8_t visible = 0;
    if (lump->flags & XK_LUMP_FLAG_CROSSING) {
      // Only a lump crossing the view's edge has its meshes tested one by one, and only if the
      // model is split into meshes with bounds of their own.
      if ((model->flags & XK_MODEL_MESHES_SPLIT) && context && context->viewport) {
        xkV3 world, view;
        xk_M34_TransformPoint(&world, mesh.centre, lump->world);
        xk_M34_TransformPoint(&view, world, context->viewport->viewMatrix);
        if (!xk_Camera_ClassifySphere(view, context->viewport, mesh.radius)) continue;
      }
      // Set for each mesh kept on a crossing lump, whether or not its sphere was tested.
      visible = 1;
    }
    // Sorted translucent meshes go to the depth buckets and use no item storage, so a full queue
    // does not stop them.
    if ((material->flags & XK_MATFLAG_TRANSLUCENT) && !(material->flags & XK_MATFLAG_NO_SORT)) {
      xk_MeshQueue_AddSorted(context, &mesh, lump->world, material, lump, visible);
      continue;
    }
    if (g_queue.count >= g_queue.capacity) continue;  // full: not drawn this frame
    MeshQueueItem* item = &g_queue.storage[g_queue.count++];
    *item = MeshQueueItem{nullptr, lump, &mesh, visible, nullptr};
    if ((lump->flags & XK_LUMP_FLAG_SECONDARY) && !(material->flags & XK_MATFLAG_NO_RECEIVE_SHADOWS) &&
        overrides.secondaryList)
      xk_MeshQueue_AddToSecondary(material, item, &g_queue);
    else
      xk_MeshQueue_AddToBatch(&g_queue, &mesh, material, item);
  }
  lump->capturedFrame = xk_Frame_Counter();
  return NextForWalk(lump);
}

// Puts a mesh's first instance on both the batch and the material chain, and later ones on the
// batch alone. If items 5, 6 and 7 show one mesh with its own material, the material chain holds
// item 5, batchCount is 3, batchHead is 8 and the batch runs 7, 6, 5. The item must lie in the
// storage of the engine-wide queue, because xk_ModelMesh_BatchChain looks there.
void xk_MeshQueue_AddToBatch(MeshQueue* queue, ModelMesh* mesh, Material* material, MeshQueueItem* item) {
  const bool own = material == mesh->material && g_instancing;
  if (own && xk_Model_FromObject(item->lump->object)) {
    // Read before the count goes up: only the first instance falls through to the material chain
    // below.
    const bool batched = mesh->batchCount > 0;
    ++mesh->batchCount;
    item->batchNext = xk_ModelMesh_BatchChain(mesh);
    mesh->batchHead = uint32_t(item - queue->storage.data()) + 1;
    if (batched) return;
  } else if (own && mesh->batchCount > 1) {
    item->batchNext = xk_ModelMesh_BatchChain(mesh);
    mesh->batchHead = uint32_t(item - queue->storage.data()) + 1;
    return;
  }
  MaterialChains& chains = queue->chains[material];
  // An empty chain means the material is not listed yet, which keeps it in the list once.
  if (!chains.items) {
    // Opaque materials go to the front and translucent ones to the back, so opaque ones draw
    // first: adding opaque A, translucent T, then opaque B gives B, A, T.
    if (material->flags & XK_MATFLAG_TRANSLUCENT) queue->materials.push_back(material);
    else queue->materials.insert(queue->materials.begin(), material);
  }
  Push(&chains.items, item);
}

void xk_MeshQueue_AddToSecondary(Material* material, MeshQueueItem* item, MeshQueue* queue) {
  MaterialChains& chains = queue->chains[material];
  // Tests the secondary chain only, so one material can stand in both lists.
  if (!chains.secondaryItems) queue->secondaryMaterials.insert(queue->secondaryMaterials.begin(), material);
  Push(&chains.secondaryItems, item);
}

void xk_MeshQueue_AddSorted(GatherContext* context, ModelMesh* mesh, const xkM34& lumpMatrix, Material* material,
                            Lump* lump, uint8_t visible) {
  if (!context || !context->viewport) return;
  xkV3 centre;
  xk_M34_TransformPoint(&centre, mesh->centre, lumpMatrix);
  // The first flag wins: a material carrying both goes to list 0.
  const uint32_t list = (material->flags2 & XK_MATFLAG2_0020) ? 0 : (material->flags & XK_MATFLAG_FILE_0200) ? 1 : 2;
  DepthBucketItem* entry = xk_DepthSort_InsertCounted(context->viewport, list, centre.z);
  // When no entry is handed out, the mesh is left out of the sorted drawing.
  if (!entry) return;
  // The slots have no types, so whoever reads the buckets must keep to this order and these casts.
  entry->data[0] = visible & 1;
  entry->data[1] = reinterpret_cast<uintptr_t>(material);
  entry->data[2] = reinterpret_cast<uintptr_t>(mesh);
  entry->data[3] = reinterpret_cast<uintptr_t>(lump);
  // Stores the address of the matrix, not a copy, so the lump must stay alive until the buckets
  // are drawn, and moving it before then moves the mesh.
  entry->data[4] = reinterpret_cast<uintptr_t>(&lump->world);
}

Lump* xk_Model_DrawDepth(Model* model, Lump* lump, GatherContext* context) {
  // The chosen material is not passed on, but it still decides whether the mesh is skipped as
  // invisible. With shadow false, meshes that cast no shadow are drawn too.
  return DrawEveryMesh(model, lump, context, false, [&](ModelMesh& mesh, Material*, const xkM34& matrix) {
    xk_Model_DrawMeshDepth(lump, &mesh, &matrix);
  });
}

Lump* xk_Model_DrawShadow(Model* model, Lump* lump, GatherContext* context) {
  // The shadow pass gets the chosen material, so overrides and the default material take effect
  // here.
  return DrawEveryMesh(model, lump, context, true, [&](ModelMesh& mesh, Material* material, const xkM34& matrix) {
    xk_DrawMeshShadowPass(lump, &mesh, material, &matrix);
  });
}

} // namespace XK
