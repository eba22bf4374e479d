#pragma once
// The player's shadow settings: how many lights of a world may cast shadows (the first ones
// added; the others light without) and how many times their maps' authored size is halved
// (never below 128). The defaults draw every shadow at its authored size. Set before scenes
// load: a light takes them as its record is read and as it joins a world. Main thread.
#include <cstdint>

namespace XK {

struct ShadowQuality {
  int lights = 3;
  int sizeHalvings = 0;
};

void xk_Shadow_SetQuality(const ShadowQuality& quality);
const ShadowQuality& xk_Shadow_Quality();
// An authored map side after the halvings.
uint32_t xk_Shadow_QualityMapSize(uint32_t authored);

} // namespace XK
