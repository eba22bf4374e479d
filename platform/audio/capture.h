// Voice capture: mono 16-bit PCM at a rate the caller asks for, from the system's default
// capture device or from a stand-in that needs no microphone.
//
// Sources, chosen by a setting text (xk_Audio_CreateCapture):
//   "device"      the default capture device through SDL2 (SDL converts its rate for us);
//   "none"        records nothing;
//   "tone[:HZ]"   a sine of HZ (440 by default) at half of full scale;
//   "file:PATH"   a PCM WAV file (8- or 16-bit, 1 to 8 channels), mixed to mono, resampled,
//                 and played round and round.
// The tone and the file deliver samples as the clock given to them moves on (by default the
// steady clock), so tests move time themselves. Every source keeps at most a second of
// unread samples and drops the oldest beyond that, as a device's own buffer would.
//
// Threads: an object belongs to one thread; the device source's SDL thread fills it under its
// own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace XK {

class IAudioCapture {
 public:
  virtual ~IAudioCapture() = default;
  virtual int SampleRate() const = 0;
  // Starts recording; false when the source cannot (it stays stopped).
  virtual bool Start() = 0;
  // Stops recording and drops what was not read.
  virtual void Stop() = 0;
  virtual bool IsStarted() const = 0;
  // Moves up to `maxSamples` recorded samples, oldest first, into `out`; the number moved.
  virtual int Read(int16_t* out, int maxSamples) = 0;
};

// Seconds on a clock that only moves forward.
using CaptureClock = std::function<double()>;

std::unique_ptr<IAudioCapture> xk_Audio_CreateNullCapture(int sampleRate);
// Null when no capture device can be opened.
std::unique_ptr<IAudioCapture> xk_Audio_CreateSdlCapture(int sampleRate);
std::unique_ptr<IAudioCapture> xk_Audio_CreateToneCapture(int sampleRate, float hz, float amplitude,
                                                          CaptureClock clock = {});
// Null, with the reason in *error, for a file that is missing, too large or not a PCM WAV.
std::unique_ptr<IAudioCapture> xk_Audio_CreateFileCapture(int sampleRate, const std::string& path,
                                                          std::string* error, CaptureClock clock = {});

// The setting from the environment (TOLMARAN_VOICE_INPUT), "device" when unset.
std::string xk_Audio_CaptureSetting();
// The source the setting names. Never null: a setting that cannot be used gives the "none"
// source and its reason in *error (empty on success).
std::unique_ptr<IAudioCapture> xk_Audio_CreateCapture(std::string_view setting, int sampleRate, std::string* error,
                                                      CaptureClock clock = {});

} // namespace XK
