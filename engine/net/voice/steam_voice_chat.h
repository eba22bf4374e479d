#pragma once
// Steam_VoiceChat: the voice chat of an online session over our own layers. The local
// microphone (platform/audio capture) is compressed once a frame into one voice packet that
// goes to every other member through the provider's raw send (voice_link.h); a received packet
// is decompressed into the sending player's channel, a sound of the sound system, one for each
// player id 0 to 4. A player talks for a tenth of a second after each packet heard or recorded.
//
// One microphone serves the machine: its voice goes out as the first local player that has
// voice and is not muted. Player records are kept here by player id (0 to 31); the network
// player records are only read.
//
// Ownership: the network game owns the object; destroy it before the sound system and the
// network context shut down. Threads: main thread only.

#include "engine/net/voice/voice_chat.h"
#include "engine/net/voice/voice_codec.h"
#include "engine/net/voice/voice_link.h"
#include "engine/net/voice/voice_packet.h"
#include "engine/net/voice/voice_ring.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace XK {

struct NetContext;
struct SoundData;
struct SoundInstance;
class IAudioCapture;

struct VoiceChatDesc {
  NetContext* net = nullptr;  // the session whose members and players talk
  VoiceRawLink link;
  // The microphone; null takes the source that xk_Audio_CaptureSetting names.
  std::unique_ptr<IAudioCapture> capture;
  // The length of the frame Update ends, in seconds; null reads the engine's frame clock.
  float (*frameSeconds)() = nullptr;
  // Capture buffers of 8192 bytes rather than 22528.
  bool smallCaptureBuffers = true;
};

class Steam_VoiceChat final : public IVoiceChat {
 public:
  static constexpr int kChannels = 5;
  static constexpr int kPlayerIds = 32;
  static constexpr float kTalkSeconds = 0.1f;

  explicit Steam_VoiceChat(VoiceChatDesc desc);
  ~Steam_VoiceChat() override;
  Steam_VoiceChat(const Steam_VoiceChat&) = delete;
  Steam_VoiceChat& operator=(const Steam_VoiceChat&) = delete;

  void SetLocalUser(uint64_t userId) override { m_localUser = userId; }
  void Initialise() override {}
  void AddPlayer(NetPlayer* player) override;
  void RemovePlayer(NetPlayer* player) override;
  void ReceiveVoice(const NetPacket& packet) override;
  void Update() override;
  int StartRecording() override;
  void StopRecording() override;
  bool IsRecording() const override { return m_recording; }
  bool HasHeadset(const NetPlayer*) const override { return true; }
  bool IsTalking(const NetPlayer* player) const override;
  bool IsVoiceEnabled(const NetPlayer* player) const override;
  void MutePlayer(NetPlayer* player) override;
  void UnmutePlayer(NetPlayer* player) override;
  bool IsSupported() const override { return true; }
  bool IsVoiceActive() const override;
  float GetVolume() const override { return 1.0f; }
  void SetVolume(float) override {}
  bool IsPlayerMuted(const NetPlayer* player) const override;

  uint64_t LocalUser() const { return m_localUser; }
  // Why the microphone is silent, when its setting could not be used (empty otherwise).
  const std::string& CaptureError() const { return m_captureError; }

 private:
  friend struct VoiceChatProbe;  // the tests' look inside
  struct PlayerVoice {
    std::vector<uint8_t> captureBuffer;  // compressed frames waiting to be sent
    uint32_t captured = 0;
    float talkingLevel = 0.0f;
    bool muted = false;
  };
  struct Channel {
    Steam_VoiceChat* owner = nullptr;
    SoundData* record = nullptr;
    SoundInstance* instance = nullptr;
    VoiceRing ring;
    VoiceDecoder decoder;
    int waitFrames = 0;  // frames the ring has waited below the start-up fill
  };

  PlayerVoice* VoiceOf(const NetPlayer* player);
  const PlayerVoice* VoiceOf(const NetPlayer* player) const;
  bool HasVoiceFlag(const NetPlayer* player) const;
  // A local player whose voice this machine records.
  bool CanSpeak(const NetPlayer* player) const;
  void CaptureAndSend();
  void SendPacket(const uint8_t* data, uint32_t size);
  void SendCaptured(PlayerVoice& voice);

  // Playback (steam_voice_playback.cpp).
  void CreateChannels();
  void ReleaseChannels();
  bool EnsureRecord(Channel& channel);
  void StartInstance(Channel& channel);
  void PumpChannel(Channel& channel);
  void SilenceChannel(int channel);
  void PlayVoice(int channel, const uint8_t* frames, uint32_t size);
  static void InstanceFinished(SoundInstance* instance);

  NetContext* m_net;
  VoiceRawLink m_link;
  std::unique_ptr<IAudioCapture> m_capture;
  std::string m_captureError;
  float (*m_frameSeconds)();
  uint32_t m_captureBytes;
  uint64_t m_localUser = 0;
  bool m_recording = false;
  std::array<PlayerVoice, kPlayerIds> m_players;
  std::array<Channel, kChannels> m_channels;
  VoiceEncoder m_encoder;
  std::vector<int16_t> m_captureScratch;  // one second of microphone samples
  std::vector<int16_t> m_decodeScratch;   // the PCM of one packet
  std::vector<uint8_t> m_packet;          // one outgoing packet
};

// The object the network game creates at start-up and installs with xk_VoiceChat_Register.
std::unique_ptr<Steam_VoiceChat> xk_VoiceChat_Create(VoiceChatDesc desc);

} // namespace XK
