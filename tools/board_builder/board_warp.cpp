#include "tools/board_builder/board_warp.h"

#include "tools/board_builder/board_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace BoardBuilder {
namespace {

// Size (cells) and reach (cells) of each octave. The stretch of an octave is about 1.5 x reach /
// size, so the three together stay under 0.5.
struct Octave {
  float size;
  float reach;
};
constexpr Octave kOctaves[] = {{8.0f, 0.8f}, {3.0f, 0.3f}, {1.4f, 0.1f}};
static_assert(kOctaves[0].reach + kOctaves[1].reach + kOctaves[2].reach <= kWarpReach);

float Lattice(int x, int y, uint32_t salt)
{
  uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ salt * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return float(h & 0xFFFFu) / 32767.5f - 1.0f;
}

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise in -1..1 on a lattice of `size` cells; `period` lattice steps across x when above 0.
float Noise(float u, float v, float size, int period, uint32_t salt)
{
  const float x = u / size, y = v / size;
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = Smooth(x - float(x0)), fy = Smooth(y - float(y0));
  const auto at = [&](int i, int j) {
    if (period > 0)
      i = ((i % period) + period) % period;
    return Lattice(i, j, salt);
  };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

} // namespace

float LandscapeNoise(const Layout& layout, float u, float v, float size, uint32_t salt)
{
  // On a wrapping map the lattice fits the width a whole number of times.
  int period = 0;
  if (layout.wraps && layout.columns > 0) {
    period = std::max(1, int(std::lround(float(layout.columns) / size)));
    size = float(layout.columns) / float(period);
  }
  return Noise(u, v, size, period, salt);
}

std::pair<float, float> WarpPoint(const Layout& layout, float u, float v)
{
  float du = 0, dv = 0;
  uint32_t salt = 1;
  for (const Octave& octave : kOctaves) {
    du += octave.reach * LandscapeNoise(layout, u, v, octave.size, salt++);
    dv += octave.reach * LandscapeNoise(layout, u, v, octave.size, salt++);
  }
  return {u + du, v + dv};
}

} // namespace BoardBuilder
