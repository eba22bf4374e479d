/*
 * Paints the picture of sea and land that lies under a board's tiles, and reads the text that sets
 * its colours. PaintGround works in passes over whole pixel arrays: it samples how far each pixel
 * belongs to land and to its own country, measures the distance of water from land, spreads
 * continent numbers into the gaps between tiles, and then colours each pixel. The passes must keep
 * that order, as the later ones read what the earlier ones filled. ParseGround fills a
 * GroundSource from text, and PlainGroundColours reduces one to a single sea and a single land
 * colour.
 */
#include "tools/board_builder/board_ground.h"

#include "tools/board_builder/board_warp.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace BoardBuilder {
namespace {

using Colour = std::array<float, 3>;

constexpr float kCoast = 0.3f;      // the land field's level at the coast (the land cut's edge)
constexpr float kUnderTile = 0.72f; // a country's own field above which its tile covers the ground

Colour Mix(const Colour& a, const Colour& b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

Colour Scale(const Colour& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }

uint32_t Pack(const Colour& c) {
  // Shading can push a channel above 1, so it is clamped before it is scaled; 0.5 becomes 127.5
  // and rounds to 128.
  const auto channel = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return 0xFF000000u | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

float SmoothStep(float edge0, float edge1, float x) {
  // The clamp also settles two edges of 0: a positive x gives infinity, which becomes 1, so a
  // depth of 0 makes all water deep.
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Hills and valleys in cells of height: broad rises, ridges and a fine grain.
float Height(const Layout& layout, float u, float v) {
  return 0.9f * LandscapeNoise(layout, u, v, 5.0f, 101) + 0.45f * LandscapeNoise(layout, u, v, 2.0f, 102) +
         0.2f * LandscapeNoise(layout, u, v, 0.8f, 103) + 0.1f * LandscapeNoise(layout, u, v, 0.35f, 104);
}

// The relief's light, 1 on flat ground: lit from the north-west, above.
float Hillshade(const Layout& layout, float u, float v) {
  constexpr float step = 0.08f; // cells
  const float dx = (Height(layout, u + step, v) - Height(layout, u - step, v)) / (2 * step);
  const float dz = (Height(layout, u, v + step) - Height(layout, u, v - step)) / (2 * step);
  // Normal of y = h(u, v) * k, with v growing to the south; light from (-1, 1.4, north).
  const float k = 0.35f;
  // World z grows to the north, against v, hence the plus sign on dz. A slope of 1 rising to the
  // east gives the normal (-0.35, 1, 0) before scaling, and a light of about 1.18.
  const float nx = -dx * k, nz = dz * k, ny = 1.0f;
  const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
  const float lx = -0.5f, ly = 0.7f, lz = 0.5f;
  const float lit = (nx * lx + ny * ly + nz * lz) / length;
  return lit / ly;
}

// Distances (world units) of every pixel to the nearest pixel of `inside`, by two chamfer
// passes (three on a wrapping map, so that distances run across the seam).
std::vector<float> Distances(const std::vector<char>& inside, uint32_t width, uint32_t height, float pixelX,
                             float pixelZ, bool wraps) {
  const float kFar = 1e9f, diagonal = std::hypot(pixelX, pixelZ);
  std::vector<float> d(inside.size());
  for (size_t i = 0; i < d.size(); ++i) d[i] = inside[i] ? 0.0f : kFar;
  const int w = int(width), h = int(height);
  const auto at = [&](int x, int y) -> float* {
    if (y < 0 || y >= h) return nullptr;
    if (x < 0 || x >= w) {
      if (!wraps) return nullptr;
      x = (x + w) % w;
    }
    return &d[size_t(y) * width + size_t(x)];
  };
  const auto relax = [&](int x, int y, int dx, int dy, float cost) {
    if (const float* n = at(x + dx, y + dy)) d[size_t(y) * width + size_t(x)] = std::min(d[size_t(y) * width + size_t(x)], *n + cost);
  };
  // A wrapping map needs a second round: when the first sweep is at column 0, the column across
  // the seam still holds its old value.
  for (int round = 0; round < (wraps ? 2 : 1); ++round) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // This sweep takes from the neighbours already visited, left and above, and the next one
        // from right and below. Steps are straight or diagonal, so with square pixels of size 1 an
        // offset of (2, 1) costs 2.41 where the true distance is 2.24.
        relax(x, y, -1, 0, pixelX), relax(x, y, 0, -1, pixelZ);
        relax(x, y, -1, -1, diagonal), relax(x, y, 1, -1, diagonal);
      }
    for (int y = h - 1; y >= 0; --y)
      for (int x = w - 1; x >= 0; --x) {
        relax(x, y, 1, 0, pixelX), relax(x, y, 0, 1, pixelZ);
        relax(x, y, 1, 1, diagonal), relax(x, y, -1, 1, diagonal);
      }
  }
  return d;
}

bool ReadColour(std::istringstream& words, Colour* out) {
  for (float& c : *out)
    if (!(words >> c) || c < 0 || c > 1) return false;
  return true;
}

} // namespace

bool ParseGround(const std::string& text, GroundSource* out, std::string* error) {
  *out = GroundSource();
  // Keys missing from the text keep the defaults of GroundSource, but the ground tones must come
  // from the text: an empty list is an error at the end.
  out->grounds.clear();
  // The tables point into *out, so a value is stored as soon as it is read, and a failed parse
  // leaves *out partly filled.
  const std::map<std::string, Colour*> colours = {{"sea_deep", &out->seaDeep}, {"sea_shallow", &out->seaShallow},
                                                  {"shore", &out->shore}, {"beach", &out->beach}};
  const std::map<std::string, float*> values = {{"depth", &out->depth}, {"shore_width", &out->shoreWidth},
                                                {"tile_wash", &out->tileWash}, {"relief", &out->relief}};
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string key;
    if (!(words >> key)) continue;
    const auto bad = [&](const std::string& what) {
      return *error = "line " + std::to_string(number) + ": " + what, false;
    };
    std::string rest;
    if (key == "ground") {
      Colour c;
      if (!ReadColour(words, &c) || words >> rest) return bad("ground needs three values from 0 to 1");
      out->grounds.push_back(c);
    } else if (const auto colour = colours.find(key); colour != colours.end()) {
      if (!ReadColour(words, colour->second) || words >> rest) return bad(key + " needs three values from 0 to 1");
    } else if (const auto value = values.find(key); value != values.end()) {
      if (!(words >> *value->second) || !(*value->second >= 0) || *value->second > 10 || words >> rest)
        return bad(key + " needs one value from 0 to 10");
    } else {
      return bad("unknown key '" + key + "'");
    }
  }
  if (out->grounds.empty()) return *error = "no ground tone", false;
  return true;
}

PlainGround PlainGroundColours(const GroundSource& source) {
  PlainGround plain{};
  for (size_t c = 0; c < 3; ++c) {
    // Three parts deep to one part shallow: 0.2 and 0.6 give 0.3. Land is the mean of the tones.
    plain.sea[c] = 0.75f * source.seaDeep[c] + 0.25f * source.seaShallow[c];
    for (const Colour& ground : source.grounds) plain.land[c] += ground[c] / float(source.grounds.size());
  }
  return plain;
}

GroundPicture PaintGround(const MapSource::Map& map, const Layout& layout, const GroundSource& source,
                          const GroundExtent& extent, uint32_t width, uint32_t height) {
  GroundPicture picture;
  picture.width = width, picture.height = height;
  picture.argb.assign(size_t(width) * height, Pack(source.seaDeep));
  if (width == 0 || height == 0 || source.grounds.empty()) return picture;
  std::map<char, int> continentOf;
  for (const MapSource::Country& country : map.countries) continentOf[country.cell] = country.continent;
  const auto land = [](char c) { return c != '.'; };

  const float pixelX = (extent.maxX - extent.minX) / float(width), pixelZ = (extent.maxZ - extent.minZ) / float(height);
  const float reach = 3.0f; // cells beyond the grid where land may still show (tails and warp)
  std::vector<float> field(picture.argb.size(), 0.0f);
  std::vector<char> coast(picture.argb.size(), 0);
  std::vector<float> own(picture.argb.size(), 0.0f);
  std::vector<int> continent(picture.argb.size(), -1);
  for (uint32_t y = 0; y < height; ++y) {
    const float z = extent.minZ + (float(y) + 0.5f) * pixelZ;
    // World z maps to v with the sign turned, so the first pixel row, at minZ, is the southern
    // edge. Pixels are sampled at their centres.
    const float v = 0.5f * float(layout.rows) - z / layout.cell;
    if (v < -reach || v > float(layout.rows) + reach) continue;
    for (uint32_t x = 0; x < width; ++x) {
      const float wx = extent.minX + (float(x) + 0.5f) * pixelX;
      const float u = wx / layout.cell + 0.5f * float(layout.columns);
      // Pixels skipped here keep field 0, no land flag and continent -1, so they are painted as
      // water.
      if (!layout.wraps && (u < -reach || u > float(layout.columns) + reach)) continue;
      const size_t i = size_t(y) * width + x;
      field[i] = Membership(map, layout, land, u, v);
      if (field[i] < 0.05f) continue;
      // Marks all land, not just its edge: the flag is 1 wherever the field reaches kCoast.
      coast[i] = field[i] >= kCoast;
      const auto [wu, wv] = WarpPoint(layout, u, v);
      const char cell = CellAt(map, layout, int(std::floor(wv)), int(std::floor(wu)));
      // A pixel whose warped point falls in no country keeps -1 for the moment; if it is land, it
      // is filled from its row further down.
      if (cell == '.') continue;
      continent[i] = continentOf[cell];
      own[i] = Membership(map, layout, [cell](char c) { return c == cell; }, u, v);
    }
  }
  const std::vector<float> sea = Distances(coast, width, height, pixelX, pixelZ, layout.wraps);
  // A land pixel between tiles (or on the coast) takes the continent of the tile before it along
  // the row (on a wrapping map, round the seam), else the one after it.
  for (uint32_t y = 0; y < height; ++y) {
    // On a wrapping map `last` starts as the rightmost continent of the row, which belongs to the
    // tile before column 0.
    int last = -1;
    for (uint32_t x = width; layout.wraps && last < 0 && x-- > 0;)
      last = continent[size_t(y) * width + x];
    for (uint32_t x = 0; x < width; ++x) {
      int& c = continent[size_t(y) * width + x];
      if (c >= 0) last = c;
      else if (coast[size_t(y) * width + x]) c = last;
    }
    // Fills the land left before the first tile: land, 2, land, 5 becomes land, 2, 2, 5 in the
    // loop above and 2, 2, 2, 5 here.
    for (uint32_t x = width; x-- > 0;) {
      int& c = continent[size_t(y) * width + x];
      if (c >= 0) last = c;
      else if (coast[size_t(y) * width + x]) c = last;
    }
  }

  for (uint32_t y = 0; y < height; ++y) {
    const float z = extent.minZ + (float(y) + 0.5f) * pixelZ;
    const float v = 0.5f * float(layout.rows) - z / layout.cell;
    for (uint32_t x = 0; x < width; ++x) {
      const size_t i = size_t(y) * width + x;
      const float u = (extent.minX + (float(x) + 0.5f) * pixelX) / layout.cell + 0.5f * float(layout.columns);
      Colour colour;
      if (!coast[i]) {
        // Water: shallow by the coast, deep away from it; a pale line where it meets the land.
        const float deep = SmoothStep(0.0f, source.depth, sea[i]);
        const float ripple = 1.0f + 0.03f * LandscapeNoise(layout, u, v, 3.0f, 201) + 0.015f * LandscapeNoise(layout, u, v, 1.0f, 202);
        colour = Scale(Mix(source.seaShallow, source.seaDeep, deep), ripple);
        const float line = 1.0f - SmoothStep(0.0f, source.shoreWidth, sea[i]);
        // The line is at most 80 percent shore colour and fades where the land field is weak: a
        // field of 0.15 or more keeps it whole, a field of 0 leaves about 0.16 of it.
        colour = Mix(colour, source.shore, 0.8f * line * SmoothStep(0.1f, kCoast, field[i] + 0.15f));
      } else {
        // A row with no tile leaves its land at -1, which takes the first tone. The modulo reuses
        // tones: with 3 of them, continent 4 gets tone 1.
        const int c = std::max(continent[i], 0);
        const Colour& tone = source.grounds[size_t(c) % source.grounds.size()];
        // Relief scales the departure from flat light: 0 gives 1 everywhere, and 0.5 turns a shade
        // of 1.18 into 1.09.
        const float lit = 1.0f + source.relief * (Hillshade(layout, u, v) - 1.0f);
        if (own[i] >= kUnderTile) {
          // Under a tile: a light wash of the ground, so the owner's colour stays the colour seen.
          const Colour wash = Mix({1, 1, 1}, tone, source.tileWash);
          // The relief is cut to 60 percent under a tile: a light of 1.1 gives 0.96 where flat
          // ground gives 0.9.
          colour = Scale(wash, 0.9f + 0.6f * (lit - 1.0f));
        } else {
          // All beach at a field of 0.3, half at 0.4 and none from 0.5 on.
          const float sand = 1.0f - SmoothStep(kCoast, kCoast + 0.2f, field[i]);
          colour = Scale(Mix(tone, source.beach, sand), lit);
        }
      }
      picture.argb[i] = Pack(colour);
    }
  }
  return picture;
}

} // namespace BoardBuilder
