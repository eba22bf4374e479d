// The campaign and the tutorial a player meets, through the real program under a virtual
// display: the campaign screen with a mission's introduction, the first mission started from it
// (its loading screen shows the map's picture and the briefing), and the tutorial started from
// the same screen with its first tip over the board. Screenshots stay beside the test program.
#include "game/app/tests/profile_file.h"
#include "game/app/tests/program_run.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

namespace XK::ProgramRun {
namespace {

// Canvas areas (content Lube): the campaign screen's introduction under its rows, the loading
// screen's map picture above its title and its briefing under it.
constexpr int kIntroTop = 484, kIntroBottom = 644;
constexpr int kPictureLeft = 448, kPictureTop = 30, kPictureRight = 832, kPictureBottom = 246;
constexpr int kBriefingTop = 500, kBriefingBottom = 600;
constexpr std::array<int, 3> kDimInk = {150, 156, 176};

class CampaignRuns : public ProgramTest {
protected:
  // From the start screen to the campaign screen, clicked where the menus draw their rows.
  static std::string ToCampaign() { return "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\nclick_row main 1\nframes 10\n"; }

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

// The campaign's tests, in the small window: they read the menus' rows by name and the canvas
// scaled to the window.
class Campaign : public CampaignRuns {
protected:
  void SetUp() override
  {
    CampaignRuns::SetUp();
    SmallWindow(m_dir);
  }
};

// The first mission: its introduction on the campaign screen, the intro animatic skipped, its
// loading screen with the Twin Keeps' picture and the briefing, then play on its board.
TEST_F(Campaign, TheFirstMissionShowsItsIntroductionAndStarts)
{
  const std::string script = ToCampaign() + ShotTo("campaign.png") + "click_row career_new 3\nframes 30\nkey return\n" +
                             "wait_state 8 300000\nframes 4\n" + ShotTo("briefing.png") + "wait_state 11 180000\nframes 30\n" +
                             ShotTo("mission.png") + "quit\n";
  const RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  EXPECT_EQ(LogLines(UserDir(), "not loaded"), "") << "the mission file";
  EXPECT_TRUE(Follows(States(UserDir()), {6, 7, 8, 9, 11})) << StatesText(States(UserDir()));
  Picture shot;
  ASSERT_TRUE(ReadShot("campaign.png", &shot)) << run.out;
  KeepShot("campaign.png", "program_campaign.png");
  EXPECT_TRUE(CanvasHasInk(shot, kDimInk, 80, kIntroTop, 640, kIntroBottom, 30)) << "no introduction under the rows";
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
  EXPECT_TRUE(CanvasHasInk(tip, kDimInk, 44, 84, 604, 264, 30)) << "the tip's text";
}

// After the greeting, the learner's first turn goes from the news of the map (the volcano) straight
// to the drafting tip in the placing step: the trade step, with no star to trade, is passed. The
// volcano's news says what happened, with no "you" stirring it (the first player rolls it each
// round, whoever holds its lava plains): shot "volcano_news.png".
TEST_F(Campaign, TheTutorialPassesATradeStepWithNothingToTrade)
{
  const fs::path at = m_dir.Path() / "at.txt";
  const std::string script = ToCampaign() + "click_row career_new 5\nwait_state 11 180000\nwait_row tutorial_tip 2 300000\n" +
                             "click_row tutorial_tip 2\nframes 10\nclick_row hud 5\nwait_row feature_dialog 2 300000\n" +
                             PointRow("feature_dialog", 1, "news") + ShotTo("volcano_news.png") +
                             "click_row feature_dialog 2\nwait_row tutorial_tip 2 300000\nreport " + at.string() + "\n" +
                             ShotTo("drafting.png") + "quit\n";
  const RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  std::ifstream in(at);
  const std::string report{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The drafting zoom (turn state 23) of the placing step, with every troop still to place.
  EXPECT_EQ(report.find("state 11 turn 23 place 9 "), 0u) << report << run.out;
  KeepShot("drafting.png", "program_tutorial_drafting_tip.png");
  const RowReport news = ReadRow("news");
  EXPECT_EQ(news.value, "The volcano stirs, but stays quiet: the lava plains keep their troops.");
  KeepShot("volcano_news.png", "program_tutorial_volcano_news.png");
}

// The learner's countries (owner 0) of a report whose label point lies outside the part of the
// view a tip leaves free: below the tip's box (on the menus' canvas, scaled and centred in the
// window), clear of the HUD's panel at the window's top right corner and above its hint line at
// the window's foot (canvas pixels scaled as the canvas is); `own` counts the learner's labels.
std::string OwnLabelsOutsideTheTipsView(const fs::path& report, const Picture& shot, int* own)
{
  constexpr double kTipFoot = 344, kPanelLeft = 936, kPanelFoot = 372, kHintTop = 652;
  const double scale = std::min(shot.width / 1280.0, shot.height / 720.0);
  const double tipFoot = (shot.height - 720.0 * scale) / 2.0 + kTipFoot * scale;
  const double panelLeft = shot.width - (1280.0 - kPanelLeft) * scale, panelFoot = kPanelFoot * scale;
  const double hintTop = shot.height - (720.0 - kHintTop) * scale;
  std::ifstream in(report);
  std::string outside;
  *own = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    int continent = 0, country = 0, x = 0, y = 0, owner = -1;
    if (!(fields >> word >> continent >> country >> x >> y >> owner) || word != "label" || owner != 0)
      continue;
    ++*own;
    if ((x >= panelLeft && y <= panelFoot) || y <= tipFoot || y >= hintTop)
      outside += " (" + std::to_string(continent) + "," + std::to_string(country) + " at " + std::to_string(x) + "," +
                 std::to_string(y) + ")";
  }
  return outside;
}

// The tips that point at the learner's countries show them where the learner reads: at the
// welcome and at the placing tip every country of the learner's stands below the tip's box and
// beside the HUD (the view had them under the box or under the panel, half a map away). The
// placing tip also lets go of the country the drafting zoom chose: no enlarged badge and name
// stand on behind it. The places are read once the camera rests where the tip's framing took it.
TEST_F(Campaign, TheTutorialsTipsFrameTheLearnersCountriesClearOfTheTipAndTheHud)
{
  // The learner's countries in the tutorial's set-up.
  constexpr int kLearnersCountries = 11;
  const fs::path welcome = m_dir.Path() / "welcome.txt", place = m_dir.Path() / "place.txt";
  const std::string script = ToCampaign() + "click_row career_new 5\nwait_state 11 180000\nwait_row tutorial_tip 2 300000\n" +
                             "frames 200\nwait_camera 300000\nreport " + welcome.string() + "\n" + ShotTo("welcome.png") +
                             "click_row tutorial_tip 2\nframes 10\nclick_row hud 5\nwait_row feature_dialog 2 300000\n" +
                             "click_row feature_dialog 2\nwait_row tutorial_tip 2 300000\nclick_row tutorial_tip 2\n" +
                             "wait_row tutorial_tip 2 300000\nframes 120\nwait_camera 300000\nreport " + place.string() + "\n" + ShotTo("place.png") + "quit\n";
  const RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  KeepShot("welcome.png", "program_tutorial_welcome_framed.png");
  KeepShot("place.png", "program_tutorial_place_framed.png");
  for (const auto& [report, shotName] : {std::pair{welcome, "welcome.png"}, std::pair{place, "place.png"}}) {
    SCOPED_TRACE(shotName);
    Picture shot;
    ASSERT_TRUE(ReadShot(shotName, &shot)) << run.out;
    int own = 0;
    EXPECT_EQ(OwnLabelsOutsideTheTipsView(report, shot, &own), "") << run.out;
    EXPECT_EQ(own, kLearnersCountries) << "the learner's countries in view";
  }
  std::ifstream in(place);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text.find("state 11 turn 10 "), 0u) << text;
  EXPECT_EQ(text.find("\nselected "), std::string::npos) << "a country stays chosen behind the tip";
}

// The badges of a report (its "label" lines: country and the pixel of the badge's middle) that
// a rectangle of canvas pixels (scaled and centred in the window as the canvas is) overlaps,
// each badge taken as a square of `half` canvas pixels either side of its middle; `only` keeps
// to one country ("C N"), else every badge counts.
std::string BadgesUnder(const fs::path& report, const Picture& shot, std::array<double, 4> rect, double half, const std::string& only = "")
{
  const double scale = std::min(shot.width / 1280.0, shot.height / 720.0);
  const double left = (shot.width - 1280.0 * scale) / 2.0, top = (shot.height - 720.0 * scale) / 2.0;
  std::ifstream in(report);
  std::string under;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    int continent = 0, country = 0, x = 0, y = 0;
    if (!(fields >> word >> continent >> country >> x >> y) || word != "label")
      continue;
    const std::string name = std::to_string(continent) + " " + std::to_string(country);
    if (!only.empty() && name != only)
      continue;
    if (x + half * scale > left + rect[0] * scale && x - half * scale < left + rect[2] * scale &&
        y + half * scale > top + rect[1] * scale && y - half * scale < top + rect[3] * scale)
      under += " (" + name + " at " + std::to_string(x) + "," + std::to_string(y) + ")";
  }
  return under;
}

// The drafting tip stands beside the country its zoom frames: the country's enlarged badge lies
// clear of the tip's box (the zoom had put it in the window's middle, its corner under the box).
// Once the welcome is read, the opening view is the overview beside the HUD: no badge sits
// under the hint line at the window's foot (the welcome's framing, kept after it, showed the
// land down to the window's foot, its lowest badges under the line).
TEST_F(Campaign, TheTutorialsDraftingTipAndOpeningViewLeaveTheBadgesClear)
{
  const fs::path opening = m_dir.Path() / "opening.txt", drafting = m_dir.Path() / "drafting.txt";
  const std::string script = ToCampaign() + "click_row career_new 5\nwait_state 11 180000\nwait_row tutorial_tip 2 300000\n" +
                             "frames 200\nwait_camera 300000\nclick_row tutorial_tip 2\nframes 60\nwait_camera 300000\n" +
                             "report " + opening.string() + "\n" + ShotTo("opening.png") +
                             "click_row hud 5\nwait_row feature_dialog 2 300000\nclick_row feature_dialog 2\n" +
                             "wait_row tutorial_tip 2 300000\nframes 300\nreport " + drafting.string() + "\n" +
                             ShotTo("drafting.png") + "quit\n";
  const RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  KeepShot("opening.png", "program_tutorial_opening_view.png");
  KeepShot("drafting.png", "program_tutorial_drafting_framed.png");
  Picture shot;
  ASSERT_TRUE(ReadShot("opening.png", &shot)) << run.out;
  // The hint line's top down to the canvas's foot (kept to the window's foot); half a badge at
  // the overview.
  constexpr double kHintTop = 652, kOverviewBadge = 22;
  EXPECT_EQ(BadgesUnder(opening, shot, {0, kHintTop, 1280, 720}, kOverviewBadge), "") << "badges under the hint line";
  // The tip's box (tutorial.lua) and half the drafted country's enlarged badge at the zoom.
  constexpr std::array<double, 4> kTip = {24, 24, 624, 344};
  constexpr double kDraftedBadge = 90;
  std::ifstream in(drafting);
  const std::string report{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(report.find("state 11 turn 23 "), 0u) << report;
  const size_t selected = report.find("\nselected ");
  ASSERT_NE(selected, std::string::npos) << report;
  const std::string country = report.substr(selected + 10, report.find('\n', selected + 1) - selected - 10);
  ASSERT_TRUE(ReadShot("drafting.png", &shot)) << run.out;
  EXPECT_NE(BadgesUnder(drafting, shot, {0, 0, 1280, 720}, 0, country), "") << "the drafted country's badge in view";
  EXPECT_EQ(BadgesUnder(drafting, shot, kTip, kDraftedBadge, country), "") << "the drafted country's badge under the tip";
}

// The tutorial waits for the step it teaches: in the player's second turn the next step, with
// troops still to place, answers with a reminder on the hint line (the shot shows it) instead of
// the dialog that would place them all, and the turn stays where it is; once the player has
// placed them the turn goes on to the attack. Many minutes of play.
class LongTutorialSteps : public CampaignRuns {
protected:
  // Plays the tutorial's script (the software rasteriser on two threads): the program ends well
  // and its script meets no problem.
  RunResult PlaySteps(const std::string& script)
  {
    const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("play.txt", script),
                                      2400, "LP_NUM_THREADS=2");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ScriptProblems(UserDir()), "");
    return run;
  }
  static std::string ReadReport(const fs::path& file)
  {
    std::ifstream in(file);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(LongTutorialSteps, TheNextStepIsHeldUntilThePlayerHasPlacedItsTroops)
{
  constexpr std::array<int, 3> kDialogPanel = {26, 36, 64};
  const fs::path held = m_dir.Path() / "held.txt", on = m_dir.Path() / "on.txt";
  const std::string script = ToCampaign() + "seed 1\npacing 0\nclick_row career_new 5\nwait_state 11 180000\n" +
                             "play_turns 1 900000\nplay_to_turn_state 10 900000\nframes 30\nclick_row hud 5\nframes 2\n" +
                             ShotTo("held.png") + "frames 30\nreport " + held.string() + "\nplay_to_turn_state 12 900000\nreport " +
                             on.string() + "\nquit\n";
  const RunResult run = PlaySteps(script);
  const auto read = ReadReport;
  EXPECT_EQ(read(held).find("state 11 turn 10 "), 0u) << read(held) << run.out;
  EXPECT_EQ(read(held).find(" place 0 "), std::string::npos) << read(held);
  EXPECT_EQ(read(on).find("state 11 turn 12 "), 0u) << read(on) << run.out;
  Picture shot;
  ASSERT_TRUE(ReadShot("held.png", &shot)) << run.out;
  KeepShot("held.png", "program_tutorial_placing_held.png");
  // No placing dialog over the middle of the board.
  int panel = 0;
  for (int y = 250; y < 400; y += 4)
    for (int x = 400; x < 880; x += 4)
      panel += Close(shot.Canvas(x, y), kDialogPanel, 10);
  EXPECT_LT(panel, 400) << "the placing dialog opened";
}

// The attack is held the same way, from the first turn: "End attacks" answers with the reminder
// and the turn stays in the attack (the shot shows the reminder on the hint line); once the
// player has attacked, the turn goes on to the move. There an enemy country clicked as the move's
// source is refused with its reason on the hint line, in place of the step's hint.
TEST_F(LongTutorialSteps, TheNextStepIsHeldUntilThePlayerAttacks)
{
  const fs::path held = m_dir.Path() / "held.txt", on = m_dir.Path() / "on.txt";
  const std::string script = ToCampaign() + "seed 1\npacing 0\nclick_row career_new 5\nwait_state 11 180000\n" +
                             "play_to_turn_state 12 900000\nframes 30\nclick_row tutorial_tip 2\nframes 10\nclick_row hud 5\nframes 30\n" +
                             ShotTo("held_attack.png") + "report " + held.string() + "\nplay_to_turn_state 14 900000\nreport " + on.string() +
                             "\nframes 30\nclick_row tutorial_tip 2\nframes 10\n" + ShotTo("move.png") + "click_country 1 1\nframes 10\n" +
                             ShotTo("refused.png") + "quit\n";
  const RunResult run = PlaySteps(script);
  const auto read = ReadReport;
  EXPECT_EQ(read(held).find("state 11 turn 12 "), 0u) << read(held) << run.out;
  EXPECT_EQ(read(on).find("state 11 turn 14 "), 0u) << read(on) << run.out;
  Picture shot;
  ASSERT_TRUE(ReadShot("held_attack.png", &shot)) << run.out;
  KeepShot("held_attack.png", "program_tutorial_attack_held.png");
  Picture move, refused;
  ASSERT_TRUE(ReadShot("move.png", &move)) << run.out;
  ASSERT_TRUE(ReadShot("refused.png", &refused)) << run.out;
  KeepShot("refused.png", "program_tutorial_move_refused.png");
  // The hint line (1000 x 34 canvas pixels from (140, 664), kept to the window's foot) reads
  // otherwise after the refusal.
  int changed = 0;
  for (int y = 668; y < 696; y += 2)
    for (int x = 144; x < 1136; x += 2)
      changed += !Close(move.Foot(x, y), refused.Foot(x, y), 30);
  EXPECT_GT(changed, 40) << "no word on the hint line";
}

// The quick-game screen offers the maps the campaign has yet to open after the open ones, each
// marked locked on one line of its row in every language; starting on one answers with the
// mission that opens it and starts nothing.
TEST_F(Campaign, TheQuickGameShowsTheMapsTheCampaignOpens)
{
  // The map row (the first, lit while it has the focus): 760 x 46 canvas pixels from (60, 150).
  constexpr int kRowLeft = 60, kRowRight = 820, kRowTop = 150, kRowBottom = 196;
  constexpr std::array<int, 3> kLitInk = {22, 24, 36};
  // Three seats: four open maps (the world, Proving Grounds, Cinder Isles, Frostmere), then the
  // seven locked ones, Dunewild first.
  constexpr int kOpen = 4, kLocked = 7;
  for (const char* language : {"english", "french", "german", "spanish"}) {
    SCOPED_TRACE(language);
    // An empty user folder: the first start's window, whose rows show a wrapped line's ink at
    // their edges.
    fs::remove_all(UserDir());
    std::string script = "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 1\nframes 6\n";
    for (int step = 0; step < kOpen; ++step)
      script += "click_row conquest_new 1\nframes 4\n";
    for (int map = 0; map < kLocked; ++map)
      script += ShotTo(("locked_" + std::to_string(map) + ".png").c_str()) + "click_row conquest_new 1\nframes 4\n";
    script += "key left\nframes 4\nclick_row conquest_new 8\nframes 10\n" + ShotTo("refused.png") + "click_row fe_dialog 2\nframes 10\nquit\n";
    const RunResult run = RunTolmaran(m_display.Name(), "-" + std::string(language) + " -window -userdir " + UserDir() +
                                                          " -inputscript " + Script("play.txt", script),
                                      600);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ScriptProblems(UserDir()), "");
    EXPECT_FALSE(Follows(States(UserDir()), {7})) << StatesText(States(UserDir()));
    for (int map = 0; map < kLocked; ++map) {
      const std::string name = "locked_" + std::to_string(map) + ".png";
      Picture shot;
      ASSERT_TRUE(ReadShot(name.c_str(), &shot)) << run.out;
      // One line of text sits in the row's middle; a value wrapped onto more lines reaches its
      // top and bottom edges.
      EXPECT_TRUE(CanvasHasInk(shot, kLitInk, kRowLeft + 400, kRowTop + 12, kRowRight - 24, kRowBottom - 12, 40)) << name << ": no value";
      EXPECT_FALSE(CanvasHasInk(shot, kLitInk, kRowLeft, kRowTop + 1, kRowRight, kRowTop + 7, 60)) << name << " wraps";
      EXPECT_FALSE(CanvasHasInk(shot, kLitInk, kRowLeft, kRowBottom - 5, kRowRight, kRowBottom - 1, 60)) << name << " wraps";
      KeepShot(name.c_str(), "program_quick_game_locked_" + std::string(language) + "_" + std::to_string(map) + ".png");
    }
    KeepShot("refused.png", "program_quick_game_locked_refused_" + std::string(language) + ".png");
  }
}

// The set-up screens keep their own choices: after the tutorial or a career mission, whose
// sessions are one human against the computers on an authored board, the Classic set-up offers
// what it offered before (one human, two computers, a random board, a normal length, animations
// on). Each game is left from its pause menu.
TEST_F(Campaign, TheSetUpScreensKeepTheirOwnSettingsAfterTheTutorialOrAMission)
{
  const std::vector<std::pair<std::string, std::string>> games = {
    {"tutorial", "click_row career_new 5\nwait_state 11 180000\nframes 30\nclick_row tutorial_tip 2\nframes 10\n"},
    {"mission", "click_row career_new 3\nframes 30\nkey return\nwait_state 11 180000\nframes 30\n"}};
  const std::vector<std::pair<int, std::string>> rows = {{2, "1"}, {3, "2"}, {5, "Random"}, {6, "Normal"}, {7, "On"}};
  for (const auto& [game, start] : games) {
    SCOPED_TRACE(game);
    FreshUserDir(m_dir);
    std::string script = ToCampaign() + start +
                         "click_row hud 8\nwait_state 12 60000\nframes 6\nclick_row pause_menu 6\nframes 6\nclick_row fe_question 2\n"
                         "wait_state 6 300000\nframes 10\nclick_row main 2\nframes 6\nclick_row quick_game 3\nframes 10\n";
    for (const auto& [row, value] : rows)
      script += PointRow("classic_new", row, game + "_row" + std::to_string(row));
    const RunResult run = Play(script + ShotTo("classic.png") + "quit\n");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ScriptProblems(UserDir()), "");
    EXPECT_TRUE(Follows(States(UserDir()), {11, 12})) << StatesText(States(UserDir()));
    for (const auto& [row, value] : rows)
      EXPECT_EQ(ReadRow(game + "_row" + std::to_string(row)).value, value) << "row " << row << "\n" << run.out;
  }
}

// A change of seats keeps the chosen map while it takes them; otherwise the nearest open map takes
// its place and a message names both. Command Room, a new profile: Frostmere Reach, the fourth
// open map for three seats, stays at four; at five only the world is open.
TEST_F(Campaign, ASeatChangeKeepsTheChosenMapWhereItTakesThatManySeats)
{
  std::string script = "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 2\nframes 6\n";
  for (int step = 0; step < 3; ++step)
    script += "click_row command_new 1\nframes 4\n";
  script += PointRow("command_new", 1, "three") + "click_row command_new 3\nframes 6\n" + PointRow("command_new", 1, "four") +
            "click_row command_new 3\nframes 6\n" + ShotTo("five.png") + PointRow("fe_dialog", 1, "message") +
            "click_row fe_dialog 2\nframes 6\n" + PointRow("command_new", 1, "five") + "key left\nframes 6\n" +
            PointRow("command_new", 1, "four_again") + "quit\n";
  const RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  EXPECT_EQ(ReadRow("three").value, "Frostmere Reach") << run.out;
  EXPECT_EQ(ReadRow("four").value, "Frostmere Reach") << run.out;
  const std::string message = ReadRow("message").value;
  EXPECT_NE(message.find("Frostmere Reach"), std::string::npos) << message;
  EXPECT_NE(message.find("The Known World"), std::string::npos) << message;
  EXPECT_EQ(ReadRow("five").value, "The Known World") << run.out;
  EXPECT_EQ(ReadRow("four_again").value, "The Known World") << "back at four seats the choice stays";
  KeepShot("five.png", "program_seat_change_message.png");
}

// The profile file a player would have after winning the missions before `won`: the campaign
// screen opens every mission up to it.
void WriteProfileWithMissionsWon(const fs::path& userDir, int won)
{
  XK::CProfileRecords records;
  records.name.Set("Ada");
  records.name.controller = 0;
  for (int mission = 0; mission < won; ++mission)
    records.data.SetMissionResult(mission, 1, 1);
  WriteProfileFile(userDir, records);
}

// The factions a mission seats, the campaign's own first.
std::vector<int> MissionFactions(int mission)
{
  std::ifstream in(std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Missions/mission_" + std::to_string(mission) + ".txt");
  std::vector<int> factions;
  bool players = false;
  int count = -1;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find("//"));
    if (line.empty() || line[0] == '\r')
      continue;
    if (line[0] == '[') {
      if (players)
        break;
      players = line.rfind("[PLAYERS]", 0) == 0;
    } else if (players && count < 0) {
      count = std::stoi(line);
    } else if (players) {
      factions.push_back(std::stoi(line));
    }
  }
  return factions;
}

// The owner (a faction) of each country of a mission's scenario, by continent and country.
std::map<std::pair<int, int>, int> MissionOwners(int mission)
{
  std::ifstream in(std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Missions/mission_" + std::to_string(mission) + ".txt");
  std::map<std::pair<int, int>, int> owners;
  std::vector<std::string> entry;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find("//"));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
      line.pop_back();
    if (line.rfind("<COUNTRY>", 0) == 0) {
      entry = {""};
    } else if (!entry.empty() && !line.empty()) {
      entry.push_back(line);
      if (entry.size() == 3) {
        int continent = -1, country = -1;
        char comma = 0;
        std::istringstream(entry[1]) >> continent >> comma >> country;
        owners[{continent, country}] = std::stoi(entry[2]);
        entry.clear();
      }
    } else if (line.rfind("[", 0) == 0) {
      entry.clear();
    }
  }
  return owners;
}

// How many points on rings round a window pixel show the colour: 24 points a ring, every 4
// pixels from 12 to 60 out, round the troop label over the country's middle (which grows while
// the country is selected).
int PointsAround(const Picture& shot, int x, int y, const std::array<int, 3>& colour)
{
  int points = 0;
  for (int radius = 12; radius <= 60; radius += 4)
    for (int step = 0; step < 24; ++step) {
      const double angle = 6.283185307 * step / 24.0;
      const int px = x + int(std::lround(radius * std::cos(angle))), py = y + int(std::lround(radius * std::sin(angle)));
      if (px >= 0 && py >= 0 && px < shot.width && py < shot.height)
        points += ShowsColour(shot.At(px, py), colour);
    }
  return points;
}

// How many points of a grid over the whole picture show the colour, leaving out the HUD.
int BoardPoints(const Picture& shot, const std::array<int, 3>& colour)
{
  int points = 0;
  for (int y = 0; y < shot.height; y += 4)
    for (int x = 0; x < shot.width; x += 4)
      points += !shot.UnderHud(x, y) && ShowsColour(shot.At(x, y), colour);
  return points;
}

// Each mission started from the campaign screen opens on its scenario's board, the campaign's
// player to move: the log names who moves first, and the board shows the countries of the
// player's faction and of the first computer player's. A shot of each stays beside the test.
class LongCampaignMissions : public CampaignRuns {};

TEST_F(LongCampaignMissions, EachMissionOpensOnItsScenario)
{
  const std::map<int, std::array<int, 3>> colours = FactionColours();
  for (int mission = 0; mission < 12; ++mission) {
    SCOPED_TRACE("mission " + std::to_string(mission + 1));
    fs::remove_all(UserDir());
    WriteProfileWithMissionsWon(UserDir(), mission);
    std::string script = ToCampaign();
    for (int step = 0; step < mission; ++step)
      script += "key right\nframes 6\n";
    script += "click_row career_new 3\nframes 30\n";
    if (mission == 0)
      script += "key return\n";  // past the first chapter's movie
    // Two countries where the board draws them, once the opening sweep has shown every owner
    // and the camera rests: the campaign player's strongest on a front and the weakest enemy
    // beside it.
    const fs::path own = m_dir.Path() / "own.txt", enemy = m_dir.Path() / "enemy.txt";
    script += "wait_state 11 180000\nwait_camera 300000\npoint_country front " + own.string() + "\npoint_country target " + enemy.string() +
              "\n" + ShotTo("mission.png") + "quit\n";
    const RunResult run = Play(script);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ScriptProblems(UserDir()), "");
    const std::vector<int> factions = MissionFactions(mission);
    ASSERT_GE(factions.size(), 2u);
    const std::string first = "moves first (seat 0 of " + std::to_string(factions.size()) + ", a local human)";
    EXPECT_NE(LogLines(UserDir(), first.c_str()), "")
      << LogLines(UserDir(), "GAME:");
    Picture shot;
    ASSERT_TRUE(ReadShot("mission.png", &shot)) << run.out;
    KeepShot("mission.png", "program_mission_" + std::to_string(mission + 1) + ".png");
    EXPECT_GT(BoardPoints(shot, colours.at(factions[0])), 100) << "the campaign's countries";
    EXPECT_GT(BoardPoints(shot, colours.at(factions[1])), 100) << "the first computer player's countries";
    // Each pointed country shows its owner's colour round the point a click would press, the
    // owner the scenario gives it.
    const std::map<std::pair<int, int>, int> owners = MissionOwners(mission);
    for (const fs::path& pointed : {own, enemy}) {
      int continent = -1, country = -1, x = -1, y = -1;
      std::ifstream(pointed) >> continent >> country >> x >> y;
      SCOPED_TRACE(pointed.filename().string() + ": country " + std::to_string(continent) + " " + std::to_string(country) + " at " +
                   std::to_string(x) + " " + std::to_string(y));
      const auto owner = owners.find({continent, country});
      ASSERT_NE(owner, owners.end());
      // On the crowded maps a neighbour's label (the selected one's grows) covers much of a
      // country, so the owner's colour is asked to show, not to win over its neighbours'.
      EXPECT_GE(PointsAround(shot, x, y, colours.at(owner->second)), 10) << "faction " << owner->second;
    }
  }
}

} // namespace
} // namespace XK::ProgramRun
