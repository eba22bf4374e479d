#pragma once
// The online-service layer: the platform the game's online services stand on (user,
// friends and overlay, utilities, user statistics, remote storage, lobbies, peer-to-peer
// packets, leaderboards), its event pump and its asynchronous call results.
// The game reaches it through the xk_Steam_* functions (online_startup.h) and the service
// objects built over it; nothing above those calls a backend directly.
//
// Backends, chosen by name when the services start (online_backend.h):
//   null   start-up fails; the program runs as one without online services.
//   local  the default: one player on this machine. Cloud files, statistics and
//          achievements live in the user's data directory ("online/"); no lobbies.
//   sim    in-process, for tests: every answer and every failure is set by the test;
//          several simulated users share one world with a virtual clock.
//   hub    a client of the tolmaran-hub daemon: lobbies, peer relay, invitations and
//          shared leaderboards on loopback or a LAN.
//
// An accessor that answers null means the platform has no such interface (a service
// object reports its error at initialisation). Events posted by a backend are queued and
// delivered only inside OnlineCallbacks::Run, on the main thread, in the order posted.
// Asynchronous calls answer a call handle (never 0; 0 means the call could not be made)
// and their result arrives later, also only inside Run, to whoever bound that handle
// (OnlineCallResult).
//
// Threads: main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace XK {

enum class OnlineEventKind : uint8_t {
  PersonaStateChange,     // userId, changeFlags
  OverlayActivated,       // active
  UserStatsReceived,      // gameId, result
  UserStatsStored,        // gameId, result
  UserAchievementStored,  // gameId
  P2PSessionRequest,      // userId: a user not yet accepted sent this user a packet
  P2PSessionConnectFail,  // userId, result: packets to that user cannot be delivered
  GameLobbyJoinRequested, // lobbyId, userId (the friend who invited)
  LobbyDataUpdate,        // lobbyId, userId (the member whose data changed, or the lobby)
  LobbyChatUpdate,        // lobbyId, userId (the member who entered or left), changeFlags
  LobbyInviteReceived,    // lobbyId, userId (who invites): an offer, joined only once accepted
                          // (AcceptLobbyInvitation); services with an overlay of their own ask
                          // there and send GameLobbyJoinRequested instead
};

// changeFlags of LobbyChatUpdate.
inline constexpr uint32_t kLobbyMemberEntered = 0x01;
inline constexpr uint32_t kLobbyMemberLeft = 0x02;

// Results carried by the statistics events.
inline constexpr int kOnlineResultOk = 1;
inline constexpr int kOnlineResultFail = 2;
// Some stored values failed the service's validation and were put back.
inline constexpr int kOnlineResultInvalidParam = 8;

struct OnlineEvent {
  OnlineEventKind kind = OnlineEventKind::PersonaStateChange;
  uint64_t gameId = 0;
  int result = 0;
  uint64_t userId = 0;
  uint32_t changeFlags = 0;
  bool active = false;
  uint64_t lobbyId = 0;
};

using OnlineCallback = std::function<void(const OnlineEvent&)>;

// --- Asynchronous calls ----------------------------------------------------------------

// The handle of one asynchronous call; 0 is never a call.
using OnlineCall = uint64_t;

enum class OnlineResultKind : uint8_t {
  LobbyCreated,                 // result, lobbyId
  LobbyMatchList,               // count (lobbies now readable with GetLobbyByIndex)
  LobbyEnter,                   // lobbyId, response, locked
  LeaderboardFindResult,        // board (0: not found)
  LeaderboardScoresDownloaded,  // board, entries, count
  LeaderboardScoreUploaded,     // result, board, score, changed, rankNew, rankPrevious
};

// Responses of LobbyEnter.
enum class OnlineLobbyEnter : int {
  Success = 1,
  DoesntExist = 2,
  NotAllowed = 3,  // the lobby is not joinable; the answer also says locked
  Full = 4,
  Error = 5,
};

struct OnlineResult {
  OnlineResultKind kind = OnlineResultKind::LobbyCreated;
  OnlineCall call = 0;
  // The service could not answer (no connection, timed out); every other field is then 0.
  bool ioFailure = false;
  int result = 0;  // kOnlineResultOk or kOnlineResultFail
  uint64_t lobbyId = 0;
  uint32_t count = 0;
  OnlineLobbyEnter response = OnlineLobbyEnter::Error;
  bool locked = false;
  uint64_t board = 0;
  uint64_t entries = 0;  // handle of downloaded entries (GetDownloadedLeaderboardEntry)
  int32_t score = 0;
  bool changed = false;
  int32_t rankNew = 0;
  int32_t rankPrevious = 0;
};

using OnlineResultHandler = std::function<void(const OnlineResult&)>;

// The event queue and the registered handlers of one backend. A handler may register or
// unregister handlers (itself included) while it runs; one unregistered before its turn is
// not called. Events posted while Run delivers wait for the next Run.
class OnlineCallbacks {
public:
  // Returns a handle above 0 for UnregisterCallback, never given out before.
  int RegisterCallback(OnlineEventKind kind, OnlineCallback handler);
  // Unknown or already unregistered handles are ignored.
  void UnregisterCallback(int handle);
  void Post(const OnlineEvent& event);
  // Delivers every event queued before the call to the handlers of its kind.
  void Run();
  size_t PendingCount() const { return m_queue.size() + m_results.size(); }

  // A new call handle: above 0 and never given out before, by any backend.
  static OnlineCall NewCall();
  // Queues the result of a call; Run hands it to the handler bound to result.call then, or
  // drops it when nothing is bound to that call any more.
  void PostResult(const OnlineResult& result);
  // Bindings are shared by every backend (handles are unique), so a binding can be removed
  // after the backend that would have answered it is gone. Binding a bound call replaces
  // its handler. Use OnlineCallResult rather than these.
  static void BindResult(OnlineCall call, OnlineResultHandler handler);
  static void UnbindResult(OnlineCall call);

private:
  struct Registration {
    OnlineEventKind kind;
    OnlineCallback handler;
  };
  std::map<int, Registration> m_handlers;
  std::vector<OnlineEvent> m_queue;
  std::vector<OnlineResult> m_results;
  // Shared by every backend, so a handle kept past a restart of the services never names
  // another holder's handler.
  static inline int s_nextHandle = 1;
  static inline OnlineCall s_nextCall = 1;
};

// The receiver of one asynchronous call at a time. Set binds a call (unbinding the one held
// before, whose result is then never delivered); when the result arrives the handle is
// cleared first and the handler runs. The destructor unbinds, so a result bound to a
// destroyed object never reaches it.
class OnlineCallResult {
public:
  OnlineCallResult() = default;
  ~OnlineCallResult() { Cancel(); }
  OnlineCallResult(const OnlineCallResult&) = delete;
  OnlineCallResult& operator=(const OnlineCallResult&) = delete;

  // A call of 0 only unbinds the one held.
  void Set(OnlineCall call, OnlineResultHandler handler);
  void Cancel();
  bool IsActive() const { return m_call != 0; }
  OnlineCall Call() const { return m_call; }

private:
  OnlineCall m_call = 0;
};

// --- Ids ---------------------------------------------------------------------------------
// A 64-bit id: account number (bits 0-31), instance (32-51), account type (52-55),
// universe (56-63). Users of the online backends are individual accounts (type 1,
// instance 1, universe 1); lobbies are chat rooms (type 8, instance 0, universe 1).
inline constexpr uint64_t OnlineUserId(uint32_t account) { return 0x0110000100000000ull | account; }
inline constexpr uint64_t OnlineLobbyId(uint32_t number) { return 0x0180000000000000ull | number; }
// Whether an id can name a user or a lobby: account type 1 to 10, universe 1 to 5; an
// individual account needs an account number and instance 1, a clan (type 7) an account
// number and instance 0.
bool xk_Online_IsValidId(uint64_t id);
inline constexpr bool OnlineIsLobbyId(uint64_t id) { return (id >> 52) == 0x018; }

class IOnlineUser {
public:
  virtual ~IOnlineUser() = default;
  virtual bool LoggedOn() const = 0;
  // The user's 64-bit id; its low 32 bits are the account id.
  virtual uint64_t GetUserId() const = 0;
};

class IOnlineFriends {
public:
  virtual ~IOnlineFriends() = default;
  // The user's display name in UTF-8; empty when there is none.
  virtual std::string GetPersonaName() const = 0;
  // Opens the overlay on a named page ("Friends", "Achievements", ...).
  virtual void ActivateOverlay(std::string_view page) = 0;
  // The display name of another user the service knows (a lobby member, a leaderboard
  // entry, a friend); empty when unknown.
  virtual std::string GetFriendPersonaName(uint64_t userId) const = 0;
};

class IOnlineUtils {
public:
  virtual ~IOnlineUtils() = default;
  // The two-letter country of the user's address, upper case; empty when unknown.
  virtual std::string GetIpCountry() const = 0;
  virtual uint32_t GetAppId() const = 0;
};

// The user's statistics and achievements, by the names the game registered with the
// service. Every answer is a success flag; reads fail until the current stats have
// arrived (a UserStatsReceived event with result kOnlineResultOk).
class IOnlineUserStats {
public:
  virtual ~IOnlineUserStats() = default;
  // Asks for the stored stats; they arrive as a UserStatsReceived event.
  virtual bool RequestCurrentStats() = 0;
  virtual bool GetStat(const char* name, int32_t* out) = 0;
  virtual bool SetStat(const char* name, int32_t value) = 0;
  virtual bool GetAchievement(const char* name, bool* achieved) = 0;
  virtual bool SetAchievement(const char* name) = 0;
  virtual bool ClearAchievement(const char* name) = 0;
  // Stores every change; the outcome arrives as a UserStatsStored event.
  virtual bool StoreStats() = 0;
};

// The user's cloud files: flat names, read and written whole.
class IOnlineRemoteStorage {
public:
  virtual ~IOnlineRemoteStorage() = default;
  // Replaces the whole file; false when refused (bad name, no room, write failure), and
  // then the stored file, if any, is untouched.
  virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
  // Reads at most `size` bytes from the start; the number read (0 for a missing file).
  virtual int32_t FileRead(const char* name, void* buffer, int32_t size) = 0;
  virtual bool FileExists(const char* name) = 0;
  // 0 for a missing file.
  virtual int32_t GetFileSize(const char* name) = 0;
  virtual int32_t GetFileCount() = 0;
  // The name and size of file `index` (0 to count-1) in name order; empty name outside.
  virtual std::string GetFileNameAndSize(int32_t index, int32_t* size) = 0;
  virtual bool GetQuota(uint64_t* total, uint64_t* available) = 0;
  // Why the last FileWrite was refused, in the system's words; "" when it was not or the
  // backend cannot tell.
  virtual std::string LastWriteFailure() const { return {}; }
};

// --- Lobbies -----------------------------------------------------------------------------

enum class OnlineLobbyType : uint8_t { Private = 0, FriendsOnly = 1, Public = 2, Invisible = 3 };

// Comparisons of list filters: the lobby's value against the filter's.
enum class OnlineLobbyComparison : int8_t {
  EqualOrLess = -2,
  Less = -1,
  Equal = 0,
  Greater = 1,
  EqualOrGreater = 2,
  NotEqual = 3,
};

enum class OnlineLobbyDistance : uint8_t { Close = 0, Default = 1, Far = 2, Worldwide = 3 };

// Lobbies: a member limit, text data by key set by the owner, a game server and a joinable
// flag. Lists hold only public, joinable lobbies that are not full and pass every filter
// added since the last RequestLobbyList (filters apply to one request, then are cleared).
class IOnlineMatchmaking {
public:
  virtual ~IOnlineMatchmaking() = default;
  // LobbyCreated; the creator is the owner and the only member. maxMembers 1 to 250.
  virtual OnlineCall CreateLobby(OnlineLobbyType type, int maxMembers) = 0;
  // LobbyEnter. A non-joinable lobby answers NotAllowed and locked; a full one Full.
  virtual OnlineCall JoinLobby(uint64_t lobby) = 0;
  // Leaving the last member deletes the lobby; the owner leaving hands the lobby on.
  virtual void LeaveLobby(uint64_t lobby) = 0;

  // A numeric filter reads the lobby's value as a decimal number (0 when missing). String
  // filters compare the whole text (Equal and NotEqual only).
  virtual void AddRequestLobbyListStringFilter(const char* key, const char* value, OnlineLobbyComparison cmp) = 0;
  virtual void AddRequestLobbyListNumericalFilter(const char* key, int value, OnlineLobbyComparison cmp) = 0;
  virtual void AddRequestLobbyListDistanceFilter(OnlineLobbyDistance distance) = 0;
  // At most this many lobbies in the list (default 50).
  virtual void AddRequestLobbyListResultCountFilter(int count) = 0;
  // LobbyMatchList; the list stays readable until the next one arrives.
  virtual OnlineCall RequestLobbyList() = 0;
  // Lobby `index` of the last list; 0 outside it.
  virtual uint64_t GetLobbyByIndex(int index) = 0;

  // Data of a lobby in the last list or one this user is in; "" for a missing key or an
  // unknown lobby. Keys and values are at most 255 bytes each.
  virtual std::string GetLobbyData(uint64_t lobby, const char* key) = 0;
  // Only the owner; false otherwise (or for an over-long key or value).
  virtual bool SetLobbyData(uint64_t lobby, const char* key, const char* value) = 0;
  // Asks for a lobby's data; a LobbyDataUpdate event follows once it is known. False for a
  // lobby the services cannot ask about, or when they cannot ask now (the hub, which asks for
  // one no list showed, while it logs on; no update follows when there is no such lobby).
  virtual bool RequestLobbyData(uint64_t lobby) = 0;
  virtual int GetNumLobbyMembers(uint64_t lobby) = 0;
  // Members only while this user is in the lobby; 0 outside.
  virtual uint64_t GetLobbyMemberByIndex(uint64_t lobby, int index) = 0;
  virtual int GetLobbyMemberLimit(uint64_t lobby) = 0;
  virtual uint64_t GetLobbyOwner(uint64_t lobby) = 0;
  // Only the owner. ip and port as stored by the caller (published, never interpreted).
  virtual void SetLobbyGameServer(uint64_t lobby, uint32_t ip, uint16_t port, uint64_t server) = 0;
  // False when the lobby has no game server.
  virtual bool GetLobbyGameServer(uint64_t lobby, uint32_t* ip, uint16_t* port, uint64_t* server) = 0;
  // Only the owner.
  virtual bool SetLobbyJoinable(uint64_t lobby, bool joinable) = 0;
  // The user is offered the lobby (LobbyInviteReceived, or GameLobbyJoinRequested once accepted
  // in an overlay); only a member may invite.
  virtual bool InviteUserToLobby(uint64_t lobby, uint64_t user) = 0;
  // The player accepts an invitation offered by LobbyInviteReceived: GameLobbyJoinRequested
  // follows at the next pump. False, and nothing follows, for a lobby this user was not offered.
  virtual bool AcceptLobbyInvitation(uint64_t lobby) {
    (void)lobby;
    return false;
  }
};

// --- Peer-to-peer packets ----------------------------------------------------------------

inline constexpr uint32_t kOnlineMaxPacket = 1200;

enum class OnlineP2PSend : uint8_t { Unreliable = 0, UnreliableNoDelay = 1, Reliable = 2, ReliableWithBuffering = 3 };

// Packets between users, addressed by user id. The service stamps the sender: a packet
// read carries the id of the user who sent it, never one the sender chose. Packets from a
// user this one has neither sent to nor accepted are held, and P2PSessionRequest is posted
// once, until AcceptP2PSessionWithUser. Unreliable packets may be lost, duplicated or
// reordered.
class IOnlineNetworking {
public:
  virtual ~IOnlineNetworking() = default;
  // False (nothing sent) for size 0, size above kOnlineMaxPacket, or an invalid user id.
  virtual bool SendP2PPacket(uint64_t remote, const void* data, uint32_t size, OnlineP2PSend type, int channel) = 0;
  // The size of the next readable packet on the channel.
  virtual bool IsP2PPacketAvailable(uint32_t* size, int channel) = 0;
  // Takes the next packet: at most `capacity` bytes are copied (the rest is lost), *size the
  // bytes copied, *remote the sender. False when none is waiting.
  virtual bool ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t* size, uint64_t* remote, int channel) = 0;
  virtual bool AcceptP2PSessionWithUser(uint64_t remote) = 0;
  virtual bool CloseP2PSessionWithUser(uint64_t remote) = 0;
};

// --- Leaderboards ------------------------------------------------------------------------

enum class OnlineLeaderboardRequest : uint8_t {
  Global = 0,          // ranks start to end (ranks count from 1)
  GlobalAroundUser = 1,  // start to end relative to the user's rank (the user is 0)
  Friends = 2,         // the user and the user's friends; start and end ignored
};

enum class OnlineLeaderboardUpload : uint8_t {
  KeepBest = 1,    // a worse score leaves the stored one
  ForceUpdate = 2, // the score replaces the stored one
};

inline constexpr int kOnlineMaxLeaderboardDetails = 64;

struct OnlineLeaderboardEntry {
  uint64_t userId = 0;
  int32_t globalRank = 0;
  int32_t score = 0;
  int32_t detailCount = 0;  // details stored with the score
};

// Boards are kept by the service (the hub serves the game's seven; the sim world those a
// test adds), found by name and named by a handle (never 0).
// Downloaded entries are sorted by rank (score descending; equal scores by the earlier
// upload) and their handle stays valid until the services shut down or 8 later downloads
// arrived.
class IOnlineLeaderboards {
public:
  virtual ~IOnlineLeaderboards() = default;
  // LeaderboardFindResult, with board 0 for a name the service does not keep (the empty
  // name included). 0 (no call) for a null or over-long (above 128 bytes) name.
  virtual OnlineCall FindLeaderboard(const char* name) = 0;
  // LeaderboardScoresDownloaded. 0 for an unknown board.
  virtual OnlineCall DownloadLeaderboardEntries(uint64_t board, OnlineLeaderboardRequest request, int start, int end) = 0;
  // Entry `index` of a download, with at most detailCapacity of its details; false outside.
  virtual bool GetDownloadedLeaderboardEntry(uint64_t entries, int index, OnlineLeaderboardEntry* entry,
                                             int32_t* details, int detailCapacity) = 0;
  // LeaderboardScoreUploaded. At most kOnlineMaxLeaderboardDetails details; 0 for more or
  // an unknown board.
  virtual OnlineCall UploadLeaderboardScore(uint64_t board, OnlineLeaderboardUpload method, int32_t score,
                                            const int32_t* details, int detailCount) = 0;
  // How many users have a score on the board; -1 for an unknown board.
  virtual int GetLeaderboardEntryCount(uint64_t board) = 0;
};

class IOnline {
public:
  virtual ~IOnline() = default;

  // Starts the services for the application `appId`; false when they cannot start (the
  // object then answers null from every accessor).
  virtual bool Init(uint32_t appId) = 0;
  // Stops them; queued events are dropped.
  virtual void Shutdown() = 0;

  virtual IOnlineUser* User() = 0;
  virtual IOnlineFriends* Friends() = 0;
  virtual IOnlineUtils* Utils() = 0;
  virtual IOnlineUserStats* UserStats() = 0;
  virtual IOnlineRemoteStorage* RemoteStorage() = 0;
  virtual IOnlineMatchmaking* Matchmaking() = 0;
  virtual IOnlineNetworking* Networking() = 0;
  virtual IOnlineLeaderboards* Leaderboards() = 0;

  virtual OnlineCallbacks& Callbacks() = 0;
};

} // namespace XK
