// Saved games through the whole program: a Classic game saved from the pause menu on the
// human's turn, the program quit, started again, and "Load game" resuming the same turn.
#include "game/app/tests/program_run.h"

namespace XK::ProgramRun {
namespace {

// The turn panel of the HUD (content Lube hud.lua): canvas x 948 to 1268, its player, phase,
// troops and stars lines and its next-step row from y 16 to 240 (the next step's row, the
// fifth, lies about y 189 to 223); a focused row is lit.
constexpr std::array<int, 3> kPanelRowLit = {226, 190, 104};
constexpr int kPlayingRunSeconds = 420;

class SavedGame : public ProgramTest {
protected:
  // From the start screen through the main menu and the quick-game list to the Classic set-up
  // (one human, two computer players by default) and its "Start game" row.
  static std::string StartClassicGame(const MenuPointer& p)
  {
    return "wait_state 5\nframes 10\nkey return\nframes 6\n" + p.Focus(2) + "key return\nframes 6\n" + p.Focus(3) +
           "key return\nframes 6\n" + p.Focus(8) + "key return\nwait_state 11 120000\nframes 30\n";
  }
};

TEST_F(SavedGame, SavedFromThePauseMenuResumesTheSameTurnAfterARestart)
{
  if (XK::ProgramRun::kTooSlowForAHumansTurn) GTEST_SKIP() << "too slow to reach the human's turn under the sanitizer";
  const MenuPointer p = Pointer();
  ASSERT_GT(p.width, 0) << "the program never showed its start screen";
  const std::string options = "-window -userdir " + UserDir();
  // The pause menu's second row is "Save and quit".
  const std::string save = StartClassicGame(p) + "wait_turn 600000\nframes 20\n" + ShotTo("saved_turn.png") +
                           "key escape\nwait_state 12 60000\nframes 10\nkey down\nframes 2\nkey return\n"
                           "wait_state 6 120000\nframes 10\nquit\n";
  // A game's frames on the software rasteriser of a loaded machine can be slow: the runs that
  // play get more time than a menu walk.
  const RunResult saved = RunTolmaran(m_display.Name(), options + " -inputscript " + Script("save.txt", save), kPlayingRunSeconds);
  EXPECT_EQ(saved.status, 0) << saved.out;
  EXPECT_EQ(LogLines(UserDir(), "LUA:"), "");
  const std::vector<int> first = States(UserDir());
  EXPECT_TRUE(Follows(first, {11, 12, 13, 5, 6})) << StatesText(first);

  // Load game, then its quick-game slot (where a game that is not a campaign mission is saved).
  const std::string load = "wait_state 5\nframes 10\nkey return\nframes 6\n" + p.Focus(3) + "key return\nframes 6\n" +
                           p.Focus(2) + "key return\nwait_state 11 120000\nwait_turn 600000\nframes 20\n" +
                           ShotTo("loaded_turn.png") + "quit\n";
  const RunResult loaded = RunTolmaran(m_display.Name(), options + " -inputscript " + Script("load.txt", load), kPlayingRunSeconds);
  EXPECT_EQ(loaded.status, 0) << loaded.out;
  EXPECT_EQ(LogLines(UserDir(), "LUA:"), "");
  // The game was saved after the opening flight, so it resumes without it.
  EXPECT_NE(LogLines(UserDir(), "LOAD: ").find("without the opening flight"), std::string::npos)
      << LogLines(UserDir(), "LOAD: ");

  Picture before, after;
  ASSERT_TRUE(ReadShot("saved_turn.png", &before)) << saved.out;
  ASSERT_TRUE(ReadShot("loaded_turn.png", &after)) << loaded.out;
  KeepShot("saved_turn.png", "program_saved_turn.png");
  KeepShot("loaded_turn.png", "program_loaded_turn.png");
  int differing = 0, lit = 0;
  for (int y = 16; y < 240; ++y)
    for (int x = 952; x < 1264; ++x) {
      differing += !Close(before.Canvas(x, y), after.Canvas(x, y), 30);
      lit += Close(after.Canvas(x, y), kPanelRowLit, 30);
    }
  EXPECT_LT(differing, 40) << "the turn panel reads differently after the load";
  EXPECT_GT(lit, 1000) << "the next step is not offered after the load";
}

} // namespace
} // namespace XK::ProgramRun
