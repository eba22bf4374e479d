/*
 * Checks the achievements and statistics service against the sim backend, and then against the
 * local backend across two processes. The fixture installs a fresh sim, starts the online layer
 * and registers two achievements and one statistic. Tests then step time by hand: Initialise or
 * Update makes requests and stores, and xk_Steam_RunCallbacks delivers the answers, so the order
 * of these calls decides what the service knows at each check. The sim's `server` snapshot shows
 * what really reached the backend.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "engine/foundation/core/error.h"
#include "platform/online/achievements.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_startup.h"
#include "platform/online/sim/sim_online.h"
#include "platform/online/tests/online_test_support.h"

namespace XK {
namespace {

// Has bits above the low 24, so the id in events, 0x654321, differs from it and mixing up the two
// would show.
constexpr uint32_t kAppId = 0x7654321;
constexpr uint64_t kGameId = kAppId & 0xFFFFFF;  // what the events carry

class AchievementsTest : public ::testing::Test {
protected:
  AchievementsTest() {
    auto backend = std::make_unique<SimOnline>();
    // A borrowed pointer, taken before ownership moves to the online layer; it lets tests change
    // the backend while the service runs. The backend has to be in place before the startup below.
    sim = backend.get();
    xk_Online_UseBackend(std::move(backend));
    EXPECT_EQ(xk_Steam_Startup(kAppId, nullptr), 0);
    service.reset(xk_CreateAchievements());
    service->AddAchievement("ACHIEVEMENT_1", 1);
    service->AddAchievement("ACHIEVEMENT_4", 8);
    service->AddStat("ELO_STAT", 1);
  }
  ~AchievementsTest() override {
    // The service goes first, while the backend is still up.
    service.reset();
    xk_Steam_Shutdown();
  }
  // One frame: the update, then the event pump.
  void Frame() {
    service->Update();
    xk_Steam_RunCallbacks();
  }

  SimOnline* sim = nullptr;
  std::unique_ptr<IAchievementsAndStats> service;
};

TEST_F(AchievementsTest, UnlocksAreRefusedUntilStatsArriveThenStoredAndReadBack) {
  ASSERT_EQ(service->Initialise(0), 0);
  EXPECT_FALSE(service->SetAchievement(8));  // requested, not yet arrived
  // count is used because operator[] would itself add the entry whose absence is being checked.
  EXPECT_FALSE(sim->server.achievements.count("ACHIEVEMENT_4"));
  xk_Steam_RunCallbacks();
  EXPECT_TRUE(service->SetAchievement(8));
  EXPECT_TRUE(service->SetAchievement(8));  // state still 0 until read again: asks again
  EXPECT_FALSE(service->IsAchievementUnlocked(8));
  EXPECT_FALSE(service->SetAchievement(2));  // not registered
  Frame();  // stores
  EXPECT_TRUE(sim->server.achievements["ACHIEVEMENT_4"]);
  Frame();  // requests again and reads the states
  EXPECT_TRUE(service->IsAchievementUnlocked(8));
  EXPECT_TRUE(service->IsAchievementSet(8));
  // Refused now, unlike the repeat before the store, because the state read back already says
  // unlocked.
  EXPECT_FALSE(service->SetAchievement(8));
  EXPECT_FALSE(service->IsAchievementUnlocked(1));

  EXPECT_TRUE(service->ClearAchievement(8));
  // A clear shows in the service's own state at once, while the server changes only with the next
  // frame's store.
  EXPECT_FALSE(service->IsAchievementSet(8));
  EXPECT_FALSE(service->ClearAchievement(8));
  Frame();
  EXPECT_FALSE(sim->server.achievements["ACHIEVEMENT_4"]);
}

TEST_F(AchievementsTest, RegistrationKeepsTheFirstName) {
  service->AddAchievement("OTHER", 1);
  CSteamAchievementDetails details;
  details.SetId(8);
  details.SetName("OTHER");
  service->AddAchievementDetails(details);
  details.SetId(16);
  service->AddAchievementDetails(details);
  // The fixture's two achievements plus id 16 make 3; the repeats of ids 1 and 8 add nothing, and
  // the statistic is not counted.
  EXPECT_EQ(service->GetAchievementCount(), 3);
  ASSERT_EQ(service->Initialise(0), 0);
  xk_Steam_RunCallbacks();
  service->SetAchievement(1);
  Frame();
  EXPECT_TRUE(sim->server.achievements["ACHIEVEMENT_1"]);
  // Only id 16 carries this name and it is never unlocked, so an entry here would mean that id 1
  // had lost its first name.
  EXPECT_FALSE(sim->server.achievements.count("OTHER"));
}

TEST_F(AchievementsTest, AFailedRequestIsRepeatedAndAFailedStoreRetried) {
  bool serviceUp = false;
  // The hook captures serviceUp by reference, so the test can bring the service back without
  // replacing the hook. Data is filled in even on failure, so the returned false alone must keep
  // the service from using it.
  sim->stats.load = [&](OnlineStatsSnapshot* out) {
    *out = sim->server;
    return serviceUp;
  };
  ASSERT_EQ(service->Initialise(0), 0);
  xk_Steam_RunCallbacks();
  EXPECT_FALSE(service->SetAchievement(1));
  serviceUp = true;
  Frame();  // asks again
  ASSERT_TRUE(service->SetAchievement(1));

  int stores = 0;
  sim->stats.save = [&](const OnlineStatsSnapshot& values) {
    // Calls 1 and 2 fail and leave the server untouched; call 3 stores.
    if (++stores < 3) return kOnlineResultFail;
    sim->server = values;
    return kOnlineResultOk;
  };
  Frame();
  Frame();
  // Each frame makes one attempt, so two have failed by now and the unlock must still be pending
  // in the service.
  EXPECT_FALSE(sim->server.achievements["ACHIEVEMENT_1"]);
  Frame();  // the third try is accepted
  EXPECT_EQ(stores, 3);
  EXPECT_TRUE(sim->server.achievements["ACHIEVEMENT_1"]);
}

TEST_F(AchievementsTest, AStoreTheServiceRevertsReReadsEveryState) {
  sim->server.achievements["ACHIEVEMENT_1"] = true;
  ASSERT_EQ(service->Initialise(0), 0);
  xk_Steam_RunCallbacks();
  ASSERT_TRUE(service->IsAchievementUnlocked(1));
  ASSERT_TRUE(service->ClearAchievement(1));
  // The hook rejects the store without touching `server`, where the achievement is still unlocked.
  // The clear made locally must therefore give way to the state read back.
  sim->stats.save = [](const OnlineStatsSnapshot&) { return kOnlineResultInvalidParam; };
  service->Update();
  xk_Steam_RunCallbacks();
  EXPECT_TRUE(service->IsAchievementUnlocked(1));  // read back from the service
}

TEST_F(AchievementsTest, EventsOfAnotherGameChangeNothing) {
  sim->server.achievements["ACHIEVEMENT_1"] = true;
  ASSERT_EQ(service->Initialise(0), 0);
  sim->Callbacks().Run();  // drop the real answer...
  // The replacement has seen no answer, so it knows no states until an event makes it read them.
  service.reset(xk_CreateAchievements());
  service->AddAchievement("ACHIEVEMENT_1", 1);
  sim->loggedOn = false;  // ... and make no new request
  ASSERT_EQ(service->Initialise(0), 0);
  // Both events would have an effect if they carried the right game id: one reads the states, the
  // other reports a rejected store.
  sim->Callbacks().Post({.kind = OnlineEventKind::UserStatsReceived, .gameId = kGameId + 1, .result = kOnlineResultOk});
  sim->Callbacks().Post({.kind = OnlineEventKind::UserStatsStored, .gameId = kGameId + 1, .result = kOnlineResultInvalidParam});
  xk_Steam_RunCallbacks();
  EXPECT_FALSE(service->IsAchievementUnlocked(1));
  // The same event as the first one but with this game's id, which shows that the id alone kept
  // the earlier one out.
  sim->Callbacks().Post({.kind = OnlineEventKind::UserStatsReceived, .gameId = kGameId, .result = kOnlineResultOk});
  xk_Steam_RunCallbacks();
  EXPECT_TRUE(service->IsAchievementUnlocked(1));
}

TEST_F(AchievementsTest, StatisticsAreSetAndStoredAtOnce) {
  ASSERT_EQ(service->Initialise(0), 0);
  EXPECT_EQ(service->GetStat(1), 0);
  xk_Steam_RunCallbacks();
  EXPECT_TRUE(service->SetStat(1, 1712));
  // No frame runs between the set and this check: unlike an unlock, a statistic reaches the server
  // within SetStat.
  EXPECT_EQ(sim->server.stats["ELO_STAT"], 1712);
  EXPECT_EQ(service->GetStat(1), 1712);
  EXPECT_FALSE(service->SetStat(2, 5));
  // Zero is also the answer for an unregistered id, so it does not tell an unknown statistic from
  // one whose value is 0.
  EXPECT_EQ(service->GetStat(2), 0);
}

TEST_F(AchievementsTest, WithoutStatisticsOrUserTheServiceStaysUninitialised) {
  sim->hasUserStats = false;
  EXPECT_EQ(service->Initialise(0), ERR_UNSUPPORTED);
  EXPECT_FALSE(service->IsInitialised());
  // Updating and pumping an uninitialised service must do no harm, and must not initialise it
  // either.
  Frame();
  EXPECT_FALSE(service->SetAchievement(1));
  EXPECT_FALSE(service->IsAchievementSet(1));
  EXPECT_FALSE(service->SetStat(1, 3));
  // Statistics are restored so that the missing user is the only cause of the second failure.
  sim->hasUserStats = true;
  sim->hasUser = false;
  EXPECT_EQ(service->Initialise(0), ERR_UNSUPPORTED);
}

TEST_F(AchievementsTest, NotLoggedOnRequestsOnceTheUserIs) {
  sim->loggedOn = false;
  // Being logged off is not an error for Initialise; the request is merely put off.
  ASSERT_EQ(service->Initialise(0), 0);
  Frame();
  EXPECT_FALSE(service->SetAchievement(1));
  sim->loggedOn = true;
  // One frame is enough: its update makes the request and its pump delivers the answer.
  Frame();
  EXPECT_TRUE(service->SetAchievement(1));
}

// The local backend keeps what was stored in the user's data directory: a second process
// (a restart of the program) reads it back.
TEST(LocalAchievements, AnUnlockLastsAcrossARestart) {
  // Both scopes are set up before the fork, so child and parent use the same directory and
  // backend.
  XK::Test::ScopedUserDir userDir;
  XK::Test::ScopedEnv backend("TOLMARAN_ONLINE", "local");
  // Runs in the child, where a failed assertion would not reach the parent's test, so each exit
  // code names a stage: 2 for startup, 3 for initialising or an unlock accepted too early, 4 for
  // setting values. _exit also skips the exit handlers inherited from the test program.
  const auto unlockInChild = [] {
    if (xk_Steam_Startup(kAppId, nullptr) != 0) _exit(2);
    std::unique_ptr<IAchievementsAndStats> service(xk_CreateAchievements());
    service->AddAchievement("ACHIEVEMENT_12", 2048);
    service->AddStat("ELO_STAT", 1);
    if (service->Initialise(0) != 0 || service->SetAchievement(2048)) _exit(3);  // refused before arrival
    xk_Steam_RunCallbacks();
    if (!service->SetAchievement(2048) || !service->SetStat(1, 1650)) _exit(4);
    service->Update();
    xk_Steam_RunCallbacks();
    service.reset();
    xk_Steam_Shutdown();
    _exit(0);
  };
  // The parent has not started the online layer in this test yet, so what it reads later comes
  // from storage and not from memory shared with the child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) unlockInChild();
  int status = 0;
  // The child must have finished before the parent starts up, or its store might not be there to
  // read.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  ASSERT_EQ(xk_Steam_Startup(kAppId, nullptr), 0);
  {
    // The inner block destroys the service before the shutdown that follows it.
    std::unique_ptr<IAchievementsAndStats> service(xk_CreateAchievements());
    service->AddAchievement("ACHIEVEMENT_12", 2048);
    service->AddAchievement("ACHIEVEMENT_1", 1);
    service->AddStat("ELO_STAT", 1);
    ASSERT_EQ(service->Initialise(0), 0);
    xk_Steam_RunCallbacks();
    EXPECT_TRUE(service->IsAchievementUnlocked(2048));
    // Registered here but never unlocked by the child, so it shows that states are read one by one
    // and not all taken as unlocked.
    EXPECT_FALSE(service->IsAchievementUnlocked(1));
    EXPECT_EQ(service->GetStat(1), 1650);
  }
  xk_Steam_Shutdown();
}

} // namespace
} // namespace XK
