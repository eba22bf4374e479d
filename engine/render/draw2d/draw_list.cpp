// The command pool, the frame list and the shared 2D vertex array.
#include "engine/render/draw2d/draw_list.h"

#include <cstring>
#include <vector>

#include "engine/foundation/core/memory.h"
#include "engine/images/image.h"
#include "engine/render/draw2d/draw2d_local.h"
#include "engine/render/draw2d/draw_state.h"

namespace XK {
namespace {

// Owns the storage behind 2D drawing: a stack of free commands, a singly linked queue of submitted
// ones and a growing vertex array, all in one static instance. A command moves from the pool to
// the tail of the queue when allocated, is detached with the rest by xk_DrawList_TakeAll, and
// comes back through xk_DrawList_ReturnToPool. Commands live inside the allocated blocks and are
// linked by next alone, so each is in one chain at a time. Nothing here locks.
struct DrawList {
  DrawCommand* pool = nullptr;
  int32_t poolSize = 0;
  DrawCommand* head = nullptr;
  DrawCommand* tail = nullptr;
  std::vector<void*> blocks;  // allocations of 128 commands
  int32_t refills = 0;
  std::vector<DrawVertex> vertices;
};

DrawList& List() {
  static DrawList list;
  return list;
}

bool Refill(DrawList& list) {
  auto* block = static_cast<DrawCommand*>(xk_Mem_Alloc(sizeof(DrawCommand) * kDrawPoolRefill, MEM_ZERO));
  if (!block) return false;
  list.blocks.push_back(block);
  ++list.refills;
  // Each push goes on top, so the last command of the block is handed out first.
  for (int32_t i = 0; i < kDrawPoolRefill; ++i) xk_DrawList_ReturnToPool(&block[i]);
  return true;
}

}  // namespace

void xk_DrawList_ReturnToPool(DrawCommand* command) {
  DrawList& list = List();
  // Only next is changed; the image reference must already be released.
  command->next = list.pool;
  list.pool = command;
  ++list.poolSize;
}

DrawCommand* xk_DrawList_AllocCommand() {
  if (!xk_Draw2D_IsEnabled()) return nullptr;
  DrawList& list = List();
  // Memory is asked for only when the pool is empty. If that fails, the queue is unchanged.
  if (!list.pool && !Refill(list)) return nullptr;
  DrawCommand* c = list.pool;
  list.pool = c->next;
  --list.poolSize;
  // Pooled commands keep their old contents, so each field is reset or overwritten here.
  std::memset(&c->data, 0, sizeof c->data);
  c->next = nullptr;
  c->kind = 0;
  c->image = nullptr;
  c->blendMode = 0;
  c->maskImage = nullptr;
  c->translucent = 0;
  // Copied at submission, so later changes to the global state leave queued commands alone.
  c->viewport = xk_Draw2D_GetViewport();
  c->addressU = xk_Draw2D_GetAddressU();
  c->addressV = xk_Draw2D_GetAddressV();
  c->pixelShader = xk_Draw2D_GetPixelShader();
  c->filtering = xk_Draw2D_GetFiltering();
  if (list.tail) list.tail->next = c;
  else list.head = c;
  list.tail = c;
  return c;
}

int32_t xk_DrawList_ReserveVertices(int32_t count) {
  if (!xk_Draw2D_IsEnabled() || count < 0) return -1;
  auto& vertices = List().vertices;
  const int32_t first = int32_t(vertices.size());
  // With 12 vertices and a count of 4, the result is 12 and the size 16. Growing may move the
  // array, so refetch pointers afterwards.
  vertices.resize(vertices.size() + size_t(count));
  return first;
}

DrawVertex* xk_DrawList_Vertices() { return List().vertices.data(); }
int32_t xk_DrawList_VertexCount() { return int32_t(List().vertices.size()); }

void xk_DrawList_HoldImage(DrawCommand* command, xkImage* image) {
  command->image = image;
  xk_Image_AddRef(image);
}

void xk_DrawList_ReleaseImage(DrawCommand* command) {
  if (command->image) xk_Image_Release(command->image);
  command->image = nullptr;
}

DrawCommand* xk_DrawList_TakeAll() {
  DrawList& list = List();
  DrawCommand* head = list.head;
  // A stale tail would link the next command onto one already taken.
  list.head = list.tail = nullptr;
  return head;
}

void xk_DrawList_ClearVertices() { List().vertices.clear(); }

void xk_DrawList_Discard() {
  for (DrawCommand* c = xk_DrawList_TakeAll(); c;) {
    DrawCommand* next = c->next;
    xk_DrawList_ReleaseImage(c);
    xk_DrawList_ReturnToPool(c);
    c = next;
  }
  xk_DrawList_ClearVertices();
}

void xk_DrawList_FreePool() {
  // Discarding comes first, since queued commands lie in the blocks freed below and still hold
  // image references.
  xk_DrawList_Discard();
  DrawList& list = List();
  for (void* block : list.blocks) xk_Mem_Free(block);
  list.blocks.clear();
  list.pool = nullptr;
  list.poolSize = 0;
  // clear() would keep the capacity; the swap frees it.
  std::vector<DrawVertex>().swap(list.vertices);
}

const DrawCommand* xk_DrawList_Head() { return List().head; }
int32_t xk_DrawList_PoolSize() { return List().poolSize; }
int32_t xk_DrawList_RefillCount() { return List().refills; }

}  // namespace XK
