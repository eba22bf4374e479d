// The "game" object's rows driven from Lua: argument checking, the defaults rows answer
// without a game, profile or leaderboard, the state changes they ask for, the movie-name
// check and the loading image released on the main thread only.
#include "game/frontend/front_end.h"
#include "game/frontend/front_end_callback.h"
#include "game/frontend/leaderboards.h"
#include "game/frontend/movie_name.h"

#include "game/app/app_platform.h"
#include "game/state/app_state.h"
#include "game/app/halden.h"
#include "game/profiles/player_profile.h"
#include "game/script/script_publish.h"
#include "game/save/save_record.h"

#include "engine/foundation/core/asserts.h"
#include "engine/foundation/core/engine_state.h"
#include "engine/script/lua_host.h"
#include "engine/script/script_lock.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_startup.h"
#include "platform/online/sim/sim_online.h"
#include "game/app/tests/stand_in_platform.h"
#include "testsupport/lua_chunks.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

// A saver whose answers the test sets and which keeps the last slot it was asked to write. The
// starting slot of -2 is one that no save in these tests uses, so finding it afterwards means
// SaveGame was not called.
class RecordingSaver : public IGameSaver {
public:
  bool CanSaveGame() override { return canSave; }
  bool SaveGame(int slot) override
  {
    savedSlot = slot;
    return succeed;
  }
  bool canSave = true;
  bool succeed = true;
  int savedSlot = -2;
};

// The application, with the loading passes' first-pass flag under the test's hand.
class RowsHalden : public CHalden {
public:
  using CHalden::CHalden;
  // Sets the inherited flag directly, so a test can put the application past its first loading
  // pass without running the loading thread.
  void MarkFirstPass() { m_firstPass.store(true); }
};

// The application with the front end attached (not started: no menu systems), and a script
// host in which "game" is published.
class GameRows : public ::testing::Test {
protected:
  // The application takes ownership of the front end through Attach, and `frontEnd` stays as a
  // plain pointer for the tests to use. The members, `host` and `L` among them, are initialised
  // before this body runs, so the script state is ready when "game" is published in it.
  GameRows()
  {
    app = std::make_unique<RowsHalden>(&platform, CHaldenHooks{});
    frontEnd = new CFrontEnd(app.get());
    app->Attach(std::unique_ptr<IFrontEnd>(frontEnd));
    game = std::make_unique<CFrontEndCallBack>(frontEnd);
    XK::ScriptLock lock;
    SetScriptObject(host.GetStack(), "game", game.get());
  }

  // Empties the Lua stack under the script lock. The lock is local to this body, so it is released
  // before the members, the script host first, are destroyed.
  ~GameRows() override
  {
    XK::ScriptLock lock;
    lua_settop(L, 0);
  }

  // Runs a chunk; "" on success, else the error message.
  std::string Run(const std::string& source) { return XK::Test::RunLua(L, source); }

  // The values of a Lua expression list, each through tostring, joined by spaces.
  std::string Eval(const std::string& expressions) { return XK::Test::EvalLua(L, expressions); }

  // Makes a profile active in slot 0. The fixture starts without one, which the test of the
  // defaults relies on, so a test that needs a profile calls this first.
  void SelectProfile()
  {
    app->GetProfileManager().SelectProfile(0, "Tester");
  }

  // The order of these members matters because they are destroyed from last to first: the Lua
  // state goes before the object it knows as "game", that object before the application that owns
  // its front end, and the application before the platform it was built on. `L` is read from
  // `host`, so it has to stay below it.
  StandInPlatform platform;
  std::unique_ptr<RowsHalden> app;
  CFrontEnd* frontEnd = nullptr;
  std::unique_ptr<CFrontEndCallBack> game;
  XK::CLua host;
  lua_State* L = host.GetState().GetLuaState();
};

TEST_F(GameRows, EveryRowIsBoundUnderItsName)
{
  int rows = 0;
  // The table ends at an entry whose name is null. The count checked after the loop fixes the
  // table's length, so adding or removing a row means changing that number too.
  for (const auto* row = CFrontEndCallBack::kLuaMethods; row->name; ++row, ++rows)
    EXPECT_EQ(Eval(std::string("type(game.") + row->name + ")"), "function") << row->name;
  EXPECT_EQ(rows, 169);
}

TEST_F(GameRows, DefaultsWithoutGameProfileOrLeaderboard)
{
  // The expected text is each returned value joined by one space, so blanks count. A missing score
  // or name is " --- " with its own blanks, which is why -1 followed by two of them reads "-1  ---
  // --- ". One call may return several values, as wr_dice_results() does with its six zeros.
  struct Case {
    const char* call;
    const char* expected;
  } const cases[] = {
      {"game:AreWePaused()", "false"},
      {"game:is_network_game()", "false"},
      {"game:is_resumed_game()", "false"},
      {"game:leave_counts_as_lost()", "false"},
      {"game:get_turns_played()", "0"},
      {"game:can_save_game()", "false"},
      {"game:save()", "false"},
      {"game:save_and_quit()", "false"},
      {"game:save_game_exists(0)", "false"},
      {"game:save_game_damaged(0), game:save_games_damaged()", "false false"},
      {"game:save_failure_reason()", ""},
      {"game:cheat_can_start_campaign()", "false"},
      {"game:is_debug(), game:is_cheat_version(), game:is_steam_internal_version()", "false false false"},
      {"game:get_region()", "none"},
      {"game:get_locale()", "en"},
      {"game:wr_wins(), game:wr_plays(), game:wr_percent_wins()", "0 0 0"},
      {"game:wr_fav_faction()", "1"},
      {"game:wr_dice_results()", "0 0 0 0 0 0"},
      {"game:wr_dice_results(4)", "0"},
      {"game:wr_time_played()", "0 00"},
      {"game:lb_get_num_boards()", "7"},
      {"game:lb_get_rank(1), game:lb_get_score(11), game:lb_get_name(1)", "-1  ---   --- "},
      {"game:lb_get_num_entries(), game:lb_get_board_size(), game:lb_get_my_index_onscreen()", "0 0 -1"},
      {"game:lb_get_rank_me_only(9)", " --- "},
      {"game:lb_is_initialising(), game:lb_doPostLoadRefresh()", "false false"},
      {"game:doWeHaveThisCheevo(3)", "false"},
      {"game:current_profile_is_valid()", "false"},
      {"game:can_profile_play_online(1), game:is_profile_online(1)", "true true"},
      {"game:isCampaignComplete()", "false"},
      {"game:get_map_indices_by_num_players(3, true)", ""},
      {"game:get_num_players_for_map_by_index(40)", "0 0"},
      {"game:hide_mouse()", "false"},
      {"game:hide_mouse(true)", "true"},
      {"game:has_movie_finished()", "true"},
      {"game:speed_skip(), game:speed_multiply()", "false 1"},
  };
  // Nothing is reset between the cases, so they share one fixture and a row that changed state
  // could affect the rows after it.
  for (const Case& c : cases)
    EXPECT_EQ(Eval(c.call), c.expected) << c.call;
}

TEST_F(GameRows, BadArgumentsRaiseScriptErrorsAndChangeNothing)
{
  const char* const calls[] = {
      "game:start(0)",                  // too few
      "game:start('one', 'two')",       // wrong types
      "game:loadgame('first')",
      "game:set_keyboard_capture()",
      "game:get_random_int(1)",
      "game:cycle_player_faction(1)",
      "game:play_movie({})",
      "game:wr_faction_units_destroyed()",
  };
  // The state is compared after each call as well as the error, so a row that acted first and
  // checked its arguments later would be caught.
  for (const char* call : calls) {
    EXPECT_NE(Run(call), "") << call;
    EXPECT_EQ(app->GetAppState(), kAppInitialised) << call;
  }
  // Called with a dot, the row gets nil where the colon form passes the object. The two numbers
  // after it are acceptable, so the error can only come from the missing object.
  EXPECT_NE(Run("game.start(nil, 0, 1)"), "") << "rows need their object";
  EXPECT_EQ(app->GetAppState(), kAppInitialised);
}

TEST_F(GameRows, FlowRowsChangeTheApplicationState)
{
  EXPECT_EQ(Run("game:pause_game()"), "");
  EXPECT_EQ(app->GetAppState(), kAppInitialised) << "pausing outside a game changes nothing";
  app->SetAppState(kAppInGame);
  // Resuming a game that is not paused has to leave it running, just as pausing outside a game did
  // nothing above.
  EXPECT_EQ(Run("game:unpause_game()"), "");
  EXPECT_EQ(app->GetAppState(), kAppInGame);
  EXPECT_EQ(Run("game:pause_game()"), "");
  // The second value is the application state as a number; 12 is what scripts see while the game
  // is paused.
  EXPECT_EQ(Eval("game:AreWePaused(), game:get_game_state()"), "true 12");
  EXPECT_EQ(Run("game:unpause_game()"), "");
  EXPECT_EQ(app->GetAppState(), kAppInGame);

  // The script counts career missions from 1 and the session from 0, so 3 is stored as 2. By the
  // same step 0 becomes -1, the session's value for no career mission.
  EXPECT_EQ(Run("game:start(0, 3)"), "");
  EXPECT_EQ(app->GetAppState(), kAppStartGame);
  EXPECT_EQ(app->GetGameSession().careerMission, 2);
  EXPECT_EQ(Run("game:start(0, 0)"), "");
  EXPECT_EQ(app->GetGameSession().careerMission, -1) << "career 0 is no career mission";

  EXPECT_EQ(Run("game:on_show_start_screen()"), "");
  EXPECT_EQ(app->GetAppState(), kAppStartScreen);
  EXPECT_EQ(Run("game:on_show_main_menu()"), "");
  EXPECT_EQ(app->GetAppState(), kAppFrontEnd);
  EXPECT_EQ(Run("game:abandon_game_classic()"), "");
  EXPECT_EQ(app->GetExitReason(), kExitAbandonClassic);
  app->ClearExitReason();  // a pending reason is kept: only a quit replaces it
  EXPECT_EQ(Run("game:abandon_game()"), "");
  EXPECT_EQ(app->GetExitReason(), kExitInvite);
  // Abandoning a game sets only an exit reason. The quit request is checked before and after
  // return_to_arcade to show that this row is the one that raises it.
  EXPECT_FALSE(frontEnd->HasQuitRequest());
  EXPECT_EQ(Run("game:return_to_arcade()"), "");
  EXPECT_TRUE(frontEnd->HasQuitRequest());
  EXPECT_EQ(Run("game:quit()"), "");
  EXPECT_EQ(app->GetAppState(), kAppQuit);
}

// Mission -1 saves to slot 1, a mission of 0 or more saves to slot 0, and any other value is
// refused. The exit reason is set only once the save has succeeded, so a failed save leaves the
// player in the game.
TEST_F(GameRows, SaveAndQuitChoosesTheSlotByCareerMission)
{
  RecordingSaver saver;
  frontEnd->SetGameSaver(&saver);
  struct Case {
    int mission;
    bool canSave;
    bool succeed;
    int slot;
    const char* result;
    int exitReason;
  } const cases[] = {
      {-1, true, true, 1, "true", 6},
      {2, true, true, 0, "true", 6},
      {0, true, false, 0, "false", 0},
      {-5, true, true, -2, "false", 0},  // neither "no mission" nor a mission: nothing is written
      {-1, false, true, -2, "false", 0},  // not a moment a game may be saved at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    // Both values are put back for each case. An exit reason left from the case before would be
    // kept, and an old slot would look like a new save.
    app->SetExitReason(kExitNone);
    saver.savedSlot = -2;
    saver.canSave = c.canSave;
    saver.succeed = c.succeed;
    app->GetGameSession().careerMission = int8_t(c.mission);
    EXPECT_EQ(Eval("game:save_and_quit()"), c.result);
    EXPECT_EQ(saver.savedSlot, c.slot);
    EXPECT_EQ(app->GetExitReason(), c.exitReason);
  }
  // The saver is a local of this test while the front end lives until the fixture is destroyed, so
  // it is detached before it goes out of scope.
  frontEnd->SetGameSaver(nullptr);
}

TEST_F(GameRows, WarRecordOfTheActiveProfile)
{
  SelectProfile();
  XK::CProfileData& data = app->GetProfileManager().GetActiveProfile()->data;
  data.gamesWon = 3;
  data.gamesPlayed = 4;
  data.diceResults = {1, 2, 3, 4, 5, 6};
  // Index 5 and index 7 tie at 2 hours. The row counts factions from 1, so the lower one is
  // answered as 6.
  data.factionTime[5] = 2.0f;
  data.factionTime[7] = 2.0f;  // a tie keeps the lower faction
  data.factionUnitsDestroyed[0] = 10;
  data.factionUnitsDestroyed[15] = 5;
  data.winsPerMap[2] = 9;
  struct Case {
    float hours;
    const char* expected;
  } const times[] = {{2.25f, "2 15"}, {0.1f, "0 06"}, {0.0f, "0 00"}};
  // Hours are split into whole hours and two-digit minutes: 2.25 gives 2 and 0.25 * 60 = 15, and
  // 0.1 gives 0 and 6, padded to "06".
  for (const Case& c : times) {
    data.timePlayed = c.hours;
    EXPECT_EQ(Eval("game:wr_time_played()"), c.expected) << c.hours;
  }
  EXPECT_EQ(Eval("game:wr_percent_wins()"), "75");
  EXPECT_EQ(Eval("game:wr_dice_results()"), "1 2 3 4 5 6");
  EXPECT_EQ(Eval("game:wr_dice_results(4)"), "4");
  EXPECT_EQ(Eval("game:wr_fav_faction()"), "6");
  // The total is 10 + 5 over the two factions set above. Faction 16 is the array's index 15,
  // because this row counts from 1 as well.
  EXPECT_EQ(Eval("game:wr_total_units_destroyed(), game:wr_faction_units_destroyed(16)"), "15 5");
  // Maps are counted from 0 here, unlike factions and dice, so 2 reads index 2. An index outside
  // the list on either side answers 0.
  EXPECT_EQ(Eval("game:wr_wins_per_map(2), game:wr_wins_per_map(-1), game:wr_wins_per_map(99)"), "9 0 0");
  EXPECT_EQ(Eval("game:current_profile_is_valid()"), "true");
}

// The load screen's line for a slot, from the active profile's store (a sim platform's storage,
// with the application's profile steps): nothing for a slot that holds no saved game (never
// written, deleted) and without a profile; else the map (none in this fixture's empty list),
// whose turn it is ("" for the human's) and when the game was saved ("" for a record that does
// not say).
TEST(SaveSummaryRow, NamesTheSavedGamesTurnAndTime)
{
  // The simulated service is installed before startup, so that startup and the profile's storage
  // work on it. This test builds its own application because the shared fixture passes empty
  // hooks, and the profile steps are needed here.
  XK::xk_Online_UseBackend(std::make_unique<XK::SimOnline>());
  ASSERT_EQ(xk_Steam_Startup(1, nullptr), 0);
  // The save's time is shown in local time, so the zone is fixed to make the expected text the
  // same on every machine. tzset makes the C library read the new value.
  setenv("TZ", "UTC", 1);
  tzset();
  StandInPlatform platform;
  CHaldenHooks hooks;
  xk_App_ProfileHooks(&hooks);
  CHalden app(&platform, hooks);
  CFrontEnd* frontEnd = new CFrontEnd(&app);
  app.Attach(std::unique_ptr<IFrontEnd>(frontEnd));
  CFrontEndCallBack game(frontEnd);
  XK::CLua host;
  lua_State* L = host.GetState().GetLuaState();
  {
    XK::ScriptLock lock;
    SetScriptObject(host.GetStack(), "game", &game);
  }
  // Calls the row twice: once inside select('#') to count its values and once for the values
  // themselves. The count tells no values at all ("0") from three empty ones ("3" and three
  // blanks), which the joined text alone could not show clearly.
  const auto summary = [&](int slot) { return XK::Test::EvalLua(L, "select('#', game:save_game_summary(" + std::to_string(slot) + ")), game:save_game_summary(" + std::to_string(slot) + ")"); };
  EXPECT_EQ(summary(1), "0");

  app.GetProfileManager().SelectProfile(0, "Tester");
  XK::CPlayerProfile* profile = app.GetProfileManager().GetActiveProfile();
  profile->saves.InitStorage();
  CSaveRecord record;
  record.numPlayers = 2;
  record.playerTypes[0] = PLAYERTYPE_LOCAL_AI;
  record.playerTypes[1] = PLAYERTYPE_LOCAL_HUMAN;
  // Seat 1 is the human, so the turn text is empty in the results below.
  record.currentPlayer = 1;
  record.savedAt = 1765769400;  // 2025-12-15 03:30 UTC
  uint8_t bytes[CSaveRecord::kSize];
  EncodeSaveRecord(record, bytes);
  ASSERT_EQ(profile->saves.WriteSlot(bytes, 1), 0);
  // Zero is earlier than the first time the formatter accepts, so slot 0 holds a game whose time
  // comes out as an empty string.
  record.savedAt = 0;
  EncodeSaveRecord(record, bytes);
  ASSERT_EQ(profile->saves.WriteSlot(bytes, 0), 0);

  // The map and the turn are both empty, so three joining blanks stand between the count and the
  // time.
  EXPECT_EQ(summary(1), "3   2025-12-15 03:30");
  EXPECT_EQ(summary(0), "3   ");
  // The tutorial's save is named as the tutorial, not by its map.
  record.tutorial = 1;
  EncodeSaveRecord(record, bytes);
  ASSERT_EQ(profile->saves.WriteSlot(bytes, 0), 0);
  // The extra parentheses cut the row's results down to the first, the name. No text table is
  // loaded in this test, and the name comes out as its key in brackets.
  EXPECT_EQ(XK::Test::EvalLua(L, "(game:save_game_summary(0))"), "[FE_CAMPAIGN_TUTORIAL]");
  ASSERT_TRUE(app.DeleteSaveSlot(1));
  // A deleted slot answers no values, the same as one that was never written.
  EXPECT_EQ(summary(1), "0");
  {
    XK::ScriptLock lock;
    lua_settop(L, 0);
  }
  xk_Steam_Shutdown();
}

TEST_F(GameRows, RandomRowsTakeBoundsInEitherOrder)
{
  EXPECT_EQ(Run("game:set_random_seed(0)"), "");
  // The higher bound is passed first. Both bounds count as in range, and the draw is repeated so
  // that a value outside them has many chances to show.
  for (int i = 0; i < 50; ++i) {
    const int value = std::stoi(Eval("game:get_random_int(9, 5)"));
    EXPECT_GE(value, 5);
    EXPECT_LE(value, 9);
    const float scalar = std::stof(Eval("game:get_random_scalar(2.5, -1.5)"));
    EXPECT_GE(scalar, -1.5f);
    EXPECT_LE(scalar, 2.5f);
  }
}

TEST_F(GameRows, AiSkipTogglesOnlyOnAChange)
{
  // Setting the value it already has must not count as a toggle; only the change from false to
  // true does.
  EXPECT_EQ(Run("game:set_ai_skip(false)"), "");
  EXPECT_EQ(Eval("game:toggled_AI_skip_this_turn(), game:get_ai_skip()"), "false false");
  EXPECT_EQ(Run("game:set_ai_skip(true)"), "");
  EXPECT_EQ(Eval("game:toggled_AI_skip_this_turn(), game:get_ai_skip()"), "true true");
}

TEST_F(GameRows, DebugPrintConsumesArgumentsOfAnyType)
{
  // A table, nil and a function are included because they are not strings or numbers, and printing
  // them must not raise an error.
  EXPECT_EQ(Run("game:dbg_print('a', 1, true, {}, nil, function() end)"), "");
}

TEST(MovieName, OnlyPlainFileNamesReachTheMovieFolders)
{
  // Refused are a null or empty name, either kind of slash, a drive's colon, and two dots in a row
  // anywhere, even inside a name such as "a..b". A single dot before the extension is accepted.
  struct Case {
    const char* name;
    bool accepted;
  } const cases[] = {
      {"ANIMATIC_chapter01.avi", true},
      {"intro", true},
      {nullptr, false},
      {"", false},
      {"..", false},
      {"..\\..\\config.cfg", false},
      {"../../etc/passwd", false},
      {"movies/intro.avi", false},
      {"C:intro.avi", false},
      {"a..b", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(xk_Movie_IsNameAcceptable(c.name, CFrontEnd::kMaxMovieName), c.accepted) << (c.name ? c.name : "null");
  // The limit itself is allowed: a name of exactly kMaxMovieName characters passes and one more
  // character fails.
  const std::string longest(CFrontEnd::kMaxMovieName, 'm');
  EXPECT_TRUE(xk_Movie_IsNameAcceptable(longest.c_str(), CFrontEnd::kMaxMovieName));
  EXPECT_FALSE(xk_Movie_IsNameAcceptable((longest + "m").c_str(), CFrontEnd::kMaxMovieName));
}

TEST_F(GameRows, PlayMovieRefusesPathsAndMissingFiles)
{
  // The row answers true when there is nothing to wait for, so a refused or missing movie reads as
  // finished and the script can go on. The four backslashes become two in the Lua source and one
  // in the name.
  EXPECT_EQ(Eval("game:play_movie('..\\\\..\\\\config.cfg')"), "true");
  EXPECT_EQ(Eval("game:play_movie('" + std::string(200, 'x') + "')"), "true");
  EXPECT_EQ(Eval("game:play_movie('no_such_movie.avi')"), "true");
  EXPECT_EQ(Eval("game:has_movie_finished()"), "true");
}

TEST_F(GameRows, TheIntroAnimaticPlaysFromTheDefaultFolderAndCanBeSkipped)
{
  // Only the default folder holds the movie: the language folder is tried first and missed.
  XK::Test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "MOVIES" / "default");
  std::filesystem::copy_file(XK_BUILT_MOVIE, dir.Path() / "MOVIES" / "default" / CFrontEnd::kDefaultMovie);
  // The movie folders are looked up from the working folder, which the whole process shares, so it
  // is remembered here and put back at the end for the tests that follow.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  EXPECT_EQ(Eval("game:play_movie()"), "false") << "the default movie plays";
  EXPECT_TRUE(frontEnd->IsMovieRunning());
  EXPECT_EQ(Eval("game:has_movie_finished()"), "false");
  EXPECT_EQ(Run("game:stop_movie()"), "") << "a key skips it";
  EXPECT_FALSE(frontEnd->IsMovieRunning());
  EXPECT_EQ(Eval("game:has_movie_finished()"), "true");
  // False means that a movie started and true that none did, so one line checks a name that is
  // found and one that is not.
  EXPECT_EQ(Eval("game:play_movie('ANIMATIC_chapter01.avi'), game:play_movie('absent.avi')"), "false true");
  frontEnd->StopMovie();
  std::filesystem::current_path(previous);
}

// Kept outside the test so that a handler without captures can reach it, and atomic because the
// loading thread may raise the count.
std::atomic<int> g_offThreadAsserts{0};

TEST_F(GameRows, SplashCountsAfterTheFirstCallThatSawItAndReleasesTheLogoOnTheMainThread)
{
  EXPECT_EQ(Eval("game:has_first_splash_been_shown()"), "false") << "before the first loading pass";
  app->MarkFirstPass();

  // The loading thread runs "loading_screen", whose rows reach the loading image the main
  // thread draws: the row hands the release to the main thread.
  xk_MainThread_Record();
  // Counts failed assertions instead of letting them take their usual course, so the test can show
  // that neither the row on the loading thread nor the later release raised one.
  const XK::AssertHandler previous = xk_SetAssertHandler([](const char*, const char*, int) { ++g_offThreadAsserts; });
  std::string first;
  // An empty thread id names no thread, which lets the loading thread use the script host.
  // Ownership returns to this thread only after the join, when the other thread can no longer be
  // running a chunk.
  host.SetOwnerThread(std::thread::id());
  std::thread loading([&] {
    XK::ScriptLock lock;
    first = Eval("game:has_first_splash_been_shown()");
  });
  // `first` is written by the loading thread, so it may be read only after this join.
  loading.join();
  host.SetOwnerThread(std::this_thread::get_id());
  EXPECT_EQ(first, "false") << "the first call that sees the splash records the time";
  EXPECT_EQ(g_offThreadAsserts.load(), 0);
  // The row has only asked for the release. The front end's next Update, run on the main thread,
  // carries it out and clears the request.
  EXPECT_TRUE(frontEnd->IsLoadingImageReleasePending());
  frontEnd->Update();
  EXPECT_FALSE(frontEnd->IsLoadingImageReleasePending());
  EXPECT_EQ(g_offThreadAsserts.load(), 0);
  xk_SetAssertHandler(previous);
  xk_MainThread_Forget();

  // Moves the platform's clock rather than waiting. The time must be strictly more than kSplashMs
  // past the first call that saw the splash, so one more millisecond changes the answer.
  platform.now += CFrontEndCallBack::kSplashMs;
  EXPECT_EQ(Eval("game:has_first_splash_been_shown()"), "false") << "4.5 s exactly is not more than 4.5 s";
  platform.now += 1;
  EXPECT_EQ(Eval("game:has_first_splash_been_shown()"), "true");
}


// The leaderboard screen's rows over the model the front end makes at its first frame, on a
// sim world where this program's user ("Me", 650) and twelve others (200 to 1300) have scores
// on "STATS_GAMES_WON" and that keeps no "STATS_OVERKILL".
class LeaderboardRows : public GameRows {
protected:
  // The base fixture has already attached the front end, but its leaderboard model is not made
  // until the first Frame, by which time the service is running. The others score 100 times their
  // number, so users 7 to 13 beat 650 and "Me" comes eighth of thirteen.
  LeaderboardRows() : world(std::make_shared<XK::SimOnlineWorld>(3))
  {
    for (const char* name : CLeaderboards::kBoardNames)
      if (std::string(name) != "STATS_OVERKILL")  // a board the service does not keep
        world->AddBoard(name);
    auto self = std::make_unique<XK::SimOnline>(world, 1);
    self->persona = "Me";
    XK::xk_Online_UseBackend(std::move(self));
    EXPECT_EQ(xk_Steam_Startup(0x5A5A, ""), 0);
    Upload(*XK::xk_Online_Get(), 650);
    for (uint32_t n = 2; n <= 13; ++n) {
      auto other = std::make_unique<XK::SimOnline>(world, n);
      other->persona = "Other " + std::to_string(n);
      other->Init(0x5A5A);
      Upload(*other, static_cast<int32_t>(100 * n));
      // The other users are kept because their callbacks still have to be run in each Frame after
      // this constructor.
      others.push_back(std::move(other));
    }
  }
  // Runs before the members and the base fixture are destroyed, so the service shuts down while
  // the simulated world and the application still exist.
  ~LeaderboardRows() override { xk_Steam_Shutdown(); }

  // The order carries an answer through in one frame: the world's time moves on, the callbacks
  // that have come due are delivered, and then the front end updates with what they brought.
  void Frame()
  {
    world->Advance(10);
    xk_Steam_RunCallbacks();
    for (auto& other : others)
      other->Callbacks().Run();
    frontEnd->Update();
  }
  void Upload(XK::IOnline& user, int32_t score)
  {
    // The board must be found by name before a score can be sent to it, and the answer comes
    // through a callback. Time is therefore stepped up to ten times until the id is no longer 0.
    // The upload's own result is not waited for.
    XK::IOnlineLeaderboards* boards = user.Leaderboards();
    uint64_t board = 0;
    XK::OnlineCallResult found;
    found.Set(boards->FindLeaderboard("STATS_GAMES_WON"), [&](const XK::OnlineResult& r) { board = r.board; });
    for (int i = 0; i < 10 && board == 0; ++i) {
      world->Advance(10);
      user.Callbacks().Run();
    }
    ASSERT_NE(board, 0u);
    boards->UploadLeaderboardScore(board, XK::OnlineLeaderboardUpload::ForceUpdate, score, nullptr, 0);
  }
  // Frames until the drawn page holds `rows` entries (at most 100 frames).
  std::string DrawUntil(const char* rows)
  {
    std::string count;
    for (int i = 0; i < 100 && count != rows; ++i) {
      Frame();
      EXPECT_EQ(Run("game:lb_update_draw()"), "");
      count = Eval("game:lb_get_num_entries()");
    }
    // Returns the last count even when the frames run out, so a failed comparison shows how many
    // entries had arrived.
    return count;
  }

  std::shared_ptr<XK::SimOnlineWorld> world;
  std::vector<std::unique_ptr<XK::SimOnline>> others;
};

// The developer rows leave a player's rating statistic as the ranked games made it.
TEST_F(LeaderboardRows, DeveloperStatRowsLeaveTheRatingStatistic)
{
  SelectProfile();
  XK::CPlayerProfile* profile = app->GetProfileManager().GetActiveProfile();
  profile->achievements.Init(0x5A5A);
  ASSERT_TRUE(XK::SetAchievementStat(&profile->achievements, 0, 1, 1523));
  // The statistic is given a known value first, then both developer rows run, and reading the same
  // value back shows that neither wrote over it.
  EXPECT_EQ(Run("game:SaveStats() game:PrintSavedStat()"), "");
  EXPECT_EQ(XK::GetAchievementStat(&profile->achievements, 0, 1), 1523);
}

TEST_F(LeaderboardRows, TheScreenPagesThroughTheSelectedBoard)
{
  Frame();
  ASSERT_NE(frontEnd->Leaderboards(), nullptr);
  EXPECT_EQ(Run("game:lb_set_as_active(true) game:lb_set_filter(2) game:lb_set_game_type(7)"), "");
  // No frame has run since the board was chosen, so the service cannot have answered yet and the
  // loading text is shown.
  EXPECT_EQ(Eval("game:lb_get_error_msg()"), "[LOADING_LB]");
  ASSERT_EQ(DrawUntil("10"), "10");
  EXPECT_EQ(Eval("game:lb_get_board_size(), game:lb_get_my_index_onscreen()"), "13 8");
  EXPECT_EQ(Eval("game:lb_get_rank(1), game:lb_get_name(1), game:lb_get_score(1)"), "1 Other 13 1300");
  EXPECT_EQ(Eval("game:lb_get_rank(8), game:lb_get_name(8), game:lb_get_score(8)"), "8 Me 650");
  // Rows on the page count from 1 to 10, so 11 and 0 both fall outside it and answer the same
  // placeholders as an empty row.
  EXPECT_EQ(Eval("game:lb_get_rank(11), game:lb_get_score(11), game:lb_get_rank(0)"), "-1  ---  -1");

  // A page down shows the last ten; the window holds every entry, so nothing is fetched again.
  EXPECT_EQ(Run("game:lb_page_down() game:lb_update_draw()"), "");
  // With 13 entries and ten rows the last full page starts at 13 - 10 + 1 = 4, not at 11. Rank 8
  // then stands on row 8 - 4 + 1 = 5.
  EXPECT_EQ(Eval("game:lb_get_rank(1), game:lb_get_rank(10), game:lb_get_my_index_onscreen()"), "4 13 5");
  EXPECT_EQ(Run("game:lb_scroll_up() game:lb_update_draw()"), "");
  EXPECT_EQ(Eval("game:lb_get_rank(1)"), "3");
  // Page numbers past any board stay in range: the page far beyond the last entry is empty.
  EXPECT_EQ(Run("game:lb_page_down_num(4294967295) game:lb_page_up_num(4294967295)"), "");
  EXPECT_EQ(Run("game:lb_set_page_absolute(4294967295)"), "");
  // Gives any fetch for the far page time to be answered, so the empty row is the settled result
  // and not a page still loading.
  for (int i = 0; i < 20; ++i)
    Frame();
  EXPECT_EQ(Run("game:lb_update_draw()"), "");
  EXPECT_EQ(Eval("game:lb_get_rank(1)"), "-1");
  EXPECT_EQ(Run("game:lb_set_page_absolute(0) game:lb_update_draw()"), "");
  EXPECT_EQ(Eval("game:lb_get_rank(1)"), "1");

  // A board the service does not keep reads as the service's error once it has answered.
  EXPECT_EQ(Run("game:lb_set_game_type(6)"), "");
  // The error is known only after the service has answered, so frames are run before the page is
  // drawn and read.
  for (int i = 0; i < 20; ++i)
    Frame();
  EXPECT_EQ(Run("game:lb_update_draw()"), "");
  EXPECT_EQ(Eval("game:lb_get_num_entries(), game:lb_get_rank(1), game:lb_get_error_msg()"), "0 -1 [ERROR_LB]");
  EXPECT_EQ(Run("game:lb_clear_leaderboards() game:lb_set_as_active(false)"), "");
  EXPECT_EQ(Eval("game:lb_get_num_entries()"), "0");
}

} // namespace
