#pragma once
// The world the sim backend's users share: users, lobbies, leaderboards and the packets on
// their way, on a virtual clock the test drives. Several SimOnline objects attached to one
// world are several "machines" in one process.
//
// Peer packets meet seeded loss, duplication, delay and jitter (packets); asynchronous
// calls answer after resultDelayMs. Nothing moves until Advance: with no delay a packet or
// an answer is handed over at once (and still read, or delivered by the pump, later).
//
// Threads: the thread that drives the world; no lock.

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/online/online.h"

namespace XK {

struct SimPacketConditions {
  int lossPercent = 0;
  int duplicatePercent = 0;
  uint32_t delayMs = 0;
  uint32_t jitterMs = 0;  // plus a random 0..jitter, so packets may overtake each other
};

class SimOnlineWorld {
public:
  explicit SimOnlineWorld(uint32_t seed = 1) : m_random(seed) {}
  SimOnlineWorld(const SimOnlineWorld&) = delete;
  SimOnlineWorld& operator=(const SimOnlineWorld&) = delete;

  SimPacketConditions packets;
  uint32_t resultDelayMs = 0;
  // What happened to the packets sent so far.
  uint64_t packetsSent = 0;
  uint64_t packetsLost = 0;
  uint64_t packetsDuplicated = 0;

  uint64_t NowMs() const { return m_now; }
  // Moves the clock on, handing over every packet and answer that falls due, in time order.
  void Advance(uint32_t ms);
  // A board the service keeps (finding any other name fails).
  void AddBoard(const std::string& name);

  // ---- the state the users' interfaces work on ----
  struct Packet {
    uint64_t from = 0;
    int channel = 0;
    std::vector<uint8_t> bytes;
  };
  struct User {
    uint64_t id = 0;
    std::string persona;
    OnlineCallbacks* callbacks = nullptr;
    std::set<uint64_t> accepted;   // users whose packets are readable
    std::set<uint64_t> requested;  // session requests already posted
    std::deque<Packet> inbox;
    std::deque<Packet> held;       // from users not accepted yet
  };
  struct Lobby {
    uint64_t id = 0;
    OnlineLobbyType type = OnlineLobbyType::Public;
    int memberLimit = 0;
    bool joinable = true;
    uint64_t owner = 0;
    std::vector<uint64_t> members;  // in order of entry
    std::map<std::string, std::string> data;
    bool hasServer = false;
    uint32_t serverIp = 0;
    uint16_t serverPort = 0;
    uint64_t server = 0;
  };
  struct BoardEntry {
    uint64_t user = 0;
    int32_t score = 0;
    std::vector<int32_t> details;
    uint64_t order = 0;  // equal scores rank by the earlier upload
  };
  struct Board {
    uint64_t handle = 0;
    std::string name;
    std::vector<BoardEntry> entries;  // by rank
  };

  // A user joins the world (it must not be there yet) / leaves it, leaving its lobbies.
  void AddUser(uint64_t id, const std::string& persona, OnlineCallbacks* callbacks);
  void RemoveUser(uint64_t id);
  User* FindUser(uint64_t id);

  // Hands a result to a user's pump after resultDelayMs; dropped when the user left.
  void Answer(uint64_t user, const OnlineResult& result);
  // Hands an event to a user's pump at once; dropped for an unknown user.
  void Notify(uint64_t user, const OnlineEvent& event);
  // A packet on its way under the conditions; sending to a user accepts that user's packets.
  void SendPacket(uint64_t from, uint64_t to, int channel, const void* data, uint32_t size);

  std::map<uint64_t, Lobby> lobbies;
  uint64_t NewLobbyId() { return OnlineLobbyId(m_nextLobby++); }
  Lobby* FindLobby(uint64_t id);
  // The member leaves; the last one out deletes the lobby, an owner leaving hands it on.
  void LeaveLobby(uint64_t lobby, uint64_t user);

  Board* FindBoardByName(const std::string& name);
  Board* FindBoard(uint64_t handle);
  uint64_t NextUploadOrder() { return m_nextOrder++; }

private:
  enum class DueKind : uint8_t { Result, Packet };
  struct Due {
    DueKind kind = DueKind::Result;
    uint64_t user = 0;
    OnlineResult result;
    Packet packet;
  };
  void Deliver(uint64_t to, Packet packet);
  void Schedule(uint64_t delay, Due due);

  uint64_t m_now = 0;
  uint64_t m_sequence = 0;
  std::map<std::pair<uint64_t, uint64_t>, Due> m_due;  // by time, then order of scheduling
  std::map<uint64_t, User> m_users;
  std::map<std::string, Board> m_boards;
  uint32_t m_nextLobby = 1;
  uint64_t m_nextBoard = 1;
  uint64_t m_nextOrder = 1;
  std::mt19937 m_random;
};

} // namespace XK
