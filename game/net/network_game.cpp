// The network game object: its life, the program-wide queries, the per-frame update with the
// session flow's state machine, and the senders of the game messages.

#include "game/net/network_game.h"

#include <algorithm>
#include <cstdio>

#include "engine/foundation/core/hash.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/random/random.h"
#include "engine/net/data_dist.h"
#include "engine/net/voice/voice_chat.h"
#include "game/net/network_game_local.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

using namespace XK;
using namespace netgame;

namespace {
// Borrowed pointer, not owned: the constructor fills it only when it is empty and the destructor
// clears it only when it points at the dying object, so further objects in one process leave it
// alone.
CNetworkGame* g_instance = nullptr;

// Any text, the same on every machine of the product: its hash keeps other programs' datagrams out.
constexpr const char kProductName[] = "Tolmaran network game";
// Least gap between two status messages; UpdateSessionUpkeep compares it with the host interface's
// milliseconds.
constexpr int kStatusIntervalMs = 500;
// How long UpdateJoined waits for the host member to appear once the join itself has succeeded.
constexpr float kJoinTimeoutSeconds = 5.0f;
// Counted in updates, not in time: RequestDisconnect loads it and UpdateDisconnect takes one off
// per pass.
constexpr int kDisconnectSteps = 10;
}  // namespace

void INetworkGameHost::SetFaction(CSessionPlayer& player, int faction) { player.faction = faction; }

CNetworkGame::CNetworkGame(NetContext* context, INetworkGameHost* host) : m_ctx(context), m_host(host) {
  if (g_instance == nullptr) g_instance = this;
}

// The connection is stopped while the context still names this object. The user pointer is cleared
// only if it is this object's, so another object that has taken the context over keeps it.
CNetworkGame::~CNetworkGame() {
  StopConnection();
  if (m_ctx && m_ctx->user == this) m_ctx->user = nullptr;
  if (g_instance == this) g_instance = nullptr;
}

CNetworkGame* CNetworkGame::GetInstance() { return g_instance; }

// A failed start-up returns before anything else is touched. A later call may come on the same
// object: m_registered keeps the message classes from being registered twice.
int CNetworkGame::Initialise() {
  if (const int e = xk_DD_Startup(m_ctx)) return e;
  m_ctx->user = this;
  xk_DD_SetGameId(m_ctx, xk_Hash_String(kProductName));
  xk_DD_SetRouting(m_ctx, 0);
  InstallNotificationHandlers();
  if (!m_registered) RegisterMessages();
  // Cleared before InstallInviteHook, which can deliver a command-line lobby at once; clearing it
  // afterwards would lose that invitation.
  m_InviteLobby = 0;
  InstallInviteHook();
  m_inviteReady = false;
  m_ranked = false;
  m_Joined = false;
  m_QuickMatch = false;
  return 0;
}

// --- queries

bool CNetworkGame::IsSessionAvailable() const {
  // A session being cancelled counts as none. The senders that ask this first therefore go quiet
  // as soon as m_cancelling is set, and IsHost and IsClient both answer false.
  return (xk_DD_GetState(m_ctx) == 3 || m_arbitrationActive) && !m_cancelling;
}

bool CNetworkGame::IsHost() const { return xk_DD_IsHost(m_ctx) && !m_cancelling; }

bool CNetworkGame::IsClient() const { return IsSessionAvailable() && !IsHost(); }

int CNetworkGame::GetHostMemberId() const {
  const NetMember* host = m_ctx->hostMember;
  return host ? host->index : -1;
}

int CNetworkGame::GetLocalMemberId() const {
  const NetMember* local = m_ctx->localMember;
  return local ? local->index : -1;
}

bool CNetworkGame::HasQueuedMessages() const { return xk_DD_CountMemberEntries(m_ctx) != 0; }

bool CNetworkGame::AllMembersLoaded() const {
  if (!IsSessionAvailable()) return true;
  // Bits that are expected but not loaded must be none. With 0b0111 expected and 0b0011 loaded,
  // 0b0100 remains and the answer is false. Members that were not expected cannot hold the game
  // back.
  return (m_expectedMembers & ~m_loadedMembers) == 0;
}

// The one test of who is still in play, shared by CountOtherActivePlayers and CanGameGoOn, so that
// both judge a seat alike.
bool netgame::IsActivePlayer(const CInGamePlayer& player) { return player.IsAlive() && !player.IsTooSlow() && !player.IsDroppedSeat(); }

int CNetworkGame::CountOtherActivePlayers() const {
  const CGame* game = m_host->GetGame();
  if (!game) return 0;
  // Every active player but this machine's humans. The computer seats count while another
  // machine's human is in play, which a new host could play them on for; with none, they end
  // with this machine's game.
  int count = 0;
  bool otherMachine = false;
  for (const CInGamePlayer* player : game->GetPlayers()) {
    const CSessionPlayer* seat = player->GetSessionPlayer();
    if (!netgame::IsActivePlayer(*player) || (seat && seat->IsLocalHuman())) continue;
    ++count;
    if (seat && !seat->IsLocal() && !seat->IsAI()) otherMachine = true;
  }
  // With this machine's human, two computer players and one remote human in play the answer is 3.
  // Once the remote human is out it is 0, not 2.
  return otherMachine ? count : 0;
}

CSessionPlayer* CNetworkGame::FindSessionPlayer(int netPlayer) const {
  // No network player names no seat (a seat without one has -1): a notification of a player
  // already gone, as the session's close posts for each of its closes, finds nothing.
  if (netPlayer < 0) return nullptr;
  if (netPlayer < 0) return nullptr;
  for (CSessionPlayer* seat : m_host->GetSessionPlayers())
    if (seat->netPlayerIndex == netPlayer) return seat;
  return nullptr;
}

bool CNetworkGame::IsWaitingForPlayers() const {
  const CGame* game = m_host->GetGame();
  if (!game) return false;
  for (const CInGamePlayer* player : game->GetPlayers()) {
    const CSessionPlayer* seat = player->GetSessionPlayer();
    const bool remoteHuman = seat && seat->type == PLAYERTYPE_REMOTE_HUMAN;
    // A player marked too slow is no longer waited for, even when it is remote or passive.
    if ((remoteHuman || player->IsPassive()) && !player->IsTooSlow()) return true;
  }
  return false;
}

// --- sending

uint8_t CNetworkGame::ToHostOrAll() const { return IsHost() ? NET_TO_ALL : NET_TO_HOST; }

// Queues the message first and returns its buffer for the caller to fill in at once. On failure
// the result is null and *error holds the layer's code, so no caller may write before testing the
// pointer. A length is given only for decisions; with 0 the length option stays off.
uint8_t* CNetworkGame::Reserve(ENetGameMessage message, uint8_t destination, NetMember* member, int* error, uint32_t length) {
  NetMessage m{};
  m.classWord = m_classIds[message];
  m.destination = destination;
  m.member = member;
  if (length) {
    m.options = NET_SEND_LENGTH;
    m.length = length;
  }
  *error = xk_DD_SendMessage(m_ctx, &m);
  return *error ? nullptr : m.message;
}

int CNetworkGame::SendDecision(const std::vector<uint8_t>& message) {
  if (!IsSessionAvailable()) return 0;
  // The lower bound also protects the copy below, which starts at byte 4 of the message; the upper
  // bound is the header plus the largest payload.
  if (message.size() < kDecisionHeader || message.size() > kDecisionHeader + kDecisionMaxPayload) return ERR_NAL_GENERIC;
  int error = 0;
  uint8_t* out = Reserve(NETMSG_DECISION, ToHostOrAll(), nullptr, &error, static_cast<uint32_t>(message.size()));
  if (!out) return error;
  // Bytes 0-3 (class word and length) are the layer's; the rest is the game's message.
  std::copy(message.begin() + 4, message.end(), out + 4);
  return 0;
}

int CNetworkGame::SendDecisionRefused(NetMember* member, uint8_t playerIndex) {
  if (!IsSessionAvailable() || !IsHost() || member == nullptr) return 0;
  int error = 0;
  // A refusal is a bare decision header with no payload, sent only to the member whose decision
  // was turned down.
  uint8_t* out = Reserve(NETMSG_DECISION, NET_TO_MEMBER, member, &error, kDecisionHeader);
  if (!out) return error;
  out[4] = playerIndex;
  out[5] = CGame::kRefusedDecisionKind;
  out[6] = static_cast<uint8_t>(member->index);
  return 0;
}

int CNetworkGame::SendGameStart(uint32_t expectedMask) {
  if (!IsSessionAvailable() || !IsHost()) return 0;
  int error = 0;
  uint8_t* out = Reserve(NETMSG_GAME_START, NET_TO_ALL, nullptr, &error);
  if (!out) return error;
  // The seed is read back from the host interface, so SendStartLoading has to store it there
  // before calling this.
  Write32(out + 4, m_host->GetNetworkSeed());
  Write32(out + 8, expectedMask);
  out[12] = m_ranked ? 1 : 0;
  return 0;
}

int CNetworkGame::SendPlayerInfoTo(const CSessionPlayer& player, NetMember* member) {
  // The upper limit of 31 keeps the index inside the 32 entries of m_factionSequence.
  if (!IsSessionAvailable() || !IsHost() || player.netPlayerIndex < 0 || player.netPlayerIndex > 31) return 0;
  int error = 0;
  uint8_t* out = Reserve(NETMSG_PLAYER_INFO, member ? NET_TO_MEMBER : NET_TO_ALL, member, &error);
  if (!out) return error;
  out[2] = static_cast<uint8_t>(player.netPlayerIndex);
  out[3] = static_cast<uint8_t>(player.faction);
  // The number rises only once the message is reserved, so a failed send uses none up. It starts
  // from 0, which makes the first one sent 1. Each player has its own sequence.
  Write16(out + 6, ++m_factionSequence[static_cast<size_t>(player.netPlayerIndex)]);
  return 0;
}

namespace {
// The client's side of the player information class. Byte 3 holds either a faction or one of the
// two special forms, and bytes 6-7 hold the value, where the host's copy carries its sequence
// number.
int SendPlayerInfoForm(CNetworkGame& net, const CSessionPlayer& player, uint8_t form, int value) {
  if (!net.IsClient() || player.netPlayerIndex < 0) return 0;
  NetMessage m{};
  m.classWord = net.GetClassId(NETMSG_PLAYER_INFO);
  m.destination = NET_TO_HOST;
  if (const int e = xk_DD_SendMessage(net.GetContext(), &m)) return e;
  m.message[2] = static_cast<uint8_t>(player.netPlayerIndex);
  m.message[3] = form;
  Write16(m.message + 6, static_cast<uint16_t>(value));
  return 0;
}
}  // namespace

int CNetworkGame::SendPlayerInfo(const CSessionPlayer& player, int faction) {
  // Factions share their byte with the special forms 254 and 255, so only 0 to 253 can be sent as
  // a faction.
  if (faction < 0 || faction >= kPlayerInfoRequest) return 0;
  return SendPlayerInfoForm(*this, player, static_cast<uint8_t>(faction), 0);
}

int CNetworkGame::SendPlayerValue(const CSessionPlayer& player, int value) {
  return SendPlayerInfoForm(*this, player, kPlayerInfoValue, value);
}

int CNetworkGame::RequestPlayerInfo(const CSessionPlayer& player) {
  return SendPlayerInfoForm(*this, player, kPlayerInfoRequest, 0);
}

int CNetworkGame::ReportLoaded() {
  if (!IsSessionAvailable()) return 0;
  if (IsHost()) {
    // The host has nobody to report to: it sets its own bit and sends the whole mask to everyone.
    // A client sends a state message to the host instead.
    m_loadedMembers |= 1u << (GetLocalMemberId() & 31);
    return SendMembersLoaded(m_loadedMembers);
  }
  int error = 0;
  uint8_t* out = Reserve(NETMSG_STATE_MESSAGE, NET_TO_HOST, nullptr, &error);
  if (out) out[3] = kStateMessageLoaded;
  return error;
}

int CNetworkGame::SendFinishedOpening() {
  if (!IsSessionAvailable()) return 0;
  int error = 0;
  uint8_t* out = Reserve(NETMSG_STATE_MESSAGE, ToHostOrAll(), nullptr, &error);
  if (out) out[3] = kStateMessageOpeningFinished;
  return error;
}

int CNetworkGame::SendMembersLoaded(uint32_t mask) {
  if (!IsSessionAvailable() || !IsHost()) return 0;
  int error = 0;
  uint8_t* out = Reserve(NETMSG_MEMBERS_LOADED, NET_TO_ALL, nullptr, &error);
  if (out) Write32(out + 4, mask);
  return error;
}

int CNetworkGame::SendStatus() {
  if (!IsSessionAvailable() || m_ctx->hostMember == nullptr) return 0;
  const bool host = IsHost();
  int error = 0;
  uint8_t* out = Reserve(NETMSG_STATUS_MESSAGE, host ? NET_TO_ALL : NET_TO_MEMBER, host ? nullptr : m_ctx->hostMember, &error);
  if (!out) return error;
  uint16_t ready = 0;
  uint16_t muted = 0;
  for (const CSessionPlayer* seat : m_host->GetSessionPlayers()) {
    // The masks are 16 bits wide: players above 15 are not represented.
    if (seat->netPlayerIndex < 0 || seat->netPlayerIndex > 15) continue;
    // One bit per network player: player 3 is bit value 8 in both masks.
    const uint16_t bit = static_cast<uint16_t>(1u << seat->netPlayerIndex);
    if (m_host->IsReady(*seat)) ready |= bit;
    if (!seat->IsLocal() && (m_remoteMuted & bit)) muted |= bit;
  }
  Write16(out + 4, static_cast<uint16_t>(m_host->GetScreenMode()));
  Write16(out + 6, ready);
  Write16(out + 8, muted);
  // Stamped only after a successful reserve. A failed send leaves the old time, so the upkeep
  // tries again on the next update instead of waiting another interval.
  m_lastStatusTime = m_host->GetMilliseconds();
  return 0;
}

int CNetworkGame::SendGameSettings(NetMember* member) {
  if (!IsSessionAvailable() || !IsHost() || member == nullptr) return 0;
  int error = 0;
  uint8_t* out = Reserve(NETMSG_GAME_SETTINGS, NET_TO_MEMBER, member, &error);
  if (!out) return error;
  const CGameSession& settings = m_host->GetGameSession();
  out[4] = static_cast<uint8_t>(settings.mapIndex);
  out[5] = static_cast<uint8_t>(settings.setupType);
  out[6] = static_cast<uint8_t>(settings.gameType);
  out[7] = static_cast<uint8_t>(settings.gameLength);
  return 0;
}

int CNetworkGame::SendRealFaction(const CSessionPlayer& player) {
  if (!IsSessionAvailable() || !IsHost() || player.netPlayerIndex < 0) return 0;
  int error = 0;
  uint8_t* out = Reserve(NETMSG_REAL_FACTION, NET_TO_ALL, nullptr, &error);
  if (!out) return error;
  Write16(out + 2, static_cast<uint16_t>(player.netPlayerIndex));
  Write16(out + 4, static_cast<uint16_t>(player.faction));
  return 0;
}

int CNetworkGame::SendSelectedCountry(int continent, int country, int kind) {
  if (!IsSessionAvailable() || m_host->GetLeaveReason() != kExitNone) return 0;
  CGame* game = m_host->GetGame();
  const CInGamePlayer* current = game ? game->GetCurrentPlayer() : nullptr;
  if (!current) return 0;
  const CSessionPlayer* seat = current->GetSessionPlayer();
  // A client may show a selection only while the current player sits on its own machine; the host
  // may send for whoever is on turn.
  if (!IsHost() && !(seat && seat->IsLocal())) return 0;
  int error = 0;
  uint8_t* out = Reserve(NETMSG_SELECTED_COUNTRY, ToHostOrAll(), nullptr, &error);
  if (!out) return error;
  Write16(out + 2, static_cast<uint16_t>(current->GetNetworkId()));
  Write16(out + 4, static_cast<uint16_t>(continent));
  Write16(out + 6, static_cast<uint16_t>(country));
  Write16(out + 8, static_cast<uint16_t>(kind));
  // The turn state travels with the selection, so the receiver can tell at which point of the turn
  // it was made.
  Write16(out + 10, static_cast<uint16_t>(current->GetTurnState()));
  xk_Log_Printf("NET: player %d's selection sent: %d %d (kind %d)\n", current->GetIndex(), continent, country, kind);
  return 0;
}

void CNetworkGame::SendTooSlow(int playerNetworkId) {
  if (!IsSessionAvailable() || playerNetworkId < 0) return;
  int error = 0;
  uint8_t* out = Reserve(NETMSG_TOO_SLOW, ToHostOrAll(), nullptr, &error);
  if (out) out[3] = static_cast<uint8_t>(playerNetworkId);
}

int CNetworkGame::SendStartCountDown() {
  if (!IsSessionAvailable() || !IsHost()) return 0;
  int error = 0;
  if (!Reserve(NETMSG_START_COUNT_DOWN, NET_TO_ALL, nullptr, &error)) return error;
  // Reached only when the message was reserved, so the host's own countdown does not start if the
  // send failed.
  m_host->CallScript("start_lobby_countdown");
  return 0;
}

bool CNetworkGame::SendStartLoading() {
  if (!IsHost()) return true;
  // The false answer means "ask again": nothing has been changed yet, so the call can be repeated
  // until the queue is empty.
  if (HasQueuedMessages()) return false;
  // The mask is rebuilt from the members present now, leaving out those flagged as gone.
  // AllMembersLoaded and UpdateLoaded measure against it later, and the game start message carries
  // it to the clients.
  m_expectedMembers = 0;
  for (NetMember* m = xk_DD_FirstMember(m_ctx); m; m = xk_DD_NextMember(m))
    if (!(m->flags & NET_MEMBER_GONE)) m_expectedMembers |= 1u << (m->index & 31);
  // Bits left from an earlier game would make members count as loaded before they have reported.
  m_loadedMembers = 0;
  const uint32_t first = static_cast<uint32_t>(xk_Random_Next());
  const uint32_t second = static_cast<uint32_t>(xk_Random_Next());
  // Unsigned arithmetic, so the sum wraps at 32 bits without harm. Draws of 5 and 2 with a clock
  // term of 1000 give 5 + 131072 + 1000 = 132077.
  const uint32_t seed = first + second * 65536u + static_cast<uint32_t>(m_host->GetSeedClockTerm());
  m_host->SetNetworkSeed(seed);
  xk_Log_Printf("NET: the game's seed is %u\n", seed);
  if (SendGameStart(m_expectedMembers) != 0) return false;
  xk_DD_SetOption(m_ctx, 0, 21);
  return true;
}

// --- the per-frame update

void CNetworkGame::Update() {
  UpdateInvite();
  if (!m_connected) return;
  // Measures the gap since the previous update before the rest of this one runs; LeaveIfDropped
  // below relies on the stall it records.
  NoteOwnStall();
  xk_VoiceChat_Update();
  xk_DD_Flush(m_ctx, NET_FLUSH_EVERYTHING);
  // Waiting datagrams are read here, ahead of the upkeep. Looking at silence first would count a
  // member as lost whose messages had already arrived.
  xk_DD_Update(m_ctx, nullptr);
  if (m_disconnectCountdown > 0) {
    UpdateDisconnect();
    // UpdateDisconnect can end in StopConnection, and the steps below are only for a live
    // connection.
    if (!m_connected) return;
  }
  if (LeaveIfDropped()) {
    // The others went on without this machine: it neither hosts nor chooses a host.
  } else if (m_hostMigrating) {
    // The normal upkeep is skipped while a migration runs, so the silence of the old host is not
    // judged a second time.
    UpdateMigration();
  } else {
    UpdateCatchUp();
    UpdateSessionUpkeep();
  }
  if (!m_connected) return;
  UpdateState();
  xk_DD_Flush(m_ctx, NET_FLUSH_EVERYTHING);
}

void CNetworkGame::UpdateState() {
  // Only states that wait for something are driven here. The others, such as the lobby or a
  // running game, are left by events or calls from elsewhere.
  switch (m_netState) {
    case NETSTATE_IDLE:
    // A cancel has run its course once the flow is back at rest. Clearing the flag here lets
    // IsSessionAvailable answer for the next session.
    case NETSTATE_PERIOD_ENDED: m_cancelling = false; break;
    case NETSTATE_CREATING: UpdatePendingCreate(); break;
    case NETSTATE_SEARCH_TO_START: UpdateSearch(); break;
    case NETSTATE_JOINING: UpdatePendingJoin(); break;
    case NETSTATE_JOINED: UpdateJoined(); break;
    case NETSTATE_LOADED: UpdateLoaded(); break;
    default: break;
  }
}

void CNetworkGame::ReportString(const char* result) {
  // The name is copied and the field cleared before the call, so each callback is answered once
  // and a new one that the script sets during the call is not wiped.
  const std::string callback = m_MatchCallback;
  m_MatchCallback.clear();
  m_host->ReportToSession(callback.c_str(), result);
}

void CNetworkGame::ReportBool(std::string& callback, bool result) {
  // Same order as in ReportString. The parameter refers to the member field itself, so clearing it
  // empties the caller's callback.
  const std::string name = callback;
  callback.clear();
  m_host->ReportToSession(name.c_str(), result);
}

void CNetworkGame::UpdatePendingCreate() {
  const int e = xk_DD_PollCreateSession(m_ctx);
  if (e == NET_ERR_CREATE_PENDING) return;
  if (e != 0) {
    if (!m_cancelling) m_host->ShowMessage("NET_CREATE_SESSION_FAIL");
    m_netState = NETSTATE_IDLE;
  } else {
    m_netState = NETSTATE_LOBBY;
    // The session came into being after the player had cancelled: it is quit again, without a
    // finishing place, and the script gets no answer.
    if (m_cancelling) {
      QuitGame(false);
      m_cancelling = false;
      return;
    }
  }
  if (!m_cancelling) ReportBool(m_QuickMatch ? m_MatchCallback : m_CreateCallback, e == 0);
}

void CNetworkGame::UpdateSearch() {
  // A machine already in a session does not list others. A quick match ends with "no_matches", an
  // ordinary search simply counts as finished.
  if (IsSessionAvailable()) {
    if (m_QuickMatch) {
      ReportString("no_matches");
      m_netState = NETSTATE_IDLE;
    } else {
      m_netState = NETSTATE_SEARCHING;
    }
    return;
  }
  NetworkSession* list = nullptr;
  const int e = xk_DD_EnumSessions(m_ctx, &list, 0, nullptr);
  if (e == NET_ERR_ENUM_PENDING) return;
  // A failed enumeration is treated as an empty list, so the script objects are rebuilt from
  // nothing and none keeps pointing at old results.
  m_sessionList = e == 0 ? list : nullptr;
  m_remoteSessions.Rebuild(m_sessionList);
  if (!m_QuickMatch) {
    m_netState = NETSTATE_SEARCHING;
    return;
  }
  if (m_sessionList == nullptr) {
    ReportString("no_matches");
    m_netState = NETSTATE_IDLE;
    return;
  }
  // A quick match takes the first session in the list. Success is judged by the state, not the
  // return value: while it is NETSTATE_JOINING the answer to the script is left to
  // UpdatePendingJoin and UpdateJoined.
  StartJoin(m_sessionList);
  if (m_netState != NETSTATE_JOINING) {
    ReportString("join_fail");
    m_netState = NETSTATE_IDLE;
  }
}

void CNetworkGame::UpdatePendingJoin() {
  const int e = xk_DD_PollJoinSession(m_ctx);
  if (e == NET_ERR_JOIN_PENDING) return;
  if (e == 0) {
    // The lobby offers as many seats as the host's game has: two to six, whatever the host says.
    if (const NetworkSession* joined = xk_DD_GetCurrentSession(m_ctx))
      m_host->GetGameSession().numberOfPlayers = static_cast<int>(std::clamp<uint32_t>(joined->maxPlayers, 2, kMaxSessionSeats));
    // Not in the lobby yet: the script hears of success only when UpdateJoined sees the host
    // member. The clock is set here so that its first step measures from this moment.
    m_netState = NETSTATE_JOINED;
    m_joinTimeout = kJoinTimeoutSeconds;
    m_joinClock = m_host->GetMilliseconds();
    return;
  }
  // UpdateState has no case for this state, so the failure is reported once and not again on every
  // update.
  m_netState = NETSTATE_JOIN_FAILED;
  m_InviteLobby = 0;
  if (m_cancelling) {
    m_cancelling = false;
    return;
  }
  if (m_QuickMatch)
    ReportString("join_fail");
  else
    ReportBool(m_JoinCallback, false);
  if (e == NET_ERR_JOIN_REFUSED || e == ERR_DD_SESSION_CLOSED) m_host->ShowMessage("NET_GAME_GONE");
  if (e == ERR_DD_SESSION_FULL) m_host->ShowMessage("NET_GAME_FULL");
  if (e == NET_ERR_NOT_ACCEPTING) m_host->ShowMessage("NET_GAME_ALREADY_STARTED");
}

void CNetworkGame::UpdateJoined() {
  // A cancel made while the join was pending is carried out here, after the join succeeded,
  // because there is now a session to leave.
  if (m_cancelling) {
    LeaveSession();
    m_netState = NETSTATE_IDLE;
    return;
  }
  if (m_ctx->hostMember) {
    m_netState = NETSTATE_LOBBY;
    if (m_QuickMatch)
      ReportString("success");
    else
      ReportBool(m_JoinCallback, true);
    return;
  }
  const int32_t now = m_host->GetMilliseconds();
  // Takes off the time since the last look, in seconds: looks at 1000 ms and 1250 ms leave 4.75 of
  // the 5 seconds.
  m_joinTimeout -= static_cast<float>(now - m_joinClock) / 1000.0f;
  m_joinClock = now;
  if (m_joinTimeout > 0.0f) return;
  m_host->ShowMessage("NET_LOST_SESSION");
  LeaveSession();
  m_netState = NETSTATE_IDLE;
  if (m_QuickMatch)
    ReportString("join_fail");
  else
    ReportBool(m_JoinCallback, false);
}

void CNetworkGame::UpdateLoaded() {
  // Only the host starts the period, and not before its guaranteed messages have been
  // acknowledged.
  if (!IsHost() || !AllMembersLoaded() || HasQueuedMessages()) return;
  // Every other machine that was to play left while the game loaded: it cannot start. A host
  // that started alone with its computer players plays them.
  const uint32_t others = m_expectedMembers & ~(1u << (GetLocalMemberId() & 31));
  // With members 0 and 1 expected and the host as member 0, the mask is 0b10, so being alone now
  // means the other has left. A host that started alone has a mask of 0 and goes on.
  if (others != 0 && xk_DD_MemberCount(m_ctx) <= 1) {
    m_host->SetExitReason(kExitNoOtherHuman);
    return;
  }
  // Leaving NETSTATE_LOADED keeps the next update from asking for the period again.
  m_netState = NETSTATE_STARTING_PERIOD;
  xk_Nal_StartGamePeriod(m_ctx, nullptr);
}

void CNetworkGame::RequestDisconnect() {
  // A repeated request does not restart a countdown that is already running.
  if (m_connected && m_disconnectCountdown == 0) m_disconnectCountdown = kDisconnectSteps;
}

void CNetworkGame::UpdateDisconnect() {
  // While arbitration or one of the states below is in progress the countdown stands still; the
  // disconnect goes on once that has finished.
  if (m_arbitrationActive) return;
  switch (m_netState) {
    case NETSTATE_CREATING:
    case NETSTATE_SEARCH_TO_START:
    case NETSTATE_JOINING:
    case NETSTATE_JOINED:
    case NETSTATE_ENDING_PERIOD: return;
    default: break;
  }
  LeaveSession();
  m_netState = NETSTATE_IDLE;
  // Here only the session was to be left: the connection stays up, the countdown is dropped and
  // the next state update begins the search.
  if (m_resumeSearch) {
    m_resumeSearch = false;
    m_netState = NETSTATE_SEARCH_TO_START;
    m_disconnectCountdown = 0;
    return;
  }
  // With nothing queued the first pass already stops the connection. Otherwise the count goes 10,
  // 9 and so on, and the tenth pass stops it whatever is still waiting.
  --m_disconnectCountdown;
  // Queued guaranteed messages get up to ten updates to be acknowledged.
  if (HasQueuedMessages() && m_disconnectCountdown > 0) return;
  StopConnection();
}

void CNetworkGame::MarkDroppedMembers() {
  // The provider may already have removed a lost member: its seats still name its index.
  for (CSessionPlayer* seat : m_host->GetSessionPlayers()) {
    // The range check keeps the shift into the 32-bit m_droppedMembers valid.
    if (seat->IsLocal() || seat->member < 0 || seat->member > 31) continue;
    const NetMember* member = xk_DD_FindMemberByIndex(m_ctx, static_cast<uint32_t>(seat->member));
    if (member && !(member->flags & NET_MEMBER_TIMED_OUT)) continue;
    seat->disconnected = true;
    // Tested before the bit is set, so a member with several seats is logged once while each of
    // its seats is still marked.
    if (!(m_droppedMembers & (1u << seat->member))) xk_Log_Printf("NET: member %d fell silent and was dropped\n", seat->member);
    m_droppedMembers |= 1u << seat->member;
    m_lastDroppedMember = seat->member;
  }
}

bool CNetworkGame::CanGameGoOn() const {
  const CGame* game = m_host->GetGame();
  if (!game) return true;
  bool takenOut = false;
  int active = 0;
  int activeHumans = 0;
  for (const CInGamePlayer* player : game->GetPlayers()) {
    if ((player->IsDroppedSeat() && player->IsAlive()) || player->IsTooSlow()) takenOut = true;
    if (!netgame::IsActivePlayer(*player)) continue;
    ++active;
    if (player->IsHuman()) ++activeHumans;
  }
  // If nobody was taken out, the game is never ended here, however few are left. After a drop, one
  // human with two computer players goes on (3 active, 1 human); a human alone, or computers
  // alone, do not.
  return !takenOut || (active > 1 && activeHumans > 0);
}

void CNetworkGame::UpdateSessionUpkeep() {
  if (xk_DD_GetState(m_ctx) != 3) return;
  const int32_t now = m_host->GetMilliseconds();
  // The second test covers a clock that has gone back: without it no status would go out until the
  // old time was reached again.
  if (now - m_lastStatusTime > kStatusIntervalMs || now < m_lastStatusTime) SendStatus();
  UpdateStallWatch();
  if (IsHost()) {
    if (xk_DD_CheckMemberTimeouts(m_ctx, LostMemberSilenceMs())) MarkDroppedMembers();
    if (m_netState == NETSTATE_IN_GAME && m_host->GetLeaveReason() == kExitNone && !CanGameGoOn()) {
      // Places and winner are settled before the exit reason is set, so whatever reacts to the
      // reason finds the result complete.
      DecideEnd(kExitNoOtherHuman);
      m_host->SetExitReason(kExitNoOtherHuman);
    }
    return;
  }
  const NetMember* host = m_ctx->hostMember;
  const bool lost = host && ((host->flags & (NET_MEMBER_SEND_FAILED | NET_MEMBER_TIMED_OUT)) || host->silence > LostMemberSilenceMs());
  // Outside a running game the loss of the host is not handled here. A leave already under way is
  // not given a second reason.
  if (!lost || m_netState != NETSTATE_IN_GAME || m_host->GetLeaveReason() != kExitNone) return;
  CGame* game = m_host->GetGame();
  // The host's humans are out of the game: whoever stays ranks above them. Its computer seats
  // play on under a new host; only a game that cannot migrate loses them too.
  const auto placeHostsSeats = [&](bool computers) {
    for (CSessionPlayer* seat : m_host->GetSessionPlayers()) {
      if (seat->member != host->index || seat->IsLocal() || seat->IsAI() != computers) continue;
      seat->disconnected = true;
      if (game && seat->inGamePlayer) game->AssignFinishingPlace(seat->inGamePlayer);
    }
  };
  // The humans are placed before the migration is tried, because they are out of the game whether
  // or not it starts. The computer seats wait for its answer.
  placeHostsSeats(false);
  if (StartHostMigration()) return;
  placeHostsSeats(true);
  for (CSessionPlayer* seat : m_host->GetSessionPlayers())
    if (seat->type == PLAYERTYPE_REMOTE_HUMAN)
      m_host->ShowMessage(netgame::DepartureText(*seat), seat->name.c_str());
  // The game ends here for whoever stays: the player the host's now rank below has won it, as
  // the end screen shows, and the records count it so.
  if (game && game->HasStarted() && !game->IsFinished() && !game->GetWinner())
    if (CInGamePlayer* leader = game->FindLeader()) game->SetWinner(leader);
  // Set last, after the places, the departure messages and the winner, since this is what makes
  // the game end.
  m_host->SetExitReason(kExitConnectionLost);
}
