/*
 * Moves packets and answers between users on a virtual clock. SendPacket and Answer each fill a
 * Due and pass it to Schedule, which hands it over at once without a delay or queues it for
 * Advance. Packets end in Deliver, which sorts them by whether the receiver has accepted the
 * sender; answers end in the user's callback pump. Users are looked up at hand-over, so whatever
 * falls due for one who has left is dropped.
 */
#include "platform/online/sim/sim_world.h"

#include <algorithm>

namespace XK {
namespace {

// Packets a user may hold from senders it has not accepted (older ones are dropped).
constexpr size_t kHeldLimit = 256;

} // namespace

void SimOnlineWorld::Advance(uint32_t ms) {
  const uint64_t end = m_now + ms;
  while (!m_due.empty() && m_due.begin()->first.first <= end) {
    auto it = m_due.begin();
    // The clock stands at each item's own time during its hand-over: Advance(100) from 0 shows 30
    // for an item due at 30 and reaches 100 after the loop. An item due exactly at the end is
    // included.
    m_now = it->first.first;
    Due due = std::move(it->second);
    m_due.erase(it);
    if (due.kind == DueKind::Packet) {
      Deliver(due.user, std::move(due.packet));
    } else if (User* user = FindUser(due.user)) {
      user->callbacks->PostResult(due.result);
    }
  }
  m_now = end;
}

void SimOnlineWorld::AddBoard(const std::string& name) {
  Board& board = m_boards[name];
  // Handle 0 marks an entry the lookup has just created; adding a known name again keeps its
  // handle and scores.
  if (board.handle == 0) {
    board.handle = m_nextBoard++;
    board.name = name;
  }
}

void SimOnlineWorld::AddUser(uint64_t id, const std::string& persona, OnlineCallbacks* callbacks) {
  User& user = m_users[id];
  user = User{};
  user.id = id;
  user.persona = persona;
  user.callbacks = callbacks;
}

void SimOnlineWorld::RemoveUser(uint64_t id) {
  // Ids are gathered first because LeaveLobby may erase a lobby, which would break a loop still
  // standing on it.
  std::vector<uint64_t> in;
  for (const auto& [lobbyId, lobby] : lobbies)
    if (std::find(lobby.members.begin(), lobby.members.end(), id) != lobby.members.end()) in.push_back(lobbyId);
  for (uint64_t lobby : in) LeaveLobby(lobby, id);
  m_users.erase(id);
}

// The pointer stays good while other users come and go, as map nodes do not move, but not past
// this user's RemoveUser.
SimOnlineWorld::User* SimOnlineWorld::FindUser(uint64_t id) {
  auto it = m_users.find(id);
  return it == m_users.end() ? nullptr : &it->second;
}

void SimOnlineWorld::Answer(uint64_t user, const OnlineResult& result) {
  Due due;
  due.kind = DueKind::Result;
  due.user = user;
  due.result = result;
  Schedule(resultDelayMs, std::move(due));
}

void SimOnlineWorld::Notify(uint64_t user, const OnlineEvent& event) {
  if (User* u = FindUser(user)) u->callbacks->Post(event);
}

void SimOnlineWorld::SendPacket(uint64_t from, uint64_t to, int channel, const void* data, uint32_t size) {
  // Done before the loss draw, so even a lost packet opens the way for replies.
  if (User* sender = FindUser(from)) sender->accepted.insert(to);
  ++packetsSent;
  std::uniform_int_distribution<int> percent(0, 99);
  // Draws run from 0 to 99, so 25 loses draws 0 to 24, 0 loses none and 100 loses all.
  if (percent(m_random) < packets.lossPercent) {
    ++packetsLost;
    return;
  }
  int copies = 1;
  if (percent(m_random) < packets.duplicatePercent) {
    ++packetsDuplicated;
    copies = 2;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int i = 0; i < copies; ++i) {
    uint64_t delay = packets.delayMs;
    // Each copy draws its own jitter: delay 50 with jitter 20 gives 50 to 70, so a duplicate may
    // arrive well apart from its twin.
    if (packets.jitterMs > 0) delay += std::uniform_int_distribution<uint32_t>(0, packets.jitterMs)(m_random);
    Due due;
    due.kind = DueKind::Packet;
    due.user = to;
    due.packet = Packet{from, channel, std::vector<uint8_t>(bytes, bytes + size)};
    Schedule(delay, std::move(due));
  }
}

void SimOnlineWorld::Schedule(uint64_t delay, Due due) {
  if (delay == 0) {
    if (due.kind == DueKind::Packet) {
      Deliver(due.user, std::move(due.packet));
    } else if (User* user = FindUser(due.user)) {
      user->callbacks->PostResult(due.result);
    }
    return;
  }
  // The sequence number keeps keys unique, so no item is lost to an equal time, and items due
  // together come out in the order they were scheduled.
  m_due.emplace(std::make_pair(m_now + delay, m_sequence++), std::move(due));
}

void SimOnlineWorld::Deliver(uint64_t to, Packet packet) {
  User* user = FindUser(to);
  if (!user) return;
  if (user->accepted.count(packet.from)) {
    user->inbox.push_back(std::move(packet));
    return;
  }
  // Copied out because the packet is moved away before the event needs its sender.
  const uint64_t from = packet.from;
  // The limit covers all senders together, so the oldest packet dropped may be from someone else.
  if (user->held.size() >= kHeldLimit) user->held.pop_front();
  user->held.push_back(std::move(packet));
  // insert reports true only for a new sender, so a burst of packets posts one request until an
  // accept or a close clears the mark.
  if (user->requested.insert(from).second)
    user->callbacks->Post({.kind = OnlineEventKind::P2PSessionRequest, .userId = from});
}

SimOnlineWorld::Lobby* SimOnlineWorld::FindLobby(uint64_t id) {
  auto it = lobbies.find(id);
  return it == lobbies.end() ? nullptr : &it->second;
}

void SimOnlineWorld::LeaveLobby(uint64_t lobbyId, uint64_t user) {
  Lobby* lobby = FindLobby(lobbyId);
  if (!lobby) return;
  auto it = std::find(lobby->members.begin(), lobby->members.end(), user);
  if (it == lobby->members.end()) return;
  lobby->members.erase(it);
  if (lobby->members.empty()) {
    lobbies.erase(lobbyId);
    return;
  }
  // Members stay in order of entry, so the longest-standing one takes over: if owner 7 leaves 7,
  // 3, 9, the owner becomes 3.
  if (lobby->owner == user) lobby->owner = lobby->members.front();
  for (uint64_t member : lobby->members)
    Notify(member, {.kind = OnlineEventKind::LobbyChatUpdate, .userId = user, .changeFlags = kLobbyMemberLeft,
                    .lobbyId = lobbyId});
}

SimOnlineWorld::Board* SimOnlineWorld::FindBoardByName(const std::string& name) {
  auto it = m_boards.find(name);
  return it == m_boards.end() ? nullptr : &it->second;
}

SimOnlineWorld::Board* SimOnlineWorld::FindBoard(uint64_t handle) {
  // Boards are keyed by name, so finding one by handle means walking them all.
  for (auto& [name, board] : m_boards)
    if (board.handle == handle) return &board;
  return nullptr;
}

} // namespace XK
