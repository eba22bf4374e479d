/*
 * Turns a line-based scene description into an AnimaticScene and paints single frames of it in
 * software. Parsing checks each line as it is read, but ship-to-island references only once the
 * text has ended, so a ship may be listed before its islands. Drawing depends on the scene and the
 * frame index alone and keeps nothing between calls, so frames can be drawn in any order. Each
 * pixel starts as sky or sea, further layers are mixed over it, and the fade is applied last. A
 * scene should pass the parser first, because drawing divides by its sizes and indexes its islands
 * without checking again.
 */
#include "tools/movie_make/animatic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace XK {

namespace {

struct Rgb {
  float r, g, b;
};

// Channels stay on the 0 to 255 scale as floats, so repeated mixing does not round: 0xFF8000 gives
// 255, 128, 0.
Rgb Unpack(uint32_t c) {
  return {float((c >> 16) & 0xFF), float((c >> 8) & 0xFF), float(c & 0xFF)};
}

Rgb Mix(Rgb a, Rgb b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Eases with zero slope at both ends: 0.25 gives 0.0625 * 2.5 = 0.156. The clamp lets callers pass
// times outside their interval and get exactly 0 or 1.
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Value noise on a lattice, for coastlines and waves.
float Hash(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so negative lattice points are fine too. The same
  // point and seed give the same value in every frame, which keeps still patterns from flickering.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float(h ^ (h >> 16)) / 4294967295.0f;
}

float Noise(float x, float y, uint32_t seed) {
  // floor, not a plain cast, keeps cells continuous below zero: -0.5 falls in cell -1 with
  // fraction 0.5, where a cast would give cell 0.
  const int ix = int(std::floor(x));
  const int iy = int(std::floor(y));
  const float fx = Smooth(x - float(ix));
  const float fy = Smooth(y - float(iy));
  const float top = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * fx;
  const float bottom = Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * fx;
  return top + (bottom - top) * fy;
}

bool ReadColour(std::istringstream& in, uint32_t* out) {
  std::string hex;
  in >> hex;
  // Checked before stoul, which throws on text without digits and would itself accept a sign or a
  // 0x prefix. A missing word leaves hex empty and fails the length test.
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return false;
  }
  *out = uint32_t(std::stoul(hex, nullptr, 16));
  return true;
}

} // namespace

bool xk_Animatic_Parse(const std::string& text, AnimaticScene* s, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // A comment must start in the first column. A line of spaces alone is not skipped: its key
    // stays empty and is refused below.
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream in(line);
    std::string key;
    in >> key;
    bool ok = true;
    if (key == "size") {
      in >> s->width >> s->height;
      // The upper bounds cap a frame at 3840 * 2160 * 4 = 33,177,600 bytes.
      ok = s->width >= 16 && s->width <= 3840 && s->height >= 16 && s->height <= 2160 && s->width % 2 == 0 &&
           s->height % 2 == 0;
    } else if (key == "fps") {
      in >> s->fps;
      ok = s->fps >= 1 && s->fps <= 60;
    } else if (key == "seconds") {
      in >> s->seconds;
      ok = s->seconds > 0.0f && s->seconds <= 120.0f;
    } else if (key == "seed") {
      in >> s->seed;
    } else if (key == "sky_top") {
      ok = ReadColour(in, &s->skyTop);
    } else if (key == "sky_horizon") {
      ok = ReadColour(in, &s->skyHorizon);
    } else if (key == "sea") {
      ok = ReadColour(in, &s->sea);
    } else if (key == "sun") {
      ok = ReadColour(in, &s->sun);
    } else if (key == "sun_rise") {
      in >> s->sunRiseStart >> s->sunRiseEnd;
    } else if (key == "horizon") {
      in >> s->horizon;
      ok = s->horizon > 0.05f && s->horizon < 0.95f;
    } else if (key == "pan") {
      in >> s->panStart >> s->panEnd;
    } else if (key == "island") {
      AnimaticIsland island{};
      in >> island.x >> island.y >> island.radius;
      ok = ReadColour(in, &island.colour);
      in >> island.lightUp;
      // Islands are numbered from 0 in the order of their lines, and ships refer to them by that
      // number.
      s->islands.push_back(island);
    } else if (key == "ship") {
      AnimaticShip ship{};
      in >> ship.from >> ship.to >> ship.start >> ship.end;
      // Drawing divides by end - start, so the two must differ. Refusing negative numbers here
      // keeps the size_t casts further down exact.
      ok = ship.from >= 0 && ship.to >= 0 && ship.end > ship.start;
      s->ships.push_back(ship);
    } else {
      ok = false;
    }
    // The stream's fail state catches missing or malformed numbers, which the range tests alone
    // would not.
    if (!ok || in.fail()) {
      *error = "line " + std::to_string(number) + ": bad " + key;
      return false;
    }
  }
  for (const AnimaticShip& ship : s->ships) {
    if (size_t(ship.from) >= s->islands.size() || size_t(ship.to) >= s->islands.size()) {
      *error = "a ship sails from or to an island that does not exist";
      return false;
    }
  }
  return true;
}

void xk_Animatic_Draw(const AnimaticScene& s, int index, uint8_t* bgra) {
  const float t = float(index) / float(s.fps);
  const float w = float(s.width);
  const float h = float(s.height);
  const float horizonY = s.horizon * h;
  const float pan = s.panStart + (s.panEnd - s.panStart) * Smooth(t / s.seconds);
  const float rise = Smooth((t - s.sunRiseStart) / (s.sunRiseEnd - s.sunRiseStart));
  const float sunX = w * (0.7f - pan * 0.3f);
  // Screen y grows downwards. With h = 360 and the horizon at 144, the sun's centre climbs from
  // 172.8, below the horizon, to 64.8.
  const float sunY = horizonY + h * 0.08f - rise * h * 0.3f;
  const float sunR = h * 0.07f;
  const Rgb skyTop = Unpack(s.skyTop);
  const Rgb skyHorizon = Mix(Unpack(s.skyTop), Unpack(s.skyHorizon), 0.35f + 0.65f * rise);
  const Rgb sea = Mix(Unpack(s.sea), Unpack(s.skyHorizon), 0.15f * rise);
  const Rgb sun = Unpack(s.sun);
  // Ship positions this frame, in map units.
  std::vector<std::pair<float, float>> ships;
  for (const AnimaticShip& ship : s.ships) {
    // Outside its own time window a ship is not drawn at all, not even waiting at an island.
    if (t >= ship.start && t <= ship.end) {
      const float u = Smooth((t - ship.start) / (ship.end - ship.start));
      const AnimaticIsland& a = s.islands[size_t(ship.from)];
      const AnimaticIsland& b = s.islands[size_t(ship.to)];
      ships.emplace_back(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u);
    }
  }
  for (uint32_t py = 0; py < s.height; ++py) {
    for (uint32_t px = 0; px < s.width; ++px) {
      const float x = float(px);
      const float y = float(py);
      Rgb c;
      if (y < horizonY) {
        c = Mix(skyTop, skyHorizon, Smooth(y / horizonY));
        const float clouds = Noise(x / 90.0f + t * 0.15f, y / 30.0f, s.seed) * Smooth(y / horizonY);
        c = Mix(c, Rgb{255, 236, 220}, 0.25f * clouds * rise);
        const float d = std::hypot(x - sunX, y - sunY);
        // The disc is solid up to 0.6 radii from the centre and fades to nothing at 1.6 radii.
        c = Mix(c, sun, std::clamp(1.6f - d / sunR, 0.0f, 1.0f));
        c = Mix(c, sun, 0.25f * std::exp(-d / (sunR * 3.0f)) * rise);
      } else {
        // The sea, seen in perspective: map y grows towards the viewer.
        const float depth = (y - horizonY) / (h - horizonY);
        // The frame is one map unit wide, so a pan of 0.3 shows map x from 0.3 to 1.3.
        const float mapX = x / w + pan;
        const float mapY = depth;
        // Dividing by 0.2 + depth packs the waves tightly near the horizon and spreads them out
        // towards the viewer.
        const float wave = Noise(mapX * 40.0f + t * 0.8f, mapY * 60.0f / (0.2f + depth), s.seed + 7);
        c = Mix(sea, Rgb{230, 240, 255}, 0.12f * wave * (0.3f + depth));
        // The sun's glitter on the water below it.
        const float glitter = std::exp(-std::fabs(x - sunX) / (w * 0.05f)) * rise * wave;
        c = Mix(c, sun, 0.35f * glitter * (1.0f - depth));
        for (const AnimaticIsland& island : s.islands) {
          const float dx = (mapX - island.x) / island.radius;
          // Islands nearer the horizon look flatter: at y = 0.5 the vertical radius is 0.85 of the
          // horizontal one.
          const float dy = (mapY - island.y) / (island.radius * (0.35f + island.y));
          // The noise moves the coast between 0.825 and 1.175 radii. It does not use t, so the
          // outline stays still.
          const float coast = 1.0f + 0.35f * (Noise(mapX * 30.0f, mapY * 30.0f, s.seed + 3) - 0.5f);
          const float r = std::sqrt(dx * dx + dy * dy);
          if (r < coast) {
            const float lit = Smooth((t - island.lightUp) / 0.8f);
            const Rgb land = Mix(Rgb{70, 90, 60}, Unpack(island.colour), lit);
            const Rgb sand{225, 205, 150};
            c = r > coast * 0.85f ? sand : Mix(land, Rgb{250, 250, 240}, 0.3f * (1.0f - r / coast) * lit);
          }
        }
        for (const auto& [sx, sy] : ships) {
          // Offsets are turned back into pixels, so a ship has the same pixel size at any depth
          // and frame size.
          const float dx = (mapX - sx) * w;
          const float dy = (mapY - sy) * (h - horizonY);
          if (std::fabs(dx) < 6.0f && dy > -3.0f && dy < 2.0f) {
            c = Rgb{60, 40, 30}; // hull
          } else if (std::fabs(dx) < 1.0f && dy > -12.0f && dy <= -3.0f) {
            c = Rgb{245, 245, 235}; // mast and sail
          } else if (dx > -1.0f && dx < 6.0f && dy > -11.0f && dy <= -4.0f && dx < (dy + 12.0f) * 0.7f) {
            // A triangle beside the mast that widens downwards, from 0.7 pixels at dy = -11 to 5.6
            // at dy = -4.
            c = Rgb{245, 245, 235};
          }
        }
      }
      // Fade in from black and out at the end.
      const float fade = std::min(Smooth(t / 1.0f), Smooth((s.seconds - t) / 1.0f));
      uint8_t* p = bgra + (size_t(py) * s.width + px) * 4;
      // Clamped first, because converting a float outside the range of uint8_t is undefined.
      p[0] = uint8_t(std::clamp(c.b * fade, 0.0f, 255.0f));
      p[1] = uint8_t(std::clamp(c.g * fade, 0.0f, 255.0f));
      p[2] = uint8_t(std::clamp(c.r * fade, 0.0f, 255.0f));
      p[3] = 255;
    }
  }
}

} // namespace XK
