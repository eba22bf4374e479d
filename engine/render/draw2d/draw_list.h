#pragma once
// The 2D draw list. Everything drawn in screen space (menu and HUD images, frames, text, models
// shown in menus, debug panels, the movie frame) is queued as a DrawCommand when asked for and
// drawn once per frame, in submission order, by xk_DrawList_Execute in the frame's overlay pass.
// Commands come from a pool that only grows (128 at a time) and is freed at engine shut-down.
// A command holds one reference on its image's root image from submission until it is drawn
// or discarded.
//
// Main thread; execution runs under the render lock held by the overlay pass.

#include <cstdint>

#include "engine/render/vertex_format.h"

struct xkImage;

namespace XK {

struct Lump;
struct Viewport;
struct xkDynamicVB;

enum DrawKind : int32_t {
  XK_DRAW_QUAD = 1,
  XK_DRAW_LINE = 2,
  XK_DRAW_RECT_OUTLINE = 4,
  XK_DRAW_TEXT_BUFFER = 5,
  XK_DRAW_VERTEX_RUN = 6,
  XK_DRAW_MODEL = 7,
  XK_DRAW_QUAD_BATCH = 9,
};

// Corners top-left, top-right, bottom-right, bottom-left.
struct DrawQuadData {
  float x[4], y[4], u[4], v[4], maskU[4], maskV[4];
  uint32_t colour[4];
};
struct DrawLineData {
  float x0, x1, y0, y1;
  uint32_t colour;
};
struct DrawOutlineData {
  float left, right, top, bottom;
  uint32_t colourA;  // top and left edges
  uint32_t colourB;  // right and bottom edges
};
// Text buffers and quad batches.
struct DrawBufferData {
  int32_t firstVertex;
  int32_t triangleCount;
  xkDynamicVB* buffer;
};
struct DrawRunData {
  int32_t first;
  int32_t vertexCount;
  int32_t primitiveCount;
};
struct DrawModelData {
  Lump* model;
  float offsetX, offsetY, scale;
  uint8_t inRect;
  uint8_t inView;  // a lump of the viewport's own scene, seen through the viewport's camera
  float cameraX, cameraY, cameraZ;
};

struct DrawCommand {
  DrawCommand* next;
  int32_t kind;
  xkImage* image;
  int32_t blendMode;
  uint8_t translucent;
  int32_t addressU, addressV;  // -1 means wrap
  int32_t filtering;
  int32_t pixelShader;
  Viewport* viewport;
  xkImage* maskImage;
  union {
    DrawQuadData quad;
    DrawLineData line;
    DrawOutlineData outline;
    DrawBufferData buffer;
    DrawRunData run;
    DrawModelData model;
  } data;
};

// The vertex of the shared 2D vertex array and of text quads (format 0x2801).
struct DrawVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(DrawVertex) == 24);

inline constexpr xkVertexFormat kDrawVertexFormat = 0x2801;
inline constexpr int32_t kDrawPoolRefill = 128;

// A command appended to the frame list with the global 2D state copied in, or null while
// drawing is off. The caller fills kind, data and, where it draws one, image (taking its
// reference), blendMode, translucent and maskImage.
DrawCommand* xk_DrawList_AllocCommand();
// Grows the shared vertex array by count; the index of the first new vertex, or -1 while
// drawing is off.
int32_t xk_DrawList_ReserveVertices(int32_t count);
// The shared vertex array (valid until the next reserve).
DrawVertex* xk_DrawList_Vertices();
int32_t xk_DrawList_VertexCount();
// Draws and empties the frame list (overlay pass, render lock held).
void xk_DrawList_Execute();
// The same unless the list already ran in this frame (xk_Frame_Counter).
void xk_DrawList_ExecuteOnce();
// Returns every queued command to the pool undrawn, releasing the image references.
void xk_DrawList_Discard();
// Frees every pooled command (engine shut-down).
void xk_DrawList_FreePool();

// The frame list's head (tests, statistics), commands in the pool, and pool refills so far.
const DrawCommand* xk_DrawList_Head();
int32_t xk_DrawList_PoolSize();
int32_t xk_DrawList_RefillCount();

// Takes one reference on the image's root for a command (null does nothing).
void xk_DrawList_HoldImage(DrawCommand* command, xkImage* image);

// The draw of a model command (model_in_2d.cpp).
void xk_DrawList_RenderModelCommand(DrawCommand* command);

}  // namespace XK
