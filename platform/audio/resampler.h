// A streaming sample-rate converter for mono 16-bit PCM: a windowed-sinc low-pass eight output
// samples wide to each side (16 taps, more when it lowers the rate), read from a table of 128
// phases, stepping by the exact ratio of the two rates (whole input samples and a remainder
// counted in output-rate units), so a long stream never drifts in pitch. Half the filter's
// width of delay.
//
// Threads: one object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace XK {

class AudioResampler {
 public:
  // Rates in Hz, 1000 to 192000.
  AudioResampler(int fromRate, int toRate);

  int FromRate() const { return m_from; }
  int ToRate() const { return m_to; }
  // Forgets the stream: the next samples start a new one.
  void Reset();
  // Appends the output of `count` more input samples to `out`. Reserve `out` with
  // MaxOutput to keep the call free of allocation.
  void Process(const int16_t* in, int count, std::vector<int16_t>* out);
  // The most samples Process can append for `count` input samples.
  int MaxOutput(int count) const;

 private:
  static constexpr int kPhases = 128;

  int m_from;
  int m_to;
  int m_half;                  // taps on each side of the output position
  std::vector<float> m_table;  // (kPhases + 1) rows of 2 * m_half taps
  std::vector<float> m_input;  // m_half - 1 samples of history, then what is still to be read
  int m_index = 0;             // the input sample at or before the next output
  int64_t m_remainder = 0;     // the next output's distance past m_index, in units of 1 / m_to
};

} // namespace XK
