/*
 * Mixes PCM voices into one interleaved float buffer. A voice converts each submitted buffer to
 * floats and queues it; Render then has every registered voice add its resampled, gain-weighted
 * frames to the output. One mutex in the mixer guards the voice list and the voices' changing
 * state, so a voice's public methods wait while a Render pass runs. The mixer holds plain pointers
 * to voices it does not own, and each voice points back to it, so the mixer must outlive its
 * voices.
 */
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

// Plays a queue of buffers through one fractional read position. The public methods take the
// mixer's lock themselves, and it is not recursive, so MixInto and its helpers must not call them.
class MixerVoice final : public IAudioVoice {
 public:
  MixerVoice(AudioMixer* mixer, const AudioFormat& format, float maxRatio)
    : m_mixer(mixer), m_format(format), m_maxRatio(maxRatio),
      m_rateStep(double(format.sampleRate) / mixer->SampleRate()) {
    m_levels.fill(0.0f);
  }
  // Forget takes the lock, so destruction waits for a running Render to finish before the queue
  // goes away.
  ~MixerVoice() override { m_mixer->Forget(this); }

  // Fails on a partial frame, on null data with a nonzero size, or on a full queue; 6 bytes of
  // 16-bit stereo fail because a frame is 4 bytes. Conversion happens before the lock is taken, so
  // a long buffer does not hold up Render.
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
        // Maps 0 to -1.0, 128 to 0.0 and 255 to just under 1.0.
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
    // An empty buffer is accepted but not queued: the mixing code reads the first frame of the
    // front and second buffers without checking that there is one.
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
  // The position counts into the front buffer, so it is reset with the queue. The started state
  // and the played count stay as they were.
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
    // The lower bound keeps the step above zero; at a ratio of 0 the position would stand still
    // and the queue would not drain. CreateVoice raises the maximum to the same bound, so the
    // clamp's limits stay in order.
    m_ratio = std::clamp(ratio, 1.0f / 1024.0f, m_maxRatio);
  }
  float GetFrequencyRatio() const override {
    std::lock_guard lock(m_mixer->Lock());
    return m_ratio;
  }
  // The caller's rows are sourceChannels wide, but the stored rows are kAudioMaxSourceChannels
  // wide, hence the two index formulas. Pairs the caller does not supply become silent, and rows
  // or columns beyond the real channels are ignored.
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
  // Source frames of finished buffers only; a partly played front buffer adds nothing until it
  // leaves the queue.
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
    float gains[kAudioMaxOutputChannels * kAudioMaxSourceChannels];
    // A voice with all gains at zero skips the arithmetic but still moves its position, so it
    // keeps time and its buffers still run out.
    bool audible = false;
    for (int o = 0; o < outputChannels; ++o) {
      for (int s = 0; s < channels; ++s) {
        const float g = m_levels[size_t(o * kAudioMaxSourceChannels + s)] * m_volume;
        gains[o * channels + s] = g;
        audible = audible || g != 0.0f;
      }
    }
    // Source frames per output frame: a 22050 Hz voice on a 44100 Hz mixer at ratio 1.5 steps by
    // 0.75.
    const double step = m_rateStep * double(m_ratio);
    int f = 0;
    while (f < frames && !m_queue.empty()) {
      const QueuedBuffer& current = m_queue.front();
      // Frames whose interpolation stays inside the front buffer go through the fast run.
      int run = 0;
      if (audible && m_position + 1.0 < double(current.frames)) {
        // Counts the steps that start before the last frame. With 100 frames, position 97.5 and
        // step 0.5, ceil(1.5 / 0.5) = 3 covers 97.5, 98 and 98.5; position 99 needs the next
        // buffer and is left to the boundary path.
        const int inside = int(std::ceil((double(current.frames - 1) - m_position) / step));
        run = std::min(frames - f, std::max(inside, 0));
        float* o = out + size_t(f) * size_t(outputChannels);
        if (channels == 1 && outputChannels == 2) {
          MixRun<1, 2>(current.samples.data(), current.frames - 2, o, run, step, gains);
        } else if (channels == 2 && outputChannels == 2) {
          MixRun<2, 2>(current.samples.data(), current.frames - 2, o, run, step, gains);
        } else {
          MixRunAny(current.samples.data(), current.frames - 2, o, run, step, gains, channels, outputChannels);
        }
        f += run;
      }
      // Takes a single frame when no fast run was possible, either because the position is on the
      // last frame or because the voice is silent.
      if (f < frames && run == 0) {
        if (audible) {
          MixBoundaryFrame(out + size_t(f) * size_t(outputChannels), gains, channels, outputChannels);
        }
        m_position += step;
        ++f;
      }
      // A large step can cross several short buffers, hence the loop: position 5.5 over 2-frame
      // buffers drops two and leaves 1.5. Keeping the remainder avoids a jump in pitch or timing
      // at the seam.
      while (!m_queue.empty() && m_position >= double(m_queue.front().frames)) {
        m_position -= double(m_queue.front().frames);
        m_framesPlayed += uint64_t(m_queue.front().frames);
        m_queue.pop_front();
      }
    }
  }

 private:
  // `count` frames that interpolate inside one buffer (no index past lastIndex, so the next
  // frame is always in it), for C source and O output channels.
  template <int C, int O>
  void MixRun(const float* samples, int lastIndex, float* out, int count, double step, const float* gains) {
    double position = m_position;
    for (int f = 0; f < count; ++f) {
      // Repeated addition can round the position up to the last frame. The clamp keeps index + 1
      // inside the buffer, and t then comes out near 1, which lands on that last frame.
      const int index = std::min(int(position), lastIndex);
      const float t = float(position - index);
      const float* a = samples + index * C;
      float frame[C];
      for (int s = 0; s < C; ++s) {
        frame[s] = a[s] + (a[C + s] - a[s]) * t;
      }
      for (int o = 0; o < O; ++o) {
        float sum = 0.0f;
        for (int s = 0; s < C; ++s) {
          sum += frame[s] * gains[o * C + s];
        }
        out[f * O + o] += sum;
      }
      position += step;
    }
    m_position = position;
  }

  void MixRunAny(const float* samples, int lastIndex, float* out, int count, double step, const float* gains,
                 int channels, int outputs) {
    for (int f = 0; f < count; ++f) {
      const int index = std::min(int(m_position), lastIndex);
      const float* a = samples + size_t(index) * size_t(channels);
      MixFrame(a, a + channels, float(m_position - index), out + size_t(f) * size_t(outputs), gains, channels, outputs);
      m_position += step;
    }
  }

  // The last frame of the front buffer, interpolated towards the next buffer's first.
  void MixBoundaryFrame(float* out, const float* gains, int channels, int outputs) {
    const int index = int(m_position);
    const float* a = &m_queue.front().samples[size_t(index) * size_t(channels)];
    MixFrame(a, NextFrame(index, a), float(m_position - index), out, gains, channels, outputs);
  }

  // Interpolates in source channels first and applies the gains afterwards, so the blend is done
  // once per source channel however many outputs there are.
  static void MixFrame(const float* a, const float* b, float t, float* out, const float* gains, int channels,
                       int outputs) {
    float frame[kAudioMaxSourceChannels];
    for (int s = 0; s < channels; ++s) {
      frame[s] = a[s] + (b[s] - a[s]) * t;
    }
    for (int o = 0; o < outputs; ++o) {
      float sum = 0.0f;
      for (int s = 0; s < channels; ++s) {
        sum += frame[s] * gains[o * channels + s];
      }
      out[o] += sum;
    }
  }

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
    // With nothing queued behind it, the last frame blends with itself and so holds its value.
    return current;
  }

  AudioMixer* m_mixer;
  AudioFormat m_format;
  float m_maxRatio;
  // Source frames per output frame at a frequency ratio of 1.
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
  // The channel limit matters for memory as well: the level, gain and frame arrays are sized by
  // kAudioMaxSourceChannels.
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

// Needs room for frames times output channels floats. The sum is not clamped, so several loud
// voices together can pass 1.0.
void AudioMixer::Render(float* out, int frames) {
  std::memset(out, 0, sizeof(float) * size_t(frames) * size_t(m_outputChannels));
  std::lock_guard lock(m_lock);
  for (MixerVoice* voice : m_voices) {
    voice->MixInto(out, frames, m_outputChannels);
  }
}

} // namespace XK
