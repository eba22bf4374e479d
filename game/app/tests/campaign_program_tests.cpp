// The campaign and the tutorial a player meets, through the real program under a virtual
// display: the campaign screen with a mission's introduction, the first mission started from it
// (its loading screen shows the map's picture and the briefing), and the tutorial started from
// the same screen with its first tip over the board. Screenshots stay beside the test program.
#include "game/app/tests/program_run.h"

namespace XK::ProgramRun {
namespace {

// Canvas areas (content Lube): the campaign screen's introduction under its rows, the loading
// screen's map picture above its title and its briefing under it.
constexpr int kIntroTop = 484, kIntroBottom = 644;
constexpr int kPictureLeft = 448, kPictureTop = 30, kPictureRight = 832, kPictureBottom = 246;
constexpr int kBriefingTop = 500, kBriefingBottom = 600;
constexpr std::array<int, 3> kDimInk = {150, 156, 176};

class Campaign : public ProgramTest {
protected:
  // From the start screen to the campaign screen, clicked where the menus draw their rows.
  static std::string ToCampaign() { return "wait_state 5\nframes 10\nkey return\nwait_state 6 60000\nframes 6\nclick_row main 1\nframes 10\n"; }

  RunResult Play(const std::string& script)
  {
    return RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("play.txt", script), 600);
  }

  // How many of a grid of points inside a canvas rectangle differ from the first one.
  static int Varied(const Picture& shot, int x0, int y0, int x1, int y1)
  {
    const std::array<int, 3> first = shot.Canvas(x0 + 2, y0 + 2);
    int varied = 0;
    for (int y = y0; y < y1; y += 6)
      for (int x = x0; x < x1; x += 6)
        varied += !Close(shot.Canvas(x, y), first, 30);
    return varied;
  }
};

// The first mission: its introduction on the campaign screen, the intro animatic skipped, its
// loading screen with the Twin Keeps' picture and the briefing, then play on its board.
TEST_F(Campaign, TheFirstMissionShowsItsIntroductionAndStarts)
{
  const std::string script = ToCampaign() + ShotTo("campaign.png") + "click_row career_new 3\nframes 30\nkey return\n" +
                             "wait_state 8 120000\nframes 4\n" + ShotTo("briefing.png") + "wait_state 11 180000\nframes 30\n" +
                             ShotTo("mission.png") + "quit\n";
  const RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  EXPECT_EQ(LogLines(UserDir(), "not loaded"), "") << "the mission file";
  EXPECT_TRUE(Follows(States(UserDir()), {6, 7, 8, 9, 11})) << StatesText(States(UserDir()));
  Picture shot;
  ASSERT_TRUE(ReadShot("campaign.png", &shot)) << run.out;
  KeepShot("campaign.png", "program_campaign.png");
  EXPECT_TRUE(CanvasHasInk(shot, kDimInk, 360, kIntroTop, 920, kIntroBottom, 30)) << "no introduction under the rows";
  ASSERT_TRUE(ReadShot("briefing.png", &shot)) << run.out;
  KeepShot("briefing.png", "program_campaign_briefing.png");
  EXPECT_GT(Varied(shot, kPictureLeft, kPictureTop, kPictureRight, kPictureBottom), 200) << "no map picture";
  EXPECT_TRUE(CanvasHasInk(shot, kDimInk, 200, kBriefingTop, 1080, kBriefingBottom, 30)) << "no briefing";
  ASSERT_TRUE(ReadShot("mission.png", &shot)) << run.out;
  KeepShot("mission.png", "program_campaign_mission.png");
}

// The second mission stays closed until the first is won: choosing it answers with a message
// and no game starts.
TEST_F(Campaign, ALaterMissionIsClosedUntilTheOneBeforeIsWon)
{
  const std::string script = ToCampaign() + "key right\nframes 6\nclick_row career_new 3\nframes 10\n" + ShotTo("closed.png") +
                             "click_row fe_dialog 2\nframes 10\nquit\n";
  const RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  EXPECT_FALSE(Follows(States(UserDir()), {7})) << StatesText(States(UserDir()));
  KeepShot("closed.png", "program_campaign_closed.png");
}

// The tutorial starts from the campaign screen and greets the player with its first tip over
// the board, which its button closes.
TEST_F(Campaign, TheTutorialStartsWithItsFirstTip)
{
  const std::string script = ToCampaign() + "click_row career_new 5\nwait_state 11 180000\nframes 30\n" + ShotTo("tip.png") +
                             "click_row tutorial_tip 2\nframes 10\n" +
                             ShotTo("after_tip.png") + "quit\n";
  const RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  Picture tip, after;
  ASSERT_TRUE(ReadShot("tip.png", &tip)) << run.out;
  ASSERT_TRUE(ReadShot("after_tip.png", &after)) << run.out;
  KeepShot("tip.png", "program_tutorial_tip.png");
  KeepShot("after_tip.png", "program_tutorial_after_tip.png");
  EXPECT_TRUE(CanvasHasInk(tip, kDimInk, 60, 360, 620, 540, 30)) << "the tip's text";
}

} // namespace
} // namespace XK::ProgramRun
