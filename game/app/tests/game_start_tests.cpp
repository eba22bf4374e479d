// Game start, saved-game load and save through the application object, the exit-reason
// priority, the failed-load paths and the saved slot deleted after a human win.
#include "game/session/session_player.h"
#include "game/app/tests/app_harness.h"
#include "game/profiles/player_profile.h"
#include "game/save/save_record.h"
#include "game/rules/card_deck.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include "engine/foundation/time/clock.h"

#include "platform/online/online_backend.h"
#include "platform/online/online_startup.h"
#include "platform/online/sim/sim_online.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>

using namespace AppHarness;

namespace {

bool SawState(Harness& h, int state)
{
  std::lock_guard<std::mutex> hold(h.lock);
  return std::find(h.trace.begin(), h.trace.end(), state) != h.trace.end();
}

std::string BoardDigest(CGame& game)
{
  std::string out;
  for (const CContinent& continent : game.GetBoard().GetContinents())
    for (const CCountry& country : continent.GetCountries())
      out += std::to_string(country.GetOwner()) + ":" + std::to_string(country.GetTroops()) + " ";
  for (const CInGamePlayer* player : game.GetPlayers()) {
    out += "| P" + std::to_string(player->GetIndex()) + " cards";
    for (const CCard* card : player->GetHand())
      out += " " + std::to_string(card->GetIndex());
  }
  return out + " | current " + std::to_string(game.GetCurrentPlayer() ? game.GetCurrentPlayer()->GetIndex() : -1);
}

// The simulated online services hold the profile files for the length of a test.
struct StoredProfile {
  StoredProfile()
  {
    auto backend = std::make_unique<XK::SimOnline>();
    backend->hasFriends = false;
    online = backend.get();
    xk_Online_UseBackend(std::move(backend));
    started = xk_Steam_Startup(1, nullptr) == 0;
    XK::CPlayerProfile stored;
    stored.SetName("Ada");
    stored.saves.InitStorage();
    stored.saves.WriteProfile(stored);
  }
  ~StoredProfile() { xk_Steam_Shutdown(); }
  bool started = false;
  XK::SimOnline* online = nullptr;  // owned by the online layer until the shut-down
};

} // namespace

TEST(ExitReason, APendingReasonIsReplacedOnlyByAQuit)
{
  Harness h;
  struct Case {
    int pending, raised, kept;
  };
  const Case kCases[] = {{0, 4, 4}, {1, 4, 1}, {1, 5, 5}, {4, 1, 4}, {5, 6, 5}, {6, 5, 5}, {15, 16, 15}, {6, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.pending << " then " << c.raised);
    h.app->ClearExitReason();
    h.app->SetExitReason(c.pending);
    h.app->SetExitReason(c.raised);
    EXPECT_EQ(h.app->GetExitReason(), c.kept);
  }
}

TEST(GameStart, QuickStartSeatsThreeLocalHumans)
{
  Harness h(ContentFile, nullptr, true);
  h.PlayOneGame();
  h.app->Run();
  h.app->JoinWorkers();
  ASSERT_FALSE(h.app->HasFatal()) << h.app->GetFatalMessage();
  CPlayerSessionManager& seats = h.app->GetSessionPlayers();
  ASSERT_EQ(seats.GetPlayerCount(), 3);
  EXPECT_EQ(seats.GetPlayer(0)->GetNameText(), "Player 1");
  EXPECT_EQ(seats.GetPlayer(1)->GetNameText(), "Player 2");
  EXPECT_EQ(seats.GetPlayer(2)->GetNameText(), "Player 3");
  CGame* game = h.app->GetCurrentGame();
  ASSERT_NE(game, nullptr);
  ASSERT_EQ(game->GetPlayers().size(), 3u);
  for (const CInGamePlayer* player : game->GetPlayers())
    EXPECT_TRUE(player->IsLocalHuman());
  EXPECT_TRUE(game->IsHotSeat());
  EXPECT_FALSE(h.app->CanSaveGame()) << "a hot-seat game cannot be saved";
  EXPECT_TRUE(SawState(h, kAppInGame));
  h.app->Shutdown();
}

// The game takes no step once the application shows its end (state 13), but its clock runs on
// there, so the end-game delay the HUD waits out on it passes.
TEST(GameOver, TheGameClockRunsOnWhileTheEndIsShown)
{
  Harness h(ContentFile, nullptr, true);
  float atEnd = -1.0f, later = -1.0f;
  int passes = 0;
  h.frontEnd->onUpdate = [&] {
    const int state = h.app->GetAppState();
    CGame* game = h.app->GetCurrentGame();
    if (state == kAppStartScreen) {
      h.app->SetAppState(kAppStartGame);
    } else if (state == kAppInGame) {
      atEnd = game->GetGameTime();
      h.app->SetAppState(kAppGameOver);
    } else if (state == kAppGameOver && ++passes == 120) {
      later = game->GetGameTime();
      h.app->SetAppState(kAppQuit);
    }
  };
  h.app->Run();
  h.app->JoinWorkers();
  ASSERT_FALSE(h.app->HasFatal()) << h.app->GetFatalMessage();
  ASSERT_GE(atEnd, 0.0f);
  // A frame time of the engine a pass (30 ms before the engine's clock has run).
  EXPECT_NEAR(later - atEnd, 120 * XK::xk_Time_FrameSeconds(), 0.01f);
  EXPECT_GT(later - atEnd, 2.6f);
  h.app->Shutdown();
}

// A career mission's file gives the map and the seats: the player first, computer players
// named after their factions after it; a faction the game does not know is left unassigned.
TEST(GameStart, CareerMissionSeatsThePlayerAndTheMissionsComputerPlayers)
{
  XK::Test::TempDir missions;
  missions.Write("Missions/mission_4.txt", "[MAP]\n2\n[PLAYERS]\n3\n1\n0\n77\n");
  Harness h(
      [&missions](const char* name) {
        const std::string file(name);
        return file == "Missions\\mission_4.txt" ? (missions.Path() / "Missions/mission_4.txt").string() : ContentFile(name);
      },
      nullptr, true);
  h.frontEnd->onUpdate = [&h] {
    if (h.app->GetAppState() == kAppStartScreen) {
      h.app->GetGameSession().SetCareerMission(4);
      h.app->SetAppState(kAppStartGame);
    } else if (h.app->GetAppState() == kAppInGame) {
      h.app->SetAppState(kAppQuit);
    }
  };
  h.app->Run();
  h.app->JoinWorkers();
  CPlayerSessionManager& seats = h.app->GetSessionPlayers();
  ASSERT_EQ(seats.GetPlayerCount(), 3);
  EXPECT_EQ(seats.GetPlayer(0)->type, PLAYERTYPE_LOCAL_HUMAN);
  EXPECT_EQ(seats.GetPlayer(0)->GetFaction(), 1);
  EXPECT_EQ(seats.GetPlayer(1)->type, PLAYERTYPE_LOCAL_AI);
  EXPECT_EQ(seats.GetPlayer(1)->GetNameText(), h.app->GetFactions().FindById(0)->GetName());
  EXPECT_EQ(seats.GetPlayer(2)->GetFaction(), CSessionPlayerEntry::kNoFaction);
  EXPECT_EQ(h.app->GetGameSession().GetMapIndex(), 2);
  EXPECT_EQ(h.app->GetGameSession().GetGameType(), GAMETYPE_COMMAND_ROOM);
  // A mission that places no troops leaves its board to the automatic distribution.
  EXPECT_EQ(h.app->GetGameSession().GetSetupType(), 0);
  ASSERT_NE(h.app->GetCurrentGame(), nullptr);
  EXPECT_EQ(h.app->GetCurrentGame()->GetPlayers().size(), 3u);
  h.app->Shutdown();
}

// A game's end as the campaign sees it: a won career mission is recorded, and reported as a
// first completion only the first time; a loss, or a game left rather than played to its win,
// records the mission as played without undoing an earlier win; a game outside the campaign
// records nothing. The front end hears each result.
TEST(GameStart, TheEndOfACareerMissionIsRecordedForTheCampaign)
{
  constexpr int kMission = 2;
  struct Case {
    const char* name;
    int mission;
    bool wonBefore;
    bool winner;
    int endType;
    int recorded;  // the mission's result afterwards: -1 none, 0 played, 1 won
    bool firstCompletion;
  } const cases[] = {
      {"won", kMission, false, true, kExitGameWon, 1, true},
      {"won as the last player", kMission, false, true, kExitLastPlayer, 1, true},
      {"won again", kMission, true, true, kExitGameWon, 1, false},
      {"lost", kMission, false, false, kExitGameWon, 0, false},  // "played"
      {"lost after an earlier win", kMission, true, false, kExitLastPlayer, 1, false},
      {"left while ahead", kMission, false, true, 4, 0, false},
      {"no mission", -1, false, true, kExitGameWon, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.app->GetProfileManager().SelectProfile(0, "Ada");
    XK::CProfileData& data = h.app->GetProfileManager().GetActiveProfile()->data;
    if (c.wonBefore)
      data.SetMissionResult(kMission, 1, 1);
    h.app->GetGameSession().SetCareerMission(c.mission);
    h.app->RecordLocalPlayerEnd(c.winner, c.endType);
    EXPECT_EQ(data.GetMissionResult(kMission, 1), c.recorded);
    EXPECT_EQ(h.frontEnd->chapter, (StandInFrontEnd::Chapter{c.winner, c.firstCompletion, c.mission}));
  }
}

// The campaign is complete once the last of the content's missions is won, not an earlier one.
TEST(GameStart, TheCampaignIsCompleteWithItsLastMission)
{
  Harness h;
  h.app->GetProfileManager().SelectProfile(0, "Ada");
  XK::CProfileData& data = h.app->GetProfileManager().GetActiveProfile()->data;
  const int missions = h.app->CareerMissions();
  ASSERT_GT(missions, 5);
  for (int mission = 0; mission < missions - 1; ++mission)
    data.SetMissionResult(mission, 1, 1);
  EXPECT_FALSE(h.app->IsCampaignComplete());
  h.app->GetGameSession().SetCareerMission(missions - 1);
  h.app->RecordLocalPlayerEnd(true, kExitGameWon);
  EXPECT_TRUE(h.app->IsCampaignComplete());
}

// Asking for a slot that holds no saved game stays in the menus with the message; no worker
// is started, so the wait for one (state 8) is never entered.
TEST(GameStart, AnUnreadableSlotStaysInTheMenusWithItsMessage)
{
  Harness h;
  h.frontEnd->onUpdate = [&h] {
    if (h.app->GetAppState() == kAppStartScreen) {
      h.app->SetSaveSlotToLoad(1);
      h.app->SetAppState(kAppLoadSavedGame);
    } else if (h.app->GetAppState() == kAppFrontEnd) {
      h.app->SetAppState(kAppQuit);
    }
  };
  h.app->Run();
  h.app->Shutdown();
  EXPECT_LT(h.platform.frames.load(), FakePlatform::kFrameLimit) << "the loop waited for a worker that never ran";
  EXPECT_FALSE(SawState(h, kAppWaitGameBuilt));
  EXPECT_TRUE(SawState(h, kAppFrontEnd));
  EXPECT_EQ(h.frontEnd->messages, (std::vector<std::string>{"LOAD_PROFILE_FAILED"}));
}

// A slot that passed the check but cannot be applied returns to the menus with the message
// instead of beginning play without a game.
TEST(GameStart, ASavedGameThatCannotBeAppliedReturnsToTheMenus)
{
  Harness h(ContentFile, [](CHaldenHooks* hooks) { hooks->isSaveSlotValid = [](CHalden&, int) { return true; }; }, true);
  int startScreens = 0;
  h.frontEnd->onUpdate = [&] {
    if (h.app->GetAppState() != kAppStartScreen)
      return;
    // The message comes with the menus, on the start screen's first pass.
    if (++startScreens == 1)
      h.app->SetAppState(kAppLoadSavedGame);
    else if (startScreens == 3)
      h.app->SetAppState(kAppQuit);
  };
  h.app->Run();
  h.app->Shutdown();
  EXPECT_TRUE(SawState(h, kAppWaitGameBuilt));
  EXPECT_FALSE(SawState(h, kAppWaitBeginPlay));
  EXPECT_EQ(startScreens, 3);
  EXPECT_EQ(h.app->GetCurrentGame(), nullptr);
  EXPECT_EQ(h.frontEnd->messages, (std::vector<std::string>{"LOAD_PROFILE_FAILED"}));
}

// The profile steps and the game's record steps of the program.
void ProfileAndRecordHooks(CHaldenHooks* hooks)
{
  xk_App_ProfileHooks(hooks);
  xk_App_GameRecordHooks(hooks);
}

// A game saved in play is loaded back from the profile's slot with the same board, hands and
// current player and resumes with one human. Its end, here a computer player's win, deletes the
// slot it was resumed from and counts the game once: the slot can no longer be loaded.
TEST(GameStart, ASavedGameLoadsBackAndItsEndDeletesItsSlot)
{
  StoredProfile profile;
  ASSERT_TRUE(profile.started);
  Harness h(ContentFile, &ProfileAndRecordHooks, true);
  const int64_t startedAt = std::time(nullptr);
  int inGame = 0, startScreens = 0;
  bool saved = false, restored = false, couldSave = false, slotAfterEnd = true;
  int restoredSeats = 0;
  std::string before, after;
  CSaveRecord stored;
  bool storedRead = false;
  h.frontEnd->onUpdate = [&] {
    const int state = h.app->GetAppState();
    CGame* game = h.app->GetCurrentGame();
    if (state == kAppStartScreen && ++startScreens == 1) {
      h.app->SetAppState(kAppStartGame);
    } else if (state == kAppInGame && ++inGame == 1) {
      saved = h.app->WriteSaveRecord(1);
      storedRead = h.app->ReadSaveRecord(1, &stored);
      before = BoardDigest(*game);
      h.app->SetSaveSlotToLoad(1);
      h.app->SetAppState(kAppLoadSavedGame);
    } else if (state == kAppInGame && inGame == 2) {
      after = BoardDigest(*game);
      restoredSeats = game->CountLocalHumanPlayers();
      restored = game->IsRestored();
      couldSave = h.app->CanSaveGame();
      CInGamePlayer* human = game->FindLocalHumanPlayer();
      game->SetWinner(game->GetPlayers()[human == game->GetPlayers()[0] ? 1 : 0]);
      h.app->SetExitReason(kExitLastPlayer);
    } else if (state == kAppGameOver) {
      h.app->RequestLeaveGame();  // the game-over button
    } else if (state == kAppStartScreen && startScreens == 2) {
      slotAfterEnd = h.app->IsSaveSlotValid(1);
      h.app->SetAppState(kAppLoadSavedGame);
    } else if (state == kAppFrontEnd || state == kAppStartScreen) {
      h.app->SetAppState(kAppQuit);
    }
  };
  h.app->Run();
  h.app->JoinWorkers();
  ASSERT_FALSE(h.app->HasFatal()) << h.app->GetFatalMessage();
  ASSERT_TRUE(saved) << testing::PrintToString(h.frontEnd->messages);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(restored);
  EXPECT_EQ(restoredSeats, 1);
  EXPECT_TRUE(couldSave);
  EXPECT_FALSE(slotAfterEnd) << "the saved game outlived the game resumed from it";
  EXPECT_EQ(h.frontEnd->messages, (std::vector<std::string>{"LOAD_PROFILE_FAILED"}));
  const XK::CProfileData& record = h.app->GetProfileManager().GetActiveProfile()->data;
  EXPECT_EQ(record.gamesPlayed, 1);
  EXPECT_EQ(record.gamesLost, 1);
  EXPECT_EQ(record.gamesWon, 0);
  // The record keeps when it was saved, for the load screen.
  ASSERT_TRUE(storedRead);
  EXPECT_GE(stored.savedAt, startedAt);
  EXPECT_LE(stored.savedAt, int64_t(std::time(nullptr)));
  h.app->Shutdown();
}

// A Save and quit whose profile write then fails (no space left) keeps the saved game and tells
// the player, with the system's reason; the exit waits until the player goes on without saving
// (the message's OK), then leaves for the start screen.
TEST(GameStart, ASaveAndQuitWhoseProfileWriteFailsIsToldToThePlayer)
{
  StoredProfile profile;
  ASSERT_TRUE(profile.started);
  Harness h(ContentFile, &ProfileAndRecordHooks, true);
  constexpr int kPassesToAnswer = 30;
  int startScreens = 0, inGame = 0, heldPasses = 0, toldAt = -1;
  bool saved = false, slotAfterExit = false;
  std::string reasonTold;
  h.frontEnd->onUpdate = [&] {
    const int state = h.app->GetAppState();
    const auto& calls = h.frontEnd->calls;
    if (state == kAppStartScreen && ++startScreens == 1) {
      h.app->SetAppState(kAppStartGame);
    } else if (state == kAppInGame && ++inGame == 1) {
      saved = h.app->WriteSaveRecord(1);
      profile.online->storage.refuseWrites = true;
      profile.online->storage.refusalReason = "No space left on device";
      h.app->SetExitReason(kExitSaveAndQuit);
    } else if (state == kAppGameOver) {
      if (toldAt < 0 && std::find(calls.begin(), calls.end(), "profile_save_failed") != calls.end()) {
        toldAt = heldPasses;
        reasonTold = h.app->GetProfileManager().GetActiveProfile()->saves.LastWriteFailure();
      }
      // The player reads the message and goes on (the script's "continue_without_saving").
      if (++heldPasses == kPassesToAnswer) {
        profile.online->storage.refuseWrites = false;
        h.app->GetProfileManager().MarkSavesHealthy();
        h.app->ContinueWithoutSaving();
      }
    } else if (state == kAppStartScreen) {
      slotAfterExit = h.app->IsSaveSlotValid(1);
      h.app->SetAppState(kAppQuit);
    }
  };
  h.app->Run();
  h.app->JoinWorkers();
  ASSERT_FALSE(h.app->HasFatal()) << h.app->GetFatalMessage();
  ASSERT_TRUE(saved);
  EXPECT_GE(toldAt, 0) << "the failed profile write was not told: " << testing::PrintToString(h.frontEnd->calls);
  EXPECT_EQ(reasonTold, "No space left on device");
  EXPECT_GE(heldPasses, kPassesToAnswer) << "the exit went on before the player answered";
  EXPECT_EQ(startScreens, 2);
  EXPECT_TRUE(slotAfterExit) << "the saved game went with the failed profile write";
  h.app->Shutdown();
}

namespace {

// The network game's answers the exit handler waits on, set by the test.
class ScriptedExitNetwork : public IExitNetwork {
public:
  bool IsWaitingForHostEnd() const override { return waitingForHost; }
  void RequestDisconnect() override { ++disconnects; }
  bool waitingForHost = false;
  int disconnects = 0;
};

// Plays one game to its end by `reason`, set once in game. The game-over state must still hold
// the game after `passes` passes, when `release` lets it go; back on the start screen the run
// quits. Fails unless the run came back to the start screen, and only after the release.
testing::AssertionResult LeavesAfterAHeldGameOver(Harness& h, int reason, int passes, const std::function<void()>& release)
{
  int passesWaiting = 0;
  bool left = false;
  h.frontEnd->onUpdate = [&] {
    const int state = h.app->GetAppState();
    if (state == kAppStartScreen && passesWaiting == 0) {
      h.app->SetAppState(kAppStartGame);
    } else if (state == kAppInGame && h.app->GetExitReason() == kExitNone && passesWaiting == 0) {
      h.app->SetExitReason(reason);
    } else if (state == kAppGameOver && ++passesWaiting == passes) {
      release();
    } else if (state == kAppStartScreen) {
      left = true;
      h.app->SetAppState(kAppQuit);
    }
  };
  h.app->Run();
  h.app->Shutdown();
  if (!left)
    return testing::AssertionFailure() << "the start screen was not reached again";
  if (passesWaiting < passes)
    return testing::AssertionFailure() << "the game over was left after " << passesWaiting << " passes";
  return testing::AssertionSuccess();
}

} // namespace

// Each reason ends a game in the start screen, a quit in the quit state; a reason that arrives
// in the menus leaves the menus up (but a quit still quits). The messages are the reasons' own.
TEST(ExitReason, EveryReasonEndsInTheStartScreenAndAQuitQuits)
{
  for (const bool inMenus : {false, true}) {
    for (int reason : {kExitGameWon, kExitRoundLimit, kExitLastPlayer, kExitInvite, kExitQuit, kExitSaveAndQuit,
                       kExitSessionClosed, kExitHostEnded, kExitNoOtherHuman, kExitOwnPlayerRemoved, kExitConnectionLost,
                       kExitMigrationEnded, kExitMigrationCancelled, kExitPlayerCreateFailed, kExitAbandonClassic,
                       kExitHostBadFaction}) {
      SCOPED_TRACE(testing::Message() << "reason " << reason << (inMenus ? " in the menus" : " in game"));
      Harness h;
      int startScreens = 0;
      int finalState = 0;
      h.frontEnd->onUpdate = [&] {
        const int state = h.app->GetAppState();
        if (state == kAppStartScreen && ++startScreens == 1) {
          h.app->SetAppState(inMenus ? kAppFrontEnd : kAppStartGame);
          if (inMenus)
            h.app->SetExitReason(reason);
        } else if (state == kAppInGame && startScreens == 1) {
          h.app->SetExitReason(reason);
        } else if (state == kAppStartScreen || (inMenus && state == kAppFrontEnd && h.app->GetExitReason() == kExitNone)) {
          finalState = state;
          h.app->SetAppState(kAppQuit);
        }
      };
      h.app->Run();
      h.app->Shutdown();
      EXPECT_LT(h.platform.frames.load(), FakePlatform::kFrameLimit);
      if (reason == kExitQuit) {
        EXPECT_EQ(finalState, 0) << "a quit goes straight to the quit state";
      } else {
        EXPECT_EQ(finalState, inMenus ? kAppFrontEnd : kAppStartScreen);
      }
      EXPECT_EQ(std::count(h.frontEnd->calls.begin(), h.frontEnd->calls.end(), "destroy dialogs"),
                reason == kExitOwnPlayerRemoved ? 1 : 0);
      std::vector<std::string> expected;
      if (reason == kExitOwnPlayerRemoved)
        expected = {"NET_KICKED_FROM_GAME"};
      else if (reason == kExitPlayerCreateFailed)
        expected = {"NET_GAME_FULL"};
      else if (reason == kExitHostBadFaction)
        expected = {"NET_HOST_BAD_FACTION"};
      else if (reason == kExitHostEnded || reason == kExitConnectionLost)
        expected = {"NET_LOST_SESSION"};
      EXPECT_EQ(h.frontEnd->messages, expected);
    }
  }
}

// A client whose host has ended the game waits in the game-over state until the host's end
// message has arrived, then leaves.
TEST(ExitReason, AClientWaitsForItsHostsEndMessage)
{
  Harness h;
  ScriptedExitNetwork network;
  network.waitingForHost = true;
  h.app->SetExitNetwork(&network);
  EXPECT_TRUE(LeavesAfterAHeldGameOver(h, kExitSessionClosed, 50, [&] { network.waitingForHost = false; }));
  EXPECT_GE(network.disconnects, 1);
}

namespace {

// A machine accepting an invitation, offline otherwise.
class InvitedExitNetwork : public IExitNetwork {
public:
  bool IsAcceptingInvitation() const override { return accepting; }
  void DeclineInvitation() override
  {
    accepting = false;
    ++declined;
  }
  bool accepting = false;
  int declined = 0;
};

// The reasons the games' results were recorded with.
std::vector<int> g_recordedResults;
void RecordResultReasons(CHaldenHooks* hooks)
{
  hooks->recordResults = [](CHalden&, int reason) { g_recordedResults.push_back(reason); };
}

// The game begins its set-up at once, as the HUD does once its opening has played.
void BeginPlay(CGame* game)
{
  if (game && !game->HasStarted())
    game->BeginSetup(false);
}

} // namespace

// An invitation accepted during a started game first offers to save it: the game is held while
// the question is open, asked once, then left for the start screen with the session emptied.
// A hot-seat game's end gives the menus back to the session's main controller.
TEST(ExitReason, AnInvitationMidGameOffersToSaveFirst)
{
  Harness h(ContentFile, nullptr, true);
  InvitedExitNetwork network;
  h.app->SetExitNetwork(&network);
  h.frontEnd->promptPasses = 3;
  int inGamePasses = 0, startScreens = 0, seatsAfter = -1, mainController = -3;
  h.frontEnd->onUpdate = [&] {
    const int state = h.app->GetAppState();
    if (state == kAppStartScreen && ++startScreens == 1) {
      h.app->SetAppState(kAppStartGame);
    } else if (state == kAppInGame && ++inGamePasses == 1) {
      BeginPlay(h.app->GetCurrentGame());
      mainController = h.app->GetSessionPlayers().GetMainController();
      network.accepting = true;
      h.app->SetExitReason(kExitInvite);
    } else if (state == kAppStartScreen) {
      seatsAfter = h.app->GetSessionPlayers().GetPlayerCount();
      h.app->SetAppState(kAppQuit);
    }
  };
  h.app->Run();
  h.app->Shutdown();
  EXPECT_EQ(std::count(h.frontEnd->calls.begin(), h.frontEnd->calls.end(), "save prompt"), 4);
  EXPECT_GE(inGamePasses, 4) << "the game was left while the question was open";
  EXPECT_EQ(startScreens, 2);
  EXPECT_EQ(seatsAfter, 0);
  EXPECT_EQ(h.frontEnd->mainController, mainController);
}

// What the save question answers decides how an invitation accepted mid-game leaves it: saved,
// the game is left as "save_and_quit" leaves it (no loss, its save kept); not saved, it is left;
// closed unanswered (a time-out), the invitation is given up and the game goes on, with nothing
// recorded, and Quit still leaves it. An invitation given up before its game was left (its game
// gone) also keeps the game.
TEST(ExitReason, TheSaveQuestionOfAnInvitationDecidesWhetherTheGameIsLeft)
{
  using Answer = IFrontEnd::SavePromptAnswer;
  struct Case {
    const char* what;
    Answer answer;
    bool givenUpFirst;        // the invitation is dropped while the question is open
    std::vector<int> left;    // the reasons the game is recorded as left with (none for a save)
  };
  const Case cases[] = {
      {"saved", Answer::Saved, false, {}},
      {"not saved", Answer::NotSaved, false, {kExitInvite}},
      {"closed unanswered", Answer::Unanswered, false, {kExitQuit}},
      {"the invitation's game gone", Answer::Open, true, {kExitQuit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_recordedResults.clear();
    Harness h(ContentFile, RecordResultReasons, true);
    InvitedExitNetwork network;
    h.app->SetExitNetwork(&network);
    h.frontEnd->promptPasses = c.givenUpFirst ? 1000 : 2;
    h.frontEnd->promptAnswer = c.answer;
    int inGamePasses = 0, startScreens = 0, keptPasses = 0;
    h.frontEnd->onUpdate = [&] {
      const int state = h.app->GetAppState();
      if (state == kAppStartScreen && ++startScreens == 1) {
        h.app->SetAppState(kAppStartGame);
      } else if (state == kAppInGame && ++inGamePasses == 1) {
        BeginPlay(h.app->GetCurrentGame());
        network.accepting = true;
        h.app->LeaveForInvitation();
      } else if (state == kAppInGame && c.givenUpFirst && network.accepting && h.frontEnd->promptAsked >= 3) {
        network.accepting = false;  // its game did not answer: the invitation is dropped
      } else if (state == kAppInGame && !network.accepting && h.app->GetExitReason() == kExitNone) {
        // The game goes on; after a while the player quits from the pause menu.
        if (++keptPasses == 5)
          h.app->SetExitReason(kExitQuit);
      } else if (state == kAppStartScreen) {
        h.app->SetAppState(kAppQuit);
      }
    };
    h.app->Run();
    h.app->Shutdown();
    const bool kept = c.answer == Answer::Unanswered || c.givenUpFirst;
    EXPECT_EQ(keptPasses >= 5, kept) << "the game went on after the question";
    EXPECT_EQ(network.declined, c.answer == Answer::Unanswered ? 1 : 0);
    EXPECT_EQ(g_recordedResults, c.left);
  }
}

// A lost connection waits for the HUD's dialogs to close before it leaves the game.
TEST(ExitReason, ALostConnectionWaitsForTheHudsDialogs)
{
  Harness h;
  h.frontEnd->hudDialogs = 1;
  EXPECT_TRUE(LeavesAfterAHeldGameOver(h, kExitConnectionLost, 30, [&] { h.frontEnd->hudDialogs = 0; }));
}
