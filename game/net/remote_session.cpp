/*
 * Turns each result of a session search into an object the menu scripts can question, and keeps
 * the list of them. Rebuild copies the results one by one; the getters then read that copy, so
 * nothing here goes back to the network. The rules of the game travel as a text of six numbers,
 * which GetSetting parses again at each call. ApplySettings brings those numbers into the game
 * session before a join, with defaults for some that are out of range.
 */
#include "game/net/remote_session.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "game/script/localised_text.h"
#include "game/script/script_type_names.h"
#include "game/rules/game_session.h"

namespace {

int PushInt(IStack& stream, int value) {
  stream.PushS32(value);
  return 1;
}

int PushBool(IStack& stream, bool value) {
  stream.PushBool(value);
  return 1;
}

// An 8-bit text of at most 255 characters.
int PushShortText(IStack& stream, const char* text) {
  // The text must not be null and must end in a zero, which the constructor ensures for the
  // session's own arrays.
  const std::string value(text, std::min<size_t>(std::char_traits<char>::length(text), 255));
  stream.PushCString(value.c_str());
  return 1;
}

}  // namespace

constinit const char* const CRemoteSession::kLuaTypeName = ScriptTypeName::kRemoteSession;

CRemoteSession::CRemoteSession(const XK::NetworkSession& session) : m_session(session) {
  // The copied link points into the search's list, which this object does not own.
  m_session.next = nullptr;
  // The texts come from another machine and are read below as zero-ended strings, so the last
  // element of each array is forced to zero; a text that filled its array loses its last
  // character.
  m_session.name[sizeof m_session.name - 1] = '\0';
  m_session.gameType[std::size(m_session.gameType) - 1] = 0;
  m_session.gameVariant[sizeof m_session.gameVariant - 1] = '\0';
}

int CRemoteSession::GetSetting(int index) const {
  // Zeros first, because sscanf stops at the first number it cannot read: "1,0,1" leaves numbers 3
  // to 5 at 0.
  int values[6] = {};
  std::sscanf(m_session.gameVariant, "%d,%d,%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3], &values[4], &values[5]);
  if (index < 0 || index > 5) return 0;
  // Cut to 8 bits: 300 reads as 44. For the map, 5 gives 4 and 0 wraps to 255.
  const uint8_t value = static_cast<uint8_t>(values[index]);
  return index == 4 ? static_cast<uint8_t>(value - 1) : value;
}

void CRemoteSession::ApplySettings(CGameSession& gameSession) const {
  // Types 0 to 2 are kept and others become 0; the length type below falls back to 1 instead, so 7
  // gives 0 here and 1 there.
  gameSession.gameType = GetGameType() <= 2 ? GetGameType() : 0;
  gameSession.setupType = GetSetupType();
  gameSession.options = (GetPlayAnimations() ? CGameSession::OPTION_ANIMATIONS : 0) | (GetRollAll() ? CGameSession::OPTION_ROLL_ALL : 0);
  // The map index passes through unchanged (read less one, stored plus one).
  gameSession.mapIndex = static_cast<uint8_t>(GetMapIndex() + 1);
  gameSession.gameLength = GetGameLengthType() <= 2 ? GetGameLengthType() : 1;
  // The members so far: the join's completion gives the host's number of seats.
  gameSession.numberOfPlayers = static_cast<int>(std::min<uint32_t>(m_session.players, kMaxSessionSeats));
  // Limited while still unsigned, so a huge count such as 4294967295 becomes 6, not a negative
  // number.
  gameSession.privateSlots = static_cast<int>(std::min<uint32_t>(m_session.reservedSlots, kMaxSessionSeats));
}

// A game named after its host reads in this machine's language ("Partie de Hostia"); any other
// name as it came.
int CRemoteSession::get_name(IStack& stream) {
  const std::string host = xk_Nal_GameHost(m_session.name);
  const xkText* form = host.empty() ? nullptr : GetLocalisedText("FE_MP_GAME_OF");
  // A translation without %0 would drop the host's name, so the session's name is then given as it
  // came.
  if (!form || form->find(u"%0") == xkText::npos) return PushShortText(stream, m_session.name);
  xkText name = *form;
  xkText who;
  xk_Text_FromString(&who, host);
  xk_Text_ReplaceAll(&name, "%0", &who);
  stream.PushText(name);
  return 1;
}
int CRemoteSession::get_number_of_players(IStack& stream) { return PushInt(stream, static_cast<int16_t>(m_session.players)); }
int CRemoteSession::get_max_players(IStack& stream) { return PushInt(stream, static_cast<int16_t>(m_session.maxPlayers)); }
int CRemoteSession::get_ping(IStack& stream) { return PushInt(stream, 0); }
int CRemoteSession::get_type(IStack& stream) { return PushShortText(stream, xk_Nal_GameTypeText(m_session).c_str()); }
int CRemoteSession::get_variant(IStack& stream) { return PushShortText(stream, m_session.gameVariant); }
int CRemoteSession::get_privateSlots(IStack& stream) { return PushInt(stream, static_cast<int16_t>(m_session.reservedSlots)); }
int CRemoteSession::show_gamercard(IStack&) { return 0; }
int CRemoteSession::get_ai_players(IStack& stream) { return PushInt(stream, m_aiPlayers); }
// Scripts count the types from one: a stored 0 is given as 1.
int CRemoteSession::get_game_type(IStack& stream) { return PushInt(stream, GetGameType() + 1); }
int CRemoteSession::get_setup_type(IStack& stream) { return PushInt(stream, GetSetupType() + 1); }
int CRemoteSession::get_play_animations(IStack& stream) { return PushBool(stream, GetPlayAnimations()); }
int CRemoteSession::get_roll_all(IStack& stream) { return PushBool(stream, GetRollAll() != 0); }
int CRemoteSession::get_map_index(IStack& stream) {
  // Less one as an 8-bit value, then plus one: a stored 0 reads as 256.
  return PushInt(stream, static_cast<uint8_t>(GetMapIndex()) + 1);
}
int CRemoteSession::get_game_length_type(IStack& stream) { return PushInt(stream, GetGameLengthType() + 1); }
int CRemoteSession::get_ranked(IStack& stream) { return PushBool(stream, m_session.ranked != 0); }

constinit const XK::LuaMethodRow<CRemoteSession> CRemoteSession::kLuaMethods[] = {
    {"get_name", &CRemoteSession::get_name},
    {"get_number_of_players", &CRemoteSession::get_number_of_players},
    {"get_max_players", &CRemoteSession::get_max_players},
    {"get_ping", &CRemoteSession::get_ping},
    {"get_type", &CRemoteSession::get_type},
    {"get_variant", &CRemoteSession::get_variant},
    {"get_privateSlots", &CRemoteSession::get_privateSlots},
    {"show_gamercard", &CRemoteSession::show_gamercard},
    {"get_ai_players", &CRemoteSession::get_ai_players},
    {"get_game_type", &CRemoteSession::get_game_type},
    {"get_setup_type", &CRemoteSession::get_setup_type},
    {"get_play_animations", &CRemoteSession::get_play_animations},
    {"get_roll_all", &CRemoteSession::get_roll_all},
    {"get_map_index", &CRemoteSession::get_map_index},
    {"get_game_length_type", &CRemoteSession::get_game_length_type},
    {"get_ranked", &CRemoteSession::get_ranked},
    {nullptr, nullptr},
};

void CRemoteSessionManager::Rebuild(const XK::NetworkSession* list) {
  // Destroys the old objects first, so pointers taken earlier from GetSessions or Find end here.
  m_sessions.clear();
  for (const XK::NetworkSession* s = list; s; s = s->next) m_sessions.push_back(std::make_unique<CRemoteSession>(*s));
}

// Compares addresses and reads nothing through the argument, so null gives null.
CRemoteSession* CRemoteSessionManager::Find(const CRemoteSession* session) const {
  for (const auto& own : m_sessions)
    if (own.get() == session) return own.get();
  return nullptr;
}
