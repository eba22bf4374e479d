#pragma once
// Voice chat in the program: the rows through which the HUD and the lobby ask about a player's
// voice, and the voice chat of the program's network game. The rows name an engine network
// player by id and ask the registered voice chat through its forwarders (voice_chat.h); while
// none is registered, or the id names no player of the context, they give the offline answers
// (false). Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "game/session/session_services.h"

namespace XK {
struct NetContext;
struct NetPlayer;
class Steam_VoiceChat;
}  // namespace XK

bool xk_App_VoiceHasHeadset(XK::NetContext* ctx, int netPlayer);
bool xk_App_VoiceIsEnabled(XK::NetContext* ctx, int netPlayer);
bool xk_App_VoiceIsTalking(XK::NetContext* ctx, int netPlayer);

// The program's network context; null before the network game is made and after it is gone.
XK::NetContext* xk_App_NetworkContext();
// The program's voice state of the engine network player of that id (CAppVoiceChat::StateOf);
// null without a network game or such a player.
CNetVoiceState* xk_App_VoiceState(int netPlayer);

// The voice chat of a session over the online provider: made and registered when the session
// opens, with every player the session already has, and unregistered and destroyed when it
// closes. Voice goes out through the provider's raw send; the provider hands received voice
// packets to the registered voice chat.
class CAppVoiceChat {
public:
  CAppVoiceChat();
  ~CAppVoiceChat();
  CAppVoiceChat(const CAppVoiceChat&) = delete;
  CAppVoiceChat& operator=(const CAppVoiceChat&) = delete;

  // Once a frame, after the network game's update: inSession says whether the context is in a
  // session over the online provider.
  void Update(XK::NetContext* ctx, bool inSession);
  bool IsRunning() const { return m_chat != nullptr; }

  // The voice state of the engine network player of that id, which the HUD's and the lobby's
  // mute and push-to-talk rows read and change; null without such a player. A player's state
  // starts from its voice bytes, a local push-to-talk player with the key up (muted). Update
  // hands the states to the players' voice bytes and, in a session, to the voice chat.
  CNetVoiceState* StateOf(XK::NetContext* ctx, int netPlayer);

private:
  // A state belongs to the player whose handle it holds (0: none); ids are reused, handles not.
  struct PlayerState {
    uint32_t handle = 0;
    CNetVoiceState state;
  };
  void ApplyStates(XK::NetContext* ctx);

  std::unique_ptr<XK::Steam_VoiceChat> m_chat;
  std::array<PlayerState, 32> m_states{};
};
