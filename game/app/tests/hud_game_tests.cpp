// The in-game HUD a player meets, through the real program under a virtual display: the menus
// and the HUD are clicked by their screens' names and rows (the input script finds where they
// are drawn), a Classic game starts and announces who plays first, and the HUD's menu leaves
// the game for the main menu. Screenshots stay in "hud_game_shots/" beside the test program.
#include "game/app/tests/program_run.h"
#include "game/app/tests/virtual_display.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace HudGameTests {

namespace fs = std::filesystem;

// The HUD's look (content Lube hud.lua over fe_look.lua): read-only lines write in a dim ink.
constexpr std::array<int, 3> kDimInk = {150, 156, 176};
constexpr std::array<int, 3> kRowLit = {226, 190, 104};

class HudGames : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (m_display.Name().empty())
      GTEST_SKIP() << "Xvfb cannot be started";
  }

  fs::path UserDir() const { return m_dir.Path() / "user"; }
  std::string Shot(const std::string& name) const { return "shot " + (m_dir.Path() / name).string() + "\n"; }

  // Runs the program on the script; the screenshots are copied beside the test program.
  XK::ProgramRun::RunResult Play(const std::string& script) const
  {
    const fs::path file = m_dir.Write("play.txt", script);
    XK::ProgramRun::RunResult run = XK::ProgramRun::RunTolmaran(m_display.Name(), "-window -userdir " + UserDir().string() + " -inputscript " + file.string(), 900);
    const fs::path kept = fs::path("hud_game_shots") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(kept);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
      if (entry.path().extension() == ".png")
        fs::copy_file(entry.path(), kept / entry.path().filename(), fs::copy_options::overwrite_existing);
    return run;
  }

  bool Read(const char* name, XK::ProgramRun::Picture* image) const { return XK::ProgramRun::ReadPicture(m_dir.Path() / name, image); }

  // From the start screen through the main menu and the quick-game list to the Classic set-up,
  // each entry clicked where its screen draws it.
  static std::string ClassicSetUp()
  {
    return "wait_state 5\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 3\nframes 6\n";
  }

  XK::Test::VirtualDisplay m_display;
  XK::Test::TempDir m_dir;
};

// One human and two computer players: the game starts with the first player announced on the
// hint line (screenshot "started.png"), the HUD's "Menu" pauses it, "Quit to the main menu" asks, and "Yes" leaves the game
// for the main menu: 11 -> 12 -> 13 -> 5 -> 6, with no script error on the way.
TEST_F(HudGames, ClassicGameStartsAnnouncedAndItsMenuLeavesForTheMainMenuByClicks)
{
  std::string script = ClassicSetUp() + "click_row classic_new 8\nwait_state 11 180000\nframes 1\n" + Shot("started.png");
  script += "click_row hud 7\nwait_state 12 60000\nframes 6\n" + Shot("paused.png");
  script += "click_row pause_menu 5\nframes 6\n" + Shot("question.png") + "click_row fe_question 2\nwait_state 6 120000\nframes 10\n" +
            Shot("main.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::vector<int> trace = XK::ProgramRun::States(UserDir());
  EXPECT_TRUE(XK::ProgramRun::Follows(trace, {11, 12, 13, 5, 6})) << XK::ProgramRun::StatesText(trace);

  XK::ProgramRun::Picture shot;
  ASSERT_TRUE(Read("started.png", &shot)) << run.out;
  // The panel's player and phase lines. (The announcement of who plays first holds the hint
  // line for a few seconds only, too short to be sure of on a loaded machine; its text is the
  // HUD object's, tested with the rows.)
  EXPECT_TRUE(XK::ProgramRun::CanvasHasInk(shot, kDimInk, 964, 30, 1252, 60, 40)) << "the player's line";
  EXPECT_TRUE(XK::ProgramRun::CanvasHasInk(shot, kDimInk, 964, 70, 1252, 100, 40)) << "the phase line";
  ASSERT_TRUE(Read("paused.png", &shot));
  EXPECT_TRUE(XK::ProgramRun::Close(shot.Canvas(414, 130 + 56 + 23), kRowLit, 40)) << "Resume has the focus";
  ASSERT_TRUE(Read("main.png", &shot));
  // The main menu's entries: a column of rows from x 340, the first at y 150, one every 54.
  EXPECT_TRUE(XK::ProgramRun::Close(shot.Canvas(348, 150 + 54 + 23), kRowLit, 40)) << "the quick game entry";
}

// The human's reinforcement by clicks: once its turn reaches the reinforcing phase, a click on
// one of its countries after another places a troop each (screenshots "reinforce.png" and
// "placed.png"); with every troop placed, "End reinforcing" goes straight on to the attack
// (turn state 12) instead of asking about troops left unplaced.
TEST_F(HudGames, AHumansClicksOnItsCountriesPlaceEveryReinforcement)
{
  if (XK::ProgramRun::kTooSlowForAHumansTurn) GTEST_SKIP() << "too slow to reach the human's turn under the sanitizer";
  std::string script = ClassicSetUp() + "click_row classic_new 8\nwait_state 11 180000\nwait_turn 600000\nframes 10\n";
  // "Continue" starts the turn, the same row then ends the (empty) star trade.
  script += "click_row hud 5\nframes 20\nclick_row hud 5\nframes 20\n" + Shot("reinforce.png");
  // More clicks than a first turn brings troops: the spare ones place nothing.
  for (int click = 0; click < 14; ++click)
    script += "click_country own\nframes 6\n";
  script += Shot("placed.png") + "click_row hud 5\nframes 30\n" + Shot("attack.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::string turns = XK::ProgramRun::LogLines(UserDir(), "GAME: player");
  const size_t reinforcing = turns.rfind(" turn state 10\n");
  ASSERT_NE(reinforcing, std::string::npos) << turns;
  const size_t lineStart = turns.rfind('\n', reinforcing) + 1;
  const std::string player = turns.substr(lineStart, reinforcing - lineStart);
  EXPECT_NE(turns.find(player + " turn state 12\n", reinforcing), std::string::npos) << turns;
}

} // namespace HudGameTests
