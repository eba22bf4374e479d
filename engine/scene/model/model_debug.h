#pragma once
// Model debug drawing: a model lump with debug display bits (Lump::debugBits, set by the console's
// xk_ModelDebug) has its draw followed by unlit lines or points from pooled dynamic buffers: bounding boxes (corner ticks), face and
// vertex normals, an axis marker, bounding circles and its vertices. All of them draw in the
// space of the transform set before (the model's lump), under one state set-up.
//
// Main thread, render lock held.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
class Model;
struct RenderView;

// The lump's debug display bits (any combination; each display listed once by either bit).
enum : uint16_t {
  kModelDebugMarker = 0x1,
  kModelDebugMeshBounds = 0x2 | 0x80,
  kModelDebugBounds = 0x4,
  kModelDebugFaceNormals = 0x8,
  kModelDebugVertexNormals = 0x10,
  kModelDebugCircles = 0x100 | 0x400,
  kModelDebugPoints = 0x800,
};

inline constexpr int32_t kDebugLinesPerBuffer = 1000;
inline constexpr uint32_t kDebugFaceNormalColour = 0xFFFF00FF;
inline constexpr uint32_t kDebugVertexNormalColour = 0xFF00FFFF;

// Culling, blending and alpha test off, depth test and writes on (less-equal), the flat-colour
// programs, and the colour as four floats in global slot 20.
void xk_RenderState_SetDebugLines(uint32_t colour);

// Each returns the number of draws it made (0 when there is nothing to draw or no buffer).
int32_t xk_Model_DrawDebugBox(const xkBox& box, uint32_t colour);
int32_t xk_Model_DrawDebugBounds(const Model* model);
int32_t xk_Model_DrawDebugMeshBounds(const Model* model);
int32_t xk_Model_DrawDebugFaceNormals(const Model* model);
int32_t xk_Model_DrawDebugVertexNormals(const Model* model);
int32_t xk_Model_DrawDebugMarker(const Model* model);
int32_t xk_Model_DrawDebugCircle(const xkV3& centre, float radius);
int32_t xk_Model_DrawDebugCircles(const Model* model);
int32_t xk_Model_DrawDebugPoints(const Model* model);

// The displays the lump's debug bits ask for (points, mesh boxes, the model box, vertex normals,
// face normals, circles, marker), in the lump's space for the view.
void xk_Model_RenderDebug(Model* model, Lump* lump, const RenderView* view);

}  // namespace XK
