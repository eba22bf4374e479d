#pragma once
// A profile's achievements record: the way the rules, the players, the rating code and
// the front end award the twelve achievements and set "ELO_STAT". Only the record of the
// profile active when the data loads gets a service (Init); the others ignore awards and
// answer false or 0. The service accepts unlocks only once the user's stored stats have
// arrived (platform/online/achievements.h).
//
// The free functions take the record (may be null) and the controller bound to the
// profile; with a null record or controller -3 they do nothing and answer false or 0.
// Threads: main thread (Init on the loading thread).

#include <cstdint>
#include <memory>

#include "platform/online/achievements.h"

namespace XK {

class CPlayerProfile;

inline constexpr int kAchievementCount = 12;
inline constexpr int32_t kEloStatId = 1;
inline constexpr const char* kEloStatName = "ELO_STAT";
// A controller number that never belongs to a player of this machine.
inline constexpr int kNoLocalController = -3;

class CProfileAchievements {
public:
  explicit CProfileAchievements(CPlayerProfile* owner) : profile(owner) {}
  ~CProfileAchievements();
  CProfileAchievements(const CProfileAchievements&) = delete;
  CProfileAchievements& operator=(const CProfileAchievements&) = delete;

  // Makes the service, initialises it and registers "ACHIEVEMENT_1".."ACHIEVEMENT_12" with
  // bits 1 << (n - 1) and "ELO_STAT" with id 1.
  void Init(uint32_t platformIdentity);
  // Once a frame: runs the service's update.
  void Update();
  // Drops the service (before the online services shut down).
  void Release();

  CPlayerProfile* profile;
  std::unique_ptr<IAchievementsAndStats> service;
};

// Asks the service to unlock the achievement of these bits; true (also without a service).
bool AwardAchievement(CProfileAchievements* record, int controller, int32_t bits);
// The service's answer; false without a service.
bool SetAchievementStat(CProfileAchievements* record, int controller, int32_t statId, int32_t value);
// 0 without a service.
int32_t GetAchievementStat(CProfileAchievements* record, int controller, int32_t statId);
// Whether the achievement of bit (1 << value when isIndex, else value) is unlocked; an
// index outside 0-30 answers false.
bool HasAchievement(CProfileAchievements* record, int controller, int32_t value, bool isIndex);
// Asks the service to clear the achievement of bit 1 << index (index 0-30).
void ClearAchievement(CProfileAchievements* record, int controller, int32_t index);
// Opens the overlay's achievements page.
void ShowAchievements();

} // namespace XK
