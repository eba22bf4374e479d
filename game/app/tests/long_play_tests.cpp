// Long whole-program plays, labelled "long" (scripts/test --long; the default run leaves them
// out): each of the twelve maps played once to its end with one human seat, the rest computers,
// the random draws seeded;
// the first campaign mission played to its end screen, and the tutorial ten times, with ten
// seeds. The human plays by
// clicks on the board and the HUD (the input script's play_game); a shot of every new phase
// stays in "long_play_shots/<test>/" beside the test program, to be looked at, with the
// program's output and log.
#include "game/app/tests/program_run.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace XK::ProgramRun {
namespace {

// A whole game on the software rasteriser: an hour at most, two on the biggest maps.
constexpr int kGameSeconds = 3600;
// The application states the plays end in: the main menu after a quick game or the tutorial;
// the start-screen state after a career mission, whose end shows the campaign's screens.
constexpr int kAppFrontEnd = 6;
constexpr int kAppStartScreen = 5;

class LongPlays : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    // A small window: the software rasteriser draws a frame in a fraction of a full window's time.
    SmallWindow(m_dir);
  }

  // Plays the script and keeps its shots. The rasteriser keeps to two threads, so three plays
  // can share a machine.
  RunResult Play(const std::string& script)
  {
    const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("play.txt", script),
                                      m_gameSeconds + 300, "LP_NUM_THREADS=2");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->name());
    for (char& c : name)
      if (c == '/')
        c = '_';
    const fs::path kept = fs::path("long_play_shots") / name;
    fs::create_directories(kept);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
      if (entry.path().extension() == ".png")
        fs::copy_file(entry.path(), kept / entry.path().filename(), fs::copy_options::overwrite_existing);
    // What the play did (its clicks, retries and zooms) and the game's log, to read beside the
    // shots.
    std::ofstream(kept / "out.txt") << run.out;
    std::error_code ignored;
    fs::copy_file(fs::path(UserDir()) / "DUVEZA.TXT", kept / "log.txt", fs::copy_options::overwrite_existing, ignored);
    return run;
  }

  // Played to its end and back to the menus (application state `back`), with a shot of each
  // phase, of the end screen and of the menu the game returned to.
  std::string PlayToTheEnd(int back = kAppFrontEnd) const
  {
    return "play_shots " + (m_dir.Path() / "play").string() + "\nplay_game " + std::to_string(back) + " " +
           std::to_string(m_gameSeconds * 1000) + "\nframes 10\n" + ShotTo("menus.png");
  }

  // The game ended (11 -> 13) and the program went back to the menus (13 -> 5).
  void ExpectPlayedToTheEnd(const RunResult& run)
  {
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ScriptProblems(UserDir()), "");
    EXPECT_TRUE(Follows(States(UserDir()), {11, 13, kAppStartScreen})) << StatesText(States(UserDir()));
    EXPECT_TRUE(HasShotOf("play_game_over_")) << "no end screen";
    // Every asset the game named was there: its loaders log the ones that were not.
    const std::string missing =
        LogLines(UserDir(), "could not be loaded") + LogLines(UserDir(), "not found") + LogLines(UserDir(), "could not be read");
    EXPECT_EQ(missing, "");
  }

  // Whether a shot of the play's phases begins with `prefix`.
  bool HasShotOf(const std::string& prefix) const
  {
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
      if (entry.path().filename().string().rfind(prefix, 0) == 0)
        return true;
    return false;
  }

  int m_gameSeconds = kGameSeconds;
};

// A map's game: the quick-game entry (1 World Conquest, 3 Classic), the computers' row stepped
// `computerSteps` times from two (4 gives one computer), the map row stepped `mapSteps` times
// through the maps that take the seats; `animated` keeps the battles' animations, which the
// other plays turn off on the set-up (a player's choice) to end sooner; `hours` is the play's
// limit.
struct MapGame {
  const char* name;
  int entry;
  int computerSteps;
  int mapSteps;
  bool animated = false;
  int hours = 1;
};

class LongMapPlays : public LongPlays, public ::testing::WithParamInterface<MapGame> {};

TEST_P(LongMapPlays, TheMapIsPlayedToItsEnd)
{
  const MapGame& game = GetParam();
  m_gameSeconds = game.hours * kGameSeconds;
  const char* screen = game.entry == 1 ? "conquest_new" : "classic_new";
  std::string script = "seed 20261215\nwait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game " +
                       std::to_string(game.entry) + "\nframes 6\n";
  for (int step = 0; step < game.computerSteps; ++step)
    script += "click_row " + std::string(screen) + " 3\nframes 4\n";
  for (int step = 0; step < game.mapSteps; ++step)
    script += "click_row " + std::string(screen) + " 1\nframes 4\n";
  if (!game.animated)
    script += "click_row " + std::string(screen) + " 7\nframes 4\n";
  script += ShotTo("setup.png") + "pacing 0\nclick_row " + screen + " 8\nwait_state 11 180000\n" + PlayToTheEnd() + "quit\n";
  ExpectPlayedToTheEnd(Play(script));
}

// The nine maps offered in Classic (for two or three players alike: the world, then the maps in
// list order), the three more that are open in World Conquest from the start (for two players:
// the world, Proving Grounds, Twin Keeps, Cinder Isles). The world and the two smallest Classic
// maps seat two computers; the bigger maps one, so a play ends in minutes rather than an hour.
// The world and Great Orb, the biggest, may take two.
INSTANTIATE_TEST_SUITE_P(Maps, LongMapPlays,
                         ::testing::Values(MapGame{"World", 3, 0, 0, true, 2}, MapGame{"Frostmere", 3, 0, 1}, MapGame{"Dunewild", 3, 0, 2},
                                           MapGame{"VelmRivers", 3, 4, 3}, MapGame{"SunkenReach", 3, 4, 4},
                                           MapGame{"Thornwood", 3, 4, 5}, MapGame{"Skyreach", 3, 4, 6}, MapGame{"Qarveth", 3, 4, 7},
                                           MapGame{"GreatOrb", 3, 4, 8, false, 2}, MapGame{"ProvingGrounds", 1, 4, 1},
                                           MapGame{"CinderIsles", 1, 4, 3}, MapGame{"TwinKeeps", 1, 4, 2}),
                         [](const ::testing::TestParamInfo<MapGame>& info) { return std::string(info.param.name); });

// The campaign screen, from the start screen.
std::string ToCampaign()
{
  return "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\nclick_row main 1\nframes 10\n";
}

// A career mission returns to the campaign's screens (the chapter's end after a win), which
// stand in the start-screen state until the player goes back to the main menu.
TEST_F(LongPlays, TheFirstMissionIsPlayedToItsEndScreen)
{
  const std::string script = ToCampaign() + "pacing 0\nclick_row career_new 3\nframes 30\nkey return\nwait_state 11 180000\n" +
                             PlayToTheEnd(kAppStartScreen) + "key escape\nwait_state 6 300000\nframes 10\n" + ShotTo("main.png") + "quit\n";
  ExpectPlayedToTheEnd(Play(script));
}

// The tutorial, played with ten seeds of the game's random draws: the human moves first every
// time, and the drafting zoom frames one of the human's countries in the human's turn (the
// log says so; the shot of the drafting tip shows the country under it). Its computers play as
// beginners: of the ten plays the human (the first seat, player 0) wins at least half.
class LongTutorialPlays : public LongPlays, public ::testing::WithParamInterface<int> {
public:
  static constexpr int kSeeds = 10;

  static void TearDownTestSuite()
  {
    std::cerr << "The tutorial's plays: the human won " << s_humanWins << " of " << s_plays << "\n";
    // A run of some of the seeds alone (a filter) says nothing of the half.
    if (s_plays == kSeeds) {
      EXPECT_GE(s_humanWins, kSeeds / 2) << "the tutorial's computers won more than half of the plays";
    }
  }

protected:
  // Who won the play, from the game's log ("player N won"; -1 when no game ended).
  int Winner() const
  {
    const std::string line = LogLines(UserDir(), "GAME: the game ended; player ");
    int winner = -1;
    const size_t at = line.rfind("player ");
    if (at != std::string::npos)
      std::sscanf(line.c_str() + at, "player %d won", &winner);
    return winner;
  }

  static inline int s_plays = 0, s_humanWins = 0;
};

TEST_P(LongTutorialPlays, TheTutorialIsPlayedToItsEndScreen)
{
  // The first placement waits under the drafting zoom until its tip is read: a shot of it.
  const std::string script = ToCampaign() + "seed " + std::to_string(GetParam()) +
                             "\npacing 0\nclick_row career_new 5\nwait_state 11 180000\nplay_to_turn_state 10 600000\nframes 90\n" +
                             ShotTo("drafting.png") + PlayToTheEnd() + "quit\n";
  ExpectPlayedToTheEnd(Play(script));
  const int winner = Winner();
  ++s_plays;
  s_humanWins += winner == 0;
  std::cerr << "seed " << GetParam() << ": player " << winner << " won\n";
  EXPECT_TRUE(HasShotOf("play_tutorial_tip_")) << "no tip was shown";
  EXPECT_NE(LogLines(UserDir(), "moves first (seat 0 of 3, a local human)"), "") << LogLines(UserDir(), "GAME:");
  const std::string zoom = LogLines(UserDir(), "the drafting zoom frames");
  EXPECT_NE(zoom.find("the current player's, in the turn of a local human"), std::string::npos) << zoom;
  // The zoom puts the country it frames (lit as selected) in the middle of the view: round the
  // view's centre the human's colour (the tutorial's human plays the first faction) covers more
  // than any other player's. (The right half of the view also holds an enemy's country, which
  // fills more of it than the human's when the camera stands a few pixels lower.)
  Picture shot;
  ASSERT_TRUE(ReadShot("drafting.png", &shot));
  KeepShot("drafting.png", "program_tutorial_drafting_" + std::to_string(GetParam()) + ".png");
  std::map<int, int> points;
  for (const auto& [faction, colour] : FactionColours())
    for (int y = 200; y < 520; y += 4)
      for (int x = 480; x < 800; x += 4)
        points[faction] += ShowsColour(shot.Canvas(x, y), colour);
  for (const auto& [faction, count] : points) {
    if (faction > 0 && faction < 6) {  // the other playable factions
      EXPECT_GT(points[0], count) << "faction " << faction << " in the drafting zoom";
    }
  }
  EXPECT_GT(points[0], 600) << "the human's country in the middle of the drafting zoom";
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongTutorialPlays, ::testing::Range(1, LongTutorialPlays::kSeeds + 1));

} // namespace
} // namespace XK::ProgramRun
