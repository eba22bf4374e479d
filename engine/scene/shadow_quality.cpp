/*
 * Holds one process-wide shadow setting, clamped as it is stored, and shrinks authored map sides
 * by it.
 */
#include "engine/scene/shadow_quality.h"

#include <algorithm>

namespace XK {
namespace {

constexpr uint32_t kSmallestMap = 128;
constexpr int kMostHalvings = 4;
ShadowQuality g_quality;

} // namespace

void xk_Shadow_SetQuality(const ShadowQuality& quality) {
  g_quality.lights = std::max(quality.lights, 0);
  g_quality.sizeHalvings = std::clamp(quality.sizeHalvings, 0, kMostHalvings);
}

const ShadowQuality& xk_Shadow_Quality() { return g_quality; }

uint32_t xk_Shadow_QualityMapSize(uint32_t authored) {
  // Returned as is, so the lower limit below never enlarges a small map.
  if (authored <= kSmallestMap) return authored;
  // With two halvings 1024 becomes 256, while 256 stops at 128.
  return std::max(authored >> g_quality.sizeHalvings, kSmallestMap);
}

} // namespace XK
