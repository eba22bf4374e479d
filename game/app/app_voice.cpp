// The program's voice rows and the voice chat of its network game over the online provider.

#include "game/app/app_voice.h"

#include "engine/net/data_dist.h"
#include "engine/net/online/steam_provider.h"
#include "engine/net/voice/steam_voice_chat.h"
#include "game/app/halden.h"
#include "platform/audio/capture.h"

namespace {

// Finds engine network players by id, answers voice questions about them and runs the session's
// voice chat. StateOf fills a player's slot on the first request, the HUD and lobby change it
// through the returned pointer, and Update carries it to the player's voice byte and the chat.
// Received packets go the other way, from the provider through ReceiveVoicePacket to the
// registered chat.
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

CNetVoiceState* CHalden::FindVoiceState(int netPlayer) { return xk_App_VoiceState(netPlayer); }
bool CHalden::HasHeadset(int netPlayer) const { return xk_App_VoiceHasHeadset(xk_App_NetworkContext(), netPlayer); }
bool CHalden::IsVoiceEnabled(int netPlayer) const { return xk_App_VoiceIsEnabled(xk_App_NetworkContext(), netPlayer); }
bool CHalden::IsTalking(int netPlayer) const { return xk_App_VoiceIsTalking(xk_App_NetworkContext(), netPlayer); }

CAppVoiceChat::CAppVoiceChat() = default;

CAppVoiceChat::~CAppVoiceChat() = default;

CNetVoiceState* CAppVoiceChat::StateOf(XK::NetContext* ctx, int netPlayer) {
  const XK::NetPlayer* player = FindNetPlayer(ctx, netPlayer);
  // The id is the index into the 32 slots, so 31 is the last that has a state and 32 gives null.
  if (!player || player->id >= m_states.size()) return nullptr;
  PlayerState& slot = m_states[player->id];
  // A differing handle means the slot is new or belonged to an earlier player with this id, so it
  // is seeded afresh. With the same handle the slot is left alone, which keeps a mute set since
  // then.
  if (slot.handle != player->handle) {
    slot.handle = player->handle;
    slot.state.voiceMode = player->voice[0];
    slot.state.humanVoiceMode = player->voice[1];
    // With voice[1] at 2, a local player starts with voiceMuted 1 and a remote one with 0.
    const bool localPushToTalk = (player->flags & XK::NET_PLAYER_LOCAL) && player->voice[1] == 2;
    slot.state.voiceMuted = localPushToTalk ? 1 : 0;
  }
  return &slot.state;
}

void CAppVoiceChat::ApplyStates(XK::NetContext* ctx) {
  XK::NetPlayer* player = nullptr;
  for (xk_DD_FirstPlayer(ctx, &player); player; player = xk_DD_NextPlayer(player)) {
    // A player StateOf was never asked about has no matching handle, so its voice byte and mute
    // stay untouched.
    if (player->id >= m_states.size() || m_states[player->id].handle != player->handle) continue;
    const CNetVoiceState& state = m_states[player->id].state;
    player->voice[0] = state.voiceMode;
    // The voice byte is written even without a chat; only muting needs one.
    if (!m_chat) continue;
    if (state.voiceMuted)
      m_chat->MutePlayer(player);
    else
      m_chat->UnmutePlayer(player);
  }
}

void CAppVoiceChat::Update(XK::NetContext* ctx, bool inSession) {
  if (!inSession && m_chat) {
    // The receiver goes first, so that no packet is delivered to a chat being destroyed.
    xk_Steam_SetVoiceReceiver(ctx, nullptr);
    // Destroying an installed voice chat empties the slot.
    m_chat.reset();
  } else if (inSession && !m_chat) {
    XK::VoiceChatDesc desc;
    desc.net = ctx;
    desc.link.sendRaw = xk_Steam_SendRawTo;
    desc.link.provider = ctx;
    m_chat = XK::xk_VoiceChat_Create(std::move(desc));
    m_chat->SetLocalUser(xk_Steam_LocalUserId(ctx));
    XK::xk_VoiceChat_Register(m_chat.get());
    XK::NetPlayer* player = nullptr;
    for (xk_DD_FirstPlayer(ctx, &player); player; player = xk_DD_NextPlayer(player)) m_chat->AddPlayer(player);
    // Installed last, once the chat is registered and knows the present players.
    xk_Steam_SetVoiceReceiver(ctx, ReceiveVoicePacket);
  }
  // Runs after the chat is made, so existing mutes reach it in the same call.
  if (ctx) ApplyStates(ctx);
}
