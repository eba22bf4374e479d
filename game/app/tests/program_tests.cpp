// The real tolmaran program under a virtual X display (Xvfb, started and stopped here on a
// free display number), driven by its input script: start-up from the built archive, the
// loading screen, the first menu, keys that move through the menus, quit; a second copy; a
// damaged archive. In the sanitizer build every run ends under the leak checker.
#include "game/app/tests/program_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>


namespace {

using namespace XK::ProgramRun;

std::string Write(const XK::Test::TempDir& dir, const char* name, const std::string& text)
{
  return dir.Write(name, text).string();
}

// The program's tests run in the small window, but for those of the window itself and its
// settings file.
class Program : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    SmallWindow(m_dir);
  }
};

// The front-end menus (content Lube scripts): rows of 600 x 46 canvas pixels from x 60 (wider on
// the game set-up screens), the first at y 150, one every 54; the menus draw on a 1280 x 720 canvas that the window shows
// scaled to its width and centred. A focused row is lit, the others idle; read-only lines
// write in a dim ink.
constexpr std::array<int, 3> kRowLit = {226, 190, 104};
constexpr std::array<int, 3> kRowIdle = {44, 58, 98};
constexpr std::array<int, 3> kDimInk = {150, 156, 176};

// A row's face just inside its left end, left of its text: every front-end screen's rows start at
// canvas x 60.
constexpr int kRowLeft = 60;
std::array<int, 3> RowFace(const Picture& shot, int n)
{
  return shot.Canvas(kRowLeft + 8, 150 + (n - 1) * 54 + 23);
}

// A message or question over a game stands centred: its column moves right by the front end's
// panel's middle to the canvas's.
constexpr int kCentredShift = 280;
std::array<int, 3> CentredRowFace(const Picture& shot, int n)
{
  return shot.Canvas(kRowLeft + kCentredShift + 8, 150 + (n - 1) * 54 + 23);
}

// The start screen's profile line reads the published "profile" object: a script error there
// would leave the line empty.
TEST_F(Program, StartsFromTheArchiveShowsLoadingThenTheFirstMenuAndQuits)
{
  // A first start: the program writes the settings file, and its window has the first start's
  // shape.
  FirstStartWindow(m_dir);
  const fs::path loading = m_dir.Path() / "loading.png";
  const fs::path menu = m_dir.Path() / "menu.png";
  const std::string script = Write(m_dir, "play.txt",
                                   "wait_state 3\nshot " + loading.string() + "\nwait_state 5 300000\nframes 10\nshot " +
                                       menu.string() + "\nquit\n");
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("tolmaran: ended with 0"), std::string::npos) << run.out;

  Picture shot;
  ASSERT_TRUE(ReadPicture(loading, &shot)) << run.out;
  // The loading screen: a dark blue backdrop under its light title.
  const std::array<int, 3> backdrop = shot.Canvas(100, 600);
  EXPECT_LT(backdrop[0], 40);
  EXPECT_GT(backdrop[2], backdrop[0]);
  EXPECT_TRUE(CanvasHasInk(shot, {236, 208, 128}, 400, 290, 880, 350, 30)) << "the loading screen's title";
  ASSERT_TRUE(ReadPicture(menu, &shot));
  // The start screen: its one entry lit, the profile's name on the line below it.
  EXPECT_TRUE(Close(RowFace(shot, 1), kRowLit, 40));
  EXPECT_TRUE(CanvasHasInk(shot, kDimInk, 300, 204, 640, 250, 30)) << "the profile's name";
  // The menus' backdrop reaches the window's top and foot whatever the window's shape: no black
  // bars, nor the game's dark red backdrop.
  for (int y : {2, shot.height - 3}) {
    const std::array<int, 3> edge = shot.At(shot.width / 2, y);
    EXPECT_FALSE(Close(edge, {0, 0, 0}, 2)) << "row " << y;
    EXPECT_GT(edge[2], edge[0]) << "row " << y;
  }
  // The settings were written whole into the user folder and nowhere else.
  EXPECT_TRUE(fs::exists(fs::path(UserDir()) / "config.cfg"));
  EXPECT_FALSE(fs::exists(fs::path(UserDir()) / "config.cfg.tmp"));
}

TEST_F(Program, ScriptedKeysOpenTheFirstMenuAndMoveItsFocus)
{
  // The start screen, Return (its entry opens the main menu), then Down (the focus moves from
  // the first entry to the second).
  const fs::path opened = m_dir.Path() / "opened.png";
  const fs::path moved = m_dir.Path() / "moved.png";
  const std::string script =
      Write(m_dir, "play.txt",
            "wait_state 5 300000\nframes 10\nkey return\nframes 10\nshot " + opened.string() + "\nkey down\nframes 10\nshot " +
                moved.string() + "\nquit\n");
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script);
  EXPECT_EQ(run.status, 0) << run.out;

  Picture shot;
  ASSERT_TRUE(ReadPicture(opened, &shot)) << run.out;
  EXPECT_TRUE(Close(RowFace(shot, 1), kRowLit, 40)) << "Return did not open the main menu";
  EXPECT_TRUE(Close(RowFace(shot, 2), kRowIdle, 40));
  ASSERT_TRUE(ReadPicture(moved, &shot)) << run.out;
  EXPECT_TRUE(Close(RowFace(shot, 1), kRowIdle, 40)) << "Down did not move the focus";
  EXPECT_TRUE(Close(RowFace(shot, 2), kRowLit, 40));
}

TEST_F(Program, TheGameObjectOpensTheMenusAndItsQuitEndsTheProgram)
{
  // Opening "main" tells the application the menus are up (state 6); its last entry, "Quit",
  // asks first and its "Yes" ends the program (state 14).
  const fs::path menu = m_dir.Path() / "menus.png";
  std::string downs;
  for (int i = 0; i < 8; ++i)
    downs += "key down\nframes 2\n";
  const std::string script = Write(m_dir, "play.txt",
                                   "wait_state 5 300000\nframes 5\nkey return\nwait_state 6 300000\nframes 10\nshot " +
                                       menu.string() + "\n" + downs + "key return\nframes 6\nkey up\nframes 2\nkey return\n"
                                       "wait_state 14 10000\n");
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("tolmaran: ended with 0"), std::string::npos) << run.out;
  Picture shot;
  ASSERT_TRUE(ReadPicture(menu, &shot)) << run.out;
  EXPECT_TRUE(Close(RowFace(shot, 1), kRowLit, 40));
  EXPECT_TRUE(Close(RowFace(shot, 2), kRowIdle, 40));
}

TEST_F(Program, SecondCopyTellsTheUserAndRaisesTheFirst)
{
  // The first copy stays until the second has come and gone, then serves the raise on a frame
  // after.
  const fs::path secondDone = m_dir.Path() / "second_done";
  const std::string first = Write(m_dir, "first.txt", "wait_state 5 300000\nwait_file " + secondDone.string() + " 600000\nframes 10\nquit\n");
  RunResult firstRun;
  std::thread running([&] { firstRun = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + first); });
  // Start the second copy once the first holds its lock: it takes the lock before it opens its
  // log, so the log's existence says it holds it.
  const fs::path log = fs::path(UserDir()) / "DUVEZA.TXT";
  for (int i = 0; i < 600 && !fs::exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(fs::exists(log)) << "the first copy never started";
  const std::string second = Write(m_dir, "second.txt", "quit\n");
  const RunResult secondRun = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + second);
  std::ofstream(secondDone) << "\n";
  running.join();
  EXPECT_EQ(secondRun.status, 0);
  EXPECT_NE(secondRun.out.find("is already running"), std::string::npos) << secondRun.out;
  EXPECT_EQ(firstRun.status, 0) << firstRun.out;
  EXPECT_NE(firstRun.out.find("raised 1"), std::string::npos) << firstRun.out;
}

TEST_F(Program, MissingScriptFunctionIsReportedOnceAndDoesNotHoldTheProgram)
{
  // Loose files beside the archive are read first under the developer switch: a loading
  // screen without "get_is_loading_finished".
  const fs::path data = m_dir.Path() / "data";
  fs::create_directories(data);
  fs::copy_file(fs::path(XK_TOLMARAN).parent_path() / "DATA_CORE.WAD", data / "DATA_CORE.WAD");
  m_dir.Write("data/DATA_CORE/DATA_ALL_PLATFORMS/Lube/loading_screen.lua",
              "Screen = {}\nui:create_menu(\"Screen\", { name = \"loading_screen\" })\n");
  const std::string script = Write(m_dir, "play.txt", "wait_state 5 300000\nframes 5\nquit\n");
  const RunResult run =
      RunTolmaran(m_display.Name(), "-developer -datadir " + data.string() + " -userdir " + UserDir() + " -inputscript " + script);
  EXPECT_EQ(run.status, 0) << run.out;
  std::ifstream log(fs::path(UserDir()) / "DUVEZA.TXT");
  int warnings = 0;
  for (std::string line; std::getline(log, line);)
    warnings += line.find("[get_is_loading_finished]") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(Program, DamagedArchiveStopsStartUpNamingIt)
{
  const fs::path data = m_dir.Path() / "data";
  fs::create_directories(data);
  const fs::path archive = data / "DATA_CORE.WAD";
  fs::copy_file(fs::path(XK_TOLMARAN).parent_path() / "DATA_CORE.WAD", archive);
  {
    std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
    const std::streamoff middle = std::streamoff(fs::file_size(archive) / 2);
    file.seekg(middle);
    const char byte = char(file.get() ^ 0x5a);
    file.seekp(middle);
    file.put(byte);
  }
  const std::string script = Write(m_dir, "quit.txt", "quit\n");
  const RunResult run =
      RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -datadir " + data.string() + " -inputscript " + script);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("DATA_CORE.WAD"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("failed verification"), std::string::npos) << run.out;
}

TEST_F(Program, OnlineServicesThatCannotStartEndTheProgramWithTheirMessage)
{
  const std::string script = Write(m_dir, "quit.txt", "quit\n");
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script, 300,
                                    "TOLMARAN_ONLINE=null");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("Tolmaran cannot start: The online services could not be started"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("STEAM_REQUIRED"), std::string::npos) << "a text key instead of its text: " << run.out;
  EXPECT_EQ(run.out.find("ended with"), std::string::npos) << "the loop never ran";
  EXPECT_NE(LogLines(UserDir(), "The online services could not be started"), "") << "the box is logged";
}

// The top-level windows on the display whose title is `title`.
int WindowsTitled(const std::string& display, const std::string& title)
{
  std::istringstream lines(OnDisplay(display, "xwininfo -root -children"));
  int windows = 0;
  for (std::string line; std::getline(lines, line);)
    windows += line.find("\"" + title + "\":") != std::string::npos;
  return windows;
}

// SIGTERM and SIGINT end the program at once: a second copy's already-running box (shown when
// the display has the fonts a box needs, printed otherwise) ends with exit status 0, and so
// does the running copy itself. The bounds only tell a stop that is served from one that waits.
TEST_F(Program, StopSignalsEndTheSecondCopysBoxAndTheRunningCopyAtOnce)
{
  // The running copy stays until a signal ends it ("released" is never written).
  const std::string first =
      Write(m_dir, "first.txt", "wait_state 5 300000\nwait_file " + (m_dir.Path() / "released").string() + " 600000\nquit\n");
  StartedTolmaran running(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + first, m_dir.Path() / "first.out");
  for (int i = 0; i < 1200 && !Follows(States(UserDir()), {5}); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(Follows(States(UserDir()), {5})) << "the first copy never reached the start screen";
  // The box is a window of its own, titled as the game's window is.
  const int windows = WindowsTitled(m_display.Name(), "Tolmaran");

  for (const int signal : {SIGTERM, SIGINT}) {
    const fs::path output = m_dir.Path() / ("second" + std::to_string(signal) + ".out");
    StartedTolmaran second(m_display.Name(), "-window -userdir " + UserDir(), output);
    const auto printed = [&] {
      std::ifstream in(output);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      return text.find("is already running") != std::string::npos;
    };
    for (int i = 0; i < 3000 && !printed(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(printed()) << "signal " << signal;
    // The box is up, or the copy has ended without one (a display without the box's fonts).
    int status = -2;
    for (int i = 0; i < 3000 && WindowsTitled(m_display.Name(), "Tolmaran") <= windows && !second.WaitEnd(0, &status); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    second.Signal(signal);
    EXPECT_TRUE(second.WaitEnd(kExitMs, &status))
        << "signal " << signal << ": the second copy still waits on its box";
    EXPECT_EQ(status, 0) << "signal " << signal;
  }

  running.Signal(SIGTERM);
  int status = -2;
  EXPECT_TRUE(running.WaitEnd(30000, &status)) << "the running copy ignored SIGTERM";
  EXPECT_EQ(status, 0);
  std::ifstream out(m_dir.Path() / "first.out");
  const std::string text{std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("ended with 0"), std::string::npos) << text;
}

// A config.cfg asking for a window no device can make starts the game in a window the desktop
// holds, and the file then keeps that, so the next start is sound as well.
TEST_F(Program, AWindowTooLargeForTheDeviceStartsWithinTheDesktop)
{
  struct Case {
    const char* width;
    const char* height;
  } const cases[] = {{"30000", "30000"}, {"100000", "600"}, {"800", "100000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + "x" + c.height);
    fs::create_directories(UserDir());
    std::ofstream(fs::path(UserDir()) / "config.cfg")
        << "[width]\n" << c.width << "\n[height]\n" << c.height << "\n[refresh]\n4294967295\n[fullscreen]\n0\n";
    const std::string script = Write(m_dir, "start.txt", "wait_state 5 300000\nframes 5\nquit\n");
    const RunResult run = RunTolmaran(m_display.Name(), "-userdir " + UserDir() + " -inputscript " + script);
    EXPECT_EQ(run.status, 0) << run.out;
    std::ifstream in(fs::path(UserDir()) / "config.cfg");
    int width = 0, height = 0;
    unsigned long long refresh = 0;
    for (std::string line; std::getline(in, line);) {
      if (line == "[width]")
        in >> width;
      else if (line == "[height]")
        in >> height;
      else if (line == "[refresh]")
        in >> refresh;
    }
    // The virtual display is 1280 x 1024.
    EXPECT_GT(width, 0);
    EXPECT_LE(width, 1280);
    EXPECT_GT(height, 0);
    EXPECT_LE(height, 1024);
    EXPECT_LE(refresh, 1000u);
  }
}

// The online switches come from outside (a launcher, an invitation): a bad value stops the
// program with its reason before anything starts.
TEST_F(Program, BadOnlineSwitchesStopTheProgramWithTheirReason)
{
  struct Case {
    const char* switches;
    const char* reason;
  } const cases[] = {
      {"+connect_lobby 12x", "+connect_lobby 12x: not a lobby id"},
      {"+connect_lobby 42", "+connect_lobby 42: not a lobby id"},
      {"+connect_lobby 99999999999999999999999", "not a lobby id"},
      {"-online_user 0", "-online_user 0: not a user number"},
      {"+connect_lobby", "+connect_lobby needs a value"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " " + c.switches);
    EXPECT_EQ(run.status, 2) << c.switches << ": " << run.out;
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << run.out;
  }
}

// The lines of the program's log where the board view misses its board file, map scene, lights or
// colour file (effects and feature models the content does not hold yet are left out).
std::string BoardProblems(const fs::path& userDir)
{
  std::ifstream log(userDir / "DUVEZA.TXT");
  std::string problems;
  for (std::string line; std::getline(log, line);) {
    if (line.find("BOARD:") == std::string::npos)
      continue;
    for (const char* subject : {"board file", "map scene", "light scene", "colour file", "background"})
      if (line.find(subject) != std::string::npos)
        problems += line + "\n";
  }
  return problems;
}

class FrontEndMenus : public Program {
protected:
  std::string Shot(const char* name) { return "shot " + (m_dir.Path() / name).string() + "\n"; }
  bool Read(const char* name, Picture* image) { return ReadPicture(m_dir.Path() / name, image); }
};

// Every menu reachable from "main" opened, moved through and closed, by the keys, the mouse and
// the controller in turn, then "Quit" and its question: the program ends with status 0.
TEST_F(FrontEndMenus, EveryMenuOpensMovesAndClosesByKeysMouseAndControllerThenQuitEnds)
{
  const MenuPointer c = Pointer();
  ASSERT_GT(c.width, 0) << "the program never showed its start screen";
  const std::string frames = "frames 6\n";
  const std::string key = "frames 2\nkey ";
  const auto pad = [&](int button) {
    return "pad " + std::to_string(button) + " down\nframes 3\npad " + std::to_string(button) + " up\nframes 3\n";
  };
  constexpr int kPadA = 0, kPadB = 1, kPadRight = 13, kPadDown = 14;
  std::string script = "pad 2 up\nwait_state 3\n" + Shot("loading.png") + "wait_state 5 300000\nframes 10\n" + Shot("press_start.png") +
                       key + "return\n" + frames + Shot("main.png");
  // Campaign, by the keys: the mission choice steps right, the focus moves down, Escape closes.
  script += c.Focus(1) + key + "return\n" + frames + key + "right\n" + key + "down\n" + key + "down\n" + frames +
            Shot("career_new.png") + key + "escape\n" + frames;
  // Quick game, by the mouse: its Classic entry opens the Classic set-up; a click on the
  // "Human players" choice steps it; right clicks close both screens.
  script += c.MoveToRow(2) + frames + "click\n" + frames + Shot("quick_game.png") + c.MoveToRow(3) + frames + "click\n" +
            frames + c.MoveToRow(2) + frames + "click\n" + frames + Shot("classic_new.png") + "click right\n" + frames +
            "click right\n" + frames;
  // Load game, by the controller.
  script += c.Focus(3) + pad(kPadA) + frames + pad(kPadDown) + Shot("load_game.png") + pad(kPadB) + frames;
  // Multiplayer, by the keys: its online entry (below hot-seat and the local network) answers
  // with a message, which OK closes.
  script += c.Focus(4) + key + "return\n" + frames + key + "down\n" + key + "down\n" + key + "return\n" + frames +
            Shot("message.png") +
            key + "return\n" + frames + key + "escape\n" + frames;
  // Options, by the controller: the display mode and the sound volume step right, B leaves (the
  // volume kept, the display mode not applied).
  script += c.Focus(5) + pad(kPadA) + frames + pad(kPadRight) + pad(kPadDown) + pad(kPadDown) + pad(kPadRight) +
            Shot("options.png") + pad(kPadB) + frames;
  // Profiles, by the mouse.
  script += c.MoveToRow(6) + frames + "click\n" + frames + c.MoveToRow(7) + frames + Shot("profiles.png") +
            "click right\n" + frames;
  // Statistics, by the keys; leaderboards, by the controller.
  script += c.Focus(7) + key + "return\n" + frames + key + "down\n" + Shot("war_record.png") + key + "escape\n" + frames;
  script += c.Focus(8) + pad(kPadA) + frames + pad(kPadRight) + pad(kPadDown) + Shot("leaderboards.png") + pad(kPadB) + frames;
  // Quit asks first; its "Yes" ends the program.
  script += c.Focus(9) + key + "return\n" + frames + Shot("quit_question.png") + key + "up\n" + key + "return\n" +
            "frames 120\n" + Shot("after_quit.png") + "quit\n";
  const std::string file = Write(m_dir, "walk.txt", script);
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + file);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(fs::exists(m_dir.Path() / "after_quit.png")) << "Quit did not end the program";
  EXPECT_EQ(ScriptProblems(UserDir()), "");

  // Each screen shows its focused row lit: the first row of a screen opened by the keys or the
  // controller unless it moved, and the row under the pointer of one opened by the mouse. Rows
  // are counted by their places: a dialog's buttons stand below its text, three rows tall.
  struct Probe {
    const char* shot;
    int litRow;
    int idleRow;
  };
  const Probe probes[] = {
      {"main.png", 1, 2},         {"career_new.png", 4, 1}, {"quick_game.png", 2, 1},  {"classic_new.png", 2, 1},
      {"load_game.png", 2, 1},    {"options.png", 3, 1},    {"profiles.png", 7, 9},   {"war_record.png", 9, 8},
      {"leaderboards.png", 2, 1}, {"message.png", 4, 0},    {"quit_question.png", 5, 4},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.shot);
    Picture shot;
    ASSERT_TRUE(Read(probe.shot, &shot)) << run.out;
    EXPECT_TRUE(Close(RowFace(shot, probe.litRow), kRowLit, 40)) << "row " << probe.litRow << " is not lit";
    if (probe.idleRow > 0) {
      EXPECT_TRUE(Close(RowFace(shot, probe.idleRow), kRowIdle, 40)) << "row " << probe.idleRow << " is not idle";
    }
  }
}

// A Classic game set up through the menus (the default seats: one human, two computer players)
// starts: the menus leave the stack, so the start state does not wait on them, and the game
// reaches play on the board.
TEST_F(FrontEndMenus, ClassicGameSetUpThroughTheMenusReachesPlay)
{
  const MenuPointer c = Pointer();
  ASSERT_GT(c.width, 0) << "the program never showed its start screen";
  const std::string script = "wait_state 5 300000\nframes 10\nkey return\nframes 6\n" + c.Focus(2) + "key return\nframes 6\n" +
                             c.Focus(3) + "key return\nframes 6\n" + Shot("classic_setup.png") + c.Focus(8) +
                             "key return\nwait_state 11 90000\nframes 30\n" + Shot("board.png") + "quit\n";
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Write(m_dir, "game.txt", script));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  Picture shot;
  ASSERT_TRUE(Read("board.png", &shot)) << "the game never reached play\n" << run.out;
  // Kept beside the test program to be looked at.
  fs::copy_file(m_dir.Path() / "board.png", "program_board.png", fs::copy_options::overwrite_existing);
  // The board fills the middle of the picture: most of a grid of points there show neither the
  // game's clear colour nor black, and they are not all one colour.
  constexpr std::array<int, 3> kClear = {0x3C, 0, 0};
  int drawn = 0, points = 0;
  std::array<int, 3> first = shot.At(shot.width / 2, shot.height / 2);
  bool varied = false;
  for (int gy = 1; gy < 8; ++gy) {
    for (int gx = 1; gx < 12; ++gx) {
      const std::array<int, 3> pixel = shot.At(shot.width * gx / 12, shot.height * gy / 8);
      ++points;
      drawn += !Close(pixel, kClear, 8) && !Close(pixel, {0, 0, 0}, 8);
      varied = varied || !Close(pixel, first, 24);
    }
  }
  EXPECT_GT(drawn, points * 3 / 4) << "the board is not drawn";
  EXPECT_TRUE(varied) << "the picture is one colour";
  EXPECT_EQ(BoardProblems(UserDir()), "");
}

// The main menu in each language: its title and first entries read differently from English.
TEST_F(FrontEndMenus, EachLanguageShowsItsOwnText)
{
  const char* languages[] = {"-english", "-french", "-german", "-spanish"};
  std::vector<Picture> shots;
  for (const char* language : languages) {
    SCOPED_TRACE(language);
    const std::string name = std::string(language + 1) + ".png";
    const std::string script = "wait_state 5 300000\nframes 10\nkey return\nframes 10\nshot " + (m_dir.Path() / name).string() + "\nquit\n";
    const RunResult run = RunTolmaran(m_display.Name(), std::string(language) + " -window -userdir " + UserDir() +
                                                        " -inputscript " + Write(m_dir, "lang.txt", script));
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(Read(name.c_str(), &shots.emplace_back())) << run.out;
  }
  // Pixels of the title band and the first three rows that differ clearly from English.
  const Picture& english = shots[0];
  for (size_t i = 1; i < shots.size(); ++i) {
    SCOPED_TRACE(languages[i]);
    ASSERT_EQ(shots[i].width, english.width);
    ASSERT_EQ(shots[i].height, english.height);
    int differing = 0;
    for (int y = english.height / 10; y < english.height / 2; ++y)
      for (int x = english.width / 4; x < english.width * 3 / 4; ++x)
        differing += !Close(shots[i].At(x, y), english.At(x, y), 60);
    EXPECT_GT(differing, 200);
  }
}

// Choosing Deutsch in the options shows German at once; after Apply the options read German,
// and so they do after a restart without a switch (the setting keeps the language), as in a
// run started with "-german". The settings file goes to a folder of the test's own.
TEST_F(FrontEndMenus, AChosenLanguageShowsAtOnceAndSurvivesARestart)
{
  const std::string environment = "XDG_CONFIG_HOME=" + (m_dir.Path() / "config").string();
  const std::string toOptions = "wait_state 5 300000\nframes 10\nkey return\nframes 10\nclick_row main 5\nframes 10\n";
  const auto run = [&](const std::string& switches, const std::string& script) {
    const RunResult result = RunTolmaran(m_display.Name(), switches + " -window -userdir " + UserDir() + " -inputscript " +
                                                               Write(m_dir, "language.txt", script + "quit\n"),
                                         300, environment);
    EXPECT_EQ(result.status, 0) << result.out;
  };
  run("", toOptions + Shot("english.png") + "click_row options 6\nframes 5\nclick_row options 6\nframes 10\n" +
              Shot("chosen.png") + "click_row options 8\nframes 10\nclick_row main 5\nframes 10\n" + Shot("applied.png"));
  run("", toOptions + Shot("restart.png"));
  run("-german", toOptions + Shot("german.png"));

  Picture english, chosen, applied, restart, german;
  ASSERT_TRUE(Read("english.png", &english) && Read("chosen.png", &chosen) && Read("applied.png", &applied) &&
              Read("restart.png", &restart) && Read("german.png", &german));
  for (const Picture* shot : {&chosen, &applied, &restart, &german}) {
    ASSERT_EQ(shot->width, english.width) << "every run opens the same window";
    ASSERT_EQ(shot->height, english.height);
  }
  // Pixels of the title band and the rows that differ clearly.
  const auto differing = [](const Picture& a, const Picture& b) {
    int count = 0;
    for (int y = a.height / 10; y < a.height * 3 / 4; ++y)
      for (int x = a.width / 4; x < a.width * 3 / 4; ++x)
        count += !Close(a.At(x, y), b.At(x, y), 60);
    return count;
  };
  EXPECT_GT(differing(chosen, english), 200) << "the choice shows at once";
  const int languages = differing(english, german);
  EXPECT_GT(languages, 200);
  EXPECT_LT(differing(applied, german) * 4, languages) << "German after Apply";
  EXPECT_LT(differing(restart, german) * 4, languages) << "German after a restart";
  KeepShot("restart.png", "language_restart.png");
  std::ifstream settings(m_dir.Path() / "config" / "tolmaran" / "settings.cfg");
  const std::string text{std::istreambuf_iterator<char>(settings), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("language = 2"), std::string::npos) << text;
}

// The canvas x where the value of a focused choice begins: its leftmost pixel that stands out from
// the lit face, right of the label and of the choice's "<" (the first mark from x 360, which
// stands still). Values sit centred between the arrows, so a longer one starts further left.
int ValueLeft(const Picture& shot, int n)
{
  const int top = 150 + (n - 1) * 54;
  const auto inked = [&](int x) {
    for (int y = top + 8; y < top + 38; ++y)
      if (!Close(shot.Canvas(x, y), kRowLit, 70))
        return true;
    return false;
  };
  int x = 360;
  while (x < 655 && !inked(x))
    ++x;
  while (x < 655 && inked(x))
    ++x;
  while (x < 655 && !inked(x))
    ++x;
  return x;
}

// The options show the mode that runs: with a settings file that asks for the desktop's size in
// full screen, overruled for one run by "-window", they show "Window" (shorter than "Full
// screen", which the row shows once stepped), and the file still asks for full screen.
TEST_F(FrontEndMenus, TheOptionsShowTheModeThatRuns)
{
  fs::create_directories(UserDir());
  std::ofstream(fs::path(UserDir()) / "config.cfg") << "[width]\n1280\n[height]\n1024\n[fullscreen]\n1\n";
  const MenuPointer window{1280, 1024};
  const std::string script = "wait_state 5 300000\nframes 10\nkey return\nframes 10\nclick_row main 5\nframes 10\n" + window.Focus(2) +
                             Shot("running.png") + "key right\nframes 6\n" + Shot("stepped.png") + "key escape\nframes 6\nquit\n";
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Write(m_dir, "mode.txt", script));
  EXPECT_EQ(run.status, 0) << run.out;
  Picture running, stepped;
  ASSERT_TRUE(Read("running.png", &running) && Read("stepped.png", &stepped)) << run.out;
  EXPECT_EQ(running.width, 1280);
  EXPECT_EQ(running.height, 1024);
  KeepShot("running.png", "options_running_mode.png");
  EXPECT_TRUE(Close(RowFace(running, 2), kRowLit, 40)) << "the window row has the focus";
  EXPECT_GT(ValueLeft(running, 2), ValueLeft(stepped, 2) + 15) << "the row shows Window, and Full screen once stepped";
  // The switch held for its run only: the file still asks for full screen.
  std::ifstream in(fs::path(UserDir()) / "config.cfg");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("[fullscreen]\n1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[height]\n1024\n"), std::string::npos) << text;
}

// Without the optional content (sounds, music, movies, scenes, menu art) the menus still come
// up, drawn in their plain colours.
TEST_F(FrontEndMenus, WithoutOptionalContentTheMainMenuStillComesUp)
{
  const fs::path trimmed = fs::path(XK_TOLMARAN).parent_path() / "trimmed";
  ASSERT_TRUE(fs::exists(trimmed / "DATA_CORE.WAD"));
  const std::string script = "wait_state 5 300000\nframes 10\nkey return\nframes 10\n" + Shot("trimmed.png") + "quit\n";
  const RunResult run = RunTolmaran(m_display.Name(), "-window -datadir " + trimmed.string() + " -userdir " + UserDir() +
                                                      " -inputscript " + Write(m_dir, "trimmed.txt", script));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  Picture shot;
  ASSERT_TRUE(Read("trimmed.png", &shot)) << run.out;
  EXPECT_TRUE(Close(RowFace(shot, 1), kRowLit, 8));
  EXPECT_TRUE(Close(RowFace(shot, 2), kRowIdle, 8));
}

// The in-game HUD (content Lube script hud.lua): a panel of rows at canvas x 948, y 12, 320
// wide, kept to the window's top right corner; its rows from y 28, 34 high, one every 40: the player, the phase, troops to place,
// stars, the next step (the focused row), players, objectives, menu (Classic leaves out the stars
// and the objectives, and the rows below close up). The pause
// menu and the players' list are panels at x 390 (y 130 and 120); their rows start 56 below the
// panel's top, 46 high every 52 in the pause menu and 34 high every 40 in the list.
constexpr double kHudRowX = 948 + 16 + 8;
double HudRowY(int n) { return 12 + 16 + (n - 1) * 40 + 17; }
// Where a Classic game's panel shows its lines: without the stars and objectives lines, the
// next step is the panel's fourth line, the players' list the fifth and the menu the sixth.
constexpr int kClassicNextLine = 4, kClassicPlayersLine = 5, kClassicMenuLine = 6;
double PauseRowY(int n) { return 130 + 56 + (n - 1) * 52 + 23; }
constexpr std::array<int, 3> kRowOff = {34, 40, 58};

class InGameHud : public FrontEndMenus {
protected:
  // From the start screen through the main menu and the quick-game list to the Classic set-up
  // (one human, two computer players by default) and its "Start game" row; the game reaches
  // play.
  std::string StartClassicGame(const MenuPointer& c) const
  {
    return "wait_state 5 300000\nframes 10\nkey return\nframes 6\n" + c.Focus(2) + "key return\nframes 6\n" + c.Focus(3) +
           "key return\nframes 6\n" + c.Focus(8) + "key return\nwait_state 11 120000\nframes 30\n";
  }
  std::string Pad(int button) const
  {
    return "pad " + std::to_string(button) + " down\nframes 3\npad " + std::to_string(button) + " up\nframes 3\n";
  }
  static constexpr int kPadB = 1;
};

// The turn panel comes up with the game; Escape pauses and the controller's B resumes; a click
// on the panel's "Players" opens the players' list and Escape closes it; a click on
// "Menu" opens the pause menu again, whose "Quit to the main menu" asks first and leaves the
// game for the main menu: 11 -> 12 -> 13 -> 5 -> 6.
TEST_F(InGameHud, TurnPanelShowsAndThePauseMenuLeavesForTheMainMenu)
{
  const MenuPointer c = Pointer();
  ASSERT_GT(c.width, 0) << "the program never showed its start screen";
  std::string script = "pad 2 up\n" + StartClassicGame(c) + Shot("hud.png");
  script += "key escape\nwait_state 12 30000\nframes 10\n" + Shot("pause.png") + Pad(kPadB) + "wait_state 11 30000\nframes 10\n";
  script += c.MoveToPanel(kHudRowX + 100, HudRowY(kClassicPlayersLine)) + "frames 4\nclick\nframes 10\n" + Shot("players.png") +
            "key escape\nframes 6\n";
  script += c.MoveToPanel(kHudRowX + 100, HudRowY(kClassicMenuLine)) + "frames 4\nclick\nwait_state 12 30000\n" + c.MoveTo(60, 600) +
            "frames 10\n" + Shot("pause_mouse.png");
  for (int i = 0; i < 5; ++i)
    script += "key down\nframes 2\n";
  script += "key return\nframes 6\n" + Shot("question.png") + "key up\nframes 2\nkey return\nwait_state 6 300000\nframes 10\n" +
            Shot("main.png") + "quit\n";
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Write(m_dir, "hud.txt", script));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  const std::vector<int> trace = States(UserDir());
  EXPECT_TRUE(Follows(trace, {9, 11, 12, 11, 12, 13, 5, 6})) << StatesText(trace);

  Picture shot;
  ASSERT_TRUE(Read("hud.png", &shot)) << run.out;
  // The next step has the focus: lit on the human's turn, switched off on a computer's.
  const std::array<int, 3> next = shot.Panel(kHudRowX, HudRowY(kClassicNextLine));
  EXPECT_TRUE(Close(next, kRowLit, 40) || Close(next, kRowOff, 20)) << "the next-step row";
  EXPECT_TRUE(Close(shot.Panel(kHudRowX, HudRowY(kClassicPlayersLine)), kRowIdle, 40)) << "the players row";
  EXPECT_TRUE(Close(shot.Panel(kHudRowX, HudRowY(kClassicMenuLine)), kRowIdle, 40)) << "the menu row";
  EXPECT_TRUE(PanelHasInk(shot, kDimInk, 948, 108, 1268, 142, 30)) << "the troops line's text";
  for (const char* name : {"pause.png", "pause_mouse.png"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Read(name, &shot));
    EXPECT_TRUE(Close(shot.Canvas(414, PauseRowY(1)), kRowLit, 40)) << "Resume has the focus";
    EXPECT_TRUE(Close(shot.Canvas(414, PauseRowY(6)), kRowIdle, 40)) << "Quit to the main menu";
  }
  ASSERT_TRUE(Read("players.png", &shot));
  // The list has a line for each of the game's three players and no blank ones; its back row follows.
  EXPECT_TRUE(Close(shot.Canvas(414, 120 + 56 + 3 * 40 + 17), kRowLit, 40)) << "the list's back row";
  ASSERT_TRUE(Read("question.png", &shot));
  // Over the game in the middle, its buttons below its text, three rows tall: No in the fifth row's place.
  EXPECT_TRUE(Close(CentredRowFace(shot, 5), kRowLit, 40)) << "the question's No";
  ASSERT_TRUE(Read("main.png", &shot));
  // The main menu again, its focus on the entry that led to the game.
  EXPECT_TRUE(Close(RowFace(shot, 2), kRowLit, 40)) << "the main menu's quick game";
  EXPECT_TRUE(Close(RowFace(shot, 1), kRowIdle, 40));
}

} // namespace
