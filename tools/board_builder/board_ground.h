#pragma once
// The board's ground: one picture under the whole background (sea, shore, land and the country
// tiles), which the board's materials sample by world position, so that relief, the sea's depth
// and each continent's own ground cost texture reads, not triangles.
//
// What the picture holds, by place:
//   sea         shallow near the coast turning deep away from it, with a pale shore line
//   land        the continent's ground tone (from the ground source), shaded by a relief
//   under tiles a light wash of that tone with the same relief: the tile material multiplies the
//               owner's colour by it, so the owner still reads at once and the ground shows
// The picture spans the background's rectangle; on a wrapping map that is exactly the grid's
// width, so the picture repeats seamlessly with the map. Pure functions; any thread.

#include "tools/board_builder/board_shape.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace BoardBuilder {

// The ground source (content/board/ground.txt): colours as 0..1 RGB.
struct GroundSource {
  std::array<float, 3> seaDeep{0.05f, 0.16f, 0.30f};
  std::array<float, 3> seaShallow{0.16f, 0.45f, 0.55f};
  std::array<float, 3> shore{0.82f, 0.84f, 0.74f};
  std::array<float, 3> beach{0.78f, 0.72f, 0.54f};
  float depth = 0.6f;      // world units from the coast to the deep sea
  float shoreWidth = 0.03f; // world units of the shore line
  float tileWash = 0.25f;  // how much of the ground tone the tiles take
  float relief = 0.35f;    // strength of the relief shading
  std::vector<std::array<float, 3>> grounds; // one tone a continent, repeated when fewer
};

// Parses the ground source: lines "key r g b" (sea_deep, sea_shallow, shore, beach, ground ...),
// "key value" (depth, shore_width, tile_wash, relief), "#" comments. False with `error` naming
// the line.
bool ParseGround(const std::string& text, GroundSource* out, std::string* error);

// The rectangle the picture spans, in world units.
struct GroundExtent {
  float minX, maxX, minZ, maxZ;
};

struct GroundPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb; // A8R8G8B8; row 0 lies at minZ (texture v = 0), column 0 at minX
};

// The ground's plain colours, for the looks that draw no picture: the deep sea a little lighter
// toward the shallows, and the land in the mean of the continents' tones.
struct PlainGround {
  std::array<float, 3> sea, land;
};
PlainGround PlainGroundColours(const GroundSource& source);

// Paints the ground of a map over `extent`, `width` x `height` pixels.
GroundPicture PaintGround(const MapSource::Map& map, const Layout& layout, const GroundSource& source,
                          const GroundExtent& extent, uint32_t width, uint32_t height);

} // namespace BoardBuilder
