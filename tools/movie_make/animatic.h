#pragma once
// The intro animatic's scene, read from its text description and drawn frame by frame.

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

struct AnimaticIsland {
  float x, y, radius;
  uint32_t colour;
  float lightUp;
};

struct AnimaticShip {
  int from, to;
  float start, end;
};

struct AnimaticScene {
  uint32_t width = 640;
  uint32_t height = 360;
  int fps = 15;
  float seconds = 10.0f;
  uint32_t seed = 1;
  uint32_t skyTop = 0, skyHorizon = 0, sea = 0, sun = 0;
  float sunRiseStart = 0.0f, sunRiseEnd = 1.0f;
  float horizon = 0.4f;
  float panStart = 0.0f, panEnd = 0.3f;
  std::vector<AnimaticIsland> islands;
  std::vector<AnimaticShip> ships;
};

// Parses the description; false with the line's number and reason in `error`.
bool xk_Animatic_Parse(const std::string& text, AnimaticScene* out, std::string* error);
// Draws frame `index` as BGRA bytes (width * height * 4).
void xk_Animatic_Draw(const AnimaticScene& scene, int index, uint8_t* bgra);

} // namespace XK
