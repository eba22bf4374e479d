#pragma once
// The `hub` backend: a client of the tolmaran-hub daemon for lobbies, peer-to-peer packets
// through the hub's relay, invitations and shared leaderboards. Cloud files, statistics and
// achievements stay in the user's data directory, as with the local backend.
//
// Settings:
//   TOLMARAN_HUB      the hub's "a.b.c.d:port" (127.0.0.1:27100 when unset).
//   user number       xk_Online_UserNumber() (-online_user N): this instance logs on as account N,
//                     so several instances run on one machine; the user id is OnlineUserId(N).
//   TOLMARAN_PERSONA  the name shown to others ("Player N" when unset).
// The account's secret (hub_secret.h) is read from, or made in, "<user data>/online/".
// The socket takes a free port. Init waits at most two seconds for the hub's welcome and fails
// (the game then runs without online services) when none comes or another live session holds
// the account.
//
// The network is read whenever the game pumps the callbacks (Callbacks()) and whenever it
// looks for peer packets, so answers become results and events inside Run only. Lobby data
// and members are what the hub last sent; the owner's own changes show at once.
//
// What a hub or a peer can make it keep is bounded. Peer packets are kept only on a channel the
// program has looked at (IsP2PPacketAvailable or ReadP2PPacket), at most 1,024 of one user and
// 4,096 in all; the packets of a user not yet accepted wait for at most 16 users, 64 each, and a
// user closed takes its waiting packets with it. A peer that is no longer a member of this
// user's lobby is forgotten, so a long run meets any number of them. Names are kept only from
// the hub's answers to this program's own questions (at most 256 users asked at once), the last
// 512 of them. Invitations are offers (LobbyInviteReceived), the last 8 kept, and only one of
// those can be accepted (AcceptLobbyInvitation, then GameLobbyJoinRequested).
//
// When the hub has forgotten the session (the program stalled past its timeout) and the client
// has logged on again, the backend asks for its place in its lobby back (JoinLobby); the hub
// gives it back for a while, with the ownership of a lobby it owned.
//
// Threads: main thread only.

#include <bitset>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/online/hub/hub_client.h"
#include "platform/online/local/local_storage.h"
#include "platform/online/online.h"
#include "platform/online/online_stats_model.h"

namespace XK {

// Parses "a.b.c.d:port" (port 1 to 65535); false for anything else.
bool xk_Online_ParseHubAddress(const char* text, SocketEndpoint* out);

class HubOnline final : public IOnline,
                        private IOnlineUser,
                        private IOnlineFriends,
                        private IOnlineUtils,
                        private IOnlineMatchmaking,
                        private IOnlineNetworking,
                        private IOnlineLeaderboards {
  OnlineCallbacks m_callbacks;  // first: the statistics model below holds it

public:
  HubOnline();
  ~HubOnline() override;

  bool Init(uint32_t appId) override;
  void Shutdown() override;
  IOnlineUser* User() override { return m_started ? this : nullptr; }
  IOnlineFriends* Friends() override { return m_started ? this : nullptr; }
  IOnlineUtils* Utils() override { return m_started ? this : nullptr; }
  IOnlineUserStats* UserStats() override { return m_started ? &m_stats : nullptr; }
  IOnlineRemoteStorage* RemoteStorage() override { return m_storage.get(); }
  IOnlineMatchmaking* Matchmaking() override { return m_started ? this : nullptr; }
  IOnlineNetworking* Networking() override { return m_started ? this : nullptr; }
  IOnlineLeaderboards* Leaderboards() override { return m_started ? this : nullptr; }
  // Reads the network first, so the pump delivers what has arrived.
  OnlineCallbacks& Callbacks() override;

  // The local port of the backend's socket (0 when not started).
  uint16_t LocalPort() const { return m_client.LocalPort(); }
  // Sleeps until the hub has sent something for the next pump, or the backend has something to
  // send again, at most `seconds`: for a caller that pumps in a loop while it waits for an answer
  // (Init waits for the welcome so). True when a datagram waits.
  bool WaitForHub(double seconds);

private:
  // IOnlineUser, IOnlineFriends, IOnlineUtils.
  bool LoggedOn() const override { return m_client.LoggedOn(); }
  uint64_t GetUserId() const override { return m_userId; }
  std::string GetPersonaName() const override { return m_persona; }
  void ActivateOverlay(std::string_view page) override;
  std::string GetFriendPersonaName(uint64_t userId) const override;
  std::string GetIpCountry() const override { return {}; }
  uint32_t GetAppId() const override { return m_appId; }

  // IOnlineMatchmaking (hub_matchmaking.cpp).
  OnlineCall CreateLobby(OnlineLobbyType type, int maxMembers) override;
  OnlineCall JoinLobby(uint64_t lobby) override;
  void LeaveLobby(uint64_t lobby) override;
  void AddRequestLobbyListStringFilter(const char* key, const char* value, OnlineLobbyComparison cmp) override;
  void AddRequestLobbyListNumericalFilter(const char* key, int value, OnlineLobbyComparison cmp) override;
  void AddRequestLobbyListDistanceFilter(OnlineLobbyDistance distance) override;
  void AddRequestLobbyListResultCountFilter(int count) override;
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
  bool AcceptLobbyInvitation(uint64_t lobby) override;

  // IOnlineNetworking (hub_networking.cpp).
  bool SendP2PPacket(uint64_t remote, const void* data, uint32_t size, OnlineP2PSend type, int channel) override;
  bool IsP2PPacketAvailable(uint32_t* size, int channel) override;
  bool ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t* size, uint64_t* remote, int channel) override;
  bool AcceptP2PSessionWithUser(uint64_t remote) override;
  bool CloseP2PSessionWithUser(uint64_t remote) override;

  // IOnlineLeaderboards (hub_leaderboard_calls.cpp).
  OnlineCall FindLeaderboard(const char* name) override;
  OnlineCall DownloadLeaderboardEntries(uint64_t board, OnlineLeaderboardRequest request, int start, int end) override;
  bool GetDownloadedLeaderboardEntry(uint64_t entries, int index, OnlineLeaderboardEntry* entry, int32_t* details,
                                     int detailCapacity) override;
  OnlineCall UploadLeaderboardScore(uint64_t board, OnlineLeaderboardUpload method, int32_t score, const int32_t* details,
                                    int detailCount) override;
  int GetLeaderboardEntryCount(uint64_t board) override;

  // What a request in flight will answer.
  struct PendingCall {
    OnlineResultKind kind;
    OnlineCall call;
    uint64_t board = 0;
    int32_t score = 0;
  };
  struct LobbyView {
    HubLobbyRecord record;
    std::vector<uint64_t> members;  // known only while this user is in the lobby
  };
  struct Download {
    uint64_t handle;
    std::vector<HubEntry> entries;
  };
  struct Packet {
    uint64_t from;
    uint8_t channel;
    std::string bytes;
  };

  // Sends a request for an asynchronous call; a request that cannot be sent answers the call
  // with an I/O failure at the next pump.
  OnlineCall StartCall(OnlineResultKind kind, const HubRequestBody& body, uint64_t board = 0, int32_t score = 0);
  // A request whose answer is not a call's result; 0 when it cannot be sent.
  uint32_t SendRequest(const HubRequestBody& body);
  void Poll();
  void HandleReply(HubReply& reply);
  void HandleLobbyState(const HubLobbyState& state);
  // The answer to a lookup of one lobby by id (RequestLobbyData).
  void HandleLookedUpLobby(uint64_t lobby, const HubReplyBody& body);
  void AnswerCall(const PendingCall& pending, const HubReplyBody& body);
  // Asks the hub for the names of the users not known or asked yet.
  void LearnNames(const std::vector<uint64_t>& users);
  void AskNames(const std::vector<uint64_t>& users);
  // The answer to a question for names: only the users asked are taken.
  void HandleNames(const std::vector<uint64_t>& asked, const HubReplyBody& body);
  void KeepName(uint64_t user, const std::string& name);
  // The lobby as this user last saw it (its own, one of the last list or one looked up by id);
  // null when unknown.
  const HubLobbyRecord* KnownLobby(uint64_t lobby) const;
  bool OwnsCurrentLobby(uint64_t lobby) const;
  void Deliver(Packet&& packet);
  // The readable packets of a channel, which counts as read from now on; null when none wait.
  std::deque<Packet>* ReadableQueue(int channel);
  // Takes `packets` read or dropped of the user off the counts of what waits.
  void Forget(uint64_t from, size_t packets);
  // Forgets the peers that are not members of this user's lobby (none when it is in none): their
  // packets wait for acceptance again, and a long run meets any number of peers. Done only when
  // the table is full, so a member that just left is still heard: its last packets (a host's end
  // of the game) may come after the lobby's news that it left.
  void ForgetGonePeers();
  // An invitation from the hub: kept as an offer and told to the program.
  void Offer(const HubInvitation& invitation);
  // After logging on again (the hub forgot the session): asks for the place in the lobby back.
  void AskForLobbyPlace();

  HubClient m_client;
  OnlineStatsModel m_stats{m_callbacks};
  std::unique_ptr<LocalRemoteStorage> m_storage;
  bool m_started = false;
  uint32_t m_appId = 0;
  uint64_t m_userId = 0;
  std::string m_persona;

  std::map<uint32_t, PendingCall> m_calls;  // by hub request number
  std::map<uint64_t, std::string> m_names;
  std::deque<uint64_t> m_nameOrder;                    // the users of m_names, oldest first
  std::map<uint32_t, std::vector<uint64_t>> m_whois;   // users asked for, by hub request number
  std::set<uint64_t> m_askedNames;                     // every user in m_whois

  uint64_t m_lobby = 0;      // the lobby this user is in, 0 when none
  std::deque<std::pair<uint64_t, uint64_t>> m_offers;  // invitations not yet accepted: lobby, from
  uint64_t m_leftLobby = 0;  // the lobby last left: its late states are not taken as an entry
  LobbyView m_current;
  std::vector<HubLobbyRecord> m_listed;
  std::map<uint32_t, uint64_t> m_lookups;  // lobbies asked for by id, by hub request number
  std::deque<HubLobbyRecord> m_looked;     // the last few lobbies looked up by id
  HubListLobbies m_nextList;

  std::set<uint64_t> m_peers;                        // members of the lobby sent to or accepted
  std::map<uint64_t, std::deque<Packet>> m_held;     // packets of users not yet accepted
  std::map<uint8_t, std::deque<Packet>> m_channels;  // readable packets by channel
  std::bitset<256> m_readChannels;                   // channels the program has looked at
  std::map<uint64_t, size_t> m_waitingFrom;          // readable packets by sender
  size_t m_waiting = 0;                              // readable packets in all

  std::map<uint64_t, int32_t> m_boardEntries;  // known boards and their entry counts
  std::deque<Download> m_downloads;            // the last eight
  uint64_t m_nextDownload = 1;
};

} // namespace XK
