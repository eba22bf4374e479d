#pragma once
// Finds a known sound in a recording: the normalised cross-correlation of the sound with every
// stretch of the recording as long as it, computed by FFT in overlapping blocks. A stretch that
// is the sound, at any volume, scores 1; the same sound under other sounds scores its share of
// the stretch's level; unrelated audio scores near 0.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace XK::Test {

// In-place radix-2 FFT of a power-of-two length; `inverse` leaves the result unscaled.
inline void Fft(std::vector<std::complex<double>>& data, bool inverse) {
  const size_t n = data.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const double angle = 2.0 * std::numbers::pi / double(length) * (inverse ? 1.0 : -1.0);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t start = 0; start < n; start += length) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> even = data[start + k];
        const std::complex<double> odd = data[start + k + length / 2] * w;
        data[start + k] = even + odd;
        data[start + k + length / 2] = even - odd;
        w *= step;
      }
    }
  }
}

struct SoundMatch {
  double score = 0.0;  // the best normalised correlation, 0..1
  size_t at = 0;       // the recording's sample where that stretch begins
};

// The best match of `sound` in `recording` (both mono, same rate). Stretches quieter than
// `floor` (RMS) are skipped: silence says nothing.
inline SoundMatch FindSound(const std::vector<float>& recording, const std::vector<float>& sound, double floor = 1e-4) {
  SoundMatch best;
  const size_t m = sound.size();
  if (m == 0 || recording.size() < m) return best;
  double soundEnergy = 0.0;
  for (float v : sound) soundEnergy += double(v) * double(v);
  if (soundEnergy <= 0.0) return best;
  size_t block = 1;
  while (block < 4 * m) block <<= 1;
  std::vector<std::complex<double>> kernel(block);
  for (size_t i = 0; i < m; ++i) kernel[i] = sound[i];
  Fft(kernel, false);
  // Energies of every stretch from running sums.
  std::vector<double> sums(recording.size() + 1, 0.0);
  for (size_t i = 0; i < recording.size(); ++i) sums[i + 1] = sums[i] + double(recording[i]) * double(recording[i]);
  const size_t lags = recording.size() - m + 1;
  const size_t stride = block - m + 1;
  std::vector<std::complex<double>> work(block);
  for (size_t first = 0; first < lags; first += stride) {
    std::fill(work.begin(), work.end(), std::complex<double>());
    for (size_t i = 0; i < block && first + i < recording.size(); ++i) work[i] = recording[first + i];
    Fft(work, false);
    for (size_t i = 0; i < block; ++i) work[i] *= std::conj(kernel[i]);
    Fft(work, true);
    for (size_t lag = 0; lag < stride && first + lag < lags; ++lag) {
      const double energy = sums[first + lag + m] - sums[first + lag];
      if (energy <= floor * floor * double(m)) continue;
      const double score = work[lag].real() / double(block) / std::sqrt(energy * soundEnergy);
      if (score > best.score) best = {score, first + lag};
    }
  }
  return best;
}

// `samples` at `fromRate` resampled to `toRate` by linear interpolation, as a mixer voice plays
// them from their first sample.
inline std::vector<float> Resample(const std::vector<float>& samples, int fromRate, int toRate) {
  std::vector<float> out;
  if (samples.empty()) return out;
  const double step = double(fromRate) / double(toRate);
  for (double position = 0.0; position + 1.0 < double(samples.size()); position += step) {
    const size_t i = size_t(position);
    const float t = float(position - double(i));
    out.push_back(samples[i] + t * (samples[i + 1] - samples[i]));
  }
  return out;
}

} // namespace XK::Test
