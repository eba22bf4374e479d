/*
 * Runs the achievement functions against simulated online services, comparing what a profile
 * reports with what the simulated server holds. Awards are given as a bit, while queries take an
 * index or a bit depending on their last argument. The fixture initialises one profile and leaves
 * the other without a service; Frame passes updates and callbacks along between an award and its
 * checks.
 */
#include <gtest/gtest.h>

#include "game/profiles/player_profile.h"
#include "game/profiles/tests/profile_test_support.h"
#include "platform/online/achievements.h"

namespace XK {
namespace {

class ProfileAchievementsTest : public Test::SimServices {
protected:
  ProfileAchievementsTest() {
    active.achievements.Init(0);
    xk_Steam_RunCallbacks();  // the stored stats arrive
  }
  ~ProfileAchievementsTest() override { active.achievements.Release(); }
  void Frame() {
    active.achievements.Update();
    xk_Steam_RunCallbacks();
  }
  // Only active gets Init; other stays without a service for the tests that need that case.
  CPlayerProfile active, other;
};

TEST_F(ProfileAchievementsTest, TheTwelveAchievementsAndTheStatisticAreRegistered) {
  EXPECT_EQ(active.achievements.service->GetAchievementCount(), 12);
  // Achievement n has bit 1 << (n - 1), so number 4 is awarded with 8 and later queried as index
  // 3.
  for (int n = 1; n <= 12; ++n) EXPECT_TRUE(AwardAchievement(&active.achievements, 0, 1 << (n - 1)));
  Frame();
  Frame();
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(sim->server.achievements["ACHIEVEMENT_" + std::to_string(n)]);
    EXPECT_TRUE(HasAchievement(&active.achievements, 0, n - 1, true));
  }
  EXPECT_TRUE(SetAchievementStat(&active.achievements, 0, kEloStatId, 1650));
  EXPECT_EQ(sim->server.stats["ELO_STAT"], 1650);
  EXPECT_EQ(GetAchievementStat(&active.achievements, 0, kEloStatId), 1650);
}

TEST_F(ProfileAchievementsTest, IndexAndBitNameTheSameAchievement) {
  AwardAchievement(&active.achievements, 0, 8);
  Frame();
  Frame();
  EXPECT_TRUE(HasAchievement(&active.achievements, 0, 3, true));
  EXPECT_TRUE(HasAchievement(&active.achievements, 0, 8, false));
  // Read as an index, 8 means the ninth achievement, which was not awarded.
  EXPECT_FALSE(HasAchievement(&active.achievements, 0, 8, true));  // bit 256
  // Includes 31 and 32, the edges where shifting a 32-bit value by the index becomes a problem.
  for (int bad : {-1, 31, 32, 1000}) EXPECT_FALSE(HasAchievement(&active.achievements, 0, bad, true));
  ClearAchievement(&active.achievements, 0, 40);  // out of range: nothing
  ClearAchievement(&active.achievements, 0, 3);
  EXPECT_FALSE(HasAchievement(&active.achievements, 0, 8, false));
}

TEST_F(ProfileAchievementsTest, NoRecordNoServiceOrNoLocalControllerDoNothing) {
  EXPECT_FALSE(AwardAchievement(&active.achievements, kNoLocalController, 8));
  EXPECT_FALSE(AwardAchievement(nullptr, 0, 8));
  EXPECT_TRUE(AwardAchievement(&other.achievements, 0, 8));  // no service: accepted, nothing unlocked
  Frame();
  Frame();
  EXPECT_FALSE(sim->server.achievements.count("ACHIEVEMENT_4"));
  EXPECT_FALSE(HasAchievement(&other.achievements, 0, 8, false));
  EXPECT_FALSE(SetAchievementStat(&other.achievements, 0, kEloStatId, 5));
  EXPECT_EQ(GetAchievementStat(nullptr, 0, kEloStatId), 0);
  EXPECT_FALSE(SetAchievementStat(&active.achievements, kNoLocalController, kEloStatId, 5));
  // Has no expectation: it passes by returning without a service.
  ClearAchievement(&other.achievements, 0, 3);
}

TEST_F(ProfileAchievementsTest, ShowAchievementsOpensItsOverlayPage) {
  // Set before the call, so that the overlay request has a friends service to reach.
  sim->hasFriends = true;
  ShowAchievements();
  EXPECT_EQ(sim->overlayPages, std::vector<std::string>{"Achievements"});
}

} // namespace
} // namespace XK
