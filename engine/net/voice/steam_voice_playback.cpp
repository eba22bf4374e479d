// The playback side of the voice chat: one sound of the sound system per channel, fed from the
// channel's ring as its voice has room.
#include "engine/net/voice/steam_voice_chat.h"

#include "engine/sound/sound.h"
#include "platform/audio/audio.h"

namespace XK {

namespace {

// A channel that ran dry starts again once this much is buffered (two codec frames), or after
// kStartFillFrames frames, so network jitter does not chop the first words into pieces.
constexpr uint32_t kStartFillBytes = kVoiceBytesPerSecond / 25;
constexpr int kStartFillFrames = 3;
// More than this waiting behind a full voice is dropped: two machines' clocks never run quite
// alike, and a long talk must not drift seconds behind.
constexpr uint32_t kMaxBacklogBytes = kVoiceBytesPerSecond / 2;
// Each pump step submits up to two buffers (a ring that wraps).
constexpr int kPumpBuffers = 2;
// One packet plays at most a second; a packet of many tiny frames cannot make more.
constexpr size_t kMaxPacketSamples = kVoiceSampleRate;

} // namespace

void Steam_VoiceChat::CreateChannels() {
  for (Channel& channel : m_channels) {
    channel.owner = this;
    EnsureRecord(channel);
  }
}

void Steam_VoiceChat::ReleaseChannels() {
  // After the sound system shut down, its records and instances are gone already.
  const bool soundRuns = xk_Sound_IsInitialised();
  for (Channel& channel : m_channels) {
    if (soundRuns && channel.instance) {
      xk_SoundInstance_SetFinishedCallback(channel.instance, nullptr, nullptr);
      xk_SoundInstance_MarkForRelease(channel.instance);
    }
    if (soundRuns && channel.record) {
      xk_SoundData_Release(channel.record);
    }
    channel.instance = nullptr;
    channel.record = nullptr;
  }
}

// Made when the channel is first needed if the sound system was not running at construction.
bool Steam_VoiceChat::EnsureRecord(Channel& channel) {
  if (channel.record) {
    return true;
  }
  SoundData* record = xk_SoundData_CreateEmpty("VoiceChat");
  if (!record) {
    return false;
  }
  record->channels = 1;
  record->sampleRate = float(kVoiceSampleRate);
  record->bitsPerSample = 16;
  record->blockSize = 2;
  record->bytesPerSecond = kVoiceBytesPerSecond;
  record->waveFormat = {1, 1, kVoiceSampleRate, kVoiceBytesPerSecond, 2, 16, 0};
  xk_SoundData_Setup(record, "VoiceChat");
  channel.record = record;
  return true;
}

void Steam_VoiceChat::StartInstance(Channel& channel) {
  // Looped with no stream of its own, the sound plays whatever is submitted until stopped. The
  // master volume carries the effects volume and the ducking while someone talks, neither of
  // which is for the voices themselves.
  channel.instance = xk_Sound_Play(channel.record, kSoundLoop | kSoundTopPriority | kSoundNoMasterVolume, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   nullptr, 0, 0.0f, 0.0f);
  xk_SoundInstance_SetFinishedCallback(channel.instance, &Steam_VoiceChat::InstanceFinished, &channel);
}

void Steam_VoiceChat::InstanceFinished(SoundInstance* instance) {
  auto* channel = static_cast<Channel*>(instance->userData);
  if (channel && channel->instance == instance) {
    channel->instance = nullptr;
  }
}

void Steam_VoiceChat::PumpChannel(Channel& channel) {
  IAudioVoice* voice = channel.instance ? channel.instance->sourceVoice.get() : nullptr;
  if (!voice || channel.ring.Used() == 0) {
    channel.waitFrames = 0;
    return;
  }
  const int queued = voice->QueuedBuffers();
  if (queued == 0 && channel.ring.Used() < kStartFillBytes && channel.waitFrames++ < kStartFillFrames) {
    return;
  }
  if (queued + kPumpBuffers > kAudioMaxQueuedBuffers) {
    if (channel.ring.Used() > kMaxBacklogBytes) {
      channel.ring.Clear();
    }
    return;
  }
  channel.waitFrames = 0;
  VoiceRingBlock blocks[kPumpBuffers];
  const int count = channel.ring.Read(blocks);
  for (int i = 0; i < count; ++i) {
    xk_Voice_SubmitBuffer(channel.instance, blocks[i].size, blocks[i].data, false);
  }
}

void Steam_VoiceChat::SilenceChannel(int index) {
  Channel& channel = m_channels[size_t(index)];
  channel.ring.Clear();
  channel.waitFrames = 0;
  if (channel.instance && channel.instance->sourceVoice) {
    channel.instance->sourceVoice->FlushBuffers();
  }
}

void Steam_VoiceChat::PlayVoice(int index, const uint8_t* frames, uint32_t size) {
  Channel& channel = m_channels[size_t(index)];
  if (xk_Sound_HasAudioError() || !EnsureRecord(channel)) {
    return;
  }
  m_decodeScratch.clear();
  for (uint32_t at = 0; at < size && m_decodeScratch.size() + kVoiceMaxDecodedSamples <= kMaxPacketSamples;) {
    const uint32_t length = uint32_t(frames[at]) | uint32_t(frames[at + 1]) << 8;
    channel.decoder.Decode(frames + at + kVoiceFrameHeaderBytes, length, &m_decodeScratch);
    at += kVoiceFrameHeaderBytes + length;
  }
  if (m_decodeScratch.empty()) {
    return;
  }
  channel.ring.Write(reinterpret_cast<const uint8_t*>(m_decodeScratch.data()),
                     uint32_t(m_decodeScratch.size() * sizeof(int16_t)));
  const bool starting = channel.instance == nullptr;
  if (starting) {
    StartInstance(channel);
  }
  PumpChannel(channel);
  if (starting) {
    xk_Sound_Update(); // gives the new sound its voice
  }
}

} // namespace XK
