#pragma once
// The online-service layer: the platform the game's online services stand on (user,
// friends and overlay, utilities, user statistics, remote storage) and its event pump.
// The game reaches it through the xk_Steam_* functions (online_startup.h) and the service
// objects built over it; nothing above those calls a backend directly.
//
// Backends, chosen by name when the services start (online_backend.h):
//   null   start-up fails; the program runs as one without online services.
//   local  the default: one player on this machine. Cloud files, statistics and
//          achievements live in the user's data directory ("online/"); no lobbies.
//   sim    in-process, for tests: every answer and every failure is set by the test.
//
// An accessor that answers null means the platform has no such interface (a service
// object reports its error at initialisation). Events posted by a backend are queued and
// delivered only inside OnlineCallbacks::Run, on the main thread, in the order posted.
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
};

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
};

using OnlineCallback = std::function<void(const OnlineEvent&)>;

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
  size_t PendingCount() const { return m_queue.size(); }

private:
  struct Registration {
    OnlineEventKind kind;
    OnlineCallback handler;
  };
  std::map<int, Registration> m_handlers;
  std::vector<OnlineEvent> m_queue;
  // Shared by every backend, so a handle kept past a restart of the services never names
  // another holder's handler.
  static inline int s_nextHandle = 1;
};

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

  virtual OnlineCallbacks& Callbacks() = 0;
};

} // namespace XK
