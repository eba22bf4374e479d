// The network game's session operations: starting and stopping the connection, creating,
// searching, joining, cancelling, leaving, the end of a game, and the local seats' network
// players.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/net/data_dist.h"
#include "engine/net/migration.h"
#include "engine/net/session.h"
#include "game/net/network_game.h"
#include "game/net/network_game_local.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/state/app_state.h"

using namespace XK;

namespace {
// Takes the network game through its connection and session, with m_netState recording the current
// stage. A connection must be up before a search, and local seats get network players only once a
// session is entered. The host describes its game in a session record, while a joining machine
// copies the settings out of the record it joins. Leaving goes through QuitGame, which either
// departs alone or, on a host with too few others in play, ends the game for everyone.
constexpr int kNoConnection = 62;
// Indexed by the game type, 0 to 2, so the order must match those values.
constexpr const char* kGameTypeNames[] = {"World Conquest", "Command Room", "Classic"};
constexpr int kEndRecordSize = 12;
}  // namespace

// The field order is a format shared through the session record: "2,0,1,0,3,1" is game type 2,
// setup 0, animations on, roll-all off, map 3, length 1. Four numbers of at most 11 characters,
// two flags and five commas make 51 characters, which fits the buffer.
std::string xk_Net_SessionSettingsText(const CGameSession& settings) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", settings.gameType, settings.setupType,
                (settings.options & CGameSession::OPTION_ANIMATIONS) ? 1 : 0, (settings.options & CGameSession::OPTION_ROLL_ALL) ? 1 : 0,
                settings.mapIndex, settings.gameLength);
  return text;
}

// Returns 0 when a connection is up, including one that was up before. It gives kNoConnection
// while a disconnect is still counting down or when no connection is found, and otherwise the
// error of the failed start.
int CNetworkGame::StartConnection() {
  if (m_disconnectCountdown > 0) return kNoConnection;
  if (m_connected) return 0;
  if (xk_DD_GetState(m_ctx) >= 2) {
    // A connection the program (or a test) started already: take it as ours.
    m_connected = true;
    return 0;
  }
  // The list is kept after a failed start, so the next try uses it again instead of enumerating
  // anew.
  if (m_connectionList == nullptr) xk_DD_EnumConnections(m_ctx, 1, &m_connectionList, 0);
  m_connection = m_connectionList;
  if (m_connection == nullptr) return kNoConnection;
  if (const int e = xk_DD_StartConnection(m_ctx, m_connection, nullptr)) return e;
  m_disconnectCountdown = 0;
  m_connected = true;
  xk_DD_SetOption(m_ctx, 1, 22);
  return 0;
}

void CNetworkGame::StopConnection() {
  if (!m_connected) return;
  if (m_sessionList) xk_DD_EnumSessions(m_ctx, &m_sessionList, 0x20, nullptr);
  m_sessionList = nullptr;
  m_remoteSessions.Rebuild(nullptr);
  if (xk_DD_GetState(m_ctx) >= 2) {
    // Set only around the stop call, so that code running inside it can tell a deliberate stop.
    m_stopping = true;
    xk_DD_StopConnection(m_ctx);
    m_stopping = false;
  }
  // Freed only after the stop, because m_connection points into this list. The list can be null
  // when StartConnection took over a running connection.
  if (m_connectionList && m_ctx->provider && m_ctx->provider->ops.freeConnections)
    m_ctx->provider->ops.freeConnections(m_ctx, m_connectionList);
  m_connectionList = m_connection = nullptr;
  m_connected = false;
  m_arbitrationActive = false;
  m_QuickMatch = false;
  m_disconnectCountdown = 0;
  m_netState = NETSTATE_IDLE;
}

void CNetworkGame::LeaveSession() {
  // State 3 means a session is entered; otherwise this does nothing. m_netState is left to the
  // caller.
  if (xk_DD_GetState(m_ctx) == 3) xk_DD_LeaveSession(m_ctx);
}

int CNetworkGame::CreateSession() {
  const CGameSession& settings = m_host->GetGameSession();
  const std::vector<CSessionPlayer*> seats = m_host->GetSessionPlayers();
  if (!m_ownSession) m_ownSession = std::make_unique<NetworkSession>();
  NetworkSession& s = *m_ownSession;
  // The record is reused, so it is reset to keep nothing from an earlier session.
  s = NetworkSession{};
  // The largest count wins, with 2 standing in for an empty seat list. With 3 seats, 4 session
  // seats and m_maxPlayers 6, this line gives 4 and the next raises it to 6.
  const uint32_t players = std::max(static_cast<uint32_t>(seats.empty() ? 2 : seats.size()), m_host->GetSessionSeats());
  s.maxMembers = s.maxPlayers = s.currentMaxPlayers = std::max<uint32_t>(players, m_maxPlayers);
  s.reservedSlots = 0;
  std::snprintf(s.name, sizeof s.name, "%s", xk_Nal_GameName(m_host->GetProfileName()).c_str());
  const int type = settings.gameType >= 0 && settings.gameType <= 2 ? settings.gameType : 0;
  xk_Nal_SetGameType(&s, kGameTypeNames[type]);
  s.ranked = m_ranked ? 1 : 0;
  m_ratingApplied = false;
  std::snprintf(s.gameVariant, sizeof s.gameVariant, "%s", xk_Net_SessionSettingsText(settings).c_str());
  xk_DD_SetOption(m_ctx, 1, 21);
  return xk_DD_CreateSession(m_ctx, &s);
}

void CNetworkGame::UpdateSessionSettings() {
  NetworkSession* session = xk_DD_GetCurrentSession(m_ctx);
  // Only the host may rewrite the settings text, which is changed in place in the current
  // session's record.
  if (!session || !IsHost()) return;
  std::snprintf(session->gameVariant, sizeof session->gameVariant, "%s",
                xk_Net_SessionSettingsText(m_host->GetGameSession()).c_str());
}

// From a lobby the search cannot start at once: this asks for a disconnect and sets
// m_resumeSearch, and GetIsEnumeratingSessions starts the search once the state is idle. True
// therefore means accepted, not yet running.
bool CNetworkGame::StartSearch() {
  if (StartConnection() != 0) {
    m_host->ShowMessage("NET_CREATE_SESSION_FAIL");
    return false;
  }
  if (m_netState == NETSTATE_LOBBY) {
    m_resumeSearch = true;
    RequestDisconnect();
  } else {
    m_netState = NETSTATE_SEARCH_TO_START;
  }
  return true;
}

// More than a getter: a postponed search moves on only when this is called. It answers true while
// still waiting for the idle state, so the caller sees one unbroken search.
bool CNetworkGame::GetIsEnumeratingSessions() {
  if (m_netState == NETSTATE_SEARCH_TO_START) return true;
  if (!m_resumeSearch) return false;
  if (m_netState == NETSTATE_IDLE) {
    m_netState = NETSTATE_SEARCH_TO_START;
    m_resumeSearch = false;
  }
  return true;
}

void CNetworkGame::StopEnumeratingSessions() {
  // Other states are left alone, so stopping a search does not disturb a join or a lobby.
  if (m_netState == NETSTATE_SEARCH_TO_START || m_netState == NETSTATE_SEARCHING) m_netState = NETSTATE_IDLE;
}

int CNetworkGame::StartJoin(NetworkSession* session) {
  if (session == nullptr) return ERR_DD_SESSION_DESC;
  // The lobby says whether the game is ranked from the session joined, from the search list or
  // an invitation alike; the host's "GameStart" gives the flag again, and that one counts.
  m_ranked = session->ranked != 0;
  m_ratingApplied = false;
  m_disconnectCountdown = 0;
  xk_Mig_ClearOptions(m_ctx);
  CRemoteSession(*session).ApplySettings(m_host->GetGameSession());
  // The search list may be retired while the join runs: the join keeps its own copy.
  if (!m_joinSession) m_joinSession = std::make_unique<NetworkSession>();
  *m_joinSession = *session;
  // The copy stands alone, so it must not point on into the search list.
  m_joinSession->next = nullptr;
  const int e = xk_DD_JoinSession(m_ctx, m_joinSession.get());
  // A pending join counts as under way, just like an immediate success. Any other result leaves
  // the state as it was.
  if (e == 0 || e == NET_ERR_JOIN_PENDING) m_netState = NETSTATE_JOINING;
  return e;
}

// A null session means the invited one. If no invitation record is there either, StartJoin returns
// ERR_DD_SESSION_DESC. m_Joined is set first because SetupLocalPlayers reads it when it builds the
// player flags.
int CNetworkGame::JoinSession(NetworkSession* session) {
  m_ranked = false;
  m_Joined = true;
  m_QuickMatch = false;
  m_JoinCallback = "after_join_session";
  return StartJoin(session ? session : m_InviteSessions.get());
}

void CNetworkGame::Cancel() {
  m_cancelling = true;
  switch (m_netState) {
    case NETSTATE_IDLE:
      m_host->CallSessionFunction("return_to_main_menu");
      // Nothing is under way when idle, so the flag is cleared at once; the other cases leave it
      // set.
      m_cancelling = false;
      break;
    case NETSTATE_CREATING:
    case NETSTATE_JOINING:
    case NETSTATE_JOINED: m_host->CallSessionFunction("return_to_main_menu"); break;
    case NETSTATE_SEARCH_TO_START: {
      NetworkSession* list = nullptr;
      const int e = xk_DD_EnumSessions(m_ctx, &list, 0x20, nullptr);
      // The state becomes idle only if the enumeration call succeeds or is pending; on another
      // error the search state stays.
      if (e == 0 || e == NET_ERR_ENUM_PENDING) {
        m_netState = NETSTATE_IDLE;
        if (m_QuickMatch) ReportString("cancel");
      }
      break;
    }
    default: break;
  }
}

void CNetworkGame::QuitGame(bool giveFinishingPlace) {
  CGame* game = m_host->GetGame();
  // With one other active player the host ends the game for all; with two or more it goes on below
  // and leaves them to play.
  if (IsInGame() && IsHost() && CountOtherActivePlayers() < 2) {
    EndNetworkGame(m_host->GetLeaveReason());
    return;
  }
  if (game) {
    for (CSessionPlayer* seat : m_host->GetSessionPlayers()) {
      if (!seat->IsLocalHuman() || !seat->inGamePlayer) continue;
      // An existing place is kept. A new one is given before EndPlayerGame, so that the rank and
      // statistics are worked out with it.
      if (giveFinishingPlace && seat->inGamePlayer->GetFinishingPlace() < 0) game->AssignFinishingPlace(seat->inGamePlayer);
      EndPlayerGame(*seat);
      break;
    }
    // The rating change is applied before LeaveSession, while the session is still there.
    if (IsInGame()) ApplyRatingChange();
  }
  if (m_netState == NETSTATE_CREATING) return;
  LeaveSession();
  m_arbitrationActive = false;
  m_netState = NETSTATE_IDLE;
  // An invitation being followed keeps its lobby id, since UpdateInvite needs it after this
  // session is left.
  if (!m_doingInvite) m_InviteLobby = 0;
}

void CNetworkGame::EndPlayerGame(CSessionPlayer& seat) {
  CGame* game = m_host->GetGame();
  if (!game || !seat.inGamePlayer) return;
  seat.inGamePlayer->UpdateRank();
  if (seat.IsLocalHuman() && seat.profile) game->RecordEndOfGameStatistics();
}

void CNetworkGame::EndNetworkGame(int reason) {
  xk_Mig_ClearOptions(m_ctx);
  if (!IsHost()) {
    LeaveSession();
    m_netState = NETSTATE_IDLE;
    return;
  }
  m_netState = NETSTATE_ENDING_PERIOD;
  // Must run before the winner is read below, because it may set one.
  DecideEnd(reason);
  // The four listed reasons are sent unchanged, the host's own quit or invitation becomes
  // kExitSessionClosed, and anything else stays kExitHostEnded.
  uint32_t kind = kExitHostEnded;
  if (reason == kExitGameWon || reason == kExitRoundLimit || reason == kExitLastPlayer || reason == kExitNoOtherHuman)
    kind = static_cast<uint32_t>(reason);
  if (reason == kExitInvite || reason == kExitQuit) kind = kExitSessionClosed;
  const CGame* game = m_host->GetGame();
  const CInGamePlayer* winner = game ? game->GetWinner() : nullptr;
  // Bytes 0 to 3 hold the kind and 8 to 11 the winner's id, lowest byte first; 4 to 7 stay zero.
  // Id 5 is written 05 00 00 00, and no winner is four FF bytes.
  uint8_t record[kEndRecordSize] = {};
  const int32_t winnerId = winner ? winner->GetNetworkId() : -1;
  for (int i = 0; i < 4; ++i) {
    record[i] = static_cast<uint8_t>(kind >> (8 * i));
    record[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(winnerId) >> (8 * i));
  }
  xk_Nal_EndGamePeriod(m_ctx, record, sizeof record);
}

void CNetworkGame::DecideEnd(int reason) {
  CGame* game = m_host->GetGame();
  if (!game || !game->HasStarted() || game->IsFinished() || game->GetWinner()) return;
  // The departure first: this machine's player leaves the game ranked below those who stay.
  if (reason == kExitInvite || reason == kExitQuit)
    for (CSessionPlayer* seat : m_host->GetSessionPlayers())
      if (seat->IsLocalHuman() && seat->inGamePlayer) game->AssignFinishingPlace(seat->inGamePlayer);
  // Then its result: the one player left in play has won.
  CInGamePlayer* last = nullptr;
  int left = 0;
  for (CInGamePlayer* player : game->GetPlayers())
    if (netgame::IsActivePlayer(*player) && player->GetFinishingPlace() < 0) {
      last = player;
      ++left;
    }
  // If a quitting host has just received a place and one of two others is already out, one is left
  // and wins. With none or several left, no winner is set.
  if (left == 1) game->SetWinner(last);
}

int CNetworkGame::SetupLocalPlayers(CSessionPlayer& seat) {
  // A seat that already has a network player returns 0 here, so repeated calls create no second
  // one.
  if (xk_DD_GetState(m_ctx) != 3 || !seat.IsLocal() || seat.netPlayerIndex >= 0) return 0;
  NetPlayer request{};
  const bool computer = seat.IsAI();
  // The host's human gets 0x20 and its computer seats 0x01; once m_Joined is set, a computer seat
  // gets 0x21.
  request.flags = static_cast<uint8_t>((computer ? 0x01 : 0) | ((m_Joined || (IsHost() && !computer)) ? 0x20 : 0));
  request.slot = computer ? 255 : static_cast<uint8_t>(seat.controller);
  std::snprintf(request.name, sizeof request.name, "%s", seat.name.c_str());
  request.gameLink = &seat;
  request.gameBlock[0] = computer ? 1 : 0;
  int rating = 0;
  if (!computer && m_host->GetRating(m_host->GetGameSession().gameType, &rating)) {
    // Written only when a rating exists, so a rating of zero differs from having none.
    netgame::Write32(request.gameBlock + netgame::kBlockHasRating, 1);
    netgame::Write32(request.gameBlock + netgame::kBlockRating, static_cast<uint32_t>(rating));
  }
  // Both voice bytes carry the voice mode; only an open microphone records at once.
  const int voice = computer ? 0 : m_host->GetVoiceMode(seat);
  request.voice[0] = request.voice[1] = static_cast<uint8_t>(voice);
  request.noVoice = voice == 1 ? 0 : 1;
  NetPlayer* made = nullptr;
  const int e = xk_Nal_CreatePlayer(m_ctx, &request, &made);
  // The seat is linked only on success. After a failure its index stays negative, and a later call
  // can try again.
  if (e == 0 && made) {
    seat.netPlayerIndex = made->id;
    seat.member = GetLocalMemberId();
  }
  return e;
}

void CNetworkGame::MakeRoomForMembers() {
  const NetworkSession* session = xk_DD_GetCurrentSession(m_ctx);
  if (!session || !IsHost()) return;
  // The host's own computer seats: the players a joining member brings are its own.
  uint32_t computers = 0;
  CSessionPlayer* last = nullptr;
  for (CSessionPlayer* seat : m_host->GetSessionPlayers())
    if (seat->type == PLAYERTYPE_LOCAL_AI && seat->netPlayerIndex >= 0) {
      ++computers;
      last = seat;
    }
  // Counts one player for each member. With 6 places and 3 computers, 3 members still fit, but a
  // fourth makes 7 and the last computer seat goes. Each call removes at most one.
  if (!last || session->maxPlayers >= computers + xk_DD_MemberCount(m_ctx)) return;
  // The seat goes with its network player: the destroyed player's notification removes it.
  DestroyNetPlayer(last->netPlayerIndex);
}

void CNetworkGame::DestroyNetPlayer(int id) {
  NetPlayer* player = nullptr;
  if (id >= 0 && xk_DD_FindPlayer(m_ctx, id, &player) == 0 && player && m_ctx->ops.destroyPlayer)
    m_ctx->ops.destroyPlayer(m_ctx, player);
}

// Keeps the seat but drops its network player. The index is cleared after the destroy call, which
// needs it; -1 lets SetupLocalPlayers make a new one for a local seat.
void CNetworkGame::DetachNetPlayer(CSessionPlayer& seat) {
  DestroyNetPlayer(seat.netPlayerIndex);
  seat.netPlayerIndex = -1;
}
