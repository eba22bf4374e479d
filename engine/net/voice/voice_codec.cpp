/*
 * Encodes 16-bit voice into length-prefixed Opus frames and decodes single frames back. Encode
 * resamples into m_pending, cuts it into 240-sample frames, gates each by loudness and appends the
 * survivors to the caller's buffer; what is left short of a frame waits for the next call. Opus
 * and the resamplers keep state between calls, so each object serves one continuous stream and
 * needs Reset before another.
 */
#include "engine/net/voice/voice_codec.h"

#include "engine/net/voice/voice_packet.h"

#include <opus/opus.h>

#include <cmath>
#include <cstddef>

namespace XK {

namespace {

// Opus allows frames of up to 120 ms.
constexpr int kCodecMaxFrameSamples = kVoiceCodecRate * 120 / 1000;

// The sum is a double because 240 squared samples can reach about 2.6e11, beyond 32 bits. count
// must not be 0.
float FrameRms(const int16_t* pcm, int count) {
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    sum += double(pcm[i]) * double(pcm[i]);
  }
  return float(std::sqrt(sum / count));
}

} // namespace

VoiceEncoder::VoiceEncoder() : m_resampler(kVoiceSampleRate, kVoiceCodecRate) {
  int error = 0;
  m_opus = opus_encoder_create(kVoiceCodecRate, 1, OPUS_APPLICATION_VOIP, &error);
  if (error != OPUS_OK) {
    m_opus = nullptr;
    return;
  }
  opus_encoder_ctl(m_opus, OPUS_SET_BITRATE(kVoiceBitrate));
  opus_encoder_ctl(m_opus, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
  opus_encoder_ctl(m_opus, OPUS_SET_COMPLEXITY(5));
  m_pending.reserve(size_t(m_resampler.MaxOutput(kVoiceSampleRate)) + kVoiceFrameSamples);
}

VoiceEncoder::~VoiceEncoder() {
  opus_encoder_destroy(m_opus);
}

void VoiceEncoder::Reset() {
  if (m_opus) {
    opus_encoder_ctl(m_opus, OPUS_RESET_STATE);
  }
  m_resampler.Reset();
  m_pending.clear();
  m_quietFrames = kVoiceGateHoldFrames;
}

int VoiceEncoder::Encode(const int16_t* pcm, int count, uint8_t* out, uint32_t capacity, uint32_t* used) {
  if (!m_opus) {
    return 0;
  }
  m_resampler.Process(pcm, std::min(count, kVoiceSampleRate), &m_pending);
  int frames = 0;
  size_t at = 0;
  for (; m_pending.size() - at >= size_t(kVoiceFrameSamples); at += kVoiceFrameSamples) {
    const int16_t* frame = &m_pending[at];
    // A loud frame sets the counter to 0, so the next 15 quiet frames (300 ms) still go out and
    // the 16th is dropped. A new or reset encoder starts at 15, so silence at the start of a
    // stream is not sent.
    m_quietFrames = FrameRms(frame, kVoiceFrameSamples) < kVoiceGateLevel ? m_quietFrames + 1 : 0;
    if (m_quietFrames > kVoiceGateHoldFrames) {
      // Pinned at 16 so that a long silence cannot overflow the counter.
      m_quietFrames = kVoiceGateHoldFrames + 1;
      continue;
    }
    // The subtraction is unsigned, so *used must not exceed capacity. A skipped frame still
    // advances at, so its samples are gone.
    if (capacity - *used < kVoiceFrameHeaderBytes + 1) {
      continue;
    }
    const uint32_t room = std::min(capacity - *used - kVoiceFrameHeaderBytes, kVoiceFrameMaxBytes);
    const opus_int32 bytes =
      opus_encode(m_opus, frame, kVoiceFrameSamples, out + *used + kVoiceFrameHeaderBytes, opus_int32(room));
    if (bytes <= 0) {
      continue;
    }
    out[*used] = uint8_t(bytes);
    out[*used + 1] = uint8_t(bytes >> 8);
    *used += kVoiceFrameHeaderBytes + uint32_t(bytes);
    ++frames;
  }
  m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(at));
  return frames;
}

VoiceDecoder::VoiceDecoder() : m_resampler(kVoiceCodecRate, kVoiceSampleRate), m_frame(kCodecMaxFrameSamples) {
  int error = 0;
  m_opus = opus_decoder_create(kVoiceCodecRate, 1, &error);
  if (error != OPUS_OK) {
    m_opus = nullptr;
  }
}

VoiceDecoder::~VoiceDecoder() {
  opus_decoder_destroy(m_opus);
}

void VoiceDecoder::Reset() {
  if (m_opus) {
    opus_decoder_ctl(m_opus, OPUS_RESET_STATE);
  }
  m_resampler.Reset();
}

bool VoiceDecoder::Decode(const uint8_t* frame, uint32_t size, std::vector<int16_t>* out) {
  if (!m_opus) {
    return false;
  }
  const int samples = opus_decode(m_opus, frame, opus_int32(size), m_frame.data(), kCodecMaxFrameSamples, 0);
  if (samples <= 0) {
    return false;
  }
  m_resampler.Process(m_frame.data(), samples, out);
  return true;
}

} // namespace XK
