#pragma once
// Voice compression with Opus. The voice sound is 16-bit mono at kVoiceSampleRate; the codec
// runs at kVoiceCodecRate in 20 ms frames, so both directions resample.
//
// The encoder sends only while someone speaks: a frame quieter than the gate level, after
// kVoiceGateHoldFrames such frames in a row, is not sent (a talk's quiet tail still is).

#include "platform/audio/resampler.h"

#include <cstdint>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

namespace XK {

inline constexpr int kVoiceSampleRate = 11025;
inline constexpr int kVoiceBytesPerSecond = kVoiceSampleRate * 2;
inline constexpr int kVoiceCodecRate = 12000;
inline constexpr int kVoiceFrameSamples = kVoiceCodecRate / 50;
inline constexpr int kVoiceBitrate = 20000;
// RMS of a frame, in 16-bit units, below which it counts as quiet (about -44 dB of full scale).
inline constexpr float kVoiceGateLevel = 200.0f;
inline constexpr int kVoiceGateHoldFrames = 15;

class VoiceEncoder {
 public:
  VoiceEncoder();
  ~VoiceEncoder();
  VoiceEncoder(const VoiceEncoder&) = delete;
  VoiceEncoder& operator=(const VoiceEncoder&) = delete;

  // False when the codec could not be set up (nothing is then encoded).
  bool IsValid() const { return m_opus != nullptr; }
  // Forgets the stream: partial frames and the gate's state.
  void Reset();
  // Takes `count` samples at kVoiceSampleRate (at most a second) and appends each finished
  // frame that the gate lets through, as a u16 length and its bytes, to out[*used..capacity);
  // a frame that does not fit is dropped. The number of frames appended.
  int Encode(const int16_t* pcm, int count, uint8_t* out, uint32_t capacity, uint32_t* used);

 private:
  OpusEncoder* m_opus = nullptr;
  AudioResampler m_resampler;
  std::vector<int16_t> m_pending;  // codec-rate samples of the frame being filled
  int m_quietFrames = kVoiceGateHoldFrames;
};

class VoiceDecoder {
 public:
  VoiceDecoder();
  ~VoiceDecoder();
  VoiceDecoder(const VoiceDecoder&) = delete;
  VoiceDecoder& operator=(const VoiceDecoder&) = delete;

  bool IsValid() const { return m_opus != nullptr; }
  void Reset();
  // Decodes one frame and appends its samples at kVoiceSampleRate to `out` (reserve it with
  // kVoiceMaxDecodedSamples per frame to keep this free of allocation); false, with nothing
  // appended, when the bytes are not a frame of the codec.
  bool Decode(const uint8_t* frame, uint32_t size, std::vector<int16_t>* out);

 private:
  OpusDecoder* m_opus = nullptr;
  AudioResampler m_resampler;
  std::vector<int16_t> m_frame;
};

// The most samples one decoded frame (up to 120 ms) gives at kVoiceSampleRate.
inline constexpr int kVoiceMaxDecodedSamples = kVoiceSampleRate * 120 / 1000 + 32;

} // namespace XK
