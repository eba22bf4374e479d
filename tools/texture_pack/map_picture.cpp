// A board's picture drawn from its map source (tools/map_builder): every country in a colour of
// its continent, a little lighter or darker by its place in the continent, with a dark rim where
// it meets another country or the sea; sea cells keep what the picture held. The grid is scaled
// to fit the picture whole and centred, or, for one continent's picture, the box round its cells.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/map_builder/map_source.h"
#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack {
namespace {

// Continent colours (RGB), in continent order; maps with more continents repeat them.
constexpr std::array<uint32_t, 10> kContinentColours = {0xC8A050, 0x5E9E4A, 0xB0583C, 0x4F86B8, 0x9C6AAE,
                                                        0xD0C070, 0x3E9C8E, 0xC07898, 0x8C8C58, 0xD88A3C};
constexpr float kRimShade = 0.55f;

uint32_t Shade(uint32_t rgb, float factor) {
  uint32_t out = 0xFF000000u;
  for (int k = 0; k < 24; k += 8)
    out |= uint32_t(std::clamp(std::lround(float(rgb >> k & 255) * factor), 0L, 255L)) << k;
  return out;
}

}  // namespace

bool ReadMapSource(const std::string& path, MapSource::Map* map, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string parseError;
  if (!MapSource::Parse(text.str(), map, &parseError)) {
    *error = path + ": " + parseError;
    return false;
  }
  return true;
}

bool DrawMap(const MapSource::Map& map, int continent, Picture* picture, std::string* error) {
  const int rows = int(map.grid.size());
  int columns = 0;
  for (const std::string& row : map.grid) columns = std::max(columns, int(row.size()));
  if (rows == 0 || columns == 0 || picture->argb.empty()) {
    *error = "an empty grid, or no picture to draw on (size first)";
    return false;
  }
  std::map<char, uint32_t> colours;
  for (const MapSource::Country& country : map.countries) {
    if (continent >= 0 && country.continent != continent) continue;
    const int shades = std::max<int>(1, int(map.continents[size_t(country.continent)].countries.size()));
    const float factor = 0.8f + 0.4f * float(country.index) / float(shades);
    colours[country.cell] = Shade(kContinentColours[size_t(country.continent) % kContinentColours.size()], factor);
  }
  const auto cell = [&](int x, int y) -> char {
    if (y < 0 || y >= rows || x < 0 || x >= int(map.grid[size_t(y)].size())) return '.';
    return map.grid[size_t(y)][size_t(x)];
  };
  // The cells fitted to the picture: the whole grid, or the box round the continent's cells.
  int x0 = 0, y0 = 0, x1 = columns, y1 = rows;
  if (continent >= 0) {
    x0 = columns, y0 = rows, x1 = 0, y1 = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns; ++x)
        if (colours.count(cell(x, y))) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
        }
    if (x1 <= x0 || y1 <= y0) {
      *error = "continent " + std::to_string(continent) + " has no cells";
      return false;
    }
  }
  const float scale = std::min(float(picture->width) / float(x1 - x0), float(picture->height) / float(y1 - y0));
  const float left = (float(picture->width) - scale * float(x1 - x0)) / 2;
  const float top = (float(picture->height) - scale * float(y1 - y0)) / 2;
  const float rim = std::max(1.0f, scale / 8);
  for (uint32_t py = 0; py < picture->height; ++py)
    for (uint32_t px = 0; px < picture->width; ++px) {
      const float gx = (float(px) + 0.5f - left) / scale, gy = (float(py) + 0.5f - top) / scale;
      if (gx < 0 || gy < 0) continue;
      const int x = x0 + int(gx), y = y0 + int(gy);
      const char here = cell(x, y);
      const auto found = colours.find(here);
      if (found == colours.end()) continue;
      // A pixel within the rim's width of a cell edge shared with another country or the sea.
      const float fx = (gx - std::floor(gx)) * scale, fy = (gy - std::floor(gy)) * scale;
      const bool edge = (fx < rim && cell(x - 1, y) != here) || (scale - fx < rim && cell(x + 1, y) != here) ||
                        (fy < rim && cell(x, y - 1) != here) || (scale - fy < rim && cell(x, y + 1) != here);
      picture->argb[size_t(py) * picture->width + px] = edge ? Shade(found->second & 0xFFFFFF, kRimShade) : found->second;
    }
  return true;
}

bool DrawMapSource(const std::string& path, Picture* picture, std::string* error) {
  MapSource::Map map;
  if (!ReadMapSource(path, &map, error)) return false;
  if (DrawMap(map, -1, picture, error)) return true;
  *error = path + ": " + *error;
  return false;
}

}  // namespace XK::TexturePack
