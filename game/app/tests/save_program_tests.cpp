// Saved games through the whole program: a Classic game saved from the pause menu on the
// human's turn, the program quit, started again, and "Load game" resuming the same turn.
//
// The game is the shortest road to a human's turn that may be saved, so the test runs in the
// sanitizer tree too: one human and one computer on Frostmere (the smallest board offered in
// Classic), the countries dealt at random (no placing by hand), battles not animated, the computer
// at full pace, in a 640 x 360 window (the software rasteriser's frames cost by the pixel).
#include "game/app/tests/program_run.h"

namespace XK::ProgramRun {
namespace {

// The turn panel of the HUD (content Lube hud.lua): canvas x 948 to 1268, its player, phase and
// troops lines and its next-step row from y 16 to 240 (in Classic, which has no stars line, the
// next step's row is the fourth, about y 149 to 183); a focused row is lit.
constexpr std::array<int, 3> kPanelRowLit = {226, 190, 104};
// Each run starts the program and builds or loads a game; the slowest seen under the sanitizer
// on a loaded machine are well inside this.
constexpr int kPlayingRunSeconds = 240;

class SavedGame : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    // Both runs read the display settings from the user folder.
    m_dir.Write("user/config.cfg", "[width]\n640\n[height]\n360\n[fullscreen]\n0\n");
  }

  RunResult Run(const char* name, const std::string& script)
  {
    return RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script(name, script), kPlayingRunSeconds);
  }
};

TEST_F(SavedGame, SavedFromThePauseMenuResumesTheSameTurnAfterARestart)
{
  // The HUD's "Menu" row opens the pause menu, whose second row is "Save and quit".
  const std::string save = StartClassicGameScript() + "wait_turn 180000\nframes 20\n" + ShotTo("saved_turn.png") +
                           "click_row hud 8\nwait_state 12 60000\nframes 4\nclick_row pause_menu 2\n"
                           "wait_state 6 60000\nframes 10\nquit\n";
  const RunResult saved = Run("save.txt", save);
  EXPECT_EQ(saved.status, 0) << saved.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  const std::vector<int> first = States(UserDir());
  EXPECT_TRUE(Follows(first, {11, 12, 13, 5, 6})) << StatesText(first);
  const std::string saveLine = LogLines(UserDir(), "SAVE: ");
  const bool savedAfterFlight = saveLine.find("saved after the opening flight") != std::string::npos;
  EXPECT_NE(saveLine, "") << "the game was not saved";

  // Load game, then its quick-game slot (where a game that is not a campaign mission is saved).
  const std::string load = "wait_state 5\nframes 10\nkey return\nframes 6\nclick_row main 3\nframes 6\nclick_row load_game 2\n"
                           "wait_state 11 120000\nwait_turn 120000\nframes 20\n" +
                           ShotTo("loaded_turn.png") + "quit\n";
  const RunResult loaded = Run("load.txt", load);
  EXPECT_EQ(loaded.status, 0) << loaded.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  // A game saved after the opening flight resumes without it, one saved during it (a slow
  // machine reaches the human's turn first) with it.
  EXPECT_NE(LogLines(UserDir(), "LOAD: ").find(savedAfterFlight ? "without the opening flight" : "with the opening flight"),
            std::string::npos)
      << saveLine << LogLines(UserDir(), "LOAD: ");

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
