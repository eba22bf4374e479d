#pragma once
// Achievements and statistics for the game: XK::IAchievementsAndStats over the online
// layer's user statistics (online.h). The game names achievements and statistics by
// integer ids (achievement ids are bits); the object maps each id to the name registered
// for it and keeps a state per achievement that mirrors the service's: 0 not unlocked,
// 2 unlocked (any non-zero state counts as set).
//
// Nothing is accepted before the user's stored stats have arrived: the object requests
// them at initialisation (when logged on) and again from Update until they come, and
// every achievement operation answers false until then. An unlock is sent to the service
// and stored by the next Update; the local state becomes 2 only when the stats are read
// again (after a successful store, or when the service reports that it put values back).
// A failed store is retried each frame.
//
// Ownership: xk_CreateAchievements' object belongs to the caller (delete it, before the
// online services shut down). Threads: main thread; the event handlers run inside
// xk_Steam_RunCallbacks.

#include <cstdint>
#include <map>
#include <string>

namespace XK {

class IOnline;
class IOnlineUser;
class IOnlineUserStats;
struct OnlineEvent;

inline constexpr int kAchievementStateLocked = 0;
inline constexpr int kAchievementStateUnlocked = 2;

class IAchievementAndStatDetails {
public:
  virtual ~IAchievementAndStatDetails() = default;
  virtual int32_t GetId() const = 0;
  virtual int32_t GetState() const = 0;
  virtual const std::string& GetName() const = 0;
  virtual void SetId(int32_t id) = 0;
  virtual void SetState(int32_t state) = 0;
  virtual void SetName(const std::string& name) = 0;
};

class CSteamAchievementDetails final : public IAchievementAndStatDetails {
public:
  int32_t GetId() const override { return m_id; }
  int32_t GetState() const override { return m_state; }
  const std::string& GetName() const override { return m_name; }
  void SetId(int32_t id) override { m_id = id; }
  void SetState(int32_t state) override { m_state = state; }
  void SetName(const std::string& name) override { m_name = name; }

private:
  int32_t m_id = -1;
  std::string m_name;
  int32_t m_state = kAchievementStateLocked;
};

class IAchievementsAndStats {
public:
  virtual ~IAchievementsAndStats() = default;
  // 0, or 69 (ERR_UNSUPPORTED) without the platform's statistics or user interface.
  virtual int Initialise(uint32_t platformIdentity) = 0;
  // Once a frame.
  virtual void Update() = 0;
  // Registers an id; an id already registered keeps its first name.
  virtual void AddAchievement(const char* name, int32_t id) = 0;
  virtual void AddAchievementDetails(const IAchievementAndStatDetails& details) = 0;
  // Asks the service to unlock; false before the stats arrived, for an unknown id or one
  // whose state is not 0, or when the service refuses.
  virtual bool SetAchievement(int32_t id) = 0;
  // Asks the service to clear a set achievement; its state becomes 0 at once.
  virtual bool ClearAchievement(int32_t id) = 0;
  virtual bool IsAchievementSet(int32_t id) const = 0;
  virtual bool IsAchievementUnlocked(int32_t id) const = 0;
  virtual int GetAchievementCount() const = 0;
  virtual bool IsInitialised() const = 0;
  virtual void AddStat(const char* name, int32_t id) = 0;
  // Sets a registered statistic and stores it at once; the store's answer.
  virtual bool SetStat(int32_t id, int32_t value) = 0;
  // 0 for an unknown id or when the service cannot answer.
  virtual int32_t GetStat(int32_t id) = 0;
};

class CSteamAchievements final : public IAchievementsAndStats {
public:
  // Registers the event handlers with the running online services (none: no events).
  CSteamAchievements();
  ~CSteamAchievements() override;
  CSteamAchievements(const CSteamAchievements&) = delete;
  CSteamAchievements& operator=(const CSteamAchievements&) = delete;

  int Initialise(uint32_t platformIdentity) override;
  void Update() override;
  void AddAchievement(const char* name, int32_t id) override;
  void AddAchievementDetails(const IAchievementAndStatDetails& details) override;
  bool SetAchievement(int32_t id) override;
  bool ClearAchievement(int32_t id) override;
  bool IsAchievementSet(int32_t id) const override;
  bool IsAchievementUnlocked(int32_t id) const override;
  int GetAchievementCount() const override { return static_cast<int>(m_achievements.size()); }
  bool IsInitialised() const override { return m_initialised; }
  void AddStat(const char* name, int32_t id) override;
  bool SetStat(int32_t id, int32_t value) override;
  int32_t GetStat(int32_t id) override;

private:
  void OnStatsReceived(const OnlineEvent& event);
  void OnStatsStored(const OnlineEvent& event);
  // Reads every registered achievement's state from the service.
  void RefreshStates();
  const CSteamAchievementDetails* Find(int32_t id) const;

  IOnlineUserStats* m_stats = nullptr;
  IOnlineUser* m_user = nullptr;
  std::map<int32_t, CSteamAchievementDetails> m_achievements;
  std::map<int32_t, CSteamAchievementDetails> m_statistics;
  bool m_requested = false;
  bool m_stored = true;
  bool m_received = false;
  bool m_initialised = false;
  uint64_t m_gameId = 0;
  IOnline* m_online = nullptr;  // whose callbacks hold the handlers below
  int m_receivedCallback = 0;
  int m_storedCallback = 0;
  int m_achievementStoredCallback = 0;
};

} // namespace XK

// A new XK::CSteamAchievements (the caller deletes it).
XK::IAchievementsAndStats* xk_CreateAchievements();
// The same service, under the name the application's achievement model uses.
XK::IAchievementsAndStats* xk_CreateAchievementsAndStats();
