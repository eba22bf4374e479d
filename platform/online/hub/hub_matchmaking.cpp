// The hub backend's lobbies: requests to the hub, and answers from what it last sent.
#include "platform/online/hub/hub_online.h"

#include <algorithm>
#include <cstring>

namespace XK {
namespace {

// Keys and values longer than the service allows are refused before anything is sent.
bool HubTextFits(const char* text) { return text && std::strlen(text) <= kHubMaxValue; }

// The cast carries the number over unchanged, so both enums must give the same value to the same
// comparison; changing one means changing the other.
HubComparison HubComparisonOf(OnlineLobbyComparison cmp) { return HubComparison(int8_t(cmp)); }

} // namespace

// The joined lobby comes first because its copy also holds this user's own edits, which a listed
// record of the same lobby may lack. The pointer aims into member storage, so use it before
// anything replaces those records.
const HubLobbyRecord* HubOnline::KnownLobby(uint64_t lobby) const {
  if (lobby != 0 && lobby == m_lobby) return &m_current.record;
  for (const HubLobbyRecord& listed : m_listed)
    if (listed.id == lobby) return &listed;
  for (const HubLobbyRecord& looked : m_looked)
    if (looked.id == lobby) return &looked;
  return nullptr;
}

bool HubOnline::OwnsCurrentLobby(uint64_t lobby) const {
  // Ownership is judged by the record held here, so it is as recent as the last state stored in
  // m_current.
  return lobby != 0 && lobby == m_lobby && m_current.record.owner == m_userId;
}

OnlineCall HubOnline::CreateLobby(OnlineLobbyType type, int maxMembers) {
  // The hub keeps each lobby's state within one datagram, members included.
  if (maxMembers < 1 || maxMembers > int(kHubMaxMembers)) return 0;
  if (m_lobby) LeaveLobby(m_lobby);
  // Must follow LeaveLobby, which sets m_leftLobby to the lobby just left.
  m_leftLobby = 0;
  return StartCall(OnlineResultKind::LobbyCreated, HubCreateLobby{HubLobbyType(uint8_t(type)), uint32_t(maxMembers)});
}

OnlineCall HubOnline::JoinLobby(uint64_t lobby) {
  if (!OnlineIsLobbyId(lobby)) return 0;
  // Joining the lobby one is already in leaves nothing but still sends the request. Moving from
  // lobby A to B leaves A, and m_leftLobby then stays A because only a match with B is cleared
  // below.
  if (m_lobby && m_lobby != lobby) LeaveLobby(m_lobby);
  if (m_leftLobby == lobby) m_leftLobby = 0;
  return StartCall(OnlineResultKind::LobbyEnter, HubJoinLobby{lobby});
}

// The local state is dropped at once, without waiting for the hub's answer. ForgetGonePeers has to
// run after m_current is emptied: it keeps the peers found among the current members, so with none
// left every peer must be accepted or sent to again.
void HubOnline::LeaveLobby(uint64_t lobby) {
  if (lobby == 0 || lobby != m_lobby) return;
  SendRequest(HubLeaveLobby{lobby});
  m_leftLobby = lobby;
  m_lobby = 0;
  m_current = {};
  ForgetGonePeers();
}

void HubOnline::AddRequestLobbyListStringFilter(const char* key, const char* value, OnlineLobbyComparison cmp) {
  // A filter that is refused is skipped silently, so the next list is asked for without it. An
  // empty value is allowed, an empty key is not.
  if (!key || !*key || !HubTextFits(key) || !HubTextFits(value) || m_nextList.filters.size() >= kHubMaxFilters) return;
  m_nextList.filters.push_back({HubFilterKind::String, HubComparisonOf(cmp), key, 0, value});
}

void HubOnline::AddRequestLobbyListNumericalFilter(const char* key, int value, OnlineLobbyComparison cmp) {
  if (!key || !*key || !HubTextFits(key) || m_nextList.filters.size() >= kHubMaxFilters) return;
  m_nextList.filters.push_back({HubFilterKind::Numeric, HubComparisonOf(cmp), key, int32_t(value), ""});
}

// Every user of a hub is in one region.
void HubOnline::AddRequestLobbyListDistanceFilter(OnlineLobbyDistance) {}

void HubOnline::AddRequestLobbyListResultCountFilter(int count) {
  // Clamped before narrowing: 70000 becomes 65535, where a bare cast would give 4464, and a
  // negative count becomes 0.
  m_nextList.maxResults = uint16_t(std::clamp(count, 0, 65535));
}

OnlineCall HubOnline::RequestLobbyList() {
  // Filters and the result limit serve one list only; they are reset here whether or not the call
  // can be started.
  const HubListLobbies list = m_nextList;
  m_nextList = {};
  return StartCall(OnlineResultKind::LobbyMatchList, list);
}

uint64_t HubOnline::GetLobbyByIndex(int index) {
  return index >= 0 && size_t(index) < m_listed.size() ? m_listed[size_t(index)].id : 0;
}

std::string HubOnline::GetLobbyData(uint64_t lobby, const char* key) {
  const HubLobbyRecord* record = KnownLobby(lobby);
  if (!record || !key) return {};
  for (const auto& [k, v] : record->data)
    if (k == key) return v;
  // A missing key, an unknown lobby and a null key all read as an empty string.
  return {};
}

// An empty value removes the key. The local copy is edited before the request goes out, so
// GetLobbyData shows the owner the new value straight away.
bool HubOnline::SetLobbyData(uint64_t lobby, const char* key, const char* value) {
  if (!OwnsCurrentLobby(lobby) || !key || !*key || !HubTextFits(key) || !HubTextFits(value)) return false;
  auto& data = m_current.record.data;
  auto it = std::find_if(data.begin(), data.end(), [&](const auto& pair) { return pair.first == key; });
  // The hub's limits, checked here so the answer is known at once.
  size_t total = 0;
  for (const auto& [k, v] : data) total += k.size() + v.size();
  // The pair being replaced is taken out of the total before the new one is added: with 100 bytes
  // held, changing map=abc (6) to map=desert (9) is weighed as 100 - 6 + 9 = 103. The key count
  // grows only when a new key gets a value.
  const size_t old = it == data.end() ? 0 : it->first.size() + it->second.size();
  const size_t keys = data.size() + (it == data.end() && *value ? 1 : 0);
  if (total - old + (*value ? std::strlen(key) + std::strlen(value) : 0) > kHubMaxLobbyData || keys > kHubMaxLobbyKeys)
    return false;
  if (!*value) {
    if (it != data.end()) data.erase(it);
  } else if (it != data.end()) {
    it->second = value;
  } else {
    // Inserts at the key's sorted place, which relies on the pairs already being in key order.
    data.emplace(std::upper_bound(data.begin(), data.end(), std::pair<std::string, std::string>(key, "")), key, value);
  }
  return SendRequest(HubSetLobbyData{lobby, key, value}) != 0;
}

bool HubOnline::RequestLobbyData(uint64_t lobby) {
  const bool current = lobby != 0 && lobby == m_lobby;
  if (!current && std::none_of(m_listed.begin(), m_listed.end(), [lobby](const HubLobbyRecord& r) { return r.id == lobby; })) {
    // A lobby no list showed (an invitation's): the hub sends its record, and the update
    // follows when it arrives. One looked up before is asked for afresh: its record is what
    // the hub held then.
    if (!HubIsLobbyId(lobby)) return false;
    const uint32_t request = SendRequest(HubGetLobby{lobby});
    // Remembers which lobby this request number asked about.
    if (request != 0) m_lookups[request] = lobby;
    return request != 0;
  }
  // The record is already held, so the update event is posted without asking the hub.
  OnlineEvent event;
  event.kind = OnlineEventKind::LobbyDataUpdate;
  event.lobbyId = lobby;
  event.userId = lobby;
  m_callbacks.Post(event);
  return true;
}

int HubOnline::GetNumLobbyMembers(uint64_t lobby) {
  // The joined lobby is counted from its member list, any other from the count in its record.
  if (lobby != 0 && lobby == m_lobby) return int(m_current.members.size());
  const HubLobbyRecord* record = KnownLobby(lobby);
  return record ? record->memberCount : 0;
}

uint64_t HubOnline::GetLobbyMemberByIndex(uint64_t lobby, int index) {
  // Member ids are held for the joined lobby only, so a listed lobby can report a count of 5 and
  // still give 0 for every index.
  if (lobby == 0 || lobby != m_lobby || index < 0 || size_t(index) >= m_current.members.size()) return 0;
  return m_current.members[size_t(index)];
}

int HubOnline::GetLobbyMemberLimit(uint64_t lobby) {
  const HubLobbyRecord* record = KnownLobby(lobby);
  return record ? record->memberLimit : 0;
}

uint64_t HubOnline::GetLobbyOwner(uint64_t lobby) {
  const HubLobbyRecord* record = KnownLobby(lobby);
  return record ? record->owner : 0;
}

void HubOnline::SetLobbyGameServer(uint64_t lobby, uint32_t ip, uint16_t port, uint64_t server) {
  if (!OwnsCurrentLobby(lobby)) return;
  // Stored locally first, so GetLobbyGameServer answers the owner without a round trip.
  m_current.record.hasServer = true;
  m_current.record.serverIp = ip;
  m_current.record.serverPort = port;
  m_current.record.serverId = server;
  SendRequest(HubSetLobbyServer{lobby, ip, port, server});
}

bool HubOnline::GetLobbyGameServer(uint64_t lobby, uint32_t* ip, uint16_t* port, uint64_t* server) {
  const HubLobbyRecord* record = KnownLobby(lobby);
  // On false the outputs are left as they were; on true, null outputs are skipped.
  if (!record || !record->hasServer) return false;
  if (ip) *ip = record->serverIp;
  if (port) *port = record->serverPort;
  if (server) *server = record->serverId;
  return true;
}

bool HubOnline::SetLobbyJoinable(uint64_t lobby, bool joinable) {
  if (!OwnsCurrentLobby(lobby)) return false;
  m_current.record.joinable = joinable;
  return SendRequest(HubSetLobbyJoinable{lobby, joinable}) != 0;
}

bool HubOnline::InviteUserToLobby(uint64_t lobby, uint64_t user) {
  // Any member may invite, so this tests being in the lobby and not owning it. True means that the
  // request was sent, not that the invitation arrived.
  if (lobby == 0 || lobby != m_lobby || !xk_Online_IsValidId(user) || OnlineIsLobbyId(user)) return false;
  return SendRequest(HubInvite{lobby, user}) != 0;
}

} // namespace XK
