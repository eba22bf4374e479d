// An effect's recipe may end with its peak level: the ambience and the dice stand below the
// other effects, which keep the default peak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/sound_synth/synth.h"

namespace {

float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

TEST(SynthEffectPeak, ARecipeEndsWithItsPeakOrTakesTheDefault) {
  constexpr int kRate = 22050;
  const struct {
    const char* recipe;
    float peak;  // 0: refused
  } kCases[] = {
      {"surf 600 4.0", 0.8f},         {"surf 600 4.0 0.05", 0.05f},     {"sweep 300 900 0.35 0.5", 0.5f},
      {"clatter 440 0.85 0.35", 0.35f}, {"bell 880 0.25 \r", 0.8f},      {"bell 880 0.25 0", 0.0f},
      {"bell 880 0.25 0.9", 0.0f},    {"bell 880 0.25 -0.2", 0.0f},     {"bell 880 0.25 loud", 0.0f},
      {"bell 880 0.25 0.5 x", 0.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.recipe);
    const std::vector<float> samples = XK::xk_Synth_Effect(c.recipe, kRate);
    if (c.peak == 0.0f) {
      EXPECT_TRUE(samples.empty());
    } else {
      EXPECT_NEAR(Peak(samples), c.peak, 1e-6f);
    }
  }
}

}  // namespace
