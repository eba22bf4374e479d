/*
 * Splits one user's online services into three objects, each tied to the shared world and to that
 * user's id. Lobbies, packets and boards live in the world, so a change made through one user's
 * object is there for the others; the objects themselves keep only private request state. They
 * hold the world by plain reference, so it must outlive them.
 */
#pragma once
// The sim backend's lobbies, peer packets and leaderboards: one user's view of a
// SimOnlineWorld. Each answers as the interface describes (online.h, README.md).

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/online/online.h"
#include "platform/online/sim/sim_world.h"

namespace XK {

// A search is built over several calls: the filter methods narrow it, RequestLobbyList starts it
// and GetLobbyByIndex picks from the outcome. That state is kept per object, so two users'
// searches do not mix.
class SimMatchmaking final : public IOnlineMatchmaking {
public:
  SimMatchmaking(SimOnlineWorld& world, uint64_t self) : m_world(world), m_self(self) {}

  OnlineCall CreateLobby(OnlineLobbyType type, int maxMembers) override;
  OnlineCall JoinLobby(uint64_t lobby) override;
  // Has no result to give: the world ignores an unknown lobby or one this user is not in.
  void LeaveLobby(uint64_t lobby) override { m_world.LeaveLobby(lobby, m_self); }
  void AddRequestLobbyListStringFilter(const char* key, const char* value, OnlineLobbyComparison cmp) override;
  void AddRequestLobbyListNumericalFilter(const char* key, int value, OnlineLobbyComparison cmp) override;
  // Distance is ignored here, so this filter never narrows a search.
  void AddRequestLobbyListDistanceFilter(OnlineLobbyDistance) override {}
  void AddRequestLobbyListResultCountFilter(int count) override { m_resultCount = count; }
  OnlineCall RequestLobbyList() override;
  uint64_t GetLobbyByIndex(int index) override;
  std::string GetLobbyData(uint64_t lobby, const char* key) override;
  bool SetLobbyData(uint64_t lobby, const char* key, const char* value) override;
  bool RequestLobbyData(uint64_t lobby) override;
  int GetNumLobbyMembers(uint64_t lobby) override;
  uint64_t GetLobbyMemberByIndex(uint64_t lobby, int index) override;
  int GetLobbyMemberLimit(uint64_t lobby) override;
  uint64_t GetLobbyOwner(uint64_t lobby) override;
  void SetLobbyGameServer(uint64_t lobby, uint32_t ip, uint16_t port, uint64_t server) override;
  bool GetLobbyGameServer(uint64_t lobby, uint32_t* ip, uint16_t* port, uint64_t* server) override;
  bool SetLobbyJoinable(uint64_t lobby, bool joinable) override;
  bool InviteUserToLobby(uint64_t lobby, uint64_t user) override;

private:
  // One search condition, with room for either a text or a numerical value so that both kinds
  // share one list.
  struct Filter {
    std::string key;
    std::string text;
    int number = 0;
    bool numeric = false;
    OnlineLobbyComparison cmp = OnlineLobbyComparison::Equal;
  };
  bool Passes(const SimOnlineWorld::Lobby& lobby) const;
  SimOnlineWorld::Lobby* Owned(uint64_t lobby);
  bool IsMember(const SimOnlineWorld::Lobby& lobby) const;

  SimOnlineWorld& m_world;
  uint64_t m_self;
  std::vector<Filter> m_filters;
  int m_resultCount = 50;
  // Ids rather than pointers, because the world erases a lobby when its last member leaves;
  // FindLobby then gives null for the old id.
  std::vector<uint64_t> m_list;
};

// Keeps no packets itself: the queues and the accepted users are in the world's User, which
// AddUser starts empty at each Init.
class SimNetworking final : public IOnlineNetworking {
public:
  SimNetworking(SimOnlineWorld& world, uint64_t self) : m_world(world), m_self(self) {}

  bool SendP2PPacket(uint64_t remote, const void* data, uint32_t size, OnlineP2PSend type, int channel) override;
  bool IsP2PPacketAvailable(uint32_t* size, int channel) override;
  bool ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t* size, uint64_t* remote, int channel) override;
  bool AcceptP2PSessionWithUser(uint64_t remote) override;
  bool CloseP2PSessionWithUser(uint64_t remote) override;

private:
  SimOnlineWorld& m_world;
  uint64_t m_self;
};

// Boards are shared through the world, but downloads belong to this object, so a download handle
// has meaning only to the object that gave it.
class SimLeaderboards final : public IOnlineLeaderboards {
public:
  SimLeaderboards(SimOnlineWorld& world, uint64_t self) : m_world(world), m_self(self) {}

  OnlineCall FindLeaderboard(const char* name) override;
  OnlineCall DownloadLeaderboardEntries(uint64_t board, OnlineLeaderboardRequest request, int start, int end) override;
  bool GetDownloadedLeaderboardEntry(uint64_t entries, int index, OnlineLeaderboardEntry* entry, int32_t* details,
                                     int detailCapacity) override;
  OnlineCall UploadLeaderboardScore(uint64_t board, OnlineLeaderboardUpload method, int32_t score,
                                    const int32_t* details, int detailCount) override;
  int GetLeaderboardEntryCount(uint64_t board) override;

  // The request the last download asked for, for tests.
  OnlineLeaderboardRequest lastRequest = OnlineLeaderboardRequest::Global;
  int lastStart = 0;
  int lastEnd = 0;

private:
  struct Download {
    uint64_t handle = 0;
    // Entries are held by value, so later uploads do not alter them. The rank is stored because an
    // index need not match it: a download starting at rank 11 has that rank at index 0.
    std::vector<std::pair<int32_t, SimOnlineWorld::BoardEntry>> entries;  // global rank, entry
  };
  SimOnlineWorld& m_world;
  uint64_t m_self;
  std::deque<Download> m_downloads;  // the newest last
  uint64_t m_nextDownload = 1;
};

} // namespace XK
