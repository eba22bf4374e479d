// An invitation sent by a stranger on the hub to the real program in the middle of a quick game:
// it is asked as a question naming who invites and the game, and nothing happens until it is
// answered. "No" keeps the game; "Yes" asks to save first, and that question closed with Escape
// keeps the game too. Shots of the questions stay in "invitation_shots/" beside the test program.
#include "game/app/tests/program_hub.h"
#include "platform/online/online.h"

#include <chrono>
#include <future>

#ifndef XK_HUB_TEST_USER
#error "XK_HUB_TEST_USER names the built test user"
#endif

namespace XK::ProgramRun {
namespace {

class InvitationProgram : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    SmallWindow(m_dir);
  }
  // Waits (bounded) for a file the program writes; false when the run ended first.
  bool WaitForFile(const fs::path& file, const std::future<RunResult>& run) const
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < end)
      if (run.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
        return fs::exists(file);
    return fs::exists(file);
  }
};

TEST_F(InvitationProgram, AStrangersInvitationMidGameIsOnlyAnOffer)
{
  const TestHub hub(m_dir.Path() / "hub");
  ASSERT_GT(hub.Port(), 0) << "the hub wrote no port file";
  const std::string offer = "Player 7 invites you to the game";
  const std::string script = StartClassicGameScript() + ShotTo("ingame.png") +
                             // The first invitation: declined.
                             "wait_row_text fe_question 1 300000 " + offer + "\n" + ShotTo("offer.png") +
                             "click_row fe_question 3\nframes 30\nwait_state 11 10000\n" + ShotTo("declined.png") +
                             // The second: accepted, and the save question closed with Escape.
                             "wait_row_text fe_question 1 300000 " + offer + "\nclick_row fe_question 2\n" +
                             "wait_row_text fe_question 1 300000 Save this one first?\n" + ShotTo("save.png") +
                             "key escape\nframes 30\nwait_state 11 10000\n" + ShotTo("kept.png") + "quit\n";
  auto run = std::async(std::launch::async, [&] {
    return RunTolmaran(m_display.Name(), "-window -online_user 3 -userdir " + UserDir() + " -inputscript " + Script("invite.txt", script),
                       600, hub.Environment());
  });
  // A stranger who never met the player makes a lobby and invites the player, once the game runs.
  HubTest::ChildProcess stranger({XK_HUB_TEST_USER, hub.Address(), "7"});
  ASSERT_EQ(stranger.ReadLine().rfind("ready", 0), 0u);
  ASSERT_EQ(stranger.Ask("host Classic").rfind("hosted ", 0), 0u);
  const std::string player = std::to_string(OnlineUserId(3));
  for (const char* shot : {"ingame.png", "declined.png"}) {
    SCOPED_TRACE(shot);
    ASSERT_TRUE(WaitForFile(m_dir.Path() / shot, run)) << "the program never reached its shot";
    EXPECT_EQ(stranger.Ask("invite " + player), "ok");
  }
  const RunResult result = run.get();
  fs::create_directories("invitation_shots");
  for (const char* shot : {"offer.png", "save.png", "kept.png"})
    KeepShot(shot, (fs::path("invitation_shots") / shot).string());
  ExpectRanOnTheHub(result, UserDir());
  const fs::path user = UserDir();
  EXPECT_NE(LogLines(user, "declined"), "") << "the first invitation was not declined";
  EXPECT_NE(LogLines(user, "accepted"), "") << "the second invitation was not accepted";
  // Neither answer ended the game: it never reached the game-over state the exit goes through.
  EXPECT_EQ(LogLines(user, "-> 13"), "") << "the game was left for an invitation";
  EXPECT_EQ(LogLines(user, "RECORD:"), "") << "a result was recorded";
}

} // namespace
} // namespace XK::ProgramRun
