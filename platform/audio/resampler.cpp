#include "platform/audio/resampler.h"

#include <algorithm>
#include <cmath>

namespace XK {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The low-pass kernel at distance x input samples from its centre, cut off at `cutoff` of the
// input rate, under a Blackman window `halfWidth` samples to each side.
double Kernel(double x, double cutoff, double halfWidth) {
  if (std::fabs(x) >= halfWidth) {
    return 0.0;
  }
  const double sinc = x == 0.0 ? 2.0 * cutoff : std::sin(2.0 * kPi * cutoff * x) / (kPi * x);
  const double w = 0.42 + 0.5 * std::cos(kPi * x / halfWidth) + 0.08 * std::cos(2.0 * kPi * x / halfWidth);
  return sinc * w;
}

} // namespace

AudioResampler::AudioResampler(int fromRate, int toRate)
  : m_from(std::clamp(fromRate, 1000, 192000)), m_to(std::clamp(toRate, 1000, 192000)),
    m_half(int(std::ceil(8.0 * std::max(1.0, double(m_from) / double(m_to))))) {
  // Below the lower of the two Nyquist frequencies, with a little room for the window's slope.
  const double cutoff = 0.45 * std::min(1.0, double(m_to) / double(m_from));
  const int half = m_half;
  const int taps = 2 * m_half;
  m_table.resize(size_t(kPhases + 1) * size_t(taps));
  for (int p = 0; p <= kPhases; ++p) {
    const double frac = double(p) / kPhases;
    float* row = &m_table[size_t(p) * size_t(taps)];
    double sum = 0.0;
    for (int t = 0; t < taps; ++t) {
      const double x = double(t - (half - 1)) - frac;
      row[t] = float(Kernel(x, cutoff, half));
      sum += row[t];
    }
    for (int t = 0; t < taps; ++t) {
      row[t] = float(row[t] / sum); // unity gain at DC for every phase
    }
  }
  Reset();
}

void AudioResampler::Reset() {
  m_input.assign(size_t(m_half - 1), 0.0f);
  m_index = m_half - 1;
  m_remainder = 0;
}

int AudioResampler::MaxOutput(int count) const {
  return int((int64_t(count) + 2 * m_half) * m_to / m_from) + 2;
}

void AudioResampler::Process(const int16_t* in, int count, std::vector<int16_t>* out) {
  if (count <= 0) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    m_input.push_back(float(in[i]));
  }
  const int half = m_half;
  const int taps = 2 * m_half;
  const int available = int(m_input.size());
  while (m_index + half < available) {
    const double phase = double(m_remainder) * kPhases / m_to;
    const int p = std::min(int(phase), kPhases - 1);
    const float blend = float(phase - p);
    const float* a = &m_table[size_t(p) * size_t(taps)];
    const float* b = a + taps;
    const float* x = &m_input[size_t(m_index - (half - 1))];
    float acc = 0.0f;
    for (int t = 0; t < taps; ++t) {
      acc += x[t] * (a[t] + blend * (b[t] - a[t]));
    }
    out->push_back(int16_t(std::lround(std::clamp(acc, -32768.0f, 32767.0f))));
    m_remainder += m_from;
    m_index += int(m_remainder / m_to);
    m_remainder %= m_to;
  }
  // Keep the history the next output reads, and nothing before it.
  const int drop = std::min(m_index - (half - 1), available);
  if (drop > 0) {
    m_input.erase(m_input.begin(), m_input.begin() + drop);
    m_index -= drop;
  }
}

} // namespace XK
