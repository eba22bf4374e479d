#pragma once
// Polylines in the frame: the points of a polyline lump written into pooled dynamic buffers and
// drawn as lines (in batches of at most 2000 points) with the line material, and the shared
// marker lumps placed at its points: diamonds at every point and arrows along its segments.
//
// Main thread, inside the render lock of the scene render task. The line material and the
// marker lumps are made on first use and released at shut-down.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
class Material;

inline constexpr int32_t kPolylineBatch = 2000;

// What the last polyline draw did (the renderer's statistics and tests).
struct PolylineDrawStats {
  int32_t lineDraws;      // batches drawn
  int32_t segments;       // line segments drawn
  int32_t diamonds;       // diamond markers placed
  int32_t arrows;         // arrow markers placed
};

// The one line material, unlit and unfogged, taking the vertices' colours when asked (its passes
// are rebuilt when that changes); released at shut-down.
Material* xk_PolyLine_Material(bool vertexColours);

// Line vertices from a pooled dynamic buffer: room for count vertices (12-byte positions, or
// 16-byte positions and ARGB colours), the write pointer or null. Acquiring again releases what
// was pending. The draws unlock the buffer, draw at most the acquired vertices with the line
// material and the current transform constants as a line strip or a line list, and forget them;
// ReleaseVertices forgets them without drawing.
void* xk_PolyLine_AcquireVertices(int32_t count, bool coloured);
void xk_PolyLine_DrawStrip(int32_t count);
void xk_PolyLine_DrawList(int32_t count);
void xk_PolyLine_ReleaseVertices();

// Draws the lump's polyline for the view (nothing for fewer than two points).
PolylineDrawStats xk_DrawPolylineLump(Lump* lump, const xkM44& viewProjection);
// Frees the line material and the marker lumps (shut-down).
void xk_Polyline_ReleaseMaterials();
// Installs the polyline draw into the renderer's polyline items and the shut-down release.
void xk_Polylines_InstallEngineHooks();

}  // namespace XK
