// The script class "network": what the lobby and in-game scripts ask of the network game.
// Methods never raise errors of their own; they answer false or report through callbacks.

#include <string>

#include "engine/net/data_dist.h"
#include "engine/net/online/steam_provider.h"
#include "engine/script/lua_stack.h"
#include "game/script/script_type_names.h"
#include "game/net/network_game.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

using namespace XK;

namespace {

// Pushes one answer and returns 1, the number of values left for the script, so a method can end
// with return Bool(...). Methods that answer nothing return 0.
int Bool(IStack& stream, bool value) {
  stream.PushBool(value);
  return 1;
}

// An optional string argument (empty without one).
std::string OptionalName(IStack& stream) {
  const char* name = nullptr;
  // A failed pop and a null text both give the empty string.
  return stream.TryPopCString(name) && name ? std::string(name) : std::string();
}

// The cast drops the fraction: 2.9 gives 2 and -0.5 gives 0. The value starts at 0 for a call
// without an argument.
int PopNumber(IStack& stream) {
  double value = 0.0;
  stream.TryPopDouble(value);
  return static_cast<int>(value);
}

}  // namespace

constinit const char* const CNetworkGame::kLuaTypeName = ScriptTypeName::kNetworkGame;

// Has three outcomes: created at once, which enters the lobby and reports true to the callback;
// pending, which answers true and keeps the callback's name for the end of the creation; and
// failed, which shows a message, forgets the name and answers false. The callback is not told of a
// failure found here.
int CNetworkGame::start_create_session(IStack& stream) {
  m_QuickMatch = false;
  m_CreateCallback = OptionalName(stream);
  if (StartConnection() != 0) {
    m_host->ShowMessage("NET_CREATE_SESSION_FAIL");
    m_CreateCallback.clear();
    return Bool(stream, false);
  }
  const int e = CreateSession();
  if (e == 0) {
    m_netState = NETSTATE_LOBBY;
    ReportBool(m_CreateCallback, true);
    return Bool(stream, true);
  }
  if (e == NET_ERR_CREATE_PENDING) {
    m_netState = NETSTATE_CREATING;
    return Bool(stream, true);
  }
  m_host->ShowMessage("NET_CREATE_SESSION_FAIL");
  m_CreateCallback.clear();
  return Bool(stream, false);
}

int CNetworkGame::disconnect(IStack& stream) {
  RequestDisconnect();
  return Bool(stream, true);
}

int CNetworkGame::start_enumerating_sessions(IStack& stream) {
  m_QuickMatch = false;
  return Bool(stream, StartSearch());
}

int CNetworkGame::get_is_enumerating_sessions(IStack& stream) { return Bool(stream, GetIsEnumeratingSessions()); }

int CNetworkGame::stop_enumerating_sessions(IStack&) {
  StopEnumeratingSessions();
  return 0;
}

// Gives each found session as a separate result, in the list's order, and none outside the two
// search states. The scripts get the manager's own objects, which the next Rebuild destroys.
int CNetworkGame::get_sessions(IStack& stream) {
  if (m_netState != NETSTATE_SEARCH_TO_START && m_netState != NETSTATE_SEARCHING) return 0;
  int pushed = 0;
  for (const auto& session : m_remoteSessions.GetSessions()) {
    CRemoteSession::PushObject(stream, session.get());
    ++pushed;
  }
  return pushed;
}

int CNetworkGame::start_join_session(IStack& stream) {
  m_QuickMatch = false;
  auto* chosen = dynamic_cast<CRemoteSession*>(xk_Lua_PopObject(static_cast<XK::CLuaStack&>(stream)));
  // Find accepts just an object of the current list. An argument of another class has become null
  // in the cast, and an object from an earlier search is no longer listed, so both end in false.
  CRemoteSession* session = m_remoteSessions.Find(chosen);
  const std::string callback = OptionalName(stream);
  if (!session) return Bool(stream, false);
  // Stored after the check, so a call with an unlisted session leaves an earlier callback name as
  // it was.
  m_JoinCallback = callback;
  const int e = StartJoin(&session->GetSession());
  // A join that is finished and one still pending look alike to the script: true, with the
  // callback's name kept. Neither is reported here.
  if (e == 0 || e == NET_ERR_JOIN_PENDING) return Bool(stream, true);
  m_JoinCallback.clear();
  return Bool(stream, false);
}

int CNetworkGame::start_quick_match(IStack& stream) {
  m_MatchCallback = OptionalName(stream);
  const bool started = StartSearch();
  m_QuickMatch = true;
  return Bool(stream, started);
}

// Unlike start_create_session, this makes no StartConnection call of its own and shows no message:
// a failure goes to the callback as false and puts the state back to idle.
int CNetworkGame::start_quick_match_create(IStack& stream) {
  m_QuickMatch = true;
  m_MatchCallback = OptionalName(stream);
  const int e = CreateSession();
  if (e == 0) {
    m_netState = NETSTATE_LOBBY;
    ReportBool(m_MatchCallback, true);
    return Bool(stream, true);
  }
  if (e == NET_ERR_CREATE_PENDING) {
    m_netState = NETSTATE_CREATING;
    return Bool(stream, true);
  }
  ReportBool(m_MatchCallback, false);
  m_netState = NETSTATE_IDLE;
  return Bool(stream, false);
}

int CNetworkGame::leave_session(IStack&) {
  m_host->SetExitReason(kExitInvite);
  return 0;
}

int CNetworkGame::get_is_creating_session(IStack& stream) { return Bool(stream, false); }

int CNetworkGame::get_is_joining_session(IStack& stream) {
  return Bool(stream, m_netState == NETSTATE_JOINING || m_netState == NETSTATE_JOINED);
}

// State 3 is being in a session; a machine that has left one reads 2.
int CNetworkGame::get_is_in_session(IStack& stream) { return Bool(stream, xk_DD_GetState(m_ctx) == 3); }

int CNetworkGame::get_is_session_host(IStack& stream) { return Bool(stream, xk_DD_IsHost(m_ctx)); }

// Not being the host is not enough: a machine without a session is no host either, hence the first
// test.
int CNetworkGame::get_is_session_client(IStack& stream) { return Bool(stream, IsSessionAvailable() && !xk_DD_IsHost(m_ctx)); }

// Each network player gives one result, in the layer's order, and the count returned must match
// the pushes. Without a session or a first player there are none.
int CNetworkGame::get_player_names(IStack& stream) {
  if (!IsSessionAvailable()) return 0;
  XK::NetPlayer* player = nullptr;
  if (xk_DD_FirstPlayer(m_ctx, &player) != 0) return 0;
  int pushed = 0;
  for (; player; player = xk_DD_NextPlayer(player)) {
    stream.PushCString(player->name);
    ++pushed;
  }
  return pushed;
}

// A client gets true at once. A host gets false while guaranteed messages still wait for their
// acknowledgement, so the script has to ask again until it gets true.
int CNetworkGame::send_start_loading(IStack& stream) { return Bool(stream, SendStartLoading()); }

int CNetworkGame::set_ranked(IStack& stream) {
  bool ranked = false;
  stream.TryPopBool(ranked);
  SetRanked(ranked);
  return 0;
}

// Whether the game's result changes the players' ratings: the host's choice, which a client
// learns with the game's settings.
int CNetworkGame::get_is_ranked(IStack& stream) { return Bool(stream, m_ranked); }

int CNetworkGame::service(IStack&) {
  Update();
  return 0;
}

int CNetworkGame::get_is_in_xlive_party(IStack& stream) { return Bool(stream, false); }

// Invitations go through the online overlay, which this build does not have.
int CNetworkGame::send_invites(IStack&) { return 0; }

int CNetworkGame::send_finished_opening(IStack&) {
  CGame* game = m_host->GetGame();
  const CInGamePlayer* current = game ? game->GetCurrentPlayer() : nullptr;
  // Sends just from the machine whose seat has the turn; without this test each machine running
  // the script would send its own message.
  if (current && current->GetSessionPlayer() && current->GetSessionPlayer()->IsLocal()) SendFinishedOpening();
  return 0;
}

// Stays true after cancel_host_migration until an update has run the migration's end.
int CNetworkGame::host_is_being_migrated(IStack& stream) { return Bool(stream, m_hostMigrating); }

int CNetworkGame::cancel(IStack&) {
  Cancel();
  return 0;
}

int CNetworkGame::get_is_cancelling(IStack& stream) { return Bool(stream, m_cancelling); }

int CNetworkGame::cancel_host_migration(IStack&) {
  CancelHostMigration();
  return 0;
}

int CNetworkGame::start_lobby_countdown(IStack&) {
  SendStartCountDown();
  return 0;
}

int CNetworkGame::get_is_doing_invite(IStack& stream) { return Bool(stream, m_doingInvite || m_netState == NETSTATE_JOINING); }

// Online play needs the online session provider (services that hold lobbies): without it the
// network is restricted to the local one.
int CNetworkGame::get_is_network_restricted(IStack& stream) { return Bool(stream, !xk_Steam_ProviderInstalled(m_ctx)); }

int CNetworkGame::set_map_filter(IStack& stream) {
  // Script numbers run two ahead of the stored filter: 2 is stored as 0, 1 as -1.
  m_MapFilter = PopNumber(stream) - 2;
  return 0;
}

int CNetworkGame::set_type_filter(IStack& stream) {
  // Stored less one, and get_type_filter adds it back: a script that sets 3 stores 2 and reads 3.
  m_TypeFilter = PopNumber(stream) - 1;
  return 0;
}

int CNetworkGame::get_type_filter(IStack& stream) {
  stream.PushS32(m_TypeFilter + 1);
  return 1;
}

int CNetworkGame::set_number_of_players_filter(IStack& stream) {
  m_PlayerFilter = PopNumber(stream);
  return 0;
}

// Maps script names to methods. The null row ends the table, which carries no count, so new rows
// belong above it.
constinit const XK::LuaMethodRow<CNetworkGame> CNetworkGame::kLuaMethods[] = {
    {"start_create_session", &CNetworkGame::start_create_session},
    {"disconnect", &CNetworkGame::disconnect},
    {"disconnect_if_ready", &CNetworkGame::disconnect},
    {"start_enumerating_sessions", &CNetworkGame::start_enumerating_sessions},
    {"get_is_enumerating_sessions", &CNetworkGame::get_is_enumerating_sessions},
    {"stop_enumerating_sessions", &CNetworkGame::stop_enumerating_sessions},
    {"get_sessions", &CNetworkGame::get_sessions},
    {"start_join_session", &CNetworkGame::start_join_session},
    {"start_quick_match", &CNetworkGame::start_quick_match},
    {"start_quick_match_create", &CNetworkGame::start_quick_match_create},
    {"leave_session", &CNetworkGame::leave_session},
    {"get_is_creating_session", &CNetworkGame::get_is_creating_session},
    {"get_is_joining_session", &CNetworkGame::get_is_joining_session},
    {"get_is_in_session", &CNetworkGame::get_is_in_session},
    {"get_is_session_host", &CNetworkGame::get_is_session_host},
    {"get_is_session_client", &CNetworkGame::get_is_session_client},
    {"get_player_names", &CNetworkGame::get_player_names},
    {"send_start_loading", &CNetworkGame::send_start_loading},
    {"set_ranked", &CNetworkGame::set_ranked},
    {"get_is_ranked", &CNetworkGame::get_is_ranked},
    {"service", &CNetworkGame::service},
    {"get_is_in_xlive_party", &CNetworkGame::get_is_in_xlive_party},
    {"send_invites", &CNetworkGame::send_invites},
    {"send_finished_opening", &CNetworkGame::send_finished_opening},
    {"host_is_being_migrated", &CNetworkGame::host_is_being_migrated},
    {"cancel", &CNetworkGame::cancel},
    {"get_is_cancelling", &CNetworkGame::get_is_cancelling},
    {"cancel_host_migration", &CNetworkGame::cancel_host_migration},
    {"start_lobby_countdown", &CNetworkGame::start_lobby_countdown},
    {"get_is_doing_invite", &CNetworkGame::get_is_doing_invite},
    {"get_is_network_restricted", &CNetworkGame::get_is_network_restricted},
    {"set_map_filter", &CNetworkGame::set_map_filter},
    {"set_type_filter", &CNetworkGame::set_type_filter},
    {"get_type_filter", &CNetworkGame::get_type_filter},
    {"set_number_of_players_filter", &CNetworkGame::set_number_of_players_filter},
    {nullptr, nullptr},
};
