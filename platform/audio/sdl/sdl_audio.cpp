/*
 * Plays sound through SDL: the device opens paused, gets a mixer built for the format SDL granted,
 * and is then set running. From there SDL's audio thread calls Callback, which has the mixer fill
 * each buffer, and CreateVoice makes voices on that same mixer. Teardown closes the device first,
 * because the callback uses the mixer until then.
 */
#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"

#include <SDL2/SDL.h>

namespace XK {

namespace {

// Opens the audio subsystem once per device; SDL counts the inits, so each device quits its own.
class SdlAudioDevice final : public IAudioDevice {
 public:
  static std::unique_ptr<IAudioDevice> Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Callback;
    SDL_AudioSpec have{};
    auto device = std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice());
    want.userdata = device.get();
    // The channel count may come back different from want, so the mixer is built from have; SDL
    // converts any difference in rate or format itself.
    device->m_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device->m_id == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    device->m_mixer = std::make_unique<AudioMixer>(have.channels, have.freq);
    // SDL opens a device paused, so the callback does not run until the mixer exists.
    SDL_PauseAudioDevice(device->m_id, 0);
    return device;
  }
  ~SdlAudioDevice() override {
    SDL_CloseAudioDevice(m_id); // waits for the callback to return
    m_mixer.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  int OutputChannels() const override { return m_mixer->OutputChannels(); }
  int SampleRate() const override { return m_mixer->SampleRate(); }
  std::unique_ptr<IAudioVoice> CreateVoice(const AudioFormat& format, float maxFrequencyRatio) override {
    return m_mixer->CreateVoice(format, maxFrequencyRatio);
  }
  void Render(float* out, int frames) override { m_mixer->Render(out, frames); }

 private:
  SdlAudioDevice() = default;
  static void Callback(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    if (!self->m_mixer) {
      SDL_memset(stream, 0, size_t(bytes));
      return;
    }
    // A stereo buffer of 1024 frames is 8192 bytes: 8192 / 4 / 2 = 1024.
    const int frames = bytes / int(sizeof(float)) / self->m_mixer->OutputChannels();
    self->m_mixer->Render(reinterpret_cast<float*>(stream), frames);
  }

  SDL_AudioDeviceID m_id = 0;
  std::unique_ptr<AudioMixer> m_mixer;
};

} // namespace

std::unique_ptr<IAudioDevice> xk_Audio_CreateSdlDevice() {
  return SdlAudioDevice::Open();
}

} // namespace XK
