/*
 * Simulates lobby matchmaking for one user, m_self, over lobbies held by the common world, so a
 * change made here is seen by the other users of that world. Creating, joining and searching
 * return a call number at once and give their outcome through Answer, while Notify sends events to
 * the users concerned. Search filters gather until RequestLobbyList uses them up, and its matches
 * are then read by index until the next search. Changes to a lobby's data, server or joinable
 * state go through Owned, so only its owner can make them.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/online/sim/sim_services.h"

namespace XK {
namespace {

// Counted without the terminating null: 255 characters pass and 256 are refused.
constexpr size_t kMaxDataText = 255;
constexpr int kMaxLobbyMembers = 250;

// The lobby's value stands on the left: a Greater filter with 10 accepts a lobby holding 12 and
// rejects one holding 10.
bool Compare(long long value, long long wanted, OnlineLobbyComparison cmp) {
  switch (cmp) {
    case OnlineLobbyComparison::EqualOrLess: return value <= wanted;
    case OnlineLobbyComparison::Less: return value < wanted;
    case OnlineLobbyComparison::Equal: return value == wanted;
    case OnlineLobbyComparison::Greater: return value > wanted;
    case OnlineLobbyComparison::EqualOrGreater: return value >= wanted;
    case OnlineLobbyComparison::NotEqual: return value != wanted;
  }
  return false;
}

// A missing key reads as empty text, so callers cannot tell it from a key set to "".
std::string DataOf(const SimOnlineWorld::Lobby& lobby, const std::string& key) {
  auto it = lobby.data.find(key);
  return it == lobby.data.end() ? std::string() : it->second;
}

} // namespace

OnlineCall SimMatchmaking::CreateLobby(OnlineLobbyType type, int maxMembers) {
  const OnlineCall call = OnlineCallbacks::NewCall();
  // Starts as a failure, so a member limit outside 1 to 250 is still answered but makes no lobby.
  OnlineResult result{.kind = OnlineResultKind::LobbyCreated, .call = call, .result = kOnlineResultFail};
  if (maxMembers >= 1 && maxMembers <= kMaxLobbyMembers) {
    SimOnlineWorld::Lobby lobby;
    lobby.id = m_world.NewLobbyId();
    lobby.type = type;
    lobby.memberLimit = maxMembers;
    lobby.owner = m_self;
    lobby.members.push_back(m_self);
    result.result = kOnlineResultOk;
    // Noted before the local lobby is moved into the world.
    result.lobbyId = lobby.id;
    m_world.lobbies.emplace(lobby.id, std::move(lobby));
  }
  m_world.Answer(m_self, result);
  return call;
}

OnlineCall SimMatchmaking::JoinLobby(uint64_t lobbyId) {
  const OnlineCall call = OnlineCallbacks::NewCall();
  OnlineResult result{.kind = OnlineResultKind::LobbyEnter, .call = call, .lobbyId = lobbyId};
  SimOnlineWorld::Lobby* lobby = m_world.FindLobby(lobbyId);
  // The order of these tests matters. Membership comes before the joinable and full tests, so a
  // member who joins again succeeds even in a closed or full lobby and is not added twice. With a
  // limit of 2 and both places taken, either member gets Success and a third user gets Full.
  if (!lobby) {
    result.response = OnlineLobbyEnter::DoesntExist;
  } else if (IsMember(*lobby)) {
    result.response = OnlineLobbyEnter::Success;
  } else if (!lobby->joinable) {
    result.response = OnlineLobbyEnter::NotAllowed;
    result.locked = true;
  } else if (static_cast<int>(lobby->members.size()) >= lobby->memberLimit) {
    result.response = OnlineLobbyEnter::Full;
  } else {
    // The others are told before the newcomer is added, so the newcomer gets no event about their
    // own arrival, only the answer to the call.
    for (uint64_t member : lobby->members)
      m_world.Notify(member, {.kind = OnlineEventKind::LobbyChatUpdate, .userId = m_self,
                              .changeFlags = kLobbyMemberEntered, .lobbyId = lobbyId});
    lobby->members.push_back(m_self);
    result.response = OnlineLobbyEnter::Success;
  }
  m_world.Answer(m_self, result);
  return call;
}

void SimMatchmaking::AddRequestLobbyListStringFilter(const char* key, const char* value, OnlineLobbyComparison cmp) {
  if (!key || !value) return;
  m_filters.push_back({.key = key, .text = value, .cmp = cmp});
}

void SimMatchmaking::AddRequestLobbyListNumericalFilter(const char* key, int value, OnlineLobbyComparison cmp) {
  if (!key) return;
  m_filters.push_back({.key = key, .text = {}, .number = value, .numeric = true, .cmp = cmp});
}

// A lobby must be public, joinable and not full before its data counts; then it has to satisfy
// every filter.
bool SimMatchmaking::Passes(const SimOnlineWorld::Lobby& lobby) const {
  if (lobby.type != OnlineLobbyType::Public || !lobby.joinable) return false;
  if (static_cast<int>(lobby.members.size()) >= lobby.memberLimit) return false;
  for (const Filter& f : m_filters) {
    const std::string value = DataOf(lobby, f.key);
    if (f.numeric) {
      // strtoll gives 0 for missing or non-numeric text, so a lobby without the key passes an
      // Equal filter for 0.
      if (!Compare(std::strtoll(value.c_str(), nullptr, 10), f.number, f.cmp)) return false;
    } else if (f.cmp == OnlineLobbyComparison::Equal || f.cmp == OnlineLobbyComparison::NotEqual) {
      // Passes when equality holds for Equal, or fails to hold for NotEqual. A lobby without the
      // key therefore passes NotEqual against any non-empty text.
      if ((value == f.text) != (f.cmp == OnlineLobbyComparison::Equal)) return false;
    } else {
      return false;  // strings compare for equality only
    }
  }
  return true;
}

OnlineCall SimMatchmaking::RequestLobbyList() {
  const OnlineCall call = OnlineCallbacks::NewCall();
  m_list.clear();
  for (const auto& [id, lobby] : m_world.lobbies)
    if (static_cast<int>(m_list.size()) < m_resultCount && Passes(lobby)) m_list.push_back(id);
  // Filters and the result limit serve one search only; left in place, they would narrow the next
  // one too.
  m_filters.clear();
  m_resultCount = 50;
  m_world.Answer(m_self, {.kind = OnlineResultKind::LobbyMatchList, .call = call,
                          .count = static_cast<uint32_t>(m_list.size())});
  return call;
}

uint64_t SimMatchmaking::GetLobbyByIndex(int index) {
  // 0 stands for no lobby, as for an index past the last match.
  return index >= 0 && index < static_cast<int>(m_list.size()) ? m_list[static_cast<size_t>(index)] : 0;
}

std::string SimMatchmaking::GetLobbyData(uint64_t lobbyId, const char* key) {
  const SimOnlineWorld::Lobby* lobby = m_world.FindLobby(lobbyId);
  // Reading needs no membership, so a searcher can look at a lobby's data before joining.
  return lobby && key ? DataOf(*lobby, key) : std::string();
}

bool SimMatchmaking::IsMember(const SimOnlineWorld::Lobby& lobby) const {
  return std::find(lobby.members.begin(), lobby.members.end(), m_self) != lobby.members.end();
}

// Null both for an unknown lobby and for one that belongs to someone else; the callers treat the
// two alike.
SimOnlineWorld::Lobby* SimMatchmaking::Owned(uint64_t lobbyId) {
  SimOnlineWorld::Lobby* lobby = m_world.FindLobby(lobbyId);
  return lobby && lobby->owner == m_self ? lobby : nullptr;
}

bool SimMatchmaking::SetLobbyData(uint64_t lobbyId, const char* key, const char* value) {
  SimOnlineWorld::Lobby* lobby = Owned(lobbyId);
  if (!lobby || !key || !value || !*key || std::strlen(key) > kMaxDataText || std::strlen(value) > kMaxDataText)
    return false;
  lobby->data[key] = value;
  // All members hear of the change, the owner who made it included. The event carries the lobby's
  // id as userId too, since it concerns the lobby's data and not a member's.
  for (uint64_t member : lobby->members)
    m_world.Notify(member, {.kind = OnlineEventKind::LobbyDataUpdate, .userId = lobbyId, .lobbyId = lobbyId});
  return true;
}

bool SimMatchmaking::RequestLobbyData(uint64_t lobbyId) {
  if (!m_world.FindLobby(lobbyId)) return false;
  // The data can already be read directly, so the request only sends the event, and only to the
  // user who asked.
  m_world.Notify(m_self, {.kind = OnlineEventKind::LobbyDataUpdate, .userId = lobbyId, .lobbyId = lobbyId});
  return true;
}

int SimMatchmaking::GetNumLobbyMembers(uint64_t lobbyId) {
  const SimOnlineWorld::Lobby* lobby = m_world.FindLobby(lobbyId);
  return lobby ? static_cast<int>(lobby->members.size()) : 0;
}

uint64_t SimMatchmaking::GetLobbyMemberByIndex(uint64_t lobbyId, int index) {
  const SimOnlineWorld::Lobby* lobby = m_world.FindLobby(lobbyId);
  // Unlike the member count, the ids are given to members only. They come in the order of joining,
  // so the creator is added at index 0.
  if (!lobby || !IsMember(*lobby) || index < 0 || index >= static_cast<int>(lobby->members.size())) return 0;
  return lobby->members[static_cast<size_t>(index)];
}

int SimMatchmaking::GetLobbyMemberLimit(uint64_t lobbyId) {
  const SimOnlineWorld::Lobby* lobby = m_world.FindLobby(lobbyId);
  return lobby ? lobby->memberLimit : 0;
}

uint64_t SimMatchmaking::GetLobbyOwner(uint64_t lobbyId) {
  const SimOnlineWorld::Lobby* lobby = m_world.FindLobby(lobbyId);
  return lobby ? lobby->owner : 0;
}

void SimMatchmaking::SetLobbyGameServer(uint64_t lobbyId, uint32_t ip, uint16_t port, uint64_t server) {
  // A caller who is not the owner is ignored without notice, as nothing is returned.
  if (SimOnlineWorld::Lobby* lobby = Owned(lobbyId)) {
    lobby->hasServer = true;
    lobby->serverIp = ip;
    lobby->serverPort = port;
    lobby->server = server;
  }
}

bool SimMatchmaking::GetLobbyGameServer(uint64_t lobbyId, uint32_t* ip, uint16_t* port, uint64_t* server) {
  const SimOnlineWorld::Lobby* lobby = m_world.FindLobby(lobbyId);
  // Until the owner has set a server this is false and the outputs stay untouched; afterwards a
  // null output is skipped.
  if (!lobby || !lobby->hasServer) return false;
  if (ip) *ip = lobby->serverIp;
  if (port) *port = lobby->serverPort;
  if (server) *server = lobby->server;
  return true;
}

bool SimMatchmaking::SetLobbyJoinable(uint64_t lobbyId, bool joinable) {
  SimOnlineWorld::Lobby* lobby = Owned(lobbyId);
  if (!lobby) return false;
  // Closing a lobby refuses newcomers and hides it from searches, but removes nobody.
  lobby->joinable = joinable;
  return true;
}

bool SimMatchmaking::InviteUserToLobby(uint64_t lobbyId, uint64_t user) {
  const SimOnlineWorld::Lobby* lobby = m_world.FindLobby(lobbyId);
  // Any member may invite, not just the owner, but the invited user must exist in the world.
  if (!lobby || !IsMember(*lobby) || !m_world.FindUser(user)) return false;
  // Here userId is the inviter. The invitation adds nobody to the lobby: the invited user still
  // has to call JoinLobby, which can refuse them if the lobby is closed or full.
  m_world.Notify(user, {.kind = OnlineEventKind::GameLobbyJoinRequested, .userId = m_self, .lobbyId = lobbyId});
  return true;
}

} // namespace XK
