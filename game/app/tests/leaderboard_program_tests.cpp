// The leaderboard screen through the whole program on the `hub` backend: a hub where five
// players have won games, and the program logged on as one of them opens the screen from the
// main menu.
#include "game/app/tests/program_hub.h"

#include <cstdlib>
#include <memory>

#ifndef XK_HUB_TEST_USER
#error "XK_HUB_TEST_USER names the built test user"
#endif

namespace XK::ProgramRun {
namespace {

// In the small window: the entries are read on the canvas scaled to the window.
class LeaderboardScreen : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    SmallWindow(m_dir);
  }
  // Starts a hub and has users 1 to 5 upload their wins; the hub.
  const TestHub& HubWithScores()
  {
    m_hub = std::make_unique<TestHub>(m_dir.Path() / "hub");
    EXPECT_GT(m_hub->Port(), 0) << "the hub wrote no port file";
    const std::string address = m_hub->Address();
    const int wins[] = {30, 50, 10, 40, 20};
    // The users keep their hub secrets in the program's user folder: the program logs on as
    // user 3 with the secret user 3 uploaded with.
    const char* previous = std::getenv("TOLMARAN_USER_DIR");
    const std::string restore = previous ? previous : "";
    setenv("TOLMARAN_USER_DIR", UserDir().c_str(), 1);
    for (int n = 1; n <= 5; ++n) {
      HubTest::ChildProcess user({XK_HUB_TEST_USER, address, std::to_string(n)});
      EXPECT_EQ(user.ReadLine().rfind("ready ", 0), 0u);
      EXPECT_EQ(user.Ask("upload STATS_GAMES_WON " + std::to_string(wins[n - 1])).rfind("uploaded ", 0), 0u);
      user.Send("quit");
      EXPECT_TRUE(user.WaitForExit());
    }
    if (previous) setenv("TOLMARAN_USER_DIR", restore.c_str(), 1);
    else unsetenv("TOLMARAN_USER_DIR");
    return *m_hub;
  }

  std::unique_ptr<TestHub> m_hub;
};

// The screen opens on the games-won board, overall: the five entries, best first, with the
// program's own (user 3, "Player 3") marked; the lines below them stay empty.
TEST_F(LeaderboardScreen, ShowsTheHubsBoardWithThePlayersOwnEntry)
{
  const MenuPointer p = Pointer();
  const TestHub& hub = HubWithScores();
  // The shot once the board's page has come (its first entry, row 3, shows).
  const std::string script = "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\n" + p.Focus(8) +
                             "key return\nwait_row leaderboards 3 300000\nframes 4\n" + ShotTo("leaderboard.png") + "quit\n";
  const RunResult run = RunTolmaran(m_display.Name(), "-window -online_user 3 -userdir " + UserDir() + " -inputscript " + Script("lb.txt", script),
                                    300, hub.Environment());
  ExpectRanOnTheHub(run, UserDir());
  Picture shot;
  ASSERT_TRUE(ReadShot("leaderboard.png", &shot)) << run.out;
  KeepShot("leaderboard.png", "program_leaderboard.png");
  for (int line = 1; line <= 5; ++line)
    EXPECT_GT(LightPixelsOfEntry(shot, line), 20) << "entry " << line << " is empty";
  for (int line = 6; line <= 10; ++line)
    EXPECT_EQ(LightPixelsOfEntry(shot, line), 0) << "line " << line << " shows something";
}

} // namespace
} // namespace XK::ProgramRun
