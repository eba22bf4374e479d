/*
 * Passes achievement and stat requests from a profile's record to the platform service that the
 * record owns. Until Init has made that service, and again after Release, the record has none and
 * the free functions fall back to fixed answers. Achievements are identified by bit masks: Init
 * registers one bit for each, and the index-based calls rebuild it with a shift.
 */
#include "game/profiles/profile_achievements.h"

#include <string>

#include "platform/online/achievements.h"
#include "platform/online/online_startup.h"

namespace XK {
namespace {

constexpr int kAchievementsOverlayPage = 5;

IAchievementsAndStats* ServiceOf(CProfileAchievements* record, int controller) {
  if (!record || controller == kNoLocalController) return nullptr;
  return record->service.get();
}

// Stops at 30 because a shift by 31 would reach the sign bit of the int32_t masks.
bool IsBitIndex(int32_t index) { return index >= 0 && index < 31; }

} // namespace

CProfileAchievements::~CProfileAchievements() = default;

void CProfileAchievements::Init(uint32_t platformIdentity) {
  service.reset(xk_CreateAchievementsAndStats());
  if (!service) return;
  service->Initialise(platformIdentity);
  for (int n = 1; n <= kAchievementCount; ++n) {
    const std::string name = "ACHIEVEMENT_" + std::to_string(n);
    // The bit index is one below the number in the name: ACHIEVEMENT_1 gets 1 and ACHIEVEMENT_12
    // gets 2048.
    service->AddAchievement(name.c_str(), int32_t{1} << (n - 1));
  }
  service->AddStat(kEloStatName, kEloStatId);
}

void CProfileAchievements::Update() {
  if (service) service->Update();
}

void CProfileAchievements::Release() { service.reset(); }

// Tests the record itself instead of calling ServiceOf, since a missing service still counts as
// success here; true therefore doesn't show that anything was unlocked.
bool AwardAchievement(CProfileAchievements* record, int controller, int32_t bits) {
  if (!record || controller == kNoLocalController) return false;
  if (IAchievementsAndStats* service = record->service.get()) service->SetAchievement(bits);
  return true;
}

bool SetAchievementStat(CProfileAchievements* record, int controller, int32_t statId, int32_t value) {
  IAchievementsAndStats* service = ServiceOf(record, controller);
  return service && service->SetStat(statId, value);
}

int32_t GetAchievementStat(CProfileAchievements* record, int controller, int32_t statId) {
  IAchievementsAndStats* service = ServiceOf(record, controller);
  return service ? service->GetStat(statId) : 0;
}

bool HasAchievement(CProfileAchievements* record, int controller, int32_t value, bool isIndex) {
  IAchievementsAndStats* service = ServiceOf(record, controller);
  // Only an index is range-checked, since it becomes a shift count: index 3 asks for mask 8, while
  // a plain value goes through as it is.
  if (!service || (isIndex && !IsBitIndex(value))) return false;
  return service->IsAchievementUnlocked(isIndex ? int32_t{1} << value : value);
}

void ClearAchievement(CProfileAchievements* record, int controller, int32_t index) {
  IAchievementsAndStats* service = ServiceOf(record, controller);
  if (service && IsBitIndex(index)) service->ClearAchievement(int32_t{1} << index);
}

void ShowAchievements() { xk_Steam_ActivateOverlay(kAchievementsOverlayPage); }

} // namespace XK
