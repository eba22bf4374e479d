// The front end's two menu systems on the game's own scripts ("loading_screen.lua",
// "menu_boot.lua", "hud.lua"): the loading screen the application states wait for, the return
// menus, a game start that no menu left on the stacks can hold back, and the HUD's frame in a
// game the scripts are told about.
#include "game/frontend/front_end.h"
#include "game/frontend/front_end_callback.h"

#include "game/app/app_platform.h"
#include "game/state/app_state.h"
#include "game/app/halden.h"
#include "game/app/tests/stand_in_platform.h"
#include "game/frontend/tests/content_front_end.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/data/text_table.h"
#include "engine/menu/lube.h"
#include "engine/menu/menu_stack.h"
#include "engine/script/lua_host.h"
#include "engine/script/script_lock.h"

#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#ifndef XK_CONTENT_DIR
#error "XK_CONTENT_DIR names the content sources"
#endif

namespace {

// The scripts resolve through the script data path, as in the program, from the content
// sources.
class FrontEndScripts : public ::testing::Test {
protected:
  FrontEndScripts() : m_previous(std::filesystem::current_path())
  {
    std::filesystem::current_path(std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS");
    frontEnd = FrontEndTest::AttachContentFrontEnd(&platform, &app);
  }

  ~FrontEndScripts() override
  {
    app.reset();
    xk_DataPath_Destroy();
    std::filesystem::current_path(m_previous);
  }

  static std::string RunIn(XK::CLube* system, const std::string& source) { return FrontEndTest::RunIn(system, source); }

  void Boot()
  {
    frontEnd->Start();
    app->SetAppState(kAppLoading);
    ASSERT_EQ(frontEnd->StartMenuSystem(), 0);
  }
  // The main menu system booted, its game answered by the HUD's stand-in (kHudStandIn).
  XK::CLube* BootHud();

  StandInPlatform platform;
  std::unique_ptr<CHalden> app;
  CFrontEnd* frontEnd = nullptr;

private:
  std::filesystem::path m_previous;
};

TEST_F(FrontEndScripts, LoadingScreenAnswersWhatTheStatesWaitFor)
{
  frontEnd->Start();
  ASSERT_NE(frontEnd->GetLoadingSystem(), nullptr);
  EXPECT_TRUE(frontEnd->IsLoadingScreenShown()) << "shown from the first loading pass";
  EXPECT_TRUE(frontEnd->GetLoadingSystem()->HasFocusMenu());
  EXPECT_EQ(RunIn(frontEnd->GetLoadingSystem(), "assert(type(game.get_game_state) == 'function')"), "");

  // State 3 asks each pass until the screen has been up long enough.
  int asks = 1;
  while (!frontEnd->IsLoadingFinished() && asks < 20)
    ++asks;
  EXPECT_LT(asks, 20) << "get_is_loading_finished never answered true";
  EXPECT_GT(asks, 1) << "even a fast load shows the screen for a few frames";

  frontEnd->HideLoadingScreen();
  EXPECT_FALSE(frontEnd->IsLoadingScreenShown());
  EXPECT_FALSE(frontEnd->GetLoadingSystem()->HasFocusMenu()) << "a hidden screen leaves nothing over the menus";

  // A game being built shows it again (once), and the states find it ready.
  app->GetGameSession().gameType = 2;
  frontEnd->ShowLoadingScreen();
  frontEnd->ShowLoadingScreen();
  EXPECT_TRUE(frontEnd->IsLoadingScreenShown());
  EXPECT_TRUE(frontEnd->GetLoadingSystem()->HasFocusMenu());
  EXPECT_TRUE(frontEnd->HasScriptFunction(frontEnd->GetLoadingSystem(), "finished_actual_loading"));
  frontEnd->CallMenuFunction("finished_actual_loading");
  EXPECT_TRUE(frontEnd->IsLoadingScreenReady());
}

TEST_F(FrontEndScripts, BootPublishesTheObjectsAndOpensTheReturnMenus)
{
  Boot();
  XK::CLube* main = frontEnd->GetMainSystem();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(frontEnd->AreScenesPrepared());
  EXPECT_EQ(RunIn(main, "assert(game and profile and player_session_manager and game_session and dialog_sys and "
                        "CONTROL_FRONTEND_UP == 2 and iid and game_state and online_screen and "
                        "dialog_sys:get_game_state() == 0)"),
            "");

  app->SetReturnScreen(0);
  frontEnd->ShowReturnMenu();
  EXPECT_EQ(app->GetReturnScreen(), -1);
  EXPECT_TRUE(frontEnd->IsMenuCapturing()) << "press_start is open";

}

TEST_F(FrontEndScripts, AGameStartIsNotHeldBackByAMenuLeftOnTheStack)
{
  Boot();
  app->SetAppState(kAppFrontEnd);
  app->SetReturnScreen(1);
  frontEnd->ShowReturnMenu();
  ASSERT_TRUE(frontEnd->IsMenuCapturing()) << "main is open";

  EXPECT_EQ(RunIn(frontEnd->GetMainSystem(), "game:start(0, 0)"), "");
  EXPECT_EQ(app->GetAppState(), kAppStartGame);
  EXPECT_FALSE(frontEnd->IsMenuCapturing());
  // The state machine's pass for state 7 moves on to building the game.
  app->UpdateAppState();
  EXPECT_EQ(app->GetAppState(), kAppWaitGameBuilt);
  app->JoinWorkers();
}

// Reads a global number or boolean of a menu system's scripts as text ("nil" when unset).
std::string GlobalText(XK::CLube* system, const char* name)
{
  XK::ScriptLock lock;
  lua_State* L = system->GetMenuHost()->GetState().GetLuaState();
  const int top = lua_gettop(L);
  lua_getglobal(L, "tostring");
  lua_getglobal(L, name);
  lua_pcall(L, 1, 1, 0);
  std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
  lua_settop(L, top);
  return text;
}

TEST_F(FrontEndScripts, LoadingPictureByGameKind)
{
  frontEnd->Start();
  XK::CLube* loading = frontEnd->GetLoadingSystem();
  ASSERT_EQ(RunIn(loading, "function show_loading_screen(p, c) shown_picture = p shown_career = c end"), "");
  struct Case {
    const char* name;
    int gameType;
    int careerMission;
    int mapIndex;
    int lowest;
    int highest;
    const char* career;
  } const cases[] = {
      {"career mission 3", 1, 2, 4, 3, 3, "true"},
      {"Classic", 2, -1, 4, 0, 0, "false"},
      {"map 1 of another kind", 1, -1, 1, -9, -1, "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frontEnd->HideLoadingScreen();
    app->GetGameSession().gameType = c.gameType;
    app->GetGameSession().careerMission = int8_t(c.careerMission);
    app->GetGameSession().mapIndex = int8_t(c.mapIndex);
    frontEnd->ShowLoadingScreen();
    const int picture = std::stoi(GlobalText(loading, "shown_picture"));
    EXPECT_GE(picture, c.lowest);
    EXPECT_LE(picture, c.highest);
    EXPECT_EQ(GlobalText(loading, "shown_career"), c.career);
  }
}

TEST_F(FrontEndScripts, ChapterCompleteShowsOnceThenTheCareerMenu)
{
  Boot();
  XK::CLube* main = frontEnd->GetMainSystem();
  ASSERT_EQ(RunIn(main, "chapter_shown = 0 function show_chapter_complete_screen(first, mission) "
                        "chapter_shown = chapter_shown + 1 chapter_first = first chapter_mission = mission end"),
            "");
  app->SetAppState(kAppFrontEnd);
  frontEnd->SetChapterWon(true);
  frontEnd->SetChapterFirstCompletion(true);
  frontEnd->SetChapterMission(2);
  app->SetReturnScreen(2);
  frontEnd->ShowReturnMenu();
  EXPECT_EQ(GlobalText(main, "chapter_shown"), "1");
  EXPECT_EQ(GlobalText(main, "chapter_first"), "true");
  EXPECT_EQ(GlobalText(main, "chapter_mission"), "3");
  EXPECT_FALSE(frontEnd->IsMenuCapturing()) << "the chapter screen opens no menu of its own here";

  app->SetReturnScreen(2);
  frontEnd->ShowReturnMenu();
  EXPECT_EQ(GlobalText(main, "chapter_shown"), "1") << "shown once";
  EXPECT_EQ(app->GetReturnScreen(), -1);
}

// The chapter screen after a won mission shows the chapter's closing text when the mission ends
// the chapter; its next-mission button opens the campaign at the next mission over the main
// menu, so going back from there reaches the main menu rather than an empty screen.
TEST_F(FrontEndScripts, ChapterScreenLeadsOnToTheNextMissionOverTheMainMenu)
{
  Boot();
  XK::CLube* main = frontEnd->GetMainSystem();
  app->SetAppState(kAppFrontEnd);
  const auto focus = [main](const char* name) {
    return RunIn(main, std::string("assert(ui:get_focus_menu():get_name() == '") + name + "', ui:get_focus_menu():get_name())");
  };
  ASSERT_EQ(RunIn(main, "show_chapter_complete_screen(true, 3)"), "");
  EXPECT_EQ(focus("chapter_complete"), "");
  EXPECT_EQ(RunIn(main, "assert(Screens.chapter_complete.rows[3].label() == tr('FE_CHAPTER_1_DONE'))"), "");
  ASSERT_EQ(RunIn(main, "Screens.chapter_complete.rows[4].action()"), "");
  EXPECT_EQ(focus("career_new"), "");
  EXPECT_EQ(RunIn(main, "assert(Campaign.mission == 4, Campaign.mission)"), "");
  ASSERT_EQ(RunIn(main, "fe_back()"), "");
  EXPECT_EQ(focus("main"), "");
}

// The application waits on a message (the damaged saved games at start-up) until the player
// closes it: the menus show it as a screen of their own.
TEST_F(FrontEndScripts, AMessageIsActiveUntilClosed)
{
  Boot();
  XK::CLube* main = frontEnd->GetMainSystem();
  app->SetAppState(kAppFrontEnd);
  EXPECT_FALSE(frontEnd->IsMessageActive());
  frontEnd->ShowMessageById("SAVE_GAME_CORRUPT");
  EXPECT_EQ(RunIn(main, "assert(ui:get_focus_menu():get_name() == 'fe_dialog')"), "");
  EXPECT_TRUE(frontEnd->IsMessageActive());
  ASSERT_EQ(RunIn(main, "fe_back()"), "");
  EXPECT_FALSE(frontEnd->IsMessageActive());
}

TEST_F(FrontEndScripts, MessagesWaitWhileLoadingAndBlackoutEndsWithIt)
{
  Boot();
  XK::CLube* main = frontEnd->GetMainSystem();
  ASSERT_EQ(RunIn(main, "dialogs = 0 function make_dialog(text) dialogs = dialogs + 1 end"), "");
  app->SetAppState(kAppWaitGameBuilt);
  frontEnd->ShowMessageById("SAVE_GAME_CORRUPT");
  EXPECT_EQ(GlobalText(main, "dialogs"), "0");
  EXPECT_FALSE(frontEnd->GetPendingMessage().empty());
  app->SetAppState(kAppFrontEnd);
  frontEnd->ShowMessageById("SAVE_GAME_CORRUPT");
  EXPECT_EQ(GlobalText(main, "dialogs"), "1");

  EXPECT_EQ(RunIn(main, "game:blackout_screen()"), "");
  frontEnd->Render();
  EXPECT_TRUE(frontEnd->IsBlackout()) << "kept under the menus";
  app->SetAppState(kAppLoading);
  frontEnd->Render();
  EXPECT_FALSE(frontEnd->IsBlackout()) << "until the next loading state";
}

// A game is built on a worker thread while this thread updates, hands input to and draws the
// loading screen (state 8). The worker's menu calls (the in-game menus' start, the HUD's, a
// loaded game's hints) never enter a script state there: each waits, in order, for this
// thread's first update outside the loading states and runs once.
TEST_F(FrontEndScripts, AGameBuildsMenuCallsRunOnceEachOnTheFrameThreadAfterTheBuild)
{
  Boot();
  XK::CLube* main = frontEnd->GetMainSystem();
  constexpr const char* kCalls[] = {"tutorial_sounds", "load_ingame_data", "start_hud", "allow_hints_and_tips"};
  ASSERT_EQ(RunIn(main, "order = '' for _, name in ipairs({'tutorial_sounds', 'load_ingame_data', 'start_hud', "
                        "'allow_hints_and_tips'}) do _G[name] = function() order = order .. name .. ' ' end end"),
            "");
  app->SetAppState(kAppWaitGameBuilt);
  frontEnd->ShowLoadingScreen();

  constexpr int kBuilds = 100;
  std::atomic<bool> built{false};
  std::thread build([&] {
    for (int i = 0; i < kBuilds; ++i) {
      frontEnd->ReactivateMenuStacks();
      for (const char* name : kCalls)
        frontEnd->CallMenuFunction(name);
    }
    built = true;
  });
  int frames = 0;
  while (!built || frames < 3) {
    frontEnd->Update();
    frontEnd->HandleInput();
    frontEnd->Render();
    ++frames;
  }
  build.join();
  EXPECT_EQ(GlobalText(main, "order"), "") << "nothing runs while the game is built";

  app->SetAppState(kAppWaitBeginPlay);
  frontEnd->Update();
  std::string expected;
  for (int i = 0; i < kBuilds; ++i)
    for (const char* name : kCalls)
      expected += std::string(name) + " ";
  EXPECT_EQ(GlobalText(main, "order"), expected);
  frontEnd->Update();
  EXPECT_EQ(GlobalText(main, "order"), expected) << "each call runs once";
  EXPECT_TRUE(frontEnd->IsLoadingScreenShown()) << "the loading screen stays until the states close it";
}

// A network message about a player fills "%0" in its text with the player's name.
TEST_F(FrontEndScripts, MessageDialogsNameThePlayer)
{
  Boot();
  XK::TextTable table;
  xk_TextTable_Construct(&table);
  ASSERT_TRUE(xk_TextTable_LoadXml(&table, "text"));
  XK::CLube* main = frontEnd->GetMainSystem();
  ASSERT_EQ(RunIn(main, "shown = '' function make_dialog(text) shown = text end"), "");
  app->SetAppState(kAppFrontEnd);
  frontEnd->ShowMessageWithName("NET_PLAYER_LEFT", "Ann");
  EXPECT_EQ(GlobalText(main, "shown"), "Ann has left the game.");
  frontEnd->ShowMessageWithName("NET_LOST_SESSION", "Ann");
  EXPECT_EQ(GlobalText(main, "shown"), "The connection to the game was lost.") << "a text without %0 stays as it is";
  xk_TextTable_Destroy(&table);
}

// The HUD's frame against a game it is told about: the game's rows answer from `answers`, the
// rows called and the screens opened are recorded (`on_row`, when set, is told each row first),
// `top` names the screen with the focus, `engine_ms` is the engine's time and `state(n)` puts the
// player in turn state n. The battle summary's texts are short ("you 1, they 2", "Ash 1, Bree 2",
// "6 5 / 4").
constexpr const char* kHudStandIn = R"(
answers = { get_game_state = 2, is_current_player_not_local_human = false, get_current_player_id = 1,
            get_turn_state = 1, get_all_turn_state = 1, get_feature_dialog = 0 }
called, opened, top, engine_ms = {}, {}, "hud", 0
battle_texts = { HUD_BATTLE_SUMMARY = 'you %d, they %d', HUD_BATTLE_SUMMARY_OTHERS = '%s %d, %s %d', HUD_BATTLE_LAST_DICE = '%s / %s' }
tr = function(key) return battle_texts[key] or ui:get_localised_string(key) end
fe_call = function(object, row, ...)
    if object == game then return ({ get_game_state = 11, get_time_ms = engine_ms })[row] end
    called[#called + 1] = row
    if on_row then on_row(row) end
    return answers[row]
end
fe_open = function(name) opened[#opened + 1] = name end
ui = { get_focus_menu = function() return { get_name = function() return top end } end }
function tutorial_update() end
function count(list, name)
    local n = 0
    for _, v in ipairs(list) do if v == name then n = n + 1 end end
    return n
end
function frame() called, opened = {}, {} Screens.hud.on_update(nil) end
function state(n) answers.get_turn_state, answers.get_all_turn_state = n, n end
)";

XK::CLube* FrontEndScripts::BootHud()
{
  Boot();
  XK::CLube* main = frontEnd->GetMainSystem();
  EXPECT_EQ(RunIn(main, kHudStandIn), "");
  return main;
}

TEST_F(FrontEndScripts, TheHudEndsTheMapPauseWhenAHumansNextStepOnTheMapBegins)
{
  XK::CLube* main = BootHud();
  // A set-up choice pauses the map; the capital's step that follows must take the pointer.
  EXPECT_EQ(RunIn(main, "frame() assert(count(called, 'stop_map_pause') == 1, 'the step begins')"), "");
  EXPECT_EQ(RunIn(main, "frame() assert(count(called, 'stop_map_pause') == 0, 'once a step')"), "");
  EXPECT_EQ(RunIn(main, "answers.get_turn_state = 21 frame() assert(count(called, 'stop_map_pause') == 0, 'the dice')"), "");
  EXPECT_EQ(RunIn(main, "answers.get_turn_state = 12 top = 'hud_players' frame() "
                        "assert(count(called, 'stop_map_pause') == 0, 'a screen over the HUD')"),
            "");
  EXPECT_EQ(RunIn(main, "top = 'hud' frame() assert(count(called, 'stop_map_pause') == 1, 'the attack, once it shows')"), "");
  EXPECT_EQ(RunIn(main, "answers.is_current_player_not_local_human = true frame() "
                        "answers.is_current_player_not_local_human = false frame() "
                        "assert(count(called, 'stop_map_pause') == 1, 'the next turn of the same step')"),
            "");
}

TEST_F(FrontEndScripts, AComputersCaptureDialogInTheTutorialIsShownToBeRead)
{
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "answers.is_current_player_not_local_human = true answers.get_feature_dialog = 17"), "");
  EXPECT_EQ(RunIn(main, "answers.get_all_turn_state = 12 frame() assert(count(opened, 'feature_dialog') == 0, 'not raised')"), "");
  EXPECT_EQ(RunIn(main, "answers.get_all_turn_state = 24 frame() assert(count(opened, 'feature_dialog') == 1, 'waits for it')"), "");
  EXPECT_EQ(RunIn(main, "fe_back = function() end called = {} Screens.feature_dialog.rows[2].action() "
                        "assert(count(called, 'no_button') == 1, 'Continue lets the turn go on')"),
            "");
}

// While the map shows a feature's news (the special zoom, turn state 23) the game takes no next
// step: the hint line says the map is showing its news (over a banner still standing), and a
// press of the next-step button, or a click on the board (which the board refuses), is answered
// there instead of vanishing; once the news has been shown the press takes the step again.
TEST_F(FrontEndScripts, ANextStepPressedWhileTheMapShowsItsNewsIsAnswered)
{
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "ui.get_localised_string = function(_, key) return key end Hud.hints = true "
                        "function hint() return Screens.hud.rows[9].label() end "
                        "function press() called = {} Screens.hud.rows[5].action() return count(called, 'next_button') end"),
            "");
  EXPECT_EQ(RunIn(main, "Hud.banner, Hud.bannerMs = 'a battle told', 9000 answers.get_turn_state = 23 frame() "
                        "assert(hint() == 'HUD_HINT_EVENT', hint())"),
            "");
  EXPECT_EQ(RunIn(main, "assert(press() == 0, 'no step in the news') assert(hint() == 'HUD_NEXT_AFTER_EVENT', hint()) frame() "
                        "assert(hint() == 'HUD_NEXT_AFTER_EVENT', 'the answer lasts as long as the news')"),
            "");
  EXPECT_EQ(RunIn(main, "answers.take_refusal = 100 frame() answers.take_refusal = 0 assert(hint() == 'HUD_BOARD_REFUSED_ZOOM', hint()) "
                        "frame() assert(hint() == 'HUD_BOARD_REFUSED_ZOOM', 'the answer to the click lasts as long as the news')"),
            "");
  EXPECT_EQ(RunIn(main, "Hud.banner = nil answers.get_turn_state = 5 frame() assert(hint() == 'HUD_HINT_START', hint()) "
                        "assert(press() == 1, 'the step moves once the news is shown') "
                        "answers.get_turn_state = 23 frame() assert(hint() == 'HUD_HINT_EVENT', 'the next news has no answer yet')"),
            "");
}

// The steps nothing decides in (a computer's start of turn, a battle round whose dice are shown)
// move on while the players' or the objectives' list stands over the HUD, whose own frame does
// not run then.
TEST_F(FrontEndScripts, TheComputersStepsMoveOnUnderTheListsOverTheHud)
{
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "answers.is_current_player_not_local_human, answers.is_attacker_ai = true, true "
                        "answers.get_skip_attack_anim, answers.get_num_attacking_troops, answers.get_num_defending_troops = true, 3, 2 "
                        "function list_frames(list, state) "
                        "  top, called, Hud.otherTurnSince, Hud.battleSince, Hud.pendingRound = list, {}, nil, nil, nil "
                        "  answers.get_all_turn_state, answers.have_we_dice_results = state, state == 22 "
                        "  engine_ms = 0 Screens[list].on_update() engine_ms = 5000 Screens[list].on_update() "
                        "  return called "
                        "end"),
            "");
  for (const char* list : {"hud_players", "hud_objectives"}) {
    SCOPED_TRACE(list);
    const std::string frames = std::string("list_frames('") + list + "', ";
    EXPECT_EQ(RunIn(main, frames + "5) assert(count(called, 'next_local') == 1, 'the turn begins')"), "");
    EXPECT_EQ(RunIn(main, frames + "22) assert(count(called, 'finish_battle') == 1, 'the round is finished')"), "");
  }
}

// "Roll all" rolls the attack's rounds on without asking for the dice again or throwing them on
// the board, until the attack leaves its rounds; "Roll" rolls one round and throws its dice.
TEST_F(FrontEndScripts, RollAllGoesOnToTheBattlesEndWithoutTheDialog)
{
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "fe_back = function() end answers.get_max_attackers = 3 answers.get_num_attacking_troops = 5 "
                        "answers.is_attacker_not_local_human = false answers.have_we_dice_results = true"),
            "");
  EXPECT_EQ(RunIn(main, "state(21) frame() assert(count(opened, 'attack_dialog') == 1, 'the dice are asked for')"), "");
  EXPECT_EQ(RunIn(main, "called = {} Screens.attack_dialog.rows[7].action() "
                        "assert(count(called, 'set_attack_all') == 1, 'the attack rolls all') "
                        "assert(count(called, 'finish_declaring_attackers') == 1, 'with the attack-all flag') "
                        "assert(count(called, 'continue_button') == 0, 'a choice without the flag')"),
            "");
  EXPECT_EQ(RunIn(main, "state(22) frame() assert(count(called, 'start_dice_animation') == 0, 'no dice thrown')"), "");
  EXPECT_EQ(RunIn(main, "state(21) frame() assert(count(opened, 'attack_dialog') == 0, 'not asked again') "
                        "assert(count(called, 'finish_declaring_attackers') == 1, 'the next round') "
                        "frame() assert(count(called, 'finish_declaring_attackers') == 0, 'once a round')"),
            "");
  EXPECT_EQ(RunIn(main, "state(12) frame() state(21) frame() assert(count(opened, 'attack_dialog') == 1, 'the next attack asks')"), "");
  EXPECT_EQ(RunIn(main, "called = {} Screens.attack_dialog.rows[6].action() "
                        "assert(count(called, 'continue_button') == 1, 'one round') "
                        "state(22) frame() assert(count(called, 'start_dice_animation') == 1, 'its dice thrown')"),
            "");
}

// Classic has no stars and no objectives, and a Classic turn that conquered ends with a card,
// not a reward to claim; only a career mission's end offers the next mission.
TEST_F(FrontEndScripts, TheHudLeavesOutWhatTheGameHasNot)
{
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "ui.get_localised_string = function(_, key) return key end "
                        "function shown(screen, row) return Screens[screen].rows[row].shown() end"),
            "");
  struct Case {
    const char* game;
    const char* phase;
    bool starsAndObjectives;
    bool nextMission;
  } const cases[] = {
      {"answers.is_game_classic = true answers.is_game_career = false", "HUD_PHASE_CARD", false, false},
      {"answers.is_game_classic = false answers.is_game_career = false", "HUD_PHASE_REWARD", true, false},
      {"answers.is_game_classic = false answers.is_game_career = true", "HUD_PHASE_REWARD", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    const std::string expected = std::string(c.starsAndObjectives ? "true" : "false");
    EXPECT_EQ(RunIn(main, std::string(c.game) + " answers.get_turn_state = 18 "
                          "assert(Screens.hud.rows[2].label() == '" + c.phase + "', Screens.hud.rows[2].label()) "
                          "assert(shown('hud', 4) == " + expected + ", 'stars') "
                          "assert(shown('hud', 7) == " + expected + ", 'objectives') "
                          "assert(shown('game_over', 3) == " + (c.nextMission ? "true" : "false") + ", 'next mission')"),
              "");
  }
}

// A network game's turn clock shows at the turn panel's foot only while it runs for the player
// at this screen, as minutes and seconds; its last ten seconds are drawn in a warning ink.
TEST_F(FrontEndScripts, TheTurnPanelShowsTheNetworkTurnClockAndItsLastSecondsStandOut)
{
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "clock = Screens.hud.rows[10] "
                        "function warned() local ink = clock.value_ink() return ink[1] > 200 and ink[2] < 120 and ink[3] < 120 end"),
            "");
  struct Case {
    const char* answers;
    bool shown;
    const char* text;
    bool warned;
  } const cases[] = {
      {"answers.get_multiplayer_time_remaining = -1", false, "", false},
      {"answers.get_multiplayer_time_remaining = 60", true, "1:00", false},
      {"answers.get_multiplayer_time_remaining = 42", true, "0:42", false},
      {"answers.get_multiplayer_time_remaining = 11", true, "0:11", false},
      {"answers.get_multiplayer_time_remaining = 10", true, "0:10", true},
      {"answers.get_multiplayer_time_remaining = 0", true, "0:00", true},
      // Another machine's player: its clock is its own machine's to show.
      {"answers.get_multiplayer_time_remaining = 30 answers.is_current_player_not_local_human = true", false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    std::string check = std::string(c.answers) + " assert(clock.shown() == " + (c.shown ? "true" : "false") + ", 'shown')";
    if (c.shown)
      check += std::string(" assert(clock.value() == '") + c.text + "', clock.value()) assert(warned() == " +
               (c.warned ? "true" : "false") + ", 'ink')";
    EXPECT_EQ(RunIn(main, check), "");
  }
}

// A press of a step is the player at work and restarts the network turn clock: Continue at the
// turn's start, the next step at any step, and each step button of the turn's dialogs.
// In another player's turn the press takes no step and leaves the clock alone.
TEST_F(FrontEndScripts, EveryStepPressedRestartsTheTurnClock)
{
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "fe_back = function() end "
                        "function restarts(press) called = {} press() return count(called, 'set_time_of_last_action') end"),
            "");
  struct Case {
    const char* press;
    int restarts;
  } const cases[] = {
      {"state(5) return restarts(Screens.hud.rows[5].action)", 1},
      {"state(1) return restarts(Screens.hud.rows[5].action)", 1},
      {"state(10) return restarts(Screens.reinforcement_confirmation_dialog.rows[2].action)", 1},
      {"state(21) return restarts(Screens.attack_dialog.rows[6].action)", 1},
      {"state(21) return restarts(Screens.attack_dialog.rows[8].action)", 1},
      {"state(14) return restarts(Screens.move_dialog.rows[3].action)", 1},
      {"state(18) return restarts(Screens.current_objective_dialog.rows[#Screens.current_objective_dialog.rows - 1].action)", 1},
      {"state(5) answers.is_current_player_not_local_human = true local n = restarts(Screens.hud.rows[5].action) "
       "answers.is_current_player_not_local_human = false return n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    EXPECT_EQ(RunIn(main, std::string("local n = (function() ") + c.press + " end)() assert(n == " + std::to_string(c.restarts) +
                              ", 'restarts: ' .. n)"),
              "");
  }
}

// A player whose network turn clock ran out twice in a row is told whether the game goes on
// without them or ends with their seat; a player leaving an undecided network game is asked
// with what the leave does to it.
TEST_F(FrontEndScripts, APlayerTakenOutOrLeavingIsToldWhatFollows)
{
  struct Case {
    const char* call;
    const char* screen;
    const char* text;
  };
  const Case cases[] = {
      {"player_too_slow_kick(1)", "fe_dialog", "HUD_TOO_SLOW_KICKED"},
      {"player_too_slow_kick(0)", "fe_dialog", "HUD_TOO_SLOW_KICKED_GAME_ENDS"},
      {"quit_game_early(true)", "fe_question", "HUD_QUIT_EARLY_QUESTION"},
      {"quit_game_early(false)", "fe_question", "HUD_QUIT_EARLY_ENDS_QUESTION"},
      {"quit_game_early_host(true)", "fe_question", "HUD_QUIT_EARLY_HOST_QUESTION"},
      {"quit_game_early_host(false)", "fe_question", "HUD_QUIT_EARLY_ENDS_QUESTION"},
  };
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "ui.get_localised_string = function(_, key) return key end "
                        "local game = fe_game fe_game = function(row, ...) "
                        "if row == 'is_network_game' then return true end return game(row, ...) end"),
            "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_EQ(RunIn(main, std::string("opened = {} ") + c.call), "");
    EXPECT_EQ(RunIn(main, std::string("assert(count(opened, '") + c.screen + "') == 1, 'not opened') assert(Dialog.text == '" +
                              c.text + "', Dialog.text)"),
              "");
  }
}

// The invitation's questions answer once each: the offer "yes" or "no", the save question
// "saved", "not_saved" or "unanswered". Escape, and a time-out closing every dialog, take the
// unanswered way: the offer is declined and the save question keeps the game, so the exit never
// waits on a question nobody sees.
TEST_F(FrontEndScripts, TheInvitationsQuestionsAnswerOnceAndClosedUnansweredKeepTheGame)
{
  struct Case {
    const char* ask;     // a call that asks, then reads the answer
    const char* answer;  // how the question goes
    const char* expect;
  };
  const Case cases[] = {
      {"dialog_invitation('Eve', 'Trap')", "Screens.fe_question.rows[2].action()", "yes"},
      {"dialog_invitation('Eve', 'Trap')", "Screens.fe_question.rows[3].action()", "no"},
      {"dialog_invitation('Eve', 'Trap')", "Screens.fe_question.on_back()", "no"},
      {"dialog_invitation('Eve', 'Trap')", "destroy_all_dialogs()", "no"},
      {"dialog_save_game_prompt()", "Screens.fe_question.rows[3].action()", "not_saved"},
      {"dialog_save_game_prompt()", "Screens.fe_question.on_back()", "unanswered"},
      {"dialog_save_game_prompt()", "destroy_all_dialogs()", "unanswered"},
  };
  Boot();
  XK::CLube* main = frontEnd->GetMainSystem();
  app->SetAppState(kAppFrontEnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ask) + " " + c.answer);
    EXPECT_EQ(RunIn(main, std::string("local first = ") + c.ask + " assert(first == 'open', first) assert(" + c.ask +
                              " == 'open') " + c.answer + " local answer = " + c.ask + " assert(answer == '" + c.expect +
                              "', answer) local again = " + c.ask + " assert(again == 'open', 'asked afresh: ' .. again) "
                              "destroy_all_dialogs() " + c.ask),
              "");
  }
}

// The turn panel and the hint line name the same step: the capital's placement, the star trade
// (cards in Classic), the freeze and the capture.
TEST_F(FrontEndScripts, TheTurnPanelAndTheHintLineNameTheSameStep)
{
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "ui.get_localised_string = function(_, key) return key end Hud.hints = true"), "");
  for (const char* step : {"1, 'HUD_PHASE_CAPITAL', 'HUD_HINT_CAPITAL'", "6, 'HUD_PHASE_TRADE_STARS', 'HUD_HINT_TRADE'",
                           "29, 'HUD_PHASE_FREEZE', 'HUD_HINT_FREEZE'", "31, 'HUD_PHASE_CAPTURE', 'HUD_HINT_CAPTURE'"}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(RunIn(main, std::string("local state, phase, hint = ") + step +
                              " answers.is_game_classic = false answers.get_turn_state = state "
                              "assert(Screens.hud.rows[2].label() == phase, Screens.hud.rows[2].label()) "
                              "assert(Screens.hud.rows[9].label() == hint, Screens.hud.rows[9].label())"),
              "");
  }
}

// A set-up for two humans seats the second under a numbered name, not under the name of the
// faction it has yet to be given; a third human gets the next number.
TEST_F(FrontEndScripts, TheHumansSeatedAfterTheFirstPlayUnderNumberedNames)
{
  Boot();
  XK::TextTable table;
  xk_TextTable_Construct(&table);
  ASSERT_TRUE(xk_TextTable_LoadXml(&table, "text"));
  XK::CLube* main = frontEnd->GetMainSystem();
  ASSERT_EQ(RunIn(main, "Screens.classic_new.rows[2].set(3) "
                        "local names = { player_session_manager:get_player_names() } "
                        "second, third = names[2], names[3]"),
            "");
  EXPECT_EQ(GlobalText(main, "second"), "Player 2");
  EXPECT_EQ(GlobalText(main, "third"), "Player 3");
  xk_TextTable_Destroy(&table);
}

// The freeze step's refusal of a player's last territory reads as a sentence, not as its key.
TEST_F(FrontEndScripts, TheLastTerritoryMessageHasItsText)
{
  Boot();
  XK::TextTable table;
  xk_TextTable_Construct(&table);
  ASSERT_TRUE(xk_TextTable_LoadXml(&table, "text"));
  XK::CLube* main = frontEnd->GetMainSystem();
  ASSERT_EQ(RunIn(main, "shown = '' function make_dialog(text) shown = text end"), "");
  app->SetAppState(kAppFrontEnd);
  frontEnd->ShowMessage("FREEZE_LAST_TERRITORY");
  EXPECT_EQ(GlobalText(main, "shown"), "That is its owner's last country: it cannot be frozen.");
  xk_TextTable_Destroy(&table);
}

// The migration dialog: it says who left, its button stops waiting (the network's
// cancel_host_migration), a failure changes its text and the button then closes it; a new host
// carrying the game on closes it by itself, or the network game closes it before it tells who
// left, and reading that message leaves no dialog behind.
TEST_F(FrontEndScripts, TheMigrationDialogCancelsTheWaitAndClosesOnceTheGameGoesOn)
{
  Boot();
  XK::TextTable table;
  xk_TextTable_Construct(&table);
  ASSERT_TRUE(xk_TextTable_LoadXml(&table, "text"));
  XK::CLube* main = frontEnd->GetMainSystem();
  app->SetAppState(kAppFrontEnd);
  ASSERT_EQ(RunIn(main, R"(
cancels, migrating = 0, true
network = { host_is_being_migrated = function() return migrating end,
            cancel_host_migration = function() cancels = cancels + 1 end }
function top() local menu = ui:get_focus_menu() return menu and menu:get_name() or "" end
function button() return Screens.fe_migration.rows[3] end
make_migration_dialog("NET_PLAYER_LEFT")
shown, label, top1 = tostring(Migration.text), tostring(button().label()), top()
button().action()
cancelled, top2 = cancels, top()
migration_dialog_change_text("NET_LOST_SESSION")
migrating = false
Screens.fe_migration.on_update()
failed, failedLabel, top3 = tostring(Migration.text), tostring(button().label()), top()
button().action()
top4 = top()
make_migration_dialog("NET_PLAYER_DISCONNECTED")
migrating = true
Screens.fe_migration.on_update()
top5 = top()
migrating = false
Screens.fe_migration.on_update()
top6 = top()
make_migration_dialog("NET_PLAYER_LEFT")
migrating = false
close_migration_dialog()
make_dialog("told")
top7 = top()
Screens.fe_dialog.rows[2].action()
top8 = top()
)"), "");
  EXPECT_EQ(GlobalText(main, "shown"), "The host has left the game.");
  EXPECT_EQ(GlobalText(main, "label"), "Stop waiting");
  EXPECT_EQ(GlobalText(main, "top1"), "fe_migration");
  EXPECT_EQ(GlobalText(main, "cancelled"), "1");
  EXPECT_EQ(GlobalText(main, "top2"), "fe_migration") << "open until the migration has failed";
  EXPECT_EQ(GlobalText(main, "failed"), "The connection to the game was lost.");
  EXPECT_EQ(GlobalText(main, "failedLabel"), "OK");
  EXPECT_EQ(GlobalText(main, "top3"), "fe_migration") << "a failure is read before the dialog closes";
  EXPECT_NE(GlobalText(main, "top4"), "fe_migration");
  EXPECT_EQ(GlobalText(main, "top5"), "fe_migration");
  EXPECT_NE(GlobalText(main, "top6"), "fe_migration") << "the game went on under a new host";
  EXPECT_EQ(GlobalText(main, "top7"), "fe_dialog");
  EXPECT_NE(GlobalText(main, "top8"), "fe_migration") << "closed before the message that follows the migration";
  xk_TextTable_Destroy(&table);
}

} // namespace

// The faction a set-up screen shows is the first human's: the one it opens on, each step of its
// arrows either way, and after the seats are made again.
TEST_F(FrontEndScripts, TheSetUpsFactionIsTheFirstHumansFaction)
{
  ASSERT_TRUE(app->LoadFactions("Factions/factions.txt"));
  Boot();
  XK::CLube* main = frontEnd->GetMainSystem();
  ASSERT_EQ(RunIn(main, "local function human() return player_session_manager:get_player_faction(0) end "
                        "Setup.faction = 1 Screens.classic_new.on_push() opened = human() "
                        "Screens.classic_new.rows[4].set(2, 1) forward = human() "
                        "Screens.classic_new.rows[4].set(1, -1) Screens.classic_new.rows[4].set(6, -1) back = human() "
                        "Screens.classic_new.rows[3].set(1) reseated = human()"),
            "");
  EXPECT_EQ(GlobalText(main, "opened"), "0");
  EXPECT_EQ(GlobalText(main, "forward"), "1");
  EXPECT_EQ(GlobalText(main, "back"), "5") << "back from the first faction wraps round to the last";
  EXPECT_EQ(GlobalText(main, "reseated"), "5") << "seating the players again keeps the choice";
}

// The attack dialog's rows after a round: one troop lost takes the singular text, more the
// plural (the languages agree the noun with the number).
TEST_F(FrontEndScripts, TheBattleRowsLossTextAgreesWithTheNumberLost)
{
  Boot();
  XK::CLube* main = frontEnd->GetMainSystem();
  ASSERT_EQ(RunIn(main, "tr = function(key) return key .. ' %d %d' end Hud.lastRound = {attackers = 1, defenders = 2}"), "");
  EXPECT_EQ(RunIn(main, "local a = Screens.attack_dialog.rows[1].value() assert(a == 'HUD_TROOP_LOST 0 1', a)"), "");
  EXPECT_EQ(RunIn(main, "local d = Screens.attack_dialog.rows[2].value() assert(d == 'HUD_TROOPS_LOST 0 2', d)"), "");
}

// A decided battle's summary says "you" only to a side at this machine: the attacker's losses
// first for a local human's attack, the defender's for a local human's defence, and a battle of
// other players names both. A computer's attack may end as its battle is finished: the sides are
// those of the battle, not what the rows answer after it.
TEST_F(FrontEndScripts, ADecidedBattleSaysYouOnlyToASideAtThisMachine)
{
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "on_row = function(row) "
                        "  if row == 'finish_battle' then "
                        "    answers.get_num_attacking_troops, answers.get_num_defending_troops = 2, 0 "
                        "    answers.is_attacker_not_local_human, answers.is_attacker_ai, answers.is_defender_ai = false, false, false "
                        "    answers.get_attacker_name, answers.get_defender_name = '', '' "
                        "  end "
                        "end "
                        "function battle(attackerHuman, attackerAi, defenderHuman) "
                        "  Hud.battleSince, Hud.battleLosses, Hud.battleSummary, Hud.lastRound = nil, nil, nil, nil "
                        "  answers.get_turn_state, answers.get_all_turn_state, answers.have_we_dice_results = 22, 22, true "
                        "  answers.get_skip_attack_anim = true "
                        "  answers.is_current_player_not_local_human = not attackerHuman "
                        "  answers.get_num_attacking_troops, answers.get_num_defending_troops = 3, 2 "
                        "  answers.is_attacker_not_local_human, answers.is_attacker_ai = not attackerHuman, attackerAi "
                        "  answers.is_defender_ai = not defenderHuman "
                        "  answers.get_attacker_name, answers.get_defender_name = 'Ash', 'Bree' "
                        "  engine_ms = 0 frame() engine_ms = 5000 frame() "
                        "  return Hud.battleSummary and Hud.battleSummary[1] or 'nothing said' "
                        "end"),
            "");
  struct Case {
    const char* battle;
    const char* said;
  } const cases[] = {
      {"battle(true, false, false)", "you 1, they 2"},
      {"battle(false, true, true)", "you 2, they 1"},
      {"battle(false, true, false)", "Ash 1, Bree 2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunIn(main, std::string("local said = ") + c.battle + " assert(said == '" + c.said + "', said)"), "") << c.battle;
}

// A network client's battle, rolled until decided or a round at a time: the host's copy of the
// last round comes back with the defending country fallen, and the attack stays in its dice step
// until the host's copy of its end comes back too. Meanwhile the HUD ends the attack once and
// asks for no more dice, neither rolled on nor by the attack dialog (the host would refuse
// them); the occupy dialog then sums the battle up.
TEST_F(FrontEndScripts, ABattleRolledAllAsksForNoMoreDiceOnceDecided)
{
  XK::CLube* main = BootHud();
  ASSERT_EQ(RunIn(main, "fe_back = function() end answers.get_max_attackers, answers.get_skip_attack_anim = 3, true "
                        "answers.is_attacker_not_local_human, answers.is_attacker_ai, answers.is_defender_ai = false, false, true"),
            "");
  // The attack dialog's "Roll until decided" (row 7) and "Roll" (row 6).
  for (const char* roll : {"7", "6"}) {
    SCOPED_TRACE(roll);
    ASSERT_EQ(RunIn(main, std::string("state(12) frame() Hud.battleSummary = nil answers.get_num_attacking_troops, answers.get_num_defending_troops = 5, 1 "
                                      "state(21) frame() Screens.attack_dialog.rows[") +
                              roll + "].action() "
                                     "state(22) answers.have_we_dice_results = true engine_ms = 0 frame() engine_ms = 5000 frame() "
                                     "assert(count(called, 'finish_battle') == 1, 'the round is finished')"),
              "");
    EXPECT_EQ(RunIn(main, "answers.get_num_defending_troops = 0 state(21) frame() "
                          "assert(count(called, 'finish_attack') == 1, 'the attack ends') "
                          "assert(count(called, 'finish_declaring_attackers') == 0, 'no more dice') "
                          "assert(count(opened, 'attack_dialog') == 0, 'no dice asked for') "
                          "frame() assert(count(called, 'finish_declaring_attackers') == 0, 'none while the end comes back') "
                          "assert(count(opened, 'attack_dialog') == 0, 'none asked for while the end comes back') "
                          "assert(count(called, 'finish_attack') == 0, 'ended once')"),
              "");
    EXPECT_EQ(RunIn(main, "state(20) frame() assert(count(opened, 'move_after_attack_dialog') == 1, 'the troops move in') "
                          "local rows = Screens.move_after_attack_dialog.rows "
                          "assert(rows[4].label() == 'you 0, they 1', rows[4].label()) "
                          "assert(rows[5].label() ~= '', 'the last dice')"),
              "");
  }
}
