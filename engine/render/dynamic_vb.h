#pragma once
// Pooled dynamic vertex buffers for geometry built on the CPU every frame, and small static
// buffers for geometry that lives longer. A pooled buffer is taken by size (steps of 256
// bytes), locked with discard, filled, unlocked and drawn; one handed out in frame n is handed
// out again at the earliest in frame n + 3, when the GPU is done with it; one nobody took for
// 600 frames is released. Taking and adding a record costs the same however many there are.
//
// Main thread, under the render lock held by the frame.

#include <cstdint>

#include "engine/render/vertex_format.h"
#include "platform/gpu/gpu_types.h"

namespace XK {

struct xkDynamicVB {
  xkDynamicVB* next;     // next record of the same size (circular)
  int32_t declaration;   // registry index of the format
  int32_t vertexCount;   // vertices asked for by the current user
  int32_t reserved;
  xkVertexFormat format;
  int32_t stride;
  int32_t lockCount;     // 1 while locked
  void* data;            // locked memory, null when unlocked
  int32_t age;           // frames since it was last handed out
  GpuBuffer buffer;      // none when creation failed: drawing it does nothing
  uint32_t size;         // bytes, a multiple of 256
};

// A record with room for vertexCount vertices of the format, locked, with data at the first
// vertex (always 0). Null without a pool or device, or for a count below 1.
xkDynamicVB* xk_DynamicVB_Acquire(xkVertexFormat format, int32_t vertexCount, int32_t* firstVertex);
void xk_DynamicVB_Unlock(xkDynamicVB* record);
// Draws primitiveCount primitives from vertex 0; a count beyond the vertices the record was
// acquired for is a caller's fault: it asserts and draws only what the record holds.
void xk_DynamicVB_Draw(xkDynamicVB* record, GpuPrimitive type, uint32_t primitiveCount, GpuProgram pixelShader);
// Once per frame, just before the present.
void xk_DynamicVB_AgeAll();
void xk_DynamicVB_ReleaseAll();
void xk_DynamicVB_CreatePool();
// Records in the pool (tests, statistics).
uint32_t xk_DynamicVB_RecordCount();

// A static buffer record.
struct xkVertexBuffer {
  GpuBuffer buffer;
  int32_t capacity;  // vertices
  xkVertexFormat format;
  int32_t stride;
  uint32_t fvf;      // the format's FVF when it has positions in bits 0-1, else 0
  int32_t declaration;
  void* data;        // while locked
  uint32_t flags;    // bit 0: locked
};
// capacity below 1: as many vertices as fit in 16384 bytes. Null when the device refuses.
xkVertexBuffer* xk_VertexBuffer_Create(int32_t capacity, xkVertexFormat format);
void* xk_VertexBuffer_Lock(xkVertexBuffer* buffer);
void xk_VertexBuffer_Unlock(xkVertexBuffer* buffer);
// Releases the device buffer under the render lock and frees the record; null does nothing.
void xk_RenderLock_ReleaseResource(xkVertexBuffer* buffer);

// Vertices a primitive count takes (lists and strips).
uint32_t xk_PrimitiveVertexCount(GpuPrimitive type, uint32_t primitiveCount);

}  // namespace XK
