// The sources that make their samples themselves (tone, file): they deliver as many samples
// as the clock says have passed since Start, at most a second behind.
#pragma once

#include "platform/audio/capture.h"

namespace XK {

class PacedCapture : public IAudioCapture {
 public:
  PacedCapture(int sampleRate, CaptureClock clock);

  int SampleRate() const override { return m_rate; }
  bool Start() override;
  void Stop() override { m_started = false; }
  bool IsStarted() const override { return m_started; }
  int Read(int16_t* out, int maxSamples) override;

 protected:
  // Writes the next `count` samples of the source.
  virtual void Generate(int16_t* out, int count) = 0;

 private:
  int m_rate;
  CaptureClock m_clock;
  bool m_started = false;
  double m_startTime = 0.0;
  int64_t m_delivered = 0;  // samples handed out since Start, skipped ones included
};

} // namespace XK
