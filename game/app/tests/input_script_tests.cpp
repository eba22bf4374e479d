// The input script's reading of its lines and the clicks it aims at named targets: the pointer
// goes to the point the host finds, rests for the hover, then the button goes down and up; a
// target that never shows fails the script naming it.
#include "game/app/input_script.h"
#include "game/rules/turn_state.h"

#include "platform/devices/null/null_devices.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <tuple>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(InputScript, TargetedClicksReadTheirTargetsAndRefuseBadLines)
{
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("click_country 2 7\n# a comment\nclick_row attack_dialog 5\nclick_country front\n"
                                   "point_row move_after_attack_dialog 3 /tmp/row\n",
                                   &commands, &error))
      << error;
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[3].kind, InputScriptCommand::PointRow);
  EXPECT_EQ(commands[3].text, "move_after_attack_dialog");
  EXPECT_EQ(commands[3].a, 3);
  EXPECT_EQ(commands[3].file, "/tmp/row");
  EXPECT_EQ(commands[2].kind, InputScriptCommand::ClickCountry);
  EXPECT_EQ(commands[2].text, "front");
  EXPECT_EQ(commands[0].kind, InputScriptCommand::ClickCountry);
  EXPECT_EQ(commands[0].a, 2);
  EXPECT_EQ(commands[0].b, 7);
  EXPECT_EQ(commands[1].kind, InputScriptCommand::ClickRow);
  EXPECT_EQ(commands[1].text, "attack_dialog");
  EXPECT_EQ(commands[1].a, 5);
  EXPECT_EQ(commands[1].line, 3);

  const char* const bad[] = {"click_country nowhere", "click_country -1 0", "click_country 1 x", "click_country 1 2 3",
                             "click_country",         "click_row hud",      "click_row hud 0",   "click_row hud two",
                             "wait_row mp_lobby",     "wait_row mp_lobby 0", "wait_row mp_lobby 2 soon",
                             "point_row options 1",   "point_row options 0 f", "point_row options x f",
                             "hover_country own",     "hover_country 1",      "hover_country 1 -2"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    commands.resize(1);
    EXPECT_FALSE(xk_InputScript_Parse(std::string("frames 1\n") + line + "\n", &commands, &error));
    EXPECT_TRUE(commands.empty());
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

// A host whose clock the test moves and whose targets appear after a few asks.
struct TargetHost {
  uint32_t now = 0;
  int asksBeforeShown = 2;
  int asks = 0;
  std::string askedScreen;
  int selected = -1;  // the board's selected country of continent 1 (-1: none)

  CInputScript::Host Make()
  {
    CInputScript::Host host;
    host.appState = [] { return 11; };
    host.milliseconds = [this] { return now; };
    host.countryPoint = [this](int continent, int country, int* x, int* y) {
      if (++asks <= asksBeforeShown)
        return false;
      *x = 100 + continent;
      *y = 200 + country;
      return true;
    };
    host.rowPoint = [this](const std::string& screen, int, int*, int*) {
      askedScreen = screen;
      return false;
    };
    host.selectedCountry = [this](int* continent, int* country) {
      *continent = 1;
      *country = selected;
      return selected >= 0;
    };
    return host;
  }
};

// Steps the script one frame and reads what the devices report to the program then.
std::vector<XK::DeviceMouseEvent> StepAndRead(CInputScript& script, CScriptedDevices& devices)
{
  EXPECT_TRUE(script.Step()) << script.Failure();
  XK::DeviceMouseEvent events[16];
  int count = 0;
  devices.ReadMouse(events, 16, &count);
  return {events, events + count};
}

// hover_country rests the pointer on the country as a click's hover does and never presses.
TEST(InputScript, CountryHoverRestsThePointerWithoutAPress)
{
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("hover_country 3 4\nframes 1\n", &commands, &error)) << error;
  TargetHost target;
  target.asksBeforeShown = 0;
  CScriptedDevices devices(std::make_unique<XK::NullDevices>());
  CInputScript script(commands, &devices, target.Make());
  std::vector<XK::DeviceMouseEvent> events;
  int frames = 0;
  for (; !script.IsFinished() && frames < 40; ++frames)
    for (const XK::DeviceMouseEvent& event : StepAndRead(script, devices))
      events.push_back(event);
  EXPECT_TRUE(script.IsFinished());
  EXPECT_GE(frames, 4) << "the hover ended before it had a frame";
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, XK::DeviceMouseKind::Move);
  EXPECT_TRUE(devices.CursorAt(103, 204));
}

TEST(InputScript, CountryClickWaitsForItsPointRestsThenPressesAndReleases)
{
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("click_country 3 4\nclick_country 3 4\nclick_country 3 4\nclick_row hud 2\n", &commands, &error));
  TargetHost target;
  CScriptedDevices devices(std::make_unique<XK::NullDevices>());
  CInputScript script(commands, &devices, target.Make());

  // Not shown yet: nothing moves.
  EXPECT_TRUE(StepAndRead(script, devices).empty());
  EXPECT_TRUE(StepAndRead(script, devices).empty());
  // Shown: the pointer goes there, and stays for the hover frames without a press.
  const std::vector<XK::DeviceMouseEvent> moved = StepAndRead(script, devices);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].kind, XK::DeviceMouseKind::Move);
  int x = 0, y = 0;
  ASSERT_TRUE(devices.GetCursor(&x, &y));
  EXPECT_EQ(x, 103);
  EXPECT_EQ(y, 204);
  int frames = 0;
  std::vector<XK::DeviceMouseEvent> pressed;
  while (pressed.empty() && frames < 20) {
    pressed = StepAndRead(script, devices);
    ++frames;
  }
  EXPECT_GE(frames, 3) << "the press came before the hover had a frame";
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].kind, XK::DeviceMouseKind::Button);
  EXPECT_EQ(pressed[0].button, 0);
  EXPECT_TRUE(pressed[0].pressed);
  const std::vector<XK::DeviceMouseEvent> released = StepAndRead(script, devices);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_FALSE(released[0].pressed);

  // The same country again, where the pointer still rests (the next troop on one front): the
  // hover has long chosen it, so the press comes in the frame the point is found, without a move.
  const std::vector<XK::DeviceMouseEvent> again = StepAndRead(script, devices);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].kind, XK::DeviceMouseKind::Button);
  EXPECT_TRUE(again[0].pressed);
  ASSERT_EQ(StepAndRead(script, devices).size(), 1u) << "the release";

  // Resting there with another country selected, whose choice the hover never undoes while
  // the pointer stays on this one: the pointer crosses the selected country (1 2) first, then
  // comes back and rests before the press.
  target.selected = 2;
  std::vector<XK::DeviceMouseEvent> events;
  std::vector<std::pair<int, int>> points;
  for (int frame = 0; frame < 20 && (events.empty() || events.back().kind != XK::DeviceMouseKind::Button); ++frame) {
    for (const XK::DeviceMouseEvent& event : StepAndRead(script, devices)) {
      events.push_back(event);
      if (event.kind == XK::DeviceMouseKind::Move && devices.GetCursor(&x, &y))
        points.emplace_back(x, y);
    }
  }
  const std::vector<std::pair<int, int>> path = {{101, 202}, {103, 204}};
  EXPECT_EQ(points, path);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, XK::DeviceMouseKind::Button);
  ASSERT_EQ(StepAndRead(script, devices).size(), 1u) << "the release";

  // The row never shows: the script waits its limit, then fails naming the row and screen.
  EXPECT_TRUE(script.Step());
  EXPECT_EQ(target.askedScreen, "hud");
  target.now = 59000;
  EXPECT_TRUE(script.Step());
  target.now = 61000;
  EXPECT_FALSE(script.Step());
  EXPECT_NE(script.Failure().find("line 4: row 2 of \"hud\" not shown"), std::string::npos) << script.Failure();
  EXPECT_FALSE(script.IsFinished());
}

// point_row waits until its row shows, writes the row's report to its file whole and goes on; a
// row that never shows fails the script, naming it.
TEST(InputScript, PointRowWritesTheRowsReportOnceItShows)
{
  XK::Test::TempDir dir;
  const std::string file = (dir.Path() / "row").string();
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("point_row options 3 " + file + "\npoint_row hud 2 " + file + "\n", &commands, &error)) << error;
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].kind, InputScriptCommand::PointRow);
  EXPECT_EQ(commands[0].text, "options");
  EXPECT_EQ(commands[0].a, 3);
  EXPECT_EQ(commands[0].file, file);

  uint32_t now = 0;
  bool shown = false;
  CInputScript::Host host;
  host.appState = [] { return 6; };
  host.milliseconds = [&now] { return now; };
  host.rowReport = [&](const std::string& screen, int row, std::string* report) {
    *report = "row 10 20\nvalue " + screen + " " + std::to_string(row) + "\n";
    return shown && screen == "options";
  };
  CScriptedDevices devices(std::make_unique<XK::NullDevices>());
  CInputScript script(commands, &devices, host);
  EXPECT_TRUE(script.Step()) << script.Failure();
  EXPECT_FALSE(std::filesystem::exists(file));
  shown = true;
  EXPECT_TRUE(script.Step()) << script.Failure();
  EXPECT_EQ(dir.Read("row"), "row 10 20\nvalue options 3\n");
  now = 60001;
  EXPECT_FALSE(script.Step());
  EXPECT_NE(script.Failure().find("line 2: row 2 of \"hud\" not shown"), std::string::npos) << script.Failure();
}

// point_country writes the country's pixel once the camera has stood still for ten frames with no
// flight pending: a camera that waits a moment before it frames an attack's choice stands still
// meanwhile, and the pixel would be stale once it flies.
TEST(InputScript, PointCountryWaitsForACameraWithNoFlightPending)
{
  XK::Test::TempDir dir;
  const std::string file = (dir.Path() / "point").string();
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("point_country 1 4 " + file + "\n", &commands, &error)) << error;

  bool pending = true;
  CInputScript::Host host;
  host.appState = [] { return 11; };
  host.milliseconds = [] { return 0u; };
  host.cameraPosition = [] { return std::array<float, 3>{1.0f, 9.0f, 3.0f}; };
  host.cameraFlightPending = [&pending] { return pending; };
  host.countryPoint = [](int, int, int* x, int* y) {
    *x = 133;
    *y = 609;
    return true;
  };
  CScriptedDevices devices(std::make_unique<XK::NullDevices>());
  CInputScript script(commands, &devices, host);
  for (int frame = 0; frame < 20; ++frame)
    ASSERT_TRUE(script.Step()) << script.Failure();
  EXPECT_FALSE(std::filesystem::exists(file)) << "pointed while a flight was pending";
  pending = false;
  int frames = 0;
  for (; !script.IsFinished() && frames < 20; ++frames)
    ASSERT_TRUE(script.Step()) << script.Failure();
  EXPECT_GE(frames, 10) << "pointed before the camera had stood still for ten frames";
  EXPECT_EQ(dir.Read("point"), "1 4 133 609\n");
}

// watch writes a line at the end of every frame from its own on, whole, with the frames stepped
// since, where the game read the pointer in that frame (-1 -1 before the input runs) and the
// camera's height; a file that cannot be written fails the script, naming it.
TEST(InputScript, WatchWritesEveryFramesPointerAndCamera)
{
  XK::Test::TempDir dir;
  const std::string file = (dir.Path() / "seen").string();
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("frames 1\nwatch " + file + "\nframes 5\n", &commands, &error)) << error;
  ASSERT_EQ(commands[1].kind, InputScriptCommand::Watch);
  EXPECT_FALSE(xk_InputScript_Parse("watch\n", &commands, &error));
  ASSERT_TRUE(xk_InputScript_Parse("frames 1\nwatch " + file + "\nframes 5\n", &commands, &error)) << error;

  bool read = false;
  int x = 0;
  CInputScript::Host host;
  host.appState = [] { return 6; };
  host.milliseconds = [] { return 0u; };
  host.pointer = [&](int* px, int* py) {
    *px = x;
    *py = 400;
    return read;
  };
  host.cameraPosition = [] { return std::array<float, 3>{1.25f, 42.5f, -3.0f}; };
  CScriptedDevices devices(std::make_unique<XK::NullDevices>());
  CInputScript script(commands, &devices, host);
  EXPECT_TRUE(script.Step()) << script.Failure();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(script.Step()) << script.Failure();
  EXPECT_EQ(dir.Read("seen").rfind("frame 0 pointer -1 -1 camera 1.250000 42.500000 -3.000000 longest ", 0), 0u) << dir.Read("seen");
  read = true;
  x = 310;
  EXPECT_TRUE(script.Step()) << script.Failure();
  x = 311;
  EXPECT_TRUE(script.Step()) << script.Failure();
  EXPECT_EQ(dir.Read("seen").rfind("frame 2 pointer 311 400 camera 1.250000 42.500000 -3.000000 longest ", 0), 0u) << dir.Read("seen");

  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_FALSE(script.Step());
  EXPECT_NE(script.Failure().find("cannot write " + file), std::string::npos) << script.Failure();
}

// wait_row asks for its screen and row each frame until the row is ready, then goes on; a row
// that is never ready fails the script at its limit, naming the row and screen.
TEST(InputScript, WaitRowWaitsUntilTheRowIsReadyAndFailsAtItsLimit)
{
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("wait_row mp_lobby 2 5000\nwait_row mp_search 1\n", &commands, &error)) << error;
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].kind, InputScriptCommand::WaitRow);
  EXPECT_EQ(commands[0].text, "mp_lobby");
  EXPECT_EQ(commands[0].a, 2);
  EXPECT_EQ(commands[0].b, 5000);
  EXPECT_EQ(commands[1].b, 120000);

  uint32_t now = 0;
  std::string ready;  // the screen whose row is ready
  std::vector<std::string> asked;
  CInputScript::Host host;
  host.appState = [] { return 6; };
  host.milliseconds = [&now] { return now; };
  host.rowReady = [&](const std::string& screen, int row) {
    asked.push_back(screen + " " + std::to_string(row));
    return screen == ready;
  };
  CScriptedDevices devices(std::make_unique<XK::NullDevices>());
  CInputScript script(commands, &devices, host);

  now = 4000;
  EXPECT_TRUE(script.Step()) << script.Failure();
  ready = "mp_lobby";
  EXPECT_TRUE(script.Step()) << script.Failure();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], "mp_lobby 2");
  EXPECT_EQ(asked[2], "mp_search 1");
  now = 4000 + 120000;
  EXPECT_TRUE(script.Step()) << script.Failure();
  now = 4000 + 120001;
  EXPECT_FALSE(script.Step());
  EXPECT_NE(script.Failure().find("line 2: row 1 of \"mp_search\" not ready in 120000 ms"), std::string::npos) << script.Failure();
  EXPECT_FALSE(script.IsFinished());
}

// The waits for a state of the game: each reads its arguments (the limit 120000 ms unless given;
// wait_row_text's text is the rest of its line), refuses a bad line, waits frame after frame until
// its state shows (wait_row_change: until the row shows another text than when it began), then
// goes on; a state that never comes fails the script at the limit.
TEST(InputScript, StateWaitsGoOnOnceTheirStateShowsAndFailAtTheirLimit)
{
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("wait_row_text hud 9 4000   Battle over: you lost  \nwait_dice still\n", &commands, &error)) << error;
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].kind, InputScriptCommand::WaitRowText);
  EXPECT_EQ(commands[0].text, "hud");
  EXPECT_EQ(commands[0].a, 9);
  EXPECT_EQ(commands[0].b, 4000);
  EXPECT_EQ(commands[0].shows, "Battle over: you lost");
  EXPECT_EQ(commands[1].kind, InputScriptCommand::WaitDice);
  EXPECT_EQ(commands[1].a, 0);
  EXPECT_EQ(commands[1].b, 120000);
  for (const char* line : {"wait_turn_state", "wait_turn_state x", "wait_turn_state -1", "wait_turn_state 20 soon", "wait_camera soon",
                           "wait_camera 1 2", "wait_dice", "wait_dice moving", "wait_dice still soon", "wait_row_clear mp_lobby",
                           "wait_row_clear mp_lobby 0", "wait_row_change hud", "wait_row_change hud 0", "wait_row_change hud 9 soon",
                           "wait_row_text hud 9 4000", "wait_row_text hud 0 4000 text", "wait_row_text hud 9 soon text"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(xk_InputScript_Parse(std::string("frames 1\n") + line + "\n", &commands, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }

  // What the host shows; each case makes its own state show.
  struct Shown {
    int turnState = 12;
    bool settled = false;
    bool rolling = false;
    bool seatTaken = true;
    std::string hint = "value Roll the dice\n";
  };
  struct Case {
    const char* line;
    const char* failure;
    void (*show)(Shown&);
  };
  const Case cases[] = {
      {"wait_turn_state 20 5000", "no human turn in turn state 20 in 5000 ms", [](Shown& s) { s.turnState = 20; }},
      {"wait_camera 5000", "the board camera not at rest in 5000 ms", [](Shown& s) { s.settled = true; }},
      {"wait_dice rolling 5000", "no die rolling in 5000 ms", [](Shown& s) { s.rolling = true; }},
      {"wait_row_clear mp_lobby 2 5000", "row 2 of \"mp_lobby\" not clear in 5000 ms", [](Shown& s) { s.seatTaken = false; }},
      {"wait_row_text hud 9 5000 you lost 2", "row 9 of \"hud\" not showing \"you lost 2\" in 5000 ms",
       [](Shown& s) { s.hint = "value Battle over: you lost 2, they lost 3.\n"; }},
      // The row's place moves every frame; only another label or value is a change.
      {"wait_row_change hud 9 5000", "row 9 of \"hud\" unchanged in 5000 ms", [](Shown& s) { s.hint = "value Roll again\n"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (const bool comes : {true, false}) {
      ASSERT_TRUE(xk_InputScript_Parse(std::string("frames 0\n") + c.line + "\n", &commands, &error)) << error;
      uint32_t now = 0;
      Shown shown;
      CInputScript::Host host;
      host.appState = [] { return 11; };
      host.milliseconds = [&now] { return now; };
      host.humanTurnState = [&shown] { return shown.turnState; };
      host.cameraPosition = [] { return std::array<float, 3>{1.0f, 20.0f, 3.0f}; };
      host.cameraSettled = [&shown] { return shown.settled; };
      host.diceRolling = [&shown] { return shown.rolling; };
      host.rowPoint = [](const std::string&, int, int* x, int* y) {
        *x = *y = 5;
        return true;
      };
      host.rowReady = [&shown](const std::string&, int) { return shown.seatTaken; };
      host.rowReport = [&shown, &now](const std::string&, int, std::string* report) {
        *report = "row " + std::to_string(now) + " 5\n" + shown.hint + "label Hint\n";
        return true;
      };
      CScriptedDevices devices(std::make_unique<XK::NullDevices>());
      CInputScript script(commands, &devices, host);
      for (int frame = 0; frame < 12; ++frame) {
        now += 100;
        ASSERT_TRUE(script.Step()) << script.Failure();
      }
      EXPECT_FALSE(script.IsFinished()) << "went on before its state showed";
      if (comes) {
        c.show(shown);
        // The camera's rest is counted from the first frame it stood still: it has stood long enough.
        EXPECT_TRUE(script.Step()) << script.Failure();
        EXPECT_TRUE(script.IsFinished());
      } else {
        now = 5100;
        EXPECT_TRUE(script.Step()) << script.Failure();
        now = 5200;
        EXPECT_FALSE(script.Step());
        EXPECT_EQ(script.Failure(), std::string("line 2: ") + c.failure);
      }
    }
  }
}

} // namespace

namespace {

TEST(InputScript, PacingAndPlayGameReadTheirArgumentsAndRefuseBadOnes)
{
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("pacing 0\nplay_game 13\nplay_game 6 5000\nplay_turns 2\nplay_shots /tmp/p\nplay_to_turn_state 10 900\n"
                                   "play_passive on\nplay_passive off\nplay_to_file /tmp/done 700\n",
                                   &commands, &error))
      << error;
  ASSERT_EQ(commands.size(), 9u);
  EXPECT_EQ(commands[8].kind, InputScriptCommand::PlayToFile);
  EXPECT_EQ(commands[8].text, "/tmp/done");
  EXPECT_EQ(commands[8].b, 700);
  EXPECT_EQ(commands[6].kind, InputScriptCommand::PlayPassive);
  EXPECT_EQ(commands[6].a, 1);
  EXPECT_EQ(commands[7].a, 0);
  EXPECT_EQ(commands[5].kind, InputScriptCommand::PlayToTurnState);
  EXPECT_EQ(commands[5].a, 10);
  EXPECT_EQ(commands[5].b, 900);
  EXPECT_EQ(commands[3].kind, InputScriptCommand::PlayTurns);
  EXPECT_EQ(commands[3].a, 2);
  EXPECT_EQ(commands[4].kind, InputScriptCommand::PlayShots);
  EXPECT_EQ(commands[4].text, "/tmp/p");
  EXPECT_EQ(commands[0].kind, InputScriptCommand::Pacing);
  EXPECT_EQ(commands[0].a, 0);
  EXPECT_EQ(commands[1].kind, InputScriptCommand::PlayGame);
  EXPECT_EQ(commands[1].a, 13);
  EXPECT_GT(commands[1].b, 0) << "a default limit";
  EXPECT_EQ(commands[2].b, 5000);
  for (const char* line : {"pacing", "pacing -1", "pacing 1001", "pacing fast", "play_game", "play_game x", "play_game 13 5 5",
                           "play_turns 0", "play_shots", "play_shots a b", "play_to_turn_state", "play_to_turn_state -1", "play_to_turn_start_state", "play_passive",
                           "play_passive yes", "play_to_file", "play_to_file a 5 5", "play_to_file a soon"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(xk_InputScript_Parse(std::string(line) + "\n", &commands, &error));
  }
}

void ExpectPlay(const InputScriptPlay& play, InputScriptPlay::Kind kind, const std::string& target, int row)
{
  EXPECT_EQ(play.kind, kind);
  EXPECT_EQ(play.target, target);
  EXPECT_EQ(play.row, row);
}

// A passive play places nothing, attacks and moves nothing: each of those steps is ended at
// once ("End reinforcing anyway" for troops left), while the set-up and the dialogs are played as
// before.
TEST(InputScript, APassivePlayEndsItsReinforcingAttacksAndMovesAtOnce)
{
  struct Case {
    int turn;
    const char* focus;
    InputScriptPlay::Kind kind;
    const char* target;
    int row;
  } const cases[] = {
      {10, "hud", InputScriptPlay::Row, "hud", 5},
      {10, "reinforcement_confirmation_dialog", InputScriptPlay::Row, "reinforcement_confirmation_dialog", 2},
      {12, "hud", InputScriptPlay::Row, "hud", 5},
      {14, "hud", InputScriptPlay::Row, "hud", 5},
      {16, "hud", InputScriptPlay::Row, "hud", 5},
      {1, "hud", InputScriptPlay::Country, "front", 0},
      {-1, "game_over", InputScriptPlay::Row, "game_over", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.turn) + " " + c.focus);
    InputScriptTurn seen;
    seen.turnState = c.turn;
    seen.focus = c.focus;
    seen.passive = true;
    seen.actionSource = seen.attacker = seen.mover = true;
    seen.troopsToPlace = 5;
    ExpectPlay(xk_InputScript_NextPlay(seen), c.kind, c.target, c.row);
  }
}

// What a player would click next: the open dialog's answer first, then the turn's step; an
// attack or a move picks its source before its target and stops at the turn's allowance.
TEST(InputScript, ThePlayClicksWhatTheTurnAndTheOpenDialogAskFor)
{
  struct Case {
    int turn;
    const char* focus;
    bool source, attacker, mover;
    int attacks, moves, troops;
    InputScriptPlay::Kind kind;
    const char* target;
    int row;
  } const cases[] = {
      {21, "attack_dialog", false, true, false, 0, 0, 0, InputScriptPlay::Row, "attack_dialog", 7},
      {20, "move_after_attack_dialog", false, false, false, 0, 0, 0, InputScriptPlay::Row, "move_after_attack_dialog", 2},
      {23, "feature_dialog", false, false, false, 0, 0, 0, InputScriptPlay::Row, "feature_dialog", 2},
      {6, "trade_confirmation_dialog", false, false, false, 0, 0, 0, InputScriptPlay::Row, "trade_confirmation_dialog", 3},
      {8, "cards_dialog", false, false, false, 0, 0, 0, InputScriptPlay::Row, "cards_dialog", 11},
      {-1, "game_over", false, false, false, 0, 0, 0, InputScriptPlay::Row, "game_over", 2},
      {8, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Wait, "", 0},
      {18, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Row, "hud", 5},
      {28, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Row, "hud", 5},
      {13, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Country, "airfield_site", 0},
      {29, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Country, "enemy", 0},
      {10, "reinforcement_confirmation_dialog", false, false, false, 0, 0, 0, InputScriptPlay::Row, "reinforcement_confirmation_dialog", 3},
      {-1, "current_objective_dialog", false, false, false, 0, 0, 0, InputScriptPlay::Row, "current_objective_dialog", 2},
      {5, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Row, "hud", 5},
      {10, "hud", false, false, false, 0, 0, 3, InputScriptPlay::Country, "front", 0},
      {10, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Row, "hud", 5},
      {2, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Country, "empty", 0},
      {1, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Country, "front", 0},
      {12, "hud", false, true, false, 0, 0, 0, InputScriptPlay::Country, "attacker", 0},
      {12, "hud", true, true, false, 3, 0, 0, InputScriptPlay::Country, "target", 0},
      {12, "hud", true, true, false, 8, 0, 0, InputScriptPlay::Row, "hud", 5},
      {12, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Row, "hud", 5},
      {14, "hud", false, false, true, 0, 0, 0, InputScriptPlay::Country, "move_from", 0},
      {14, "hud", true, false, true, 0, 0, 0, InputScriptPlay::Country, "move_to", 0},
      {14, "hud", false, false, true, 0, 1, 0, InputScriptPlay::Row, "hud", 5},
      {-1, "hud", false, true, true, 0, 0, 0, InputScriptPlay::Wait, "", 0},
      {23, "hud", false, false, false, 0, 0, 0, InputScriptPlay::Wait, "", 0},
      {-1, "pause_menu", false, true, false, 0, 0, 0, InputScriptPlay::Row, "pause_menu", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.turn) + " " + c.focus);
    InputScriptTurn seen;
    seen.turnState = c.turn;
    seen.focus = c.focus;
    seen.actionSource = c.source;
    seen.attacker = c.attacker;
    seen.mover = c.mover;
    seen.attacks = c.attacks;
    seen.moves = c.moves;
    seen.troopsToPlace = c.troops;
    ExpectPlay(xk_InputScript_NextPlay(seen), c.kind, c.target, c.row);
  }
  // With a country that outnumbers an enemy neighbour the attacks go on past the stand-off's
  // allowance, up to a bound that still ends the turn.
  for (const auto& [attacks, odds, kind] : {std::tuple{8, true, InputScriptPlay::Country}, std::tuple{39, true, InputScriptPlay::Country},
                                            std::tuple{40, true, InputScriptPlay::Row}, std::tuple{8, false, InputScriptPlay::Row}}) {
    SCOPED_TRACE(std::to_string(attacks) + (odds ? " with the odds" : " without"));
    InputScriptTurn attack;
    attack.turnState = TURNSTATE_ATTACK;
    attack.focus = "hud";
    attack.attacker = true;
    attack.attackerOutnumbers = odds;
    attack.attacks = attacks;
    EXPECT_EQ(xk_InputScript_NextPlay(attack).kind, kind);
  }
  // The set-up's placements confirm the country once the board has it selected.
  InputScriptTurn capital;
  capital.turnState = TURNSTATE_PLACE_CAPITAL;
  capital.focus = "hud";
  capital.frontSelected = true;
  EXPECT_EQ(xk_InputScript_NextPlay(capital).row, 5);
  InputScriptTurn pick = capital;
  pick.turnState = TURNSTATE_PICK_TERRITORIES;
  EXPECT_EQ(xk_InputScript_NextPlay(pick).target, "empty") << "the front is selected, not an empty country";
  pick.emptySelected = true;
  EXPECT_EQ(xk_InputScript_NextPlay(pick).row, 5);
  // So do the airfield, the freeze and the capture.
  for (const int state : {TURNSTATE_PLACE_AIRFIELD, TURNSTATE_SELECT_FREEZE_TERRITORY, TURNSTATE_SELECT_CAPTURE_TERRITORY}) {
    SCOPED_TRACE(state);
    InputScriptTurn choice;
    choice.turnState = state;
    choice.focus = "hud";
    EXPECT_EQ(xk_InputScript_NextPlay(choice).kind, InputScriptPlay::Country);
    choice.enemySelected = state != TURNSTATE_PLACE_AIRFIELD;
    choice.airfieldSiteSelected = state == TURNSTATE_PLACE_AIRFIELD;
    EXPECT_EQ(xk_InputScript_NextPlay(choice).row, 5);
  }
}

// play_game clicks the turn's step where the host shows it and ends once the state is reached,
// play_to_turn_state once the human's turn state is; a game that never gets there fails the
// script.
TEST(InputScript, PlayGameClicksUntilTheStateAndFailsWhenItNeverComes)
{
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("play_game 13 1000\n", &commands, &error)) << error;
  int state = 11;
  uint32_t now = 0;
  std::vector<std::string> asked;
  CInputScript::Host host;
  host.appState = [&] { return state; };
  host.milliseconds = [&] { return now; };
  host.humanTurnState = [] { return 5; };
  host.focusScreen = [] { return std::string("hud"); };
  host.rowPoint = [&](const std::string& screen, int row, int* x, int* y) {
    asked.push_back(screen + " " + std::to_string(row));
    *x = 10;
    *y = 20;
    return true;
  };
  CScriptedDevices devices(std::make_unique<XK::NullDevices>());
  CInputScript script(commands, &devices, host);
  for (int frame = 0; frame < 20; ++frame) {
    now += 10;
    ASSERT_TRUE(script.Step()) << script.Failure();
  }
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), "hud 5") << "the next-step row of the turn panel";
  state = 13;
  for (int frame = 0; frame < 3 && !script.IsFinished(); ++frame)
    EXPECT_TRUE(script.Step());
  EXPECT_TRUE(script.IsFinished());

  CInputScript stuck(commands, &devices, host);
  state = 11;
  bool failed = false;
  for (int frame = 0; frame < 200 && !failed; ++frame) {
    now += 10;
    failed = !stuck.Step();
  }
  EXPECT_TRUE(failed);
  EXPECT_NE(stuck.Failure().find("state 13 not reached"), std::string::npos) << stuck.Failure();

  // play_to_turn_state plays the same way until the human's turn is in the turn state.
  ASSERT_TRUE(xk_InputScript_Parse("play_to_turn_state 10 1000\n", &commands, &error)) << error;
  int turn = 5;
  host.humanTurnState = [&] { return turn; };
  CInputScript toTurn(commands, &devices, host);
  asked.clear();
  for (int frame = 0; frame < 20; ++frame) {
    now += 10;
    ASSERT_TRUE(toTurn.Step()) << toTurn.Failure();
  }
  EXPECT_FALSE(asked.empty());
  EXPECT_FALSE(toTurn.IsFinished());
  turn = 10;
  for (int frame = 0; frame < 3 && !toTurn.IsFinished(); ++frame)
    EXPECT_TRUE(toTurn.Step());
  EXPECT_TRUE(toTurn.IsFinished());
  CInputScript neverThere(commands, &devices, host);
  turn = 12;
  failed = false;
  for (int frame = 0; frame < 200 && !failed; ++frame) {
    now += 10;
    failed = !neverThere.Step();
  }
  EXPECT_NE(neverThere.Failure().find("turn state 10 not reached"), std::string::npos) << neverThere.Failure();

  // play_to_turn_start_state stops at the state only while the turn begins: a zoom after the
  // reinforcements is played through, the one as the next turn begins (its start passed within
  // a frame) ends the play.
  ASSERT_TRUE(xk_InputScript_Parse("play_to_turn_start_state 23 100000\n", &commands, &error)) << error;
  CInputScript atStart(commands, &devices, host);
  int stopped = -1;
  const int turns[] = {-1, TURNSTATE_START_TURN, TURNSTATE_REINFORCE, TURNSTATE_ATTACK, TURNSTATE_SPECIAL_ZOOM, TURNSTATE_ATTACK, -1,
                       TURNSTATE_SPECIAL_ZOOM};
  for (int step = 0; step < int(std::size(turns)) && stopped < 0; ++step) {
    turn = turns[step];
    for (int frame = 0; frame < 3 && stopped < 0; ++frame) {
      now += 10;
      ASSERT_TRUE(atStart.Step()) << atStart.Failure();
      if (atStart.IsFinished())
        stopped = step;
    }
  }
  EXPECT_EQ(stopped, int(std::size(turns)) - 1) << "stopped at the wrong zoom";
  CInputScript lateOnly(commands, &devices, host);
  turn = TURNSTATE_REINFORCE;
  ASSERT_TRUE(lateOnly.Step());
  turn = TURNSTATE_SPECIAL_ZOOM;
  failed = false;
  for (int frame = 0; frame < 200 && !failed; ++frame) {
    now += 1000;
    failed = !lateOnly.Step();
  }
  EXPECT_NE(lateOnly.Failure().find("turn state 23 not reached as a turn began"), std::string::npos) << lateOnly.Failure();
}

// A country the play cannot click while the camera is drawn in (outside the view, or in it but
// under the HUD's panel) makes it step the camera out (a notch of the wheel towards the player)
// before it chooses again; with the camera out, or for a dialog's row that does not show, it
// never does. Once it has given up on its attacks and clicked the next step, a turn that stays
// in the attack (the tutorial waits for one) has them tried again.
TEST(InputScript, PlayGameStepsOutWhileDrawnInForACountryItCannotClickAndRetriesWhereTheNextStepIsHeld)
{
  struct Case {
    const char* name;
    bool zoomedIn;
    const char* focus;  // the dialog whose row never shows, or the HUD (the attacker is looked for)
    bool stepsOut;
  };
  const Case cases[] = {
      {"drawn in: out of view, or in view under the panel", true, "hud", true},
      {"zoomed out", false, "hud", false},
      {"a dialog's row", true, "attack_dialog", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<InputScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(xk_InputScript_Parse("play_game 13 10000000\n", &commands, &error)) << error;
    uint32_t now = 0;
    bool shown = false;
    std::string focus = c.focus;
    int rows = 0, pointsAsked = 0;
    CInputScript::Host host;
    host.appState = [] { return 11; };
    host.milliseconds = [&] { return now; };
    host.humanTurnState = [] { return TURNSTATE_ATTACK; };
    host.focusScreen = [&] { return focus; };
    host.chooseCountry = [](const std::string& role, int* continent, int* country) {
      *continent = 0;
      *country = role == "attacker" ? 1 : 2;
      return role == "attacker";
    };
    host.countryPoint = [&](int, int, int* x, int* y) {
      ++pointsAsked;
      *x = 100;
      *y = 100;
      return shown;
    };
    host.zoomedIn = [&] { return c.zoomedIn; };
    host.rowPoint = [&](const std::string& screen, int, int* x, int* y) {
      *x = 10;
      *y = 20;
      rows += screen == "hud";
      return screen == "hud";
    };
    CScriptedDevices devices(std::make_unique<XK::NullDevices>());
    CInputScript script(commands, &devices, host);
    int zoomOuts = 0;
    const auto step = [&] {
      now += 100;
      ASSERT_TRUE(script.Step()) << script.Failure();
      XK::DeviceMouseEvent events[8];
      int count = 0;
      devices.ReadMouse(events, 8, &count);
      for (int i = 0; i < count; ++i)
        zoomOuts += events[i].kind == XK::DeviceMouseKind::Wheel && events[i].wheel < 0;
    };
    if (focus != "hud") {
      for (int frame = 0; frame < 200; ++frame)
        step();
      EXPECT_EQ(zoomOuts, 0);
      continue;
    }
    for (int frame = 0; frame < 2000 && rows == 0; ++frame)
      step();
    ASSERT_GT(rows, 0) << "the attacks given up on, the next step is clicked";
    EXPECT_EQ(zoomOuts > 0, c.stepsOut) << zoomOuts;
    // The turn stays in the attack: the attacker is looked for again, and clicked once shown.
    shown = true;
    pointsAsked = 0;
    for (int frame = 0; frame < 200 && pointsAsked == 0; ++frame)
      step();
    EXPECT_GT(pointsAsked, 0);
  }
}

// play_turns ends once the given number of local humans' turns have passed to another player,
// and play_shots writes one shot for each new pair of focused screen and turn state.
TEST(InputScript, PlayTurnsCountsTheHumansTurnsAndShootsEachPhaseOnce)
{
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("play_shots p\nplay_turns 2 1000000\n", &commands, &error)) << error;
  uint32_t now = 0;
  int player = 0, turn = 5;
  std::vector<std::string> shots;
  CInputScript::Host host;
  host.appState = [] { return 11; };
  host.milliseconds = [&] { return now; };
  host.humanTurnState = [&] { return turn; };
  host.currentPlayer = [&] { return player; };
  host.focusScreen = [] { return std::string("hud"); };
  host.writeShot = [&](const std::string& file) {
    shots.push_back(file);
    return true;
  };
  host.rowPoint = [](const std::string&, int, int* x, int* y) {
    *x = *y = 1;
    return true;
  };
  CScriptedDevices devices(std::make_unique<XK::NullDevices>());
  CInputScript script(commands, &devices, host);
  // Human 0, then a computer (no human turn state), then human 1, then human 0 again.
  const struct {
    int player, turn;
  } course[] = {{0, 5}, {0, 10}, {0, 5}, {2, -1}, {1, 5}, {1, 12}, {0, 5}};
  for (const auto& step : course) {
    player = step.player;
    turn = step.turn;
    // A second a frame: a country click that finds no country gives up within a step.
    for (int frame = 0; frame < 15; ++frame) {
      now += 1000;
      ASSERT_TRUE(script.Step()) << script.Failure();
    }
    if (step.player == 1 && step.turn == TURNSTATE_START_TURN) {
      EXPECT_FALSE(script.IsFinished()) << "one human turn ended so far";
    }
  }
  EXPECT_TRUE(script.IsFinished());
  EXPECT_EQ(shots, (std::vector<std::string>{"p_hud_5.png", "p_hud_10.png", "p_hud_12.png"}));
}

} // namespace
