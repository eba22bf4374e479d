// The dice clatter: a run of hits, each sooner after the last than the one before, dying away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/sound_synth/synth.h"

namespace {

TEST(SynthClatter, HitsComeFasterAndWeakerLikeABouncingDie) {
  constexpr int kRate = 22050;
  const std::vector<float> samples = XK::xk_Synth_Effect("clatter 440 1.0", kRate);
  ASSERT_EQ(samples.size(), size_t(kRate));
  // Onsets: a 5 ms window whose energy is several times the previous window's.
  constexpr int kWindow = kRate / 200;
  std::vector<float> energy;
  for (size_t i = 0; i + kWindow <= samples.size(); i += kWindow) {
    float e = 0.0f;
    for (int k = 0; k < kWindow; ++k) e += samples[i + size_t(k)] * samples[i + size_t(k)];
    energy.push_back(e);
  }
  // A hit lasts a few windows: onsets at least 15 ms apart, each measured by its loudest window.
  std::vector<size_t> onsets = {0};
  for (size_t w = 1; w < energy.size(); ++w)
    if (energy[w] > 4.0f * energy[w - 1] && w - onsets.back() >= 3) onsets.push_back(w);
  const auto peak = [&energy](size_t w) {
    float e = 0.0f;
    for (size_t k = w; k < std::min(w + 3, energy.size()); ++k) e = std::max(e, energy[k]);
    return e;
  };
  ASSERT_GE(onsets.size(), 4u);
  for (size_t k = 2; k < onsets.size(); ++k) EXPECT_LE(onsets[k] - onsets[k - 1], onsets[k - 1] - onsets[k - 2]);
  // Close hits ring into each other, so only the first and the last are compared.
  EXPECT_GT(peak(onsets.front()), 2.0f * peak(onsets.back()));
  EXPECT_TRUE(XK::xk_Synth_Effect("clatter 440 0", kRate).empty());
}

}  // namespace
