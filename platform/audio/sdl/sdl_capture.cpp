/*
 * Records from the default input device through a ring buffer: SDL's thread writes in Callback and
 * the owner takes samples out with Read. The two share the ring, its write position and its fill
 * count under one mutex. The device opens paused, so nothing is gathered before Start, and Stop
 * drops what was not read.
 */
#include "platform/audio/capture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace XK {

namespace {

// The default capture device, converted by SDL to mono 16-bit at the asked rate. SDL's audio
// thread writes into a ring of one second; a full ring loses its oldest samples.
class SdlCapture final : public IAudioCapture {
 public:
  static std::unique_ptr<IAudioCapture> Open(int rate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      return nullptr;
    }
    auto capture = std::unique_ptr<SdlCapture>(new SdlCapture(rate));
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 256;
    want.callback = &SdlCapture::Callback;
    want.userdata = capture.get();
    SDL_AudioSpec have{};
    // No change of format is allowed, so SDL delivers exactly what want asks for and have needs no
    // look.
    capture->m_id = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (capture->m_id == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    return capture;
  }
  ~SdlCapture() override {
    SDL_CloseAudioDevice(m_id); // waits for the callback to return
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  int SampleRate() const override { return m_rate; }
  bool Start() override {
    SDL_PauseAudioDevice(m_id, 0);
    m_started = true;
    return true;
  }
  void Stop() override {
    SDL_PauseAudioDevice(m_id, 1);
    m_started = false;
    std::lock_guard lock(m_lock);
    // Clearing the count is enough; m_write may stay anywhere, since Read works out the oldest
    // sample from the two together.
    m_used = 0;
  }
  bool IsStarted() const override { return m_started; }
  int Read(int16_t* out, int maxSamples) override {
    std::lock_guard lock(m_lock);
    const int count = std::min(maxSamples, m_used);
    const int size = int(m_ring.size());
    // The oldest sample lies m_used places behind the write position; adding size keeps the sum
    // from going negative. With size 11025, m_write 100 and m_used 300 it is at 10825.
    int from = (m_write - m_used + size) % size;
    for (int i = 0; i < count; ++i) {
      out[i] = m_ring[size_t(from)];
      from = (from + 1) % size;
    }
    m_used -= count;
    return count;
  }

 private:
  explicit SdlCapture(int rate) : m_rate(rate), m_ring(size_t(rate)) {}
  static void Callback(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlCapture*>(user);
    const auto* samples = reinterpret_cast<const int16_t*>(stream);
    const int count = bytes / int(sizeof(int16_t));
    std::lock_guard lock(self->m_lock);
    const int size = int(self->m_ring.size());
    for (int i = 0; i < count; ++i) {
      self->m_ring[size_t(self->m_write)] = samples[i];
      self->m_write = (self->m_write + 1) % size;
    }
    // With 7900 of 8000 places used, 256 new samples bring the count to 8000, and the 156 oldest
    // have been overwritten.
    self->m_used = std::min(size, self->m_used + count);
  }

  int m_rate;
  SDL_AudioDeviceID m_id = 0;
  bool m_started = false;
  std::mutex m_lock;
  std::vector<int16_t> m_ring;
  int m_write = 0;
  int m_used = 0;
};

} // namespace

std::unique_ptr<IAudioCapture> xk_Audio_CreateSdlCapture(int sampleRate) {
  return SdlCapture::Open(sampleRate);
}

} // namespace XK
