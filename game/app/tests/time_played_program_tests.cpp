// The time played that the Statistics screen shows, after a Classic game of one human and one
// computer quit from the pause menu: it is the game's length on the clock, slow frames and the
// pause menu's time included. Part of the game is played at a low frame rate (frames of at least
// 700 ms, as on a machine that draws slowly), where a time summed from the frames' smoothed
// lengths kept a tenth of it. The game's length is measured here from the times the script
// wrote its reports; the profile's time is read from the profile file. Shot
// "time_played_record.png" (the Statistics screen).
#include "game/app/tests/program_run.h"
#include "game/app/tests/profile_file.h"

#include <chrono>

namespace XK::ProgramRun {
namespace {

class TimePlayed : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    SmallWindow(m_dir);
  }

  std::string Report(const char* name) const { return "report " + (m_dir.Path() / name).string() + "\n"; }
  double Seconds(const char* from, const char* to) const
  {
    const auto span = fs::last_write_time(m_dir.Path() / to) - fs::last_write_time(m_dir.Path() / from);
    return std::chrono::duration<double>(span).count();
  }
};

TEST_F(TimePlayed, IsTheGamesLengthAtALowFrameRateAndInThePauseMenu)
{
  const std::string script = "seed 20261215\n" + std::string(kToMainMenu) + Report("menu.txt") +
                             QuickGameFromMainMenu(3, "classic_new", {3, -3, -3, 1, 7}) + "wait_turn 180000\n" + Report("slow.txt") +
                             "frame_time 700\nframes 30\nclick_row hud 8\nwait_state 12 60000\nframes 10\nframe_time 0\n" +
                             Report("fast.txt") + "click_row pause_menu 6\nframes 4\nclick_row fe_question 2\nwait_state 6 300000\n" +
                             Report("ended.txt") + "frames 10\nclick_row main 7\nframes 20\n" + ShotTo("time_played_record.png") + "quit\n";
  const RunResult run =
      RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("time.txt", script), 600);
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(ScriptProblems(UserDir()), "");
  KeepShot("time_played_record.png", "program_time_played_record.png");
  const double slow = Seconds("slow.txt", "fast.txt");
  const double game = Seconds("menu.txt", "ended.txt");
  ASSERT_GT(slow, 40 * 0.7 - 1.0) << "the slow frames (and the pause menu's) were not slow";
  const double played = ReadProfileData(UserDir()).timePlayed * 3600.0;
  // The game started after the main menu's report and ended before the last; the clock read is
  // the engine's, in milliseconds, and a profile keeps hours in a float.
  EXPECT_GE(played, slow - 0.5) << "the game lasted " << game << " s";
  EXPECT_LE(played, game + 2.0);
}

} // namespace
} // namespace XK::ProgramRun
