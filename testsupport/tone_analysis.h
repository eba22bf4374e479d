#pragma once
// Measures a steady tone in recorded samples: its frequency (from the first and last rising
// zero crossings, interpolated between samples) and its RMS level.

#include <cmath>
#include <cstddef>
#include <vector>

namespace XK::Test {

struct ToneMeasure {
  double hz = 0.0;
  double rms = 0.0;
};

// `stride` picks one channel of interleaved samples; samples are in any unit.
template <typename T>
ToneMeasure MeasureTone(const std::vector<T>& samples, int rate, size_t stride = 1, size_t channel = 0) {
  ToneMeasure m;
  double first = -1.0, last = -1.0, sumSquares = 0.0;
  int crossings = 0;
  const size_t frames = samples.size() / stride;
  for (size_t i = 0; i < frames; ++i) {
    const double v = double(samples[i * stride + channel]);
    sumSquares += v * v;
    if (i == 0) continue;
    const double previous = double(samples[(i - 1) * stride + channel]);
    if (previous < 0.0 && v >= 0.0) {
      const double at = double(i - 1) + previous / (previous - v);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (frames > 0) m.rms = std::sqrt(sumSquares / double(frames));
  if (crossings > 1) m.hz = double(crossings - 1) * rate / (last - first);
  return m;
}

inline double DecibelsBetween(double a, double b) { return 20.0 * std::log10(a / b); }

} // namespace XK::Test
