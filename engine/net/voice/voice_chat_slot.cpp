/*
 * Keeps one unowned pointer and tests it on each forwarded call, so callers need no null check of
 * their own.
 */
#include "engine/net/voice/voice_chat.h"

namespace XK {

namespace {

// Constant-initialised, so the forwarders work even during static initialisation.
IVoiceChat* g_voiceChat = nullptr;

} // namespace

// Overwrites the previous pointer without deleting or notifying that object; the last registration
// wins.
void xk_VoiceChat_Register(IVoiceChat* voiceChat) { g_voiceChat = voiceChat; }

IVoiceChat* xk_VoiceChat_Get() { return g_voiceChat; }

void xk_VoiceChat_AddPlayer(NetPlayer* player) {
  if (g_voiceChat) g_voiceChat->AddPlayer(player);
}

void xk_VoiceChat_RemovePlayer(NetPlayer* player) {
  if (g_voiceChat) g_voiceChat->RemovePlayer(player);
}

void xk_VoiceChat_ReceiveVoice(const NetPacket& packet) {
  if (g_voiceChat) g_voiceChat->ReceiveVoice(packet);
}

void xk_VoiceChat_Update() {
  if (g_voiceChat) g_voiceChat->Update();
}

// The && stops at an empty slot, so player is not used then.
bool xk_VoiceChat_HasHeadset(const NetPlayer* player) { return g_voiceChat && g_voiceChat->HasHeadset(player); }

bool xk_VoiceChat_IsTalking(const NetPlayer* player) { return g_voiceChat && g_voiceChat->IsTalking(player); }

bool xk_VoiceChat_IsVoiceEnabled(const NetPlayer* player) {
  return g_voiceChat && g_voiceChat->IsVoiceEnabled(player);
}

bool xk_VoiceChat_IsVoiceActive() { return g_voiceChat && g_voiceChat->IsVoiceActive(); }

} // namespace XK
