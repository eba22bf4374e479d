// The audio layer: source voices that play queued PCM buffers into one output device.
//
// A voice takes 8-bit unsigned or 16-bit signed little-endian PCM, queues at most
// kAudioMaxQueuedBuffers buffers (each copied at submission, so the caller may reuse its
// memory at once), resamples by its frequency ratio and mixes into the device's channels
// through its output matrix (levels[output * sourceChannels + source]). Volume 1 and an
// all-zero matrix at creation.
//
// Devices: "null" mixes only when Render is called (tests, headless runs, benchmarks);
// "sdl" opens the system's audio output and mixes on SDL's audio thread.
//
// Threads: every call may come from any thread; one lock inside the device serialises
// them with the mixing.
#pragma once

#include <cstdint>
#include <memory>

namespace XK {

struct AudioFormat {
  int channels = 1;       // 1..kAudioMaxSourceChannels
  int sampleRate = 22050; // Hz
  int bitsPerSample = 16; // 8 or 16
};

constexpr int kAudioMaxQueuedBuffers = 5;
constexpr int kAudioMaxSourceChannels = 8;
constexpr int kAudioMaxOutputChannels = 8;

class IAudioVoice {
 public:
  virtual ~IAudioVoice() = default;
  // Queues a copy of `bytes` bytes (whole frames); false when the queue is full or the data
  // is not a whole number of frames. endOfStream marks the last buffer of a stream.
  virtual bool SubmitBuffer(const void* data, uint32_t bytes, bool endOfStream) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;           // keeps the queue and the read position
  virtual void FlushBuffers() = 0;   // drops every queued buffer
  virtual bool IsStarted() const = 0;
  virtual int QueuedBuffers() const = 0;
  virtual void SetVolume(float volume) = 0;
  virtual float GetVolume() const = 0;
  // Clamped to 1/1024 .. the maximum ratio given at creation.
  virtual void SetFrequencyRatio(float ratio) = 0;
  virtual float GetFrequencyRatio() const = 0;
  // outputChannels x sourceChannels levels; output channels beyond the device's are ignored,
  // missing ones are silent.
  virtual void SetOutputMatrix(int sourceChannels, int outputChannels, const float* levels) = 0;
  virtual float GetOutputLevel(int output, int source) const = 0;
  // Source frames consumed since creation.
  virtual uint64_t FramesPlayed() const = 0;
};

class IAudioDevice {
 public:
  virtual ~IAudioDevice() = default;
  virtual int OutputChannels() const = 0;
  virtual int SampleRate() const = 0;
  // Null when the format is not one a voice can play.
  virtual std::unique_ptr<IAudioVoice> CreateVoice(const AudioFormat& format, float maxFrequencyRatio) = 0;
  // Mixes `frames` frames of every started voice into `out` (interleaved, OutputChannels()
  // floats a frame, overwritten). The sdl device calls this itself; tests call it on null.
  virtual void Render(float* out, int frames) = 0;
};

// A device that plays nowhere: mixing happens only in Render.
std::unique_ptr<IAudioDevice> xk_Audio_CreateNullDevice(int outputChannels = 2, int sampleRate = 48000);
// The system's default output through SDL2 (SDL_AUDIODRIVER chooses the driver); null when
// no output can be opened.
std::unique_ptr<IAudioDevice> xk_Audio_CreateSdlDevice();

} // namespace XK
