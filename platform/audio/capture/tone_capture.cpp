/*
 * Generates a sine by stepping a phase once per sample, while PacedCapture decides how many
 * samples each read needs.
 */
#include "platform/audio/capture.h"
#include "platform/audio/capture/paced_capture.h"

#include <algorithm>
#include <cmath>

namespace XK {

namespace {

class ToneCapture final : public PacedCapture {
 public:
  // The clamp keeps the peak at 32767 or less, so the rounded sample fits 16 bits.
  ToneCapture(int rate, float hz, float amplitude, CaptureClock clock)
    : PacedCapture(rate, std::move(clock)), m_step(2.0 * 3.14159265358979323846 * hz / rate),
      m_amplitude(32767.0 * std::clamp(amplitude, 0.0f, 1.0f)) {}

 private:
  void Generate(int16_t* out, int count) override {
    for (int i = 0; i < count; ++i) {
      out[i] = int16_t(std::lround(m_amplitude * std::sin(m_phase)));
      // Wrapping at a full turn keeps the phase small, so precision holds however long the tone
      // runs.
      m_phase = std::fmod(m_phase + m_step, 2.0 * 3.14159265358979323846);
    }
  }

  double m_step;
  double m_amplitude;
  double m_phase = 0.0;
};

} // namespace

std::unique_ptr<IAudioCapture> xk_Audio_CreateToneCapture(int sampleRate, float hz, float amplitude,
                                                          CaptureClock clock) {
  return std::make_unique<ToneCapture>(sampleRate, hz, amplitude, std::move(clock));
}

} // namespace XK
