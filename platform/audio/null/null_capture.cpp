/*
 * A capture source that yields no samples but still tracks whether it is started, so callers can
 * use it like a real one.
 */
#include "platform/audio/capture.h"

namespace XK {

namespace {

class NullCapture final : public IAudioCapture {
 public:
  explicit NullCapture(int rate) : m_rate(rate) {}
  int SampleRate() const override { return m_rate; }
  bool Start() override {
    m_started = true;
    return true;
  }
  void Stop() override { m_started = false; }
  bool IsStarted() const override { return m_started; }
  // Leaves the caller's buffer untouched.
  int Read(int16_t*, int) override { return 0; }

 private:
  int m_rate;
  bool m_started = false;
};

} // namespace

std::unique_ptr<IAudioCapture> xk_Audio_CreateNullCapture(int sampleRate) {
  return std::make_unique<NullCapture>(sampleRate);
}

} // namespace XK
