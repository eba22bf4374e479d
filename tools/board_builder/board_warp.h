#pragma once
// The shape stage's warp: a map source is a grid of cells, but its countries should not look
// like one. Every field of the board (land, tiles, rims, the places on a country) reads the grid
// through one smooth, gentle distortion of the plane, so that coastlines and borders wander like
// a landscape's. The distortion is a sum of three octaves of value noise whose stretch stays well
// below one: it is one-to-one, so each country keeps exactly its cells' neighbours, and no
// country splits or vanishes. On a wrapping map it repeats across the grid's width. Pure
// functions; any thread.

#include <cstdint>
#include <utility>

namespace BoardBuilder {

struct Layout;

// The grid point (column, row, in cells) whose cells the board shows at grid point (u, v).
std::pair<float, float> WarpPoint(const Layout& layout, float u, float v);

// Smooth value noise in -1..1 with features about `size` cells across; on a wrapping map it
// repeats across the grid's width like the warp. `salt` picks one of many unrelated fields.
float LandscapeNoise(const Layout& layout, float u, float v, float size, uint32_t salt);

// The most the warp moves a point, in cells (the cuts reach this far beyond a country's cells).
inline constexpr float kWarpReach = 1.2f;

} // namespace BoardBuilder
