#pragma once
// Voice chat between the players of an online session: XK::IVoiceChat, the one global voice-chat
// slot and the forwarders through which the HUD, the lobby screens, the session player list and
// the sound manager reach the installed object without holding it.
//
// The network game creates the object (steam_voice_chat.h), installs it with
// xk_VoiceChat_Register and runs its Update once a frame; the network events add and remove
// players; the session provider hands it every voice packet it reads. Until an object is
// installed every forwarder does nothing or answers false.
//
// Threads: main thread only.

#include <cstdint>

namespace XK {

struct NetPlayer;
struct NetPacket;

class IVoiceChat {
 public:
  virtual ~IVoiceChat() = default;
  // Remembers the local user's online id; nothing else reads it.
  virtual void SetLocalUser(uint64_t userId) = 0;
  virtual void Initialise() = 0;
  // A player joined the session; a local one gets its capture buffer and starts recording.
  virtual void AddPlayer(NetPlayer* player) = 0;
  // A player left; a local one stops the recording.
  virtual void RemovePlayer(NetPlayer* player) = 0;
  // One voice packet as the provider read it (data, size, sender's address).
  virtual void ReceiveVoice(const NetPacket& packet) = 0;
  // Once a frame: talking indicators, playback, capture and sending.
  virtual void Update() = 0;
  // 0 on success.
  virtual int StartRecording() = 0;
  virtual void StopRecording() = 0;
  virtual bool IsRecording() const = 0;
  virtual bool HasHeadset(const NetPlayer* player) const = 0;
  // The player has voice and was heard (or recorded) within the last tenth of a second.
  virtual bool IsTalking(const NetPlayer* player) const = 0;
  // The player joined with voice.
  virtual bool IsVoiceEnabled(const NetPlayer* player) const = 0;
  // A muted remote player is not played; a muted local player is not recorded.
  virtual void MutePlayer(NetPlayer* player) = 0;
  virtual void UnmutePlayer(NetPlayer* player) = 0;
  virtual bool IsSupported() const = 0;
  // Someone that this machine plays is talking: the sound manager lowers the music meanwhile.
  virtual bool IsVoiceActive() const = 0;
  virtual float GetVolume() const = 0;
  virtual void SetVolume(float volume) = 0;
  virtual void SetPlayerOption(NetPlayer*, int, int) {}
  virtual bool IsPlayerMuted(const NetPlayer*) const { return false; }
};

// Installs the object (null empties the slot). The caller keeps ownership; an object that is
// installed when it is destroyed empties the slot itself.
void xk_VoiceChat_Register(IVoiceChat* voiceChat);
IVoiceChat* xk_VoiceChat_Get();

void xk_VoiceChat_AddPlayer(NetPlayer* player);
void xk_VoiceChat_RemovePlayer(NetPlayer* player);
void xk_VoiceChat_ReceiveVoice(const NetPacket& packet);
void xk_VoiceChat_Update();
bool xk_VoiceChat_HasHeadset(const NetPlayer* player);
bool xk_VoiceChat_IsTalking(const NetPlayer* player);
bool xk_VoiceChat_IsVoiceEnabled(const NetPlayer* player);
bool xk_VoiceChat_IsVoiceActive();

} // namespace XK
