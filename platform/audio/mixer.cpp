#include "platform/audio/mixer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>

namespace XK {

namespace {

struct QueuedBuffer {
  std::vector<float> samples; // interleaved source channels
  int frames = 0;
};

} // namespace

class MixerVoice final : public IAudioVoice {
 public:
  MixerVoice(AudioMixer* mixer, const AudioFormat& format, float maxRatio)
    : m_mixer(mixer), m_format(format), m_maxRatio(maxRatio),
      m_rateStep(double(format.sampleRate) / mixer->SampleRate()) {
    m_levels.fill(0.0f);
  }
  ~MixerVoice() override { m_mixer->Forget(this); }

  bool SubmitBuffer(const void* data, uint32_t bytes, bool endOfStream) override {
    const uint32_t frameBytes = uint32_t(m_format.channels * m_format.bitsPerSample / 8);
    if (bytes % frameBytes != 0 || (bytes > 0 && data == nullptr)) {
      return false;
    }
    QueuedBuffer buffer;
    buffer.frames = int(bytes / frameBytes);
    buffer.samples.resize(size_t(buffer.frames) * size_t(m_format.channels));
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (m_format.bitsPerSample == 8) {
      for (size_t i = 0; i < buffer.samples.size(); ++i) {
        buffer.samples[i] = (float(in[i]) - 128.0f) * (1.0f / 128.0f);
      }
    } else {
      for (size_t i = 0; i < buffer.samples.size(); ++i) {
        const int16_t v = int16_t(uint16_t(in[2 * i]) | uint16_t(in[2 * i + 1]) << 8);
        buffer.samples[i] = float(v) * (1.0f / 32768.0f);
      }
    }
    (void)endOfStream; // the queue running dry is what tells the owner the stream ended
    std::lock_guard lock(m_mixer->Lock());
    if (int(m_queue.size()) >= kAudioMaxQueuedBuffers) {
      return false;
    }
    if (buffer.frames > 0) {
      m_queue.push_back(std::move(buffer));
    }
    return true;
  }
  void Start() override {
    std::lock_guard lock(m_mixer->Lock());
    m_started = true;
  }
  void Stop() override {
    std::lock_guard lock(m_mixer->Lock());
    m_started = false;
  }
  void FlushBuffers() override {
    std::lock_guard lock(m_mixer->Lock());
    m_queue.clear();
    m_position = 0.0;
  }
  bool IsStarted() const override {
    std::lock_guard lock(m_mixer->Lock());
    return m_started;
  }
  int QueuedBuffers() const override {
    std::lock_guard lock(m_mixer->Lock());
    return int(m_queue.size());
  }
  void SetVolume(float volume) override {
    std::lock_guard lock(m_mixer->Lock());
    m_volume = volume;
  }
  float GetVolume() const override {
    std::lock_guard lock(m_mixer->Lock());
    return m_volume;
  }
  void SetFrequencyRatio(float ratio) override {
    std::lock_guard lock(m_mixer->Lock());
    m_ratio = std::clamp(ratio, 1.0f / 1024.0f, m_maxRatio);
  }
  float GetFrequencyRatio() const override {
    std::lock_guard lock(m_mixer->Lock());
    return m_ratio;
  }
  void SetOutputMatrix(int sourceChannels, int outputChannels, const float* levels) override {
    std::lock_guard lock(m_mixer->Lock());
    m_levels.fill(0.0f);
    const int outputs = std::min(outputChannels, m_mixer->OutputChannels());
    const int sources = std::min(sourceChannels, m_format.channels);
    for (int o = 0; o < outputs; ++o) {
      for (int s = 0; s < sources; ++s) {
        m_levels[size_t(o * kAudioMaxSourceChannels + s)] = levels[o * sourceChannels + s];
      }
    }
  }
  float GetOutputLevel(int output, int source) const override {
    std::lock_guard lock(m_mixer->Lock());
    if (output < 0 || output >= kAudioMaxOutputChannels || source < 0 || source >= kAudioMaxSourceChannels) {
      return 0.0f;
    }
    return m_levels[size_t(output * kAudioMaxSourceChannels + source)];
  }
  uint64_t FramesPlayed() const override {
    std::lock_guard lock(m_mixer->Lock());
    return m_framesPlayed;
  }

  // Adds this voice's next `frames` output frames into `out`; the mixer's lock is held.
  void MixInto(float* out, int frames, int outputChannels) {
    if (!m_started || m_queue.empty()) {
      return;
    }
    const int channels = m_format.channels;
    // Gains for every (output, source) pair, volume folded in.
    std::array<float, kAudioMaxOutputChannels * kAudioMaxSourceChannels> gains;
    bool audible = false;
    for (int o = 0; o < outputChannels; ++o) {
      for (int s = 0; s < channels; ++s) {
        const float g = m_levels[size_t(o * kAudioMaxSourceChannels + s)] * m_volume;
        gains[size_t(o * channels + s)] = g;
        audible = audible || g != 0.0f;
      }
    }
    const double step = m_rateStep * double(m_ratio);
    float frame[kAudioMaxSourceChannels];
    for (int f = 0; f < frames && !m_queue.empty(); ++f) {
      const QueuedBuffer& current = m_queue.front();
      if (audible) {
        const int index = int(m_position);
        const float t = float(m_position - index);
        const float* a = &current.samples[size_t(index) * size_t(channels)];
        const float* b = NextFrame(index, a);
        for (int s = 0; s < channels; ++s) {
          frame[s] = a[s] + (b[s] - a[s]) * t;
        }
        float* o = out + size_t(f) * size_t(outputChannels);
        for (int oc = 0; oc < outputChannels; ++oc) {
          const float* g = &gains[size_t(oc * channels)];
          float sum = 0.0f;
          for (int s = 0; s < channels; ++s) {
            sum += frame[s] * g[s];
          }
          o[oc] += sum;
        }
      }
      m_position += step;
      while (!m_queue.empty() && m_position >= double(m_queue.front().frames)) {
        m_position -= double(m_queue.front().frames);
        m_framesPlayed += uint64_t(m_queue.front().frames);
        m_queue.pop_front();
      }
    }
  }

 private:
  // The frame after `index` in the current buffer, or the first of the next queued one, so
  // interpolation runs on across buffer boundaries (seamless loops and streams).
  const float* NextFrame(int index, const float* current) const {
    const QueuedBuffer& buffer = m_queue.front();
    if (index + 1 < buffer.frames) {
      return current + m_format.channels;
    }
    if (m_queue.size() > 1) {
      return m_queue[1].samples.data();
    }
    return current;
  }

  AudioMixer* m_mixer;
  AudioFormat m_format;
  float m_maxRatio;
  double m_rateStep;
  std::deque<QueuedBuffer> m_queue;
  double m_position = 0.0; // frames into the front buffer
  uint64_t m_framesPlayed = 0;
  float m_volume = 1.0f;
  float m_ratio = 1.0f;
  bool m_started = false;
  std::array<float, kAudioMaxOutputChannels * kAudioMaxSourceChannels> m_levels;
};

AudioMixer::AudioMixer(int outputChannels, int sampleRate)
  : m_outputChannels(std::clamp(outputChannels, 1, kAudioMaxOutputChannels)), m_sampleRate(sampleRate) {}

AudioMixer::~AudioMixer() = default;

std::unique_ptr<IAudioVoice> AudioMixer::CreateVoice(const AudioFormat& format, float maxFrequencyRatio) {
  if (format.channels < 1 || format.channels > kAudioMaxSourceChannels || format.sampleRate <= 0 ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16)) {
    return nullptr;
  }
  auto voice = std::make_unique<MixerVoice>(this, format, std::max(maxFrequencyRatio, 1.0f / 1024.0f));
  std::lock_guard lock(m_lock);
  m_voices.push_back(voice.get());
  return voice;
}

void AudioMixer::Forget(MixerVoice* voice) {
  std::lock_guard lock(m_lock);
  std::erase(m_voices, voice);
}

void AudioMixer::Render(float* out, int frames) {
  std::memset(out, 0, sizeof(float) * size_t(frames) * size_t(m_outputChannels));
  std::lock_guard lock(m_lock);
  for (MixerVoice* voice : m_voices) {
    voice->MixInto(out, frames, m_outputChannels);
  }
}

} // namespace XK
