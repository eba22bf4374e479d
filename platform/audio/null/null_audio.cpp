/*
 * An audio device with no hardware behind it: it passes voices and rendering straight to its own
 * mixer, so time advances only when the caller calls Render.
 */
#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"

namespace XK {

namespace {

class NullAudioDevice final : public IAudioDevice {
 public:
  NullAudioDevice(int channels, int rate) : m_mixer(channels, rate) {}
  int OutputChannels() const override { return m_mixer.OutputChannels(); }
  int SampleRate() const override { return m_mixer.SampleRate(); }
  std::unique_ptr<IAudioVoice> CreateVoice(const AudioFormat& format, float maxFrequencyRatio) override {
    return m_mixer.CreateVoice(format, maxFrequencyRatio);
  }
  void Render(float* out, int frames) override { m_mixer.Render(out, frames); }

 private:
  // Voices keep a pointer to this mixer, so they must be destroyed before the device.
  AudioMixer m_mixer;
};

} // namespace

std::unique_ptr<IAudioDevice> xk_Audio_CreateNullDevice(int outputChannels, int sampleRate) {
  return std::make_unique<NullAudioDevice>(outputChannels, sampleRate);
}

} // namespace XK
