// The HUD's voice-chat rows. A voice entry is a player of the list (1-based id) whose seat has
// an engine network player; its voice bytes belong to that network player. Outside an online
// session the mute rows do nothing and the state rows answer as their rows say.
#include "game/hud/gfx_dialog.h"

#include "game/session/session_services.h"
#include "game/hud/gfx_dialog_local.h"
#include "game/hud/hud_app.h"
#include "game/rules/game.h"
#include "game/rules/game_session.h"
#include "game/rules/in_game_player.h"

namespace {
// Both are values of a voice mode. The mute row switches a push-to-talk player between these two.
constexpr uint8_t kVoiceOff = 0;
constexpr uint8_t kPushToTalk = 2;
} // namespace

bool CGFX_Dialog::IsOnlineSession() const { return m_game && m_game->IsNetworkGame(); }

// Fills the entry as far as it can: the player may be set while voice stays null. A non-null voice
// therefore proves that the player, the seat and m_app exist, and the rows below rely on that when
// they test only voice.
CGFX_Dialog::VoiceEntry CGFX_Dialog::FindVoiceEntry(int id) const
{
  VoiceEntry entry;
  entry.player = PlayerById(id);
  const CSessionPlayer* seat = entry.player ? entry.player->GetSessionPlayer() : nullptr;
  if (!seat || seat->netPlayerIndex < 0 || !m_app) return entry;
  entry.netPlayer = seat->netPlayerIndex;
  entry.controller = seat->controller;
  // The rows write through this pointer, so a change made there reaches the application's voice
  // state.
  entry.voice = m_app->GetVoiceState(seat->netPlayerIndex);
  return entry;
}

int CGFX_Dialog::ingame_mute_player(IStack& stream)
{
  const int id = HudRow::PopInt(stream);
  // Both arguments are popped before the session test, so they leave the stack even when the row
  // does nothing.
  const bool muted = HudRow::PopFlag(stream);
  if (!IsOnlineSession()) return 0;
  const VoiceEntry entry = FindVoiceEntry(id);
  if (!entry.voice) return 0;
  if (entry.player->IsLocalHuman()) {
    if (!m_app->WantsVoiceChat(entry.controller)) return 0;
    // For a local push-to-talk player voiceMuted already follows the talk button, so muting
    // changes the mode instead: off when muted, push to talk when not. An open microphone is muted
    // through voiceMuted.
    if (m_app->WantsPushToTalk(entry.controller))
      entry.voice->voiceMode = muted ? kVoiceOff : kPushToTalk;
    else
      entry.voice->voiceMuted = muted;
  } else if (entry.voice->voiceMode != kVoiceOff) {
    // A player who isn't a local human is muted by the flag alone, and only while their voice mode
    // isn't off.
    entry.voice->voiceMuted = muted;
  }
  return 0;
}

int CGFX_Dialog::ingame_pushedintotalking(IStack& stream)
{
  const int id = HudRow::PopInt(stream);
  const bool muted = HudRow::PopFlag(stream);
  if (!IsOnlineSession()) return 0;
  const VoiceEntry entry = FindVoiceEntry(id);
  // The talk button writes voiceMuted: false while the player talks, true otherwise. Players
  // without push to talk are left alone, since for them the flag is the mute setting itself.
  if (entry.voice && entry.player->IsLocalHuman() && m_app->WantsVoiceChat(entry.controller) &&
      m_app->WantsPushToTalk(entry.controller))
    entry.voice->voiceMuted = muted;
  return 0;
}

int CGFX_Dialog::ingame_is_player_muted(IStack& stream)
{
  uint32_t id = 0;
  stream.PopU32(id);
  // No result is pushed here, not even false.
  if (!IsOnlineSession()) return 0;
  // An id above INT32_MAX would turn negative in the cast, so it gets an empty entry and reads as
  // not muted.
  const VoiceEntry entry = id <= static_cast<uint32_t>(INT32_MAX) ? FindVoiceEntry(static_cast<int>(id)) : VoiceEntry{};
  bool muted = false;
  // Mirrors ingame_mute_player: a local push-to-talk player is muted when the mode is off,
  // everyone else when voiceMuted is set. Reading voiceMuted for both would report a mute whenever
  // the talk button is up.
  if (entry.voice)
    muted = entry.player->IsLocalHuman() && m_app->WantsPushToTalk(entry.controller) ? entry.voice->voiceMode == kVoiceOff
                                                                                      : entry.voice->voiceMuted != 0;
  return HudRow::PushFlag(stream, muted);
}

int CGFX_Dialog::ingame_isPTTPressed(IStack& stream)
{
  const int id = HudRow::PopInt(stream);
  bool pressed = false;
  // Outside an online session this still pushes false, unlike ingame_is_player_muted.
  if (IsOnlineSession()) {
    const VoiceEntry entry = FindVoiceEntry(id);
    pressed = entry.voice && entry.player->IsLocalHuman() && m_app->WantsVoiceChat(entry.controller) &&
              entry.voice->voiceMuted == 0;
  }
  return HudRow::PushFlag(stream, pressed);
}

int CGFX_Dialog::ingame_isPTT(IStack& stream)
{
  const VoiceEntry entry = FindVoiceEntry(HudRow::PopInt(stream));
  bool pushToTalk = false;
  // Humans and other players keep their mode in different fields, so the field is chosen before
  // comparing.
  if (entry.voice) pushToTalk = (entry.player->IsHuman() ? entry.voice->humanVoiceMode : entry.voice->voiceMode) == kPushToTalk;
  return HudRow::PushFlag(stream, pushToTalk);
}

int CGFX_Dialog::ingame_isHuman(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(HudRow::PopInt(stream));
  return HudRow::PushFlag(stream, player && player->IsHuman());
}

int CGFX_Dialog::ingame_isLocalHuman(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(HudRow::PopInt(stream));
  return HudRow::PushFlag(stream, player && player->IsLocalHuman());
}

int CGFX_Dialog::ingame_voiceEnabled(IStack& stream)
{
  const int id = HudRow::PopInt(stream);
  if (!IsOnlineSession()) return 0;
  const VoiceEntry entry = FindVoiceEntry(id);
  // A network player of 0 or above is only set once m_app has been checked, so this test also
  // guards the call.
  return HudRow::PushFlag(stream, entry.netPlayer >= 0 && m_app->IsVoiceEnabled(entry.netPlayer));
}

int CGFX_Dialog::ingame_isTalking(IStack& stream)
{
  const int id = HudRow::PopInt(stream);
  if (!IsOnlineSession()) return 0;
  const VoiceEntry entry = FindVoiceEntry(id);
  return HudRow::PushFlag(stream, entry.netPlayer >= 0 && m_app->IsTalking(entry.netPlayer));
}
