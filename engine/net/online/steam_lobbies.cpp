// Lobbies: creation and publishing, the search, the join with its handshake, leaving, the
// lobby data values and invitations.
#include "engine/net/online/steam_local.h"

#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"
#include "engine/net/provider.h"
#include "platform/online/online_startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace XK;

namespace {

// In bytes, not characters; a longer lobby name is cut here.
constexpr size_t kLobbyNameMax = 255;

// 24 bytes hold the longest value, 19 digits with a sign and the terminator.
std::string Decimal(long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", value);
  return text;
}

// The leading decimal number of a text; 0 when there is none.
int LeadingNumber(const std::string& text) {
  // Parsing stops at the first character that is not a digit: "12ab" gives 12 and "" gives 0. The
  // clamp keeps a value too large for int, where long is wider, from being changed by the cast.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, -2147483647L, 2147483647L));
}

int Positive(int value) { return value < 0 ? 0 : value; }

// Writes to currentLobby, so that must be set before the first call. Without a matchmaking
// interface the value is dropped silently.
void SetData(SteamProviderState& s, const char* key, const std::string& value) {
  if (IOnlineMatchmaking* mm = s.Matchmaking()) mm->SetLobbyData(s.lobby.currentLobby, key, value.c_str());
}

// Publishes the session's description in the lobby, then makes this machine the session's host.
int PublishAndHost(NetContext* ctx, SteamProviderState& s, NetworkSession* session) {
  const int maxPlayers = static_cast<int>(session->maxPlayers);
  if (session->gameType[0]) SetData(s, "GAME_TYPE", xk_Nal_GameTypeText(*session));
  SetData(s, "MAX_PLAYER", Decimal(maxPlayers));
  SetData(s, "MAX_MEMBER", Decimal(session->maxMembers));
  SetData(s, "CURRENT_AIPLAYERS", "0");
  SetData(s, "PUBLIC_SLOTS", Decimal(Positive(maxPlayers - static_cast<int>(session->reservedSlots))));
  IOnline* online = s.Online();
  int32_t elo = 0;
  // The key is left out when the statistic cannot be read, so a missing rating is not published as
  // 0.
  if (IOnlineUserStats* stats = online ? online->UserStats() : nullptr; stats && stats->GetStat("ELO_STAT", &elo))
    SetData(s, "ELO_STAT", Decimal(elo));
  if (session->gameVariant[0]) SetData(s, "GAME_VARIANT", session->gameVariant);
  SetData(s, "MATCH_TYPE", session->ranked ? "MATCH_TYPE_RANKED" : "MATCH_TYPE_PLAYER");
  // The lobby id goes into the session before hosting starts, so the session layer gets a complete
  // record.
  session->lobbyId = s.lobby.currentLobby;
  return xk_Nal_HostSession(ctx, session);
}

// Every end of a join passes through here once it has started. A failure also leaves the lobby,
// since the entry may have succeeded before the handshake failed; a success keeps it as the
// current lobby. Either way the step returns to 0, so the next call begins a new join.
int FinishJoin(SteamProviderState& s, int result) {
  if (result != 0) {
    if (IOnlineMatchmaking* mm = s.Matchmaking(); mm && s.lobby.currentLobby) mm->LeaveLobby(s.lobby.currentLobby);
    s.lobby.inLobby = false;
    s.lobby.currentLobby = 0;
  }
  s.lobby.pendingJoin = nullptr;
  s.lobby.joinStep = 0;
  return result == 0 ? 0 : xk_SetLastError(result);
}

// The join handshake with the host through the session layer; 131 while it runs.
int RunHandshake(NetContext* ctx, SteamProviderState& s, NetworkSession* session) {
  // The first call passes the session and starts the handshake. Step 2 makes later polls come back
  // here with null, which continues it.
  const int e = xk_Nal_JoinSession(ctx, session);
  if (e == NET_ERR_JOIN_PENDING) {
    s.lobby.joinStep = 2;
    return e;
  }
  return FinishJoin(s, e);
}

// Must run before RequestLobbyList, which the filters apply to. A null list is allowed, and
// entries without a key, without a text for a text filter or of another kind are skipped.
void ApplyFilters(IOnlineMatchmaking* mm, const SteamLobbyFilterList* list) {
  for (int i = 0; list && i < list->count; ++i) {
    const SteamLobbyFilter& f = list->filters[i];
    if (!f.key) continue;
    const auto cmp = static_cast<OnlineLobbyComparison>(f.comparison);
    if (f.kind == kSteamFilterNumber)
      mm->AddRequestLobbyListNumericalFilter(f.key, f.number, cmp);
    else if (f.kind == kSteamFilterText && f.text)
      mm->AddRequestLobbyListStringFilter(f.key, f.text, cmp);
  }
  mm->AddRequestLobbyListDistanceFilter(OnlineLobbyDistance::Worldwide);
  // Added to every search, whatever the caller asks for: a lobby that publishes 0 public slots is
  // not returned.
  mm->AddRequestLobbyListNumericalFilter("PUBLIC_SLOTS", 1, OnlineLobbyComparison::EqualOrGreater);
}

void CopyText(char* out, size_t size, const std::string& text, size_t max) {
  // The size must be at least 1, because size - 1 would wrap at 0. Longer text is cut to leave
  // room for the terminator.
  const size_t n = std::min({text.size(), max, size - 1});
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// A session record from a lobby's data: game type and variant texts, name, lobby id, member
// and player counts, private slots and the host (the lobby's game server). False when the data
// is not complete: "NAME", "GAME_TYPE", "MAX_MEMBER", "MAX_PLAYER", "GAME_VARIANT" and
// "MATCH_TYPE" all set and a game server named. The record is filled either way.
bool LobbyRecord(IOnlineMatchmaking* mm, uint64_t lobby, NetworkSession* record) {
  const std::string name = mm->GetLobbyData(lobby, "NAME");
  const std::string gameType = mm->GetLobbyData(lobby, "GAME_TYPE");
  const std::string maxMember = mm->GetLobbyData(lobby, "MAX_MEMBER");
  const std::string maxPlayer = mm->GetLobbyData(lobby, "MAX_PLAYER");
  const std::string variant = mm->GetLobbyData(lobby, "GAME_VARIANT");
  const std::string matchType = mm->GetLobbyData(lobby, "MATCH_TYPE");
  const std::string publicSlots = mm->GetLobbyData(lobby, "PUBLIC_SLOTS");
  uint32_t ip = 0;
  uint16_t port = 0;
  uint64_t server = 0;
  const bool hasServer = mm->GetLobbyGameServer(lobby, &ip, &port, &server);
  *record = NetworkSession{};
  xk_Nal_SetGameType(record, gameType.c_str());
  CopyText(record->gameVariant, sizeof record->gameVariant, variant, sizeof record->gameVariant - 1);
  CopyText(record->name, sizeof record->name, name, NET_SESSION_NAME_SIZE - 1);
  record->lobbyId = lobby;
  // Lobby data is text that may hold a negative number; Positive turns that into 0 before the cast
  // would make it a huge unsigned count.
  record->maxMembers = static_cast<uint32_t>(Positive(LeadingNumber(maxMember)));
  record->players = static_cast<uint32_t>(Positive(mm->GetNumLobbyMembers(lobby)));
  record->maxPlayers = record->currentMaxPlayers = static_cast<uint32_t>(Positive(LeadingNumber(maxPlayer)));
  // With 8 members and 5 public slots, 8 - 5 - 1 leaves 2 reserved. "PUBLIC_SLOTS" is not among
  // the required values, and when missing it counts as 0.
  record->reservedSlots =
      static_cast<uint32_t>(Positive(static_cast<int>(record->maxMembers) - LeadingNumber(publicSlots) - 1));
  record->ranked = matchType == "MATCH_TYPE_RANKED";
  // The host is addressed by the server id; the IP address and port read with it are not used.
  if (hasServer) {
    record->hostAddress = xk_Steam_AddressOf(server);
    xk_Net_WriteAddress(record->hostIdentity, record->hostAddress);
  }
  return !name.empty() && !gameType.empty() && !maxMember.empty() && !maxPlayer.empty() && !variant.empty() &&
         !matchType.empty() && hasServer;
}

}  // namespace

// Polled until it returns something other than 132. Step 0 requests the lobby, step 1 waits, and
// SteamOnLobbyCreated moves on to step 2 (created) or 3 (failed). The session is not stored
// between calls, so the caller must pass the same valid record again for step 2, which publishes
// and hosts it.
int XK::SteamCreateSession(NetContext* ctx, NetworkSession* session) {
  SteamProviderState& s = *SteamStateOf(ctx);
  SteamLobbyState& l = s.lobby;
  switch (l.createStep) {
    case 0: {
      IOnlineMatchmaking* mm = s.Matchmaking();
      // A creation call still under way blocks a new one, so its late result cannot be taken for
      // the new lobby.
      if (!s.callbacks || !mm || s.callbacks->lobbyCreated.IsActive() || !session)
        return xk_SetLastError(ERR_NAL_GENERIC);
      const OnlineCall call = mm->CreateLobby(OnlineLobbyType::Public, static_cast<int>(session->maxPlayers));
      if (call == 0) return xk_SetLastError(ERR_NAL_GENERIC);
      // The handler keeps a reference to the provider state, which must therefore outlive the
      // call.
      s.callbacks->lobbyCreated.Set(call, [&s](const OnlineResult& r) { SteamOnLobbyCreated(s, r); });
      l.createStep = 1;
      return NET_ERR_CREATE_PENDING;
    }
    case 1:
      // This may run SteamOnLobbyCreated and change the step, but the outcome is acted on at the
      // next poll.
      s.RunCallbacks();
      return NET_ERR_CREATE_PENDING;
    case 2:
      // Reset before hosting, so that the next call starts afresh whether hosting succeeds or
      // fails.
      l.createStep = 0;
      return PublishAndHost(ctx, s, session);
    default:
      l.createStep = 0;
      return xk_SetLastError(ERR_NAL_GENERIC);
  }
}

// Runs as the result of CreateLobby and moves SteamCreateSession out of step 1. The lobby id is
// stored before the name is written, because SetData writes to the current lobby. Without a
// friends interface the game name is built from an empty persona.
void XK::SteamOnLobbyCreated(SteamProviderState& s, const OnlineResult& r) {
  if (r.ioFailure || r.result != kOnlineResultOk) {
    s.lobby.createStep = 3;
    return;
  }
  s.lobby.currentLobby = r.lobbyId;
  std::string persona;
  IOnline* online = s.Online();
  if (IOnlineFriends* friends = online ? online->Friends() : nullptr) persona = xk_Steam_NarrowText(friends->GetPersonaName());
  std::string name = xk_Nal_GameName(persona);
  if (name.size() > kLobbyNameMax) name.resize(kLobbyNameMax);
  SetData(s, "NAME", name);
  SteamPublishGameServer(s, r.lobbyId);
  s.lobby.createStep = 2;
  s.lobby.inLobby = true;
}

void XK::SteamPublishGameServer(SteamProviderState& s, uint64_t lobby) {
  IOnlineMatchmaking* mm = s.Matchmaking();
  if (!mm) return;
  uint8_t ip[4] = {};
  uint16_t port = 0;
  xk_Net_InetParts(s.socketAddress, ip, &port);
  // As stored: the address bytes in network order, the port as the socket address holds it.
  uint32_t storedIp = 0;
  std::memcpy(&storedIp, ip, sizeof storedIp);
  // Swaps the two bytes: 0x1234 is stored as 0x3412.
  const uint16_t storedPort = static_cast<uint16_t>((port >> 8) | (port << 8));
  mm->SetLobbyGameServer(lobby, storedIp, storedPort, s.localSteamId);
}

// Polled like SteamCreateSession, with 129 while the search runs; the filters are read at step 0
// only. The chain handed out still belongs to the provider state and is valid until
// SteamReleaseResults runs, which the next search result also does. The lock is recursive, so a
// handler run by RunCallbacks on this thread can take it again.
int XK::SteamEnumSessions(NetContext* ctx, NetworkSession** out, uint32_t, void* filters) {
  SteamProviderState& s = *SteamStateOf(ctx);
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  SteamLobbyState& l = s.lobby;
  *out = nullptr;
  switch (l.searchStep) {
    case 0: {
      IOnlineMatchmaking* mm = s.Matchmaking();
      if (!s.callbacks || !mm) return xk_SetLastError(ERR_NAL_GENERIC);
      ApplyFilters(mm, static_cast<const SteamLobbyFilterList*>(filters));
      const OnlineCall call = mm->RequestLobbyList();
      if (call == 0) return xk_SetLastError(ERR_NAL_GENERIC);
      s.callbacks->lobbyMatchList.Set(call, [&s](const OnlineResult& r) { SteamOnLobbyList(s, r); });
      l.searchStep = 1;
      return NET_ERR_ENUM_PENDING;
    }
    case 1:
      s.RunCallbacks();
      return NET_ERR_ENUM_PENDING;
    default:
      *out = l.resultChain;
      l.searchStep = 0;
      return 0;
  }
}

// The chain points into the records that results owns, so both are emptied together. Any session
// pointer from an earlier search is invalid afterwards.
void XK::SteamReleaseResults(SteamProviderState& s) {
  s.lobby.results.clear();
  s.lobby.resultChain = nullptr;
}

void XK::SteamOnLobbyList(SteamProviderState& s, const OnlineResult& r) {
  SteamReleaseResults(s);
  // Set before the early return, so a failed search also finishes: the caller gets 0 with an empty
  // chain instead of waiting forever.
  s.lobby.searchStep = 2;
  IOnlineMatchmaking* mm = s.Matchmaking();
  if (!mm || r.ioFailure) return;
  for (uint32_t i = 0; i < r.count; ++i) {
    auto record = std::make_unique<NetworkSession>();
    if (!LobbyRecord(mm, mm->GetLobbyByIndex(static_cast<int>(i)), record.get())) continue;  // not complete (yet)
    // Each record goes in front, so lobbies 0, 1, 2 come out as 2, 1, 0.
    record->next = s.lobby.resultChain;
    s.lobby.resultChain = record.get();
    // Moving the owner does not move the record, so the chain's pointers stay good as results
    // grows.
    s.lobby.results.push_back(std::move(record));
  }
}

// Polled while it returns 131. The steps run 0 (request entry), 1 (wait), 3 (entered, find the
// host), 2 (handshake) and end at 0; step 4 is a refused or locked lobby. The session argument is
// read at step 0 only.
int XK::SteamJoinSession(NetContext* ctx, NetworkSession* session) {
  SteamProviderState& s = *SteamStateOf(ctx);
  SteamLobbyState& l = s.lobby;
  switch (l.joinStep) {
    case 0: {
      IOnlineMatchmaking* mm = s.Matchmaking();
      if (!session || session->lobbyId == 0 || !s.callbacks || !mm) return xk_SetLastError(ERR_NAL_GENERIC);
      const OnlineCall call = mm->JoinLobby(session->lobbyId);
      if (call == 0) return xk_SetLastError(ERR_NAL_GENERIC);
      s.callbacks->lobbyEnter.Set(call, [&s](const OnlineResult& r) { SteamOnLobbyEntered(s, r); });
      // Only the pointer is kept, so the caller's record must stay alive until the join has ended.
      l.pendingJoin = session;
      l.joinStep = 1;
      return NET_ERR_JOIN_PENDING;
    }
    case 1:
      s.RunCallbacks();
      return NET_ERR_JOIN_PENDING;
    case 3: {
      NetworkSession* pending = l.pendingJoin;
      if (!pending) return FinishJoin(s, ERR_NAL_GENERIC);
      // A record without a valid host id, such as one made before the lobby's data arrived, gets
      // its host from the lobby's game server now that the lobby has been entered.
      if (!xk_Online_IsValidId(xk_Steam_UserIdOf(pending->hostAddress))) {
        uint32_t ip = 0;
        uint16_t port = 0;
        uint64_t server = 0;
        if (IOnlineMatchmaking* mm = s.Matchmaking(); mm && mm->GetLobbyGameServer(l.currentLobby, &ip, &port, &server)) {
          pending->hostAddress = xk_Steam_AddressOf(server);
          // Cleared first, so no bytes of an earlier identity remain behind the new address.
          std::memset(pending->hostIdentity, 0, sizeof pending->hostIdentity);
          xk_Net_WriteAddress(pending->hostIdentity, pending->hostAddress);
        }
      }
      return RunHandshake(ctx, s, pending);
    }
    case 2:
      return RunHandshake(ctx, s, nullptr);
    default:
      // Step 4 ends here: FinishJoin leaves the lobby and records the error.
      return FinishJoin(s, NET_ERR_LOBBY_LOCKED);
  }
}

void XK::SteamOnLobbyEntered(SteamProviderState& s, const OnlineResult& r) {
  // Stored even when entry is refused or the lobby is locked, because FinishJoin needs the id to
  // leave it.
  s.lobby.currentLobby = r.lobbyId;
  s.lobby.inLobby = true;
  // A refused entry is treated as a locked lobby: the join ends with 143 and leaves.
  const bool entered = !r.ioFailure && r.response == OnlineLobbyEnter::Success;
  s.lobby.joinStep = r.locked || !entered ? 4 : 3;
}

// Can be called repeatedly: the first call clears the lobby, and later ones find nothing to leave.
// The state is cleared even without a matchmaking interface.
void XK::SteamLeaveCurrentLobby(SteamProviderState& s) {
  if (s.lobby.inLobby && xk_Online_IsValidId(s.lobby.currentLobby))
    if (IOnlineMatchmaking* mm = s.Matchmaking()) mm->LeaveLobby(s.lobby.currentLobby);
  s.lobby.inLobby = false;
  s.lobby.currentLobby = 0;
}

bool XK::SteamIsLobbyMember(SteamProviderState& s, uint64_t user) {
  IOnlineMatchmaking* mm = s.Matchmaking();
  if (!mm || !s.lobby.inLobby || !xk_Online_IsValidId(s.lobby.currentLobby)) return false;
  const int members = mm->GetNumLobbyMembers(s.lobby.currentLobby);
  for (int i = 0; i < members; ++i)
    if (mm->GetLobbyMemberByIndex(s.lobby.currentLobby, i) == user) return true;
  return false;
}

int XK::SteamLeaveSession(NetContext* ctx) {
  // The session's goodbyes travel through the relay, which carries packets only between members
  // of one lobby: they go out before the lobby is left.
  const int e = xk_Nal_LeaveSession(ctx);
  // The lobby is left even when leaving the session failed; the caller still gets that error.
  SteamLeaveCurrentLobby(*SteamStateOf(ctx));
  return e;
}

int XK::SteamStartGamePeriod(NetContext* ctx, void* memberFilter) {
  SteamProviderState& s = *SteamStateOf(ctx);
  // The lobby stops taking new members before the game period starts. The current members stay in
  // it.
  if (IOnlineMatchmaking* mm = s.Matchmaking(); mm && s.lobby.currentLobby) mm->SetLobbyJoinable(s.lobby.currentLobby, false);
  return xk_Nal_StartGamePeriod(ctx, static_cast<const uint32_t*>(memberFilter));
}

void XK::SteamRefreshPublicSlots(NetContext* ctx) {
  SteamProviderState& s = *SteamStateOf(ctx);
  NetworkSession* session = ctx->session;
  if (!session || !s.lobby.currentLobby) return;
  // One slot beyond the reserved ones is taken off: 8 players with 2 reserved give 5. At 0 the
  // searches made here no longer find the lobby, as they ask for at least 1.
  const int open = static_cast<int>(session->maxPlayers) - static_cast<int>(session->reservedSlots) - 1;
  SetData(s, "PUBLIC_SLOTS", Decimal(Positive(open)));
}

void XK::SteamOnJoinRequested(SteamProviderState& s, const OnlineEvent& e) {
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  // An invitation to the lobby this machine is already in needs no action.
  if (s.lobby.inLobby && e.lobbyId == s.lobby.currentLobby) return;
  // The hook runs with the provider lock held.
  if (s.lobby.inviteHook) s.lobby.inviteHook(e.lobbyId);
}

void xk_Steam_InstallLobbyInviteHook(NetContext* ctx, SteamInviteHook hook) {
  SteamProviderState* s = SteamStateOf(ctx);
  if (!s) return;
  s->lobby.inviteHook = hook;
  // A lobby given on the command line is reported at once, before this call returns, since it was
  // known before any hook existed. A null hook just removes the old one.
  if (hook && OnlineIsLobbyId(g_CommandLineLobby) && xk_Online_IsValidId(g_CommandLineLobby)) hook(g_CommandLineLobby);
}

void xk_Steam_SetLobbyDataInt(NetContext* ctx, const char* key, int value) {
  SteamProviderState* s = SteamStateOf(ctx);
  if (s && key && s->lobby.currentLobby) SetData(*s, key, Decimal(value));
}

void xk_Steam_AddToLobbyDataInt(NetContext* ctx, const char* key, int delta) {
  SteamProviderState* s = SteamStateOf(ctx);
  IOnlineMatchmaking* mm = s ? s->Matchmaking() : nullptr;
  if (!mm || !key || !xk_Online_IsValidId(s->lobby.currentLobby)) return;
  // A missing value counts as 0. The sum is made in 64 bits so that adding to 2147483647 cannot
  // overflow, and a negative result is stored as 0: 3 with a delta of -5 gives 0.
  const long long value = static_cast<long long>(LeadingNumber(mm->GetLobbyData(s->lobby.currentLobby, key))) + delta;
  SetData(*s, key, Decimal(std::max(0LL, value)));
}

// True means that the request was made, not that the data is there. xk_Steam_InvitedSession
// returns false until the lobby's name can be read.
bool xk_Steam_RequestLobbyData(NetContext* ctx, uint64_t lobby) {
  SteamProviderState* s = SteamStateOf(ctx);
  IOnlineMatchmaking* mm = s ? s->Matchmaking() : nullptr;
  return mm && OnlineIsLobbyId(lobby) && xk_Online_IsValidId(lobby) && mm->RequestLobbyData(lobby);
}

bool xk_Steam_InvitedSession(NetContext* ctx, uint64_t lobby, NetworkSession* out) {
  SteamProviderState* s = SteamStateOf(ctx);
  IOnlineMatchmaking* mm = s ? s->Matchmaking() : nullptr;
  if (!mm || !OnlineIsLobbyId(lobby) || !xk_Online_IsValidId(lobby) || mm->GetLobbyData(lobby, "NAME").empty()) return false;
  // The verdict on completeness is ignored: a name is enough for an invitation, and the record is
  // filled either way. When this function returns false, out is left untouched.
  LobbyRecord(mm, lobby, out);
  out->invitation = 1;
  return true;
}

bool xk_Steam_MigrationLobbyHook(NetContext* ctx, NetMember*, int flag) {
  SteamProviderState* s = SteamStateOf(ctx);
  if (!s || !xk_Online_IsValidId(s->lobby.currentLobby)) return false;
  // Flag 0 names this machine as the lobby's game server, the place where joining machines look
  // for the host. Other flags only ask whether there is a valid lobby.
  if (flag == 0) SteamPublishGameServer(*s, s->lobby.currentLobby);
  return true;
}
