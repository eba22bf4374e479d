/*
 * Hands out dynamic vertex buffers from a pool and creates separate static ones on request.
 * Acquire takes the longest-idle record of a sufficient size, or creates one, and returns it
 * locked; the caller fills it, unlocks it and draws. Ages drive everything: acquiring sets a
 * record's age to 0, xk_DynamicVB_AgeAll raises it once per frame, and the age decides when a
 * record may be reused or is dropped. The pool must be created before the first acquire and owns
 * its records, while a static buffer belongs to its caller.
 */
#include "engine/render/dynamic_vb.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/foundation/core/asserts.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/render/device_helpers.h"
#include "engine/render/render_device.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

constexpr uint32_t kSizeStep = 256;
constexpr int32_t kReuseAge = 2;  // handed out again once older than this
// A record nobody took for this many frames is released: the pool shrinks back after a peak
// (a busy screen, a long game) instead of keeping every buffer it ever made.
constexpr int32_t kDropAge = 600;
constexpr int32_t kStaticBytes = 16384;

// The records of one size in a circle ordered by when they were last handed out: the head is
// the one handed out longest ago, the tail the latest.
struct Ring {
  // The tail's next is the head, and a lone record points to itself. A ring is never empty: it is
  // erased together with its last record, so the head can be read without a test.
  xkDynamicVB* head;
  xkDynamicVB* tail;
};

struct Pool {
  std::map<uint32_t, Ring> rings;  // by size
  // Owns the records; the rings only point at them. Each is allocated on its own, so its address
  // holds when the vector grows.
  std::vector<std::unique_ptr<xkDynamicVB>> records;
};
std::unique_ptr<Pool> g_pool;

xkDynamicVB* Take(uint32_t size) {
  // Starts at the smallest size that fits. If a head is too young, the rest of its ring is no
  // older, so the search moves on to the next larger size.
  for (auto it = g_pool->rings.lower_bound(size); it != g_pool->rings.end(); ++it) {
    Ring& ring = it->second;
    xkDynamicVB* head = ring.head;
    if (head->age > kReuseAge) {
      // Moving both ends one step makes the old head the tail, the latest handed out, without
      // changing any link.
      ring.tail = head;
      ring.head = head->next;
      return head;
    }
  }
  return nullptr;
}

xkDynamicVB* Create(uint32_t size, IGpuDevice* device) {
  // Rounds up to a whole step, so 300 bytes become 512 and 256 stay 256; close sizes then share a
  // ring.
  size = (size + kSizeStep - 1) / kSizeStep * kSizeStep;
  auto record = std::make_unique<xkDynamicVB>();
  xkDynamicVB* r = record.get();
  *r = xkDynamicVB{};
  r->size = size;
  auto [it, isNew] = g_pool->rings.try_emplace(size, Ring{r, r});
  Ring& ring = it->second;
  if (isNew) {
    r->next = r;
  } else {
    r->next = ring.head;
    ring.tail->next = r;
    ring.tail = r;
  }
  uint32_t usage = kGpuUsageDynamic | kGpuUsageWriteOnly;
  // On failure the record still joins the pool, with no buffer.
  if (device->CreateVertexBuffer(size, usage, &r->buffer) != kGpuOk) r->buffer = {};
  g_pool->records.push_back(std::move(record));
  return r;
}

// Releases the records older than kDropAge: they are at the heads of their rings.
void DropOldRecords() {
  IGpuDevice* device = xk_Render_Device();
  RenderLockScope lock;
  for (auto it = g_pool->rings.begin(); it != g_pool->rings.end();) {
    Ring& ring = it->second;
    // Stops at one record, because a ring cannot be emptied by unlinking; the test after the loop
    // removes the last one along with the ring.
    while (ring.head->age > kDropAge && ring.head != ring.tail) {
      xkDynamicVB* old = ring.head;
      ring.head = old->next;
      ring.tail->next = ring.head;
      // A null next marks the record for the erase below, since every record still in a ring has a
      // next.
      old->next = nullptr;
    }
    if (ring.head->age > kDropAge) {
      ring.head->next = nullptr;
      it = g_pool->rings.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(g_pool->records, [device](const std::unique_ptr<xkDynamicVB>& r) {
    if (r->next) return false;
    if (device && r->lockCount > 0) device->UnlockBuffer(r->buffer);
    if (device && r->buffer.id) device->ReleaseBuffer(r->buffer);
    return true;
  });
}

}  // namespace

uint32_t xk_PrimitiveVertexCount(GpuPrimitive type, uint32_t count) { return xk_Gpu_VertexCount(type, count); }

// The pool keeps ownership. The pointer is good for the frame's draws, but once the age passes
// kReuseAge the record may go to another user. Its data is null if creating or locking the buffer
// failed, so check it before writing.
xkDynamicVB* xk_DynamicVB_Acquire(xkVertexFormat format, int32_t vertexCount, int32_t* firstVertex) {
  *firstVertex = 0;
  IGpuDevice* device = xk_Render_Device();
  if (!g_pool || !device || vertexCount < 1) return nullptr;
  const int32_t stride = int32_t(xk_VertexFormat_GetVertexSize(format));
  const uint32_t size = uint32_t(vertexCount) * uint32_t(stride);
  xkDynamicVB* r = Take(size);
  if (!r) r = Create(size, device);
  r->stride = stride;
  r->format = format;
  r->reserved = 0;
  r->age = 0;
  r->vertexCount = vertexCount;
  r->declaration = int32_t(xk_VertexFormat_Register(format));
  r->lockCount = 0;
  r->data = nullptr;
  for (uint32_t stream = 0; stream < 3; ++stream) device->SetStreamSource(stream, {}, 0, 0);
  if (r->buffer.id && device->LockBuffer(r->buffer, 0, 0, kGpuLockDiscard, &r->data) == kGpuOk) r->lockCount = 1;
  return r;
}

void xk_DynamicVB_Unlock(xkDynamicVB* r) {
  // A second unlock does nothing, so the pass callback and the caller may both ask for it.
  if (!r || r->lockCount <= 0) return;
  if (IGpuDevice* device = xk_Render_Device()) device->UnlockBuffer(r->buffer);
  --r->lockCount;
  r->data = nullptr;
}

// Does not unlock, unlike the pass callback, so the record must be unlocked first.
void xk_DynamicVB_Draw(xkDynamicVB* r, GpuPrimitive type, uint32_t count, GpuProgram pixelShader) {
  IGpuDevice* device = xk_Render_Device();
  if (!r || !r->buffer.id || !count || !device) return;
  const uint32_t needed = xk_Gpu_VertexCount(type, count);
  // With 10 vertices, a list of 4 triangles needs 12, so the count drops to 3, which needs 9.
  XK_ASSERT(needed <= uint32_t(r->vertexCount));
  while (count && xk_Gpu_VertexCount(type, count) > uint32_t(r->vertexCount)) --count;
  if (!count) return;
  xk_SetVertexDeclarationCached(uint32_t(r->declaration));
  xk_SetPixelShader(pixelShader);
  device->SetStreamSource(0, r->buffer, 0, uint32_t(r->stride));
  device->DrawPrimitive(type, 0, count);
}

// Ages count calls, not time, so a second call in one frame would free buffers for reuse too
// early. The rings are walked only when some record has passed kDropAge.
void xk_DynamicVB_AgeAll() {
  if (!g_pool) return;
  int32_t oldest = 0;
  for (auto& r : g_pool->records) oldest = std::max(oldest, ++r->age);
  if (oldest > kDropAge) DropOldRecords();
}

// Every record pointer still held is invalid afterwards, and acquiring returns null until the pool
// is created again. Without a device the records are freed but no device call is made.
void xk_DynamicVB_ReleaseAll() {
  if (!g_pool) return;
  IGpuDevice* device = xk_Render_Device();
  if (device) {
    RenderLockScope lock;
    device->SetStreamSource(0, {}, 0, 0);
    for (auto& r : g_pool->records) {
      if (r->lockCount > 0) device->UnlockBuffer(r->buffer);
      if (r->buffer.id) device->ReleaseBuffer(r->buffer);
    }
  }
  g_pool.reset();
}

void xk_DynamicVB_CreatePool() {
  if (!g_pool) g_pool = std::make_unique<Pool>();
}

uint32_t xk_DynamicVB_RecordCount() { return g_pool ? uint32_t(g_pool->records.size()) : 0; }

xkVertexBuffer* xk_VertexBuffer_Create(int32_t capacity, xkVertexFormat format) {
  IGpuDevice* device = xk_Render_Device();
  if (!device) return nullptr;
  const int32_t stride = int32_t(xk_VertexFormat_GetVertexSize(format));
  // Must precede the division below, where a stride of 32 gives a default capacity of 512
  // vertices.
  if (stride <= 0) return nullptr;
  if (capacity < 1) capacity = kStaticBytes / stride;
  auto* vb = new xkVertexBuffer{};
  vb->capacity = capacity;
  vb->format = format;
  vb->stride = stride;
  vb->fvf = (format & 0x3) ? xk_VertexFormat_ToFVF(format) : 0;
  vb->declaration = int32_t(xk_VertexFormat_Register(format));
  if (device->CreateVertexBuffer(uint32_t(capacity * stride), kGpuUsageWriteOnly, &vb->buffer) != kGpuOk) {
    delete vb;
    return nullptr;
  }
  return vb;
}

// Locks do not nest: a second call before the unlock returns null, not the earlier pointer. A
// refused lock leaves the flag clear, so it can be tried again.
void* xk_VertexBuffer_Lock(xkVertexBuffer* vb) {
  IGpuDevice* device = xk_Render_Device();
  if (!vb || !device || (vb->flags & 1)) return nullptr;
  if (device->LockBuffer(vb->buffer, 0, 0, 0, &vb->data) != kGpuOk) return nullptr;
  vb->flags |= 1;
  return vb->data;
}

void xk_VertexBuffer_Unlock(xkVertexBuffer* vb) {
  IGpuDevice* device = xk_Render_Device();
  if (!vb || !device || !(vb->flags & 1)) return;
  device->UnlockBuffer(vb->buffer);
  vb->flags &= ~1u;
  vb->data = nullptr;
}

void xk_RenderLock_ReleaseResource(xkVertexBuffer* vb) {
  if (!vb) return;
  {
    // The lock covers just the device release; the record itself is freed even when there is no
    // device.
    RenderLockScope lock;
    if (IGpuDevice* device = xk_Render_Device()) device->ReleaseBuffer(vb->buffer);
  }
  delete vb;
}

}  // namespace XK
