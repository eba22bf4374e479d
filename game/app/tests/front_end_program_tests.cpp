// The front end through the whole program: the background scene and the World map beside the
// menus, and the intro animatic before the first campaign mission, skipped by a key, a
// click and the controller; the options, the questions and the profiles.
#include "game/app/tests/program_run.h"
#include "platform/online/local/local_online.h"

#include <cstring>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace XK::ProgramRun {
namespace {

// The front end's tests run in the small window: they read the rows by name and the canvas scaled
// to the window.
class FrontEndRuns : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    SmallWindow(m_dir);
  }
};

class FrontEndScene : public FrontEndRuns {};
class Options : public FrontEndRuns {};

// What the options show when they are left is what the next start has: the sound volume stepped
// and the screen left with Back (Escape, its Back row or a right click), then a restart.
TEST_F(Options, AChangeLeftWithBackIsKeptAfterARestart)
{
  for (const char* back : {"key escape\n", "click_row options 9\n", "click right\n"}) {
    SCOPED_TRACE(back);
    FreshUserDir(m_dir);
    const std::string toOptions = "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\nclick_row main 5\nframes 10\n";
    const std::string first = toOptions + PointRow("options", 3, "before") + "click_row options 3\nframes 6\n" +
                              PointRow("options", 3, "changed") + back + "frames 10\nquit\n";
    RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("first.txt", first));
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string changed = ReadRow("changed").value;
    ASSERT_NE(changed, ReadRow("before").value) << run.out;
    run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                            Script("second.txt", toOptions + PointRow("options", 3, "restarted") + "quit\n"));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ReadRow("restarted").value, changed) << run.out;
    EXPECT_EQ(ScriptProblems(UserDir()), "");
  }
}

// Whether a canvas pixel shows the backdrop: its deep blue (red : green : blue near 1 : 1.6 : 2.7
// under the lights), dark. The world map's sea is greener and deeper, its land and lanes grey.
bool ShowsBackdrop(const std::array<int, 3>& pixel)
{
  const double red = std::max(pixel[0], 1);
  return pixel[2] < 120 && std::abs(pixel[1] / red - 1.6) < 0.3 && std::abs(pixel[2] / red - 2.75) < 0.55;
}

// Where the map lies in the region right of the main menu's panel: the rows and columns it reaches,
// and how many rows or columns hold more than one run of it (a lane sticking out of the plate is a
// run of its own beside the plate's).
struct MapArea {
  int left = 1280, right = -1, top = 720, bottom = -1;
  int brokenLines = 0;
};

// How many separate runs of map a line of the canvas crosses, from `from` to before `to`.
int MapRuns(int from, int to, const std::function<bool(int)>& isMap)
{
  int runs = 0;
  bool inside = false;
  for (int at = from; at < to; ++at) {
    const bool map = isMap(at);
    runs += map && !inside;
    inside = map;
  }
  return runs;
}

MapArea FindMap(const Picture& shot)
{
  MapArea area;
  const auto isMap = [&](int x, int y) { return !ShowsBackdrop(shot.Canvas(x, y)); };
  for (int y = 0; y < 720; ++y) {
    area.brokenLines += MapRuns(700, 1280, [&](int x) {
      if (!isMap(x, y))
        return false;
      area.left = std::min(area.left, x);
      area.right = std::max(area.right, x);
      area.top = std::min(area.top, y);
      area.bottom = std::max(area.bottom, y);
      return true;
    }) > 1;
  }
  for (int x = 700; x < 1280; ++x)
    area.brokenLines += MapRuns(0, 720, [&](int y) { return isMap(x, y); }) > 1;
  return area;
}

// The World map stands beside the menus' panel as the game's board does: on the start screen, the
// main menu and the options it spans most of the width right of the panel (canvas x 700 to 1280),
// keeps clear of the canvas's edges, and is one plate with nothing of it (a sea lane) outside.
TEST_F(FrontEndScene, TheWorldMapFillsTheRegionBesideThePanelWithinItsPlate)
{
  // A sea lane sticking out of the plate is a line a pixel or two wide: the first start's window
  // shows it.
  FirstStartWindow(m_dir);
  const std::string script = "wait_state 5 300000\nframes 90\n" + ShotTo("start.png") + "key return\nwait_state 6 300000\nframes 90\n" +
                             ShotTo("main.png") + "click_row main 5\nframes 60\n" + ShotTo("options.png") + "quit\n";
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("map.txt", script));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(LogLines(UserDir(), "FRONTEND: ["), "");
  EXPECT_EQ(LogLines(UserDir(), "LUA:"), "");
  for (const char* name : {"start.png", "main.png", "options.png"}) {
    SCOPED_TRACE(name);
    Picture shot;
    ASSERT_TRUE(ReadShot(name, &shot)) << run.out;
    KeepShot(name, std::string("program_front_end_map_") + name);
    const MapArea map = FindMap(shot);
    EXPECT_GE(map.right - map.left, 480) << "from " << map.left << " to " << map.right;
    EXPECT_GT(map.left, 700);
    EXPECT_LT(map.right, 1276);
    EXPECT_GE(map.bottom - map.top, 180) << "from " << map.top << " to " << map.bottom;
    EXPECT_GT(map.top, 4);
    EXPECT_LT(map.bottom, 716);
    EXPECT_LE(map.brokenLines, 6) << "something of the map lies outside its plate";
  }
}

// The options' language row reads the language that runs, also when a switch chose it over the
// profile's (point_row writes 8-bit characters: "\xf1" is the n with a tilde).
TEST_F(Options, TheLanguageRowReadsTheLanguageThatRuns)
{
  const std::pair<const char*, const char*> cases[] = {{"-spanish", "Espa\xf1ol"}, {"-german", "Deutsch"}};
  for (const auto& [language, shown] : cases) {
    SCOPED_TRACE(language);
    FreshUserDir(m_dir);
    const std::string script = "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\nclick_row main 5\nframes 10\n" +
                               PointRow("options", 6, "language") + "quit\n";
    const RunResult run = RunTolmaran(m_display.Name(), std::string(language) + " -window -userdir " + UserDir() +
                                                          " -inputscript " + Script("language.txt", script));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ReadRow("language").value, shown) << run.out;
  }
}

// After a game is left the main menu stands over the same scene as before it: the World map where
// it stood beside the panel and the backdrop at the canvas's edges as the first main menu showed
// them (the board's camera, where the game left it, looked at a slab of the board instead).
TEST_F(FrontEndScene, TheMapStandsBesideTheMenusAgainAfterAGameIsLeft)
{
  const std::string script = "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 120\n" + ShotTo("before.png") +
                             "click_row main 2\nframes 6\nclick_row quick_game 3\nframes 6\npacing 0\nclick_row classic_new 8\n"
                             "wait_state 11 180000\nframes 30\nclick_row hud 8\nwait_state 12 60000\nframes 6\nclick_row pause_menu 6\n"
                             "frames 6\nclick_row fe_question 2\nwait_state 6 300000\nframes 120\n" + ShotTo("after_a.png") + "quit\n";
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("left.txt", script), 600);
  EXPECT_EQ(run.status, 0) << run.out;
  Picture before, a;
  ASSERT_TRUE(ReadShot("before.png", &before)) << run.out;
  ASSERT_TRUE(ReadShot("after_a.png", &a)) << run.out;
  KeepShot("after_a.png", "program_front_end_after_a_game.png");
  const MapArea map = FindMap(a);
  EXPECT_GE(map.right - map.left, 480) << "the map is not back beside the menu";
  int moved = 0;
  for (int y = 0; y < 720; y += 2)
    for (int x = 700; x < 1280; x += 2)
      moved += !Close(a.Canvas(x, y), before.Canvas(x, y), 12);
  EXPECT_LT(moved, 200) << "the scene beside the menu is not the one before the game";
}

// The backdrop is lit by the key light before it, above the map: brightest behind the light and
// darker towards the canvas's corners, at the fastest picture (lit at the corners of its cells)
// as at the full one (per pixel). A point light that did not reach the programs lighting at the
// corners left the fastest picture's backdrop one flat colour.
TEST_F(FrontEndScene, TheBackdropDarkensTowardsTheCornersAtTheFullAndTheFastestPicture)
{
  // Beside the panel and clear of the map: above the map's left (behind the key light), the top
  // right, two corners.
  constexpr int kPoints[4][2] = {{800, 200}, {1270, 5}, {10, 10}, {1270, 710}};
  std::array<std::array<int, 3>, 4> seen[2];
  for (int level : {0, 2}) {
    SCOPED_TRACE(level);
    const char* name = level ? "fast.png" : "full.png";
    m_dir.Write("user/config.cfg", kSmallWindowConfig + std::string("[quality]\n") + std::to_string(level) + "\n");
    const std::string script = "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 20\n" + ShotTo(name) + "quit\n";
    const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("backdrop.txt", script));
    ASSERT_EQ(run.status, 0) << run.out;
    Picture shot;
    ASSERT_TRUE(ReadShot(name, &shot)) << run.out;
    for (int p = 0; p < 4; ++p)
      seen[level / 2][size_t(p)] = shot.Canvas(kPoints[p][0], kPoints[p][1]);
    const auto bright = [&](int p) { return seen[level / 2][size_t(p)][2]; };
    EXPECT_GT(bright(0), bright(2) + 20) << "no darker towards the top left corner";
    EXPECT_GT(bright(0), bright(3) + 15) << "no darker towards the bottom right corner";
  }
  for (int p = 0; p < 4; ++p)
    EXPECT_TRUE(Close(seen[1][size_t(p)], seen[0][size_t(p)], 8)) << "point " << p;
}

class IntroMovie : public FrontEndRuns {
protected:
  // Main menu, Campaign, its "Play" row on the first mission: the animatic, then the mission.
  static std::string UpToTheMovie(const MenuPointer& p)
  {
    return "pad 2 up\nwait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\n" + p.Focus(1) +
           "key return\nframes 6\n" + p.Focus(3) + "key return\nframes 40\n";
  }
  // The animatic's dawn sky is warm just above its horizon (at 42 % of the picture's height)
  // and its sea blue below, across the whole width; the menus and the scene behind them are
  // blue above and below.
  static bool ShowsTheMovie(const Picture& shot)
  {
    int dawn = 0, points = 0;
    for (int x = 40; x < 1280; x += 80) {
      ++points;
      const std::array<int, 3> sky = shot.Canvas(x, 290);
      const std::array<int, 3> sea = shot.Canvas(x, 330);
      dawn += sky[0] > sky[2] + 10 && sea[2] > sea[0] + 40;
    }
    return dawn > points * 3 / 4;
  }
};

// The animatic plays and each of the key, a click and the controller's A skips it: the next
// picture is no longer the movie, and the mission starts.
TEST_F(IntroMovie, PlaysBeforeTheFirstMissionAndIsSkippedByKeyClickAndController)
{
  const MenuPointer p = Pointer();
  ASSERT_GT(p.width, 0) << "the program never showed its start screen";
  struct Skip {
    const char* name;
    std::string input;
  };
  const Skip skips[] = {
      {"key", "key return\n"},
      {"click", "click\n"},
      {"controller", "pad 0 down\nframes 3\npad 0 up\n"},
  };
  for (const Skip& skip : skips) {
    SCOPED_TRACE(skip.name);
    const std::string playing = std::string(skip.name) + "_playing.png";
    const std::string skipped = std::string(skip.name) + "_skipped.png";
    const std::string script = UpToTheMovie(p) + ShotTo(playing.c_str()) + skip.input + "frames 8\n" +
                               ShotTo(skipped.c_str()) + "wait_state 11 180000\nquit\n";
    const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                                            Script("movie.txt", script));
    EXPECT_EQ(run.status, 0) << run.out;
    Picture shot;
    ASSERT_TRUE(ReadShot(playing.c_str(), &shot)) << run.out;
    KeepShot(playing.c_str(), "program_movie_" + playing);
    EXPECT_TRUE(ShowsTheMovie(shot)) << "the animatic is not playing";
    ASSERT_TRUE(ReadShot(skipped.c_str(), &shot)) << run.out;
    KeepShot(skipped.c_str(), "program_movie_" + skipped);
    EXPECT_FALSE(ShowsTheMovie(shot)) << "the animatic was not skipped";
    EXPECT_TRUE(Follows(States(UserDir()), {6, 7})) << StatesText(States(UserDir()));
  }
}

// A dialog opens on its own default row, not on the row used in it last time: the quit question is
// left with its "Yes" focused (Up, then Escape), and when it opens again Return answers its
// default "No", so the program stays in the main menu.
TEST_F(Options, AQuestionOpensOnItsDefaultRowAgain)
{
  const std::string script = std::string(kToMainMenu) + "click_row main 9\nframes 10\nkey up\nframes 6\nkey escape\nframes 10\n"
                             "click_row main 9\nframes 10\nkey return\nframes 10\nreport " + (m_dir.Path() / "after").string() + "\nquit\n";
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("play.txt", script));
  EXPECT_EQ(run.status, 0) << run.out;
  std::ifstream report(m_dir.Path() / "after");
  std::string word;
  int state = -1;
  report >> word >> state;
  EXPECT_EQ(state, 6) << "Return did not answer the question's default row \"No\"\n" << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
}

class Profiles : public FrontEndRuns {};

// The in-use marker of the profile in a profile file (its name record's bytes 36 to 39).
int32_t StoredProfileMarker(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  char bytes[40] = {};
  if (!in.read(bytes, sizeof bytes))
    return 0;
  int32_t marker = 0;
  std::memcpy(&marker, bytes + 36, sizeof marker);
  return marker;
}

// A profile other than the one in use is cleared after a question: the second slot, made a
// profile by its Rename, reads as empty again once "Clear profile" is answered "Yes", its file
// keeps it unused, and after a restart it is still empty while the profile in use stays.
TEST_F(Profiles, AClearedProfileLeavesItsSlotEmpty)
{
  const std::string toProfiles = std::string(kToMainMenu) + "click_row main 6\nframes 10\n";
  const std::string first = toProfiles + "click_row profiles 2\nframes 4\nclick_row profiles 7\nframes 10\nclick_row profile_name 2\nframes 10\n" +
                            PointRow("profiles", 2, "named") + "click_row profiles 8\nwait_row fe_question 2 60000\nframes 6\n" +
                            PointRow("fe_question", 1, "question") + "click_row fe_question 2\nframes 10\n" + PointRow("profiles", 2, "cleared") +
                            PointRow("profiles", 1, "in_use") + "quit\n";
  RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("first.txt", first));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadRow("named").label, "Aldric") << run.out;
  EXPECT_EQ(ReadRow("question").label, "Clear the profile Aldric? Its name, options, records and saved games will be lost.");
  EXPECT_EQ(ReadRow("cleared").label, "Empty slot");
  const std::string inUse = ReadRow("in_use").label;
  EXPECT_EQ(ReadRow("in_use").value, "In use");
  EXPECT_EQ(StoredProfileMarker(fs::path(UserDir()) / "online" / "cloud" / "game_prof_2.sav"), -1);
  run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                          Script("second.txt", toProfiles + PointRow("profiles", 2, "restarted") +
                                                                   PointRow("profiles", 1, "restarted_in_use") + "quit\n"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadRow("restarted").label, "Empty slot");
  EXPECT_EQ(ReadRow("restarted_in_use").label, inUse);
  EXPECT_EQ(ScriptProblems(UserDir()), "");
}

// A slot whose saved-games file is damaged is cleared whole: the profile made in it next, chosen
// and taken to Load Game, is told of no damaged saved games, and the slot's saved-games file
// holds no game.
TEST_F(Profiles, ClearingASlotTakesItsDamagedSavedGamesWithIt)
{
  const std::string toProfiles = std::string(kToMainMenu) + "click_row main 6\nframes 10\n";
  const std::string rename = "click_row profiles 2\nframes 4\nclick_row profiles 7\nframes 10\nclick_row profile_name 2\nframes 10\n";
  RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                                    Script("first.txt", toProfiles + rename + PointRow("profiles", 2, "named") + "quit\n"));
  EXPECT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(ReadRow("named").label, "Aldric") << run.out;
  const fs::path saves = fs::path(UserDir()) / "online" / "cloud" / "game_data_2.sav";
  std::ofstream(saves, std::ios::binary) << std::string(100, '\xAB');

  const std::string second = toProfiles + "click_row profiles 2\nframes 4\nclick_row profiles 8\nwait_row fe_question 2 60000\nframes 6\n"
                             "click_row fe_question 2\nframes 10\n" + PointRow("profiles", 2, "cleared") + rename +
                             "click_row profiles 2\nframes 4\nclick_row profiles 6\nwait_row fe_dialog 2 60000\nframes 6\nclick_row fe_dialog 2\n"
                             "frames 10\nclick_row profiles 9\nframes 10\nclick_row main 3\nframes 20\n" + PointRow("load_game", 1, "load") + "quit\n";
  run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("second.txt", second));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadRow("cleared").label, "Empty slot") << run.out;
  EXPECT_FALSE(ReadRow("load").label.empty()) << "Load Game was not reached\n" << run.out;
  EXPECT_EQ(run.out.find("The saved games are damaged"), std::string::npos) << run.out;
  std::ifstream in(saves, std::ios::binary);
  const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(stored, std::string(100, '\xAB'));
  EXPECT_EQ(ScriptProblems(UserDir()), "");
}

// Where the platform knows no person's name (a system account, as root), the start screen shows
// the name a new profile takes in the player's language, and the profile made by signing in
// takes it; a name the player gave the platform (the persona setting) stays as it is.
TEST_F(Profiles, TheDefaultProfileNameIsInThePlayersLanguage)
{
  if (!XK::xk_Online_LocalPersonaName(nullptr, getuid(), "login", "Full Name").empty())
    GTEST_SKIP() << "this account names a person: the platform gives its name";
  const struct {
    const char* persona;
    const char* shown;
  } cases[] = {{"", "Jugador"}, {"Mira", "Mira"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    FreshUserDir(m_dir);
    const std::string script = "wait_state 5 300000\nframes 10\n" + PointRow("press_start", 2, "start") +
                               "key return\nwait_state 6 300000\nframes 6\nclick_row main 6\nframes 10\n" + PointRow("profiles", 1, "profile") +
                               "quit\n";
    const RunResult run = RunTolmaran(m_display.Name(), "-spanish -window -userdir " + UserDir() + " -inputscript " + Script("name.txt", script),
                                      300, std::string("TOLMARAN_PERSONA=") + c.persona);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ReadRow("start").value, c.shown) << run.out;
    EXPECT_EQ(ReadRow("profile").label, c.shown);
  }
}

} // namespace
} // namespace XK::ProgramRun
