// The program's voice rows and the voice chat of its network game over the online provider.

#include "game/app/app_voice.h"

#include "engine/net/data_dist.h"
#include "engine/net/online/steam_provider.h"
#include "engine/net/voice/steam_voice_chat.h"
#include "game/app/halden.h"
#include "platform/audio/capture.h"

namespace {

XK::NetPlayer* FindNetPlayer(XK::NetContext* ctx, int netPlayer) {
  XK::NetPlayer* player = nullptr;
  if (!ctx || netPlayer < 0 || xk_DD_FindPlayer(ctx, netPlayer, &player) != 0) return nullptr;
  return player;
}

// The voice chat's answer about the engine network player of that id; false without one.
bool AskVoiceChat(XK::NetContext* ctx, int netPlayer, bool (*ask)(const XK::NetPlayer*)) {
  const XK::NetPlayer* player = FindNetPlayer(ctx, netPlayer);
  return player && ask(player);
}

// A voice packet the online provider read: the sender is known by its user id.
void ReceiveVoicePacket(const uint8_t* data, uint32_t size, uint64_t from) {
  XK::NetPacket packet{};
  packet.data = data;
  packet.size = size;
  packet.source = XK::xk_Steam_AddressOf(from);
  XK::xk_VoiceChat_ReceiveVoice(packet);
}

}  // namespace

bool xk_App_VoiceHasHeadset(XK::NetContext* ctx, int netPlayer) { return AskVoiceChat(ctx, netPlayer, XK::xk_VoiceChat_HasHeadset); }

bool xk_App_VoiceIsEnabled(XK::NetContext* ctx, int netPlayer) { return AskVoiceChat(ctx, netPlayer, XK::xk_VoiceChat_IsVoiceEnabled); }

bool xk_App_VoiceIsTalking(XK::NetContext* ctx, int netPlayer) { return AskVoiceChat(ctx, netPlayer, XK::xk_VoiceChat_IsTalking); }

bool CHalden::HasHeadset(int netPlayer) const { return xk_App_VoiceHasHeadset(xk_App_NetworkContext(), netPlayer); }
bool CHalden::IsVoiceEnabled(int netPlayer) const { return xk_App_VoiceIsEnabled(xk_App_NetworkContext(), netPlayer); }
bool CHalden::IsTalking(int netPlayer) const { return xk_App_VoiceIsTalking(xk_App_NetworkContext(), netPlayer); }

CAppVoiceChat::CAppVoiceChat() = default;

CAppVoiceChat::~CAppVoiceChat() = default;

void CAppVoiceChat::Update(XK::NetContext* ctx, bool inSession) {
  if (!inSession) {
    if (m_chat) {
      xk_Steam_SetVoiceReceiver(ctx, nullptr);
      // Destroying an installed voice chat empties the slot.
      m_chat.reset();
    }
    return;
  }
  if (m_chat) return;
  XK::VoiceChatDesc desc;
  desc.net = ctx;
  desc.link.sendRaw = xk_Steam_SendRawTo;
  desc.link.provider = ctx;
  m_chat = XK::xk_VoiceChat_Create(std::move(desc));
  m_chat->SetLocalUser(xk_Steam_LocalUserId(ctx));
  XK::xk_VoiceChat_Register(m_chat.get());
  XK::NetPlayer* player = nullptr;
  for (xk_DD_FirstPlayer(ctx, &player); player; player = xk_DD_NextPlayer(player)) m_chat->AddPlayer(player);
  xk_Steam_SetVoiceReceiver(ctx, ReceiveVoicePacket);
}
