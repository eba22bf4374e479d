// The mixer both audio devices share: the voices, their queues and the mixing pass.
#pragma once

#include "platform/audio/audio.h"

#include <mutex>
#include <vector>

namespace XK {

class MixerVoice;

class AudioMixer {
 public:
  AudioMixer(int outputChannels, int sampleRate);
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  int OutputChannels() const { return m_outputChannels; }
  int SampleRate() const { return m_sampleRate; }
  std::unique_ptr<IAudioVoice> CreateVoice(const AudioFormat& format, float maxFrequencyRatio);
  void Render(float* out, int frames);

  // Voices call these.
  std::mutex& Lock() { return m_lock; }
  void Forget(MixerVoice* voice);

 private:
  std::mutex m_lock;
  std::vector<MixerVoice*> m_voices;
  int m_outputChannels;
  int m_sampleRate;
};

} // namespace XK
