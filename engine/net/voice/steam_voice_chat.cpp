/*
 * Records the local microphone, sends it to the other members, and routes their voice packets to
 * playback channels. Update drives the outgoing side once a frame: it ages the talking levels,
 * pumps the channels, then encodes new samples and sends them. ReceiveVoice drives the incoming
 * side, tracing a packet from its source address to a member, then to a player, then to a channel.
 * Both sides share the m_players records, indexed by player id. Ids below 32 have a record, but
 * just those below 5 have a channel, so the two limits are checked separately throughout.
 */
#include "engine/net/voice/steam_voice_chat.h"

#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_address.h"
#include "platform/audio/capture.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace XK {

static_assert(std::endian::native == std::endian::little, "voice PCM and packets are little-endian");

namespace {

constexpr uint32_t kSmallCaptureBytes = 8192;
constexpr uint32_t kLargeCaptureBytes = 22528;
// The engine's "Function is unsupported on this platform": no microphone could start.
constexpr int kErrorUnsupported = 69;

float EngineFrameSeconds() {
  return float(xk_Time_FrameMs()) * 0.001f;
}

bool IsLocal(const NetPlayer* player) {
  return (player->flags & NET_PLAYER_LOCAL) != 0;
}

// Players of the session that are not gone; none outside a session.
NetPlayer* FirstPlayer(NetContext* net) {
  NetPlayer* player = nullptr;
  return net && xk_DD_FirstPlayer(net, &player) == 0 ? player : nullptr;
}

// Built byte by byte, so p needs no alignment. The bytes 78 56 34 12 (hex) give 0x12345678.
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

Steam_VoiceChat::Steam_VoiceChat(VoiceChatDesc desc)
  : m_net(desc.net), m_link(desc.link), m_capture(std::move(desc.capture)),
    m_frameSeconds(desc.frameSeconds ? desc.frameSeconds : &EngineFrameSeconds),
    m_captureBytes(desc.smallCaptureBuffers ? kSmallCaptureBytes : kLargeCaptureBytes),
    m_captureScratch(kVoiceSampleRate), m_packet(kVoicePacketMaxBytes) {
  if (!m_capture) {
    m_capture = xk_Audio_CreateCapture(xk_Audio_CaptureSetting(), kVoiceSampleRate, &m_captureError);
    if (!m_captureError.empty()) {
      xk_Log_Printf("VOICE: [microphone] %s; recording nothing", m_captureError.c_str());
    }
  }
  if (!m_encoder.IsValid()) {
    xk_Log_Printf("VOICE: [codec] the voice encoder could not be set up; sending nothing");
  }
  // Reserved up front so that decoding up to this many samples does not reallocate during play.
  m_decodeScratch.reserve(size_t(kVoiceSampleRate + kVoiceMaxDecodedSamples));
  CreateChannels();
}

Steam_VoiceChat::~Steam_VoiceChat() {
  // Unregisters only itself, so another voice chat installed in the meantime stays in place.
  if (xk_VoiceChat_Get() == this) {
    xk_VoiceChat_Register(nullptr);
  }
  StopRecording();
  ReleaseChannels();
}

// Null for a null player or an id of 32 and up; callers take that as a player without voice state.
Steam_VoiceChat::PlayerVoice* Steam_VoiceChat::VoiceOf(const NetPlayer* player) {
  return player && player->id < kPlayerIds ? &m_players[player->id] : nullptr;
}

const Steam_VoiceChat::PlayerVoice* Steam_VoiceChat::VoiceOf(const NetPlayer* player) const {
  return player && player->id < kPlayerIds ? &m_players[player->id] : nullptr;
}

bool Steam_VoiceChat::HasVoiceFlag(const NetPlayer* player) const {
  return player && player->voice[0] != 0;
}

bool Steam_VoiceChat::CanSpeak(const NetPlayer* player) const {
  const PlayerVoice* voice = VoiceOf(player);
  // A filled capture buffer shows that AddPlayer has run for this id as a local player; Encode
  // needs that space to write into.
  return voice && IsLocal(player) && HasVoiceFlag(player) && player->noVoice == 0 && !voice->captureBuffer.empty() &&
         !voice->muted;
}

void Steam_VoiceChat::AddPlayer(NetPlayer* player) {
  PlayerVoice* voice = VoiceOf(player);
  if (!voice) {
    return;
  }
  // The record belongs to the id, not to the person, so whatever an earlier player with the same
  // id left behind is cleared, including a mute and the decoder's history.
  voice->captured = 0;
  voice->talkingLevel = 0.0f;
  voice->muted = false;
  if (player->id < kChannels) {
    SilenceChannel(player->id);
    m_channels[player->id].decoder.Reset();
  }
  if (IsLocal(player)) {
    if (voice->captureBuffer.empty()) {
      voice->captureBuffer.resize(m_captureBytes);
    }
    // The result is not used: the player stays added even when the microphone cannot start.
    StartRecording();
  }
}

void Steam_VoiceChat::RemovePlayer(NetPlayer* player) {
  PlayerVoice* voice = VoiceOf(player);
  if (!voice) {
    return;
  }
  voice->talkingLevel = 0.0f;
  voice->captured = 0;
  if (player->id < kChannels) {
    SilenceChannel(player->id);
  }
  if (IsLocal(player) && m_recording) {
    m_capture->Stop();
    m_recording = false; // the capture buffer is kept for a player added again
  }
}

int Steam_VoiceChat::StartRecording() {
  // A call while already recording changes nothing, so the encoder is not reset in the middle of
  // speech. A failed start leaves m_recording false, and a later call tries again.
  if (!m_recording) {
    if (!m_capture->Start()) {
      xk_Log_Printf("VOICE: [microphone] recording could not start");
      return kErrorUnsupported;
    }
    m_encoder.Reset();
    m_recording = true;
  }
  return 0;
}

void Steam_VoiceChat::StopRecording() {
  if (m_recording) {
    m_recording = false;
    m_capture->Stop();
  }
}

bool Steam_VoiceChat::IsTalking(const NetPlayer* player) const {
  const PlayerVoice* voice = VoiceOf(player);
  return voice && HasVoiceFlag(player) && voice->talkingLevel > 0.0f;
}

bool Steam_VoiceChat::IsVoiceEnabled(const NetPlayer* player) const {
  return HasVoiceFlag(player);
}

void Steam_VoiceChat::MutePlayer(NetPlayer* player) {
  if (PlayerVoice* voice = VoiceOf(player)) {
    // One flag serves both directions: CanSpeak refuses a muted local player, and ReceiveVoice
    // stops playing a muted remote one.
    voice->muted = true;
    voice->captured = 0;
    if (player->id < kChannels) {
      SilenceChannel(player->id);
    }
  }
}

void Steam_VoiceChat::UnmutePlayer(NetPlayer* player) {
  // Packets that arrived during the mute never reached the decoder, so it starts afresh. The muted
  // test keeps a needless call from resetting a decoder in use.
  if (PlayerVoice* voice = VoiceOf(player); voice && voice->muted) {
    voice->muted = false;
    if (player->id < kChannels) {
      m_channels[player->id].decoder.Reset();
    }
  }
}

bool Steam_VoiceChat::IsPlayerMuted(const NetPlayer* player) const {
  const PlayerVoice* voice = VoiceOf(player);
  return voice && voice->muted;
}

bool Steam_VoiceChat::IsVoiceActive() const {
  for (NetPlayer* p = FirstPlayer(m_net); p; p = xk_DD_NextPlayer(p)) {
    if (!IsLocal(p) && IsTalking(p) && !IsPlayerMuted(p)) {
      return true;
    }
  }
  return false;
}

void Steam_VoiceChat::Update() {
  const float elapsed = m_frameSeconds();
  for (PlayerVoice& voice : m_players) {
    if (voice.talkingLevel > 0.0f) {
      // Ageing comes before capture, so a level set further down keeps its full 0.1 s until the
      // next Update. With frames of 0.04 s it goes 0.1, 0.06, 0.02, -0.02, and talking ends at the
      // third step.
      voice.talkingLevel -= elapsed;
    }
  }
  // Received voice waits in the channels' rings whether or not this machine records.
  for (Channel& channel : m_channels) {
    PumpChannel(channel);
  }
  if (m_recording) {
    CaptureAndSend();
  }
}

void Steam_VoiceChat::CaptureAndSend() {
  // Read before a speaker is looked for, so speech from a time when nobody could speak does not
  // pile up and go out after an unmute. One call takes at most one second of samples, the size of
  // the scratch buffer.
  const int count = m_capture->Read(m_captureScratch.data(), int(m_captureScratch.size()));
  NetPlayer* speaker = FirstPlayer(m_net);
  while (speaker && !CanSpeak(speaker)) {
    speaker = xk_DD_NextPlayer(speaker);
  }
  if (!speaker || count == 0) {
    return; // nobody to speak for: the microphone's samples are dropped
  }
  PlayerVoice& voice = *VoiceOf(speaker);
  const uint32_t capacity = uint32_t(voice.captureBuffer.size());
  // The encoder writes at offset captured and moves it on, so SendCaptured knows how many bytes
  // are ready.
  if (m_encoder.Encode(m_captureScratch.data(), count, voice.captureBuffer.data(), capacity, &voice.captured) > 0) {
    voice.talkingLevel = kTalkSeconds;
    SendCaptured(voice);
  }
}

// The captured frames in as few packets as they fit, each frame whole in one packet.
void Steam_VoiceChat::SendCaptured(PlayerVoice& voice) {
  const uint32_t gameId = xk_DD_GetGameId(m_net);
  uint32_t size = 0;
  for (uint32_t at = 0; at < voice.captured;) {
    // A frame starts with its length, low byte first, not counting the header. Bytes 0x2C 0x01
    // mean 44 + 256 = 300, so the step is the header plus 300 bytes.
    const uint32_t frame =
      kVoiceFrameHeaderBytes + (uint32_t(voice.captureBuffer[at]) | uint32_t(voice.captureBuffer[at + 1]) << 8);
    // A frame that would overrun the current packet sends that packet first. Setting size to 0
    // then makes the next block write a fresh header.
    if (size > 0 && size + frame > kVoicePacketMaxBytes) {
      SendPacket(m_packet.data(), size);
      size = 0;
    }
    if (size == 0) {
      xk_Voice_WritePacketHeader(m_packet.data(), gameId);
      size = kVoicePacketHeaderBytes;
    }
    std::memcpy(&m_packet[size], &voice.captureBuffer[at], frame);
    size += frame;
    at += frame;
  }
  if (size > kVoicePacketHeaderBytes) {
    SendPacket(m_packet.data(), size);
  }
  // The next Encode writes at this offset, so without the reset the same frames would be sent
  // again.
  voice.captured = 0;
}

void Steam_VoiceChat::SendPacket(const uint8_t* data, uint32_t size) {
  if (!m_link.sendRaw) {
    return;
  }
  // Each remote member gets its own copy. The local member is left out so that players do not hear
  // themselves.
  for (NetMember* member = m_net ? xk_DD_FirstMember(m_net) : nullptr; member; member = xk_DD_NextMember(member)) {
    if (!(member->flags & (NET_MEMBER_LOCAL | NET_MEMBER_GONE))) {
      m_link.sendRaw(m_link.provider, member->address, data, size);
    }
  }
}

void Steam_VoiceChat::ReceiveVoice(const NetPacket& packet) {
  // The order matters: the game id is read only once the data has passed as a voice packet. A
  // differing id means another session, and the packet is dropped.
  if (!m_net || !xk_Voice_IsVoicePacket(packet.data, packet.size) || packet.size > kVoicePacketMaxBytes ||
      Read32(packet.data + kVoicePacketOffsetGameId) != xk_DD_GetGameId(m_net)) {
    return;
  }
  const uint8_t* frames = packet.data + kVoicePacketHeaderBytes;
  const uint32_t size = packet.size - kVoicePacketHeaderBytes;
  // Frames are checked before any state changes, so a packet without countable frames does not
  // even mark its sender as talking.
  if (xk_Voice_CountFrames(frames, size) <= 0) {
    return;
  }
  const NetMember* member = xk_DD_FindMemberByAddress(m_net, packet.source);
  if (!member || (member->flags & (NET_MEMBER_LOCAL | NET_MEMBER_GONE))) {
    return;
  }
  NetPlayer* player = FirstPlayer(m_net);
  // The packet does not name its player, so it is credited to the member's first player whose
  // noVoice is 0. If there is none, player ends as null and VoiceOf returns null.
  while (player && !(player->member == member && player->noVoice == 0)) {
    player = xk_DD_NextPlayer(player);
  }
  PlayerVoice* voice = VoiceOf(player);
  if (!voice) {
    return;
  }
  // Talking is marked even when nothing is played: a player with id 7 shows as talking for 0.1 s
  // but has no channel, and a muted one is treated alike.
  voice->talkingLevel = kTalkSeconds;
  if (player->id < kChannels && !voice->muted) {
    PlayVoice(player->id, frames, size);
  }
}

std::unique_ptr<Steam_VoiceChat> xk_VoiceChat_Create(VoiceChatDesc desc) {
  return std::make_unique<Steam_VoiceChat>(std::move(desc));
}

} // namespace XK
