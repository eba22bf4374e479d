/*
 * Turns elapsed clock time into a sample count: Start fixes the zero point, and Read generates the
 * difference between the samples due by now and those already accounted for.
 */
#include "platform/audio/capture/paced_capture.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace XK {

PacedCapture::PacedCapture(int sampleRate, CaptureClock clock) : m_rate(sampleRate), m_clock(std::move(clock)) {
  if (!m_clock) {
    m_clock = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
  }
}

bool PacedCapture::Start() {
  if (!m_started) {
    m_started = true;
    m_startTime = m_clock();
    m_delivered = 0;
  }
  return true;
}

int PacedCapture::Read(int16_t* out, int maxSamples) {
  if (!m_started || maxSamples <= 0) {
    return 0;
  }
  // Measured from Start, not from the last read, so rounding does not build up; 0.5 s at 16000 Hz
  // makes 8000 due.
  const int64_t due = int64_t(std::floor((m_clock() - m_startTime) * m_rate));
  // A reader that fell more than a second behind loses the oldest samples.
  m_delivered = std::max(m_delivered, due - m_rate);
  const int count = int(std::clamp<int64_t>(due - m_delivered, 0, maxSamples));
  Generate(out, count);
  m_delivered += count;
  return count;
}

} // namespace XK
