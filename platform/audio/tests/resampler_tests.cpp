/*
 * Measures the converter from outside: sines of known pitch and level go in, and what comes out is
 * compared in pitch, level and length. One test uses tones that both rates can hold, the other a
 * tone that the lower rate cannot. Both cut 64 output samples from each end before measuring,
 * which keeps the filter's run-in out of the result.
 */
#include "platform/audio/resampler.h"

#include "testsupport/tone_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<int16_t> SineAt(int rate, double hz, int count, double amplitude) {
  std::vector<int16_t> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out[size_t(i)] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
  return out;
}

struct RateCase {
  int from;
  int to;
  double hz;
};

// Up, down and near-equal conversions, fed in uneven pieces, keep a tone's pitch and level;
// the output length follows the rate ratio.
TEST(AudioResampler, KeepsPitchAndLevelAcrossRates) {
  const RateCase cases[] = {{11025, 12000, 440.0}, {12000, 11025, 440.0}, {48000, 11025, 1000.0},
                            {11025, 48000, 300.0}, {16000, 16000, 2000.0}};
  for (const RateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    const std::vector<int16_t> in = SineAt(c.from, c.hz, c.from, 16000.0);
    XK::AudioResampler resampler(c.from, c.to);
    std::vector<int16_t> out;
    out.reserve(size_t(resampler.MaxOutput(int(in.size()))));
    const size_t capacity = out.capacity();
    // The sizes run 1, 4, 13, 40, 121, 364, 59 and so on, at most 517. The step adds the old size
    // to the position before it works out the next one; the other order would skip samples.
    for (size_t at = 0, piece = 1; at < in.size(); at += piece, piece = piece * 3 % 517 + 1) {
      resampler.Process(in.data() + at, int(std::min(piece, in.size() - at)), &out);
    }
    EXPECT_EQ(out.capacity(), capacity) << "no allocation once reserved";
    // From 11025 to 48000 the allowance is 2 + 9 * 4.35, about 41 samples; when the rate goes down
    // it is 11.
    EXPECT_NEAR(double(out.size()), double(c.to), 2.0 + 9.0 * std::max(1.0, double(c.to) / c.from)) << "less the filter's delay";
    const std::vector<int16_t> steady(out.begin() + 64, out.end() - 64);
    const XK::Test::ToneMeasure m = XK::Test::MeasureTone(steady, c.to);
    EXPECT_NEAR(m.hz, c.hz, c.hz * 0.001);
    EXPECT_NEAR(m.rms, 16000.0 / std::sqrt(2.0), 16000.0 * 0.02);
  }
}

// Content above the lower Nyquist frequency is filtered out, not folded back as a false tone.
TEST(AudioResampler, DownsamplingRemovesWhatTheLowerRateCannotHold) {
  // 9000 Hz is above 5512.5, half the lower rate. Unfiltered it would fold to 11025 - 9000 = 2025
  // Hz with an rms near 11314, against the limit of 320 below.
  const std::vector<int16_t> in = SineAt(48000, 9000.0, 48000, 16000.0);
  XK::AudioResampler resampler(48000, 11025);
  std::vector<int16_t> out;
  resampler.Process(in.data(), int(in.size()), &out);
  const std::vector<int16_t> steady(out.begin() + 64, out.end() - 64);
  EXPECT_LT(XK::Test::MeasureTone(steady, 11025).rms, 16000.0 * 0.02);
}

} // namespace
