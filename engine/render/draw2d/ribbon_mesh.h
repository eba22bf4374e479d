#pragma once
// Bladed ribbons through a list of points (trails, lightning bolts): each blade is a triangle
// strip between the line and a point of a cross-section turned about it, written into a pooled
// dynamic buffer and drawn through the ribbon draw. Main thread, render lock held.

#include <cstdint>

#include "engine/maths/types.h"

struct xkImage;

namespace XK {

struct xkDynamicVB;

// A point of the line: position, colour (0xAARRGGBB), a word the ribbon ignores, and its width.
struct RibbonPoint {
  float x, y, z;
  uint32_t colour;
  uint32_t word;
  float width;
};
static_assert(sizeof(RibbonPoint) == 24);

inline constexpr int32_t kRibbonMaxPoints = 512;
// The per-point storage holds the offsets of at most this many blades.
inline constexpr int32_t kRibbonMaxBlades = 9;

// Ribbon draw flags.
inline constexpr uint32_t kRibbonTwoSided = 0x1;
inline constexpr uint32_t kRibbonNoDepthWrite = 0x8;

// Builds and draws the ribbon of the first 512 points. radius < 0 scales a unit cross-section by
// each point's width; blades -1 means 8, 0 means 3, others are clamped to 1-9. With a texture
// each point's v is vOffset + the travelled length / the line's length; startAngle (degrees)
// turns the cross-section, twist turns it further by twist x each segment's length. blend is a
// row of the blend presets; matrix goes to c11-c14. 0 (fewer than two points draw nothing), or
// -1 when no vertex buffer could be taken.
int xk_BuildRibbonMesh(const xkM44& matrix, const RibbonPoint* points, int32_t count, float radius, xkImage* texture,
                       int32_t blend, int32_t blades, float vOffset, float startAngle, float twist);
// The draw layer's ribbon draw: one strip of `triangles` triangles from the buffer.
void xk_DrawRibbonMesh(const xkM44& matrix, xkDynamicVB* buffer, uint32_t triangles, xkImage* texture,
                       int32_t blendMode, uint32_t flags);

}  // namespace XK
