// The menus and the HUD in a window of another shape than the menus' 16:9 canvas, through the
// real program: a 4:3 window (1024 x 768) shows the main menu without bars, the turn panel at
// the window's top right corner and the whole of The Known World beside it after the opening
// flight. Shots "window_4_3_*.png" stay beside the test program.
#include "game/app/tests/program_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace WindowShapeTests {

namespace fs = std::filesystem;
using namespace XK::ProgramRun;

constexpr int kWidth = 1024, kHeight = 768;
// One canvas unit in window pixels: the canvas is scaled whole into the window.
constexpr double kScale = 0.8;
// The turn panel: 320 x 346 canvas units, 12 in from the window's top and right edges.
constexpr double kPanelLeft = kWidth - (320 + 12) * kScale, kPanelFoot = (12 + 346) * kScale;
// The hint line's top, 56 canvas units above the window's foot.
constexpr double kHintTop = kHeight - 56 * kScale;
constexpr std::array<int, 3> kRowLit = {226, 190, 104};
// The opening sweep counts at most a quarter of a second a frame towards its 3.3 s, then the
// camera flies out to the overview: waited out until the camera rests there, however slow the
// frames are.
constexpr const char* kOpeningFlight = "wait_camera 300000\n";

class WindowShape : public ProgramTest {};

// The main menu's backdrop reaches the window's top and foot (the old letterbox drew black bands
// 96 pixels high there); in a World Conquest game on The Known World, after the opening flight,
// the panel's lit "Continue" row reaches within the panel's margin of the window's right edge and
// stands at the window's top, and every country's troop label is drawn in view, left of the
// panel or below its foot, above the hint line.
TEST_F(WindowShape, AFourByThreeWindowShowsMenusAndBoardWithoutBarsTheHudAtItsEdges)
{
  fs::create_directories(UserDir());
  std::ofstream(fs::path(UserDir()) / "config.cfg")
      << "[width]\n" << kWidth << "\n[height]\n" << kHeight << "\n[fullscreen]\n0\n";
  const fs::path report = fs::path(UserDir()).parent_path() / "board.txt";
  const std::string script = "seed 20261216\nwait_state 5 300000\nframes 10\nkey return\nframes 10\n" + ShotTo("main.png") +
                             "click_row main 2\nframes 6\nclick_row quick_game 1\nframes 6\npacing 0\n"
                             "click_row conquest_new 8\nwait_turn 180000\n" + kOpeningFlight +
                             PointRow("hud", 5, "continue.txt") + "report " + report.string() + "\n" + ShotTo("board.png") + "quit\n";
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("shape.txt", script));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  KeepShot("main.png", "window_4_3_main.png");
  KeepShot("board.png", "window_4_3_board.png");

  Picture main, board;
  ASSERT_TRUE(ReadShot("main.png", &main) && ReadShot("board.png", &board));
  ASSERT_EQ(main.width, kWidth);
  ASSERT_EQ(main.height, kHeight);
  int black = 0;
  for (const int y : {4, 48, 90, kHeight - 90, kHeight - 48, kHeight - 4})
    for (int x = 0; x < kWidth; x += 8)
      black += main.At(x, y)[0] + main.At(x, y)[1] + main.At(x, y)[2] < 12 ? 1 : 0;
  EXPECT_EQ(black, 0) << "black pixels at the window's top and foot";

  const RowReport next = ReadRow("continue.txt");
  EXPECT_LT(next.middle[1], 200) << "the turn panel stands at the window's top";
  EXPECT_TRUE(Close(board.At(kWidth - 24, next.middle[1]), kRowLit, 40)) << "the panel reaches the window's right edge";

  std::ifstream in(report);
  int labels = 0, countries = 0, cameraState = -1;
  std::string outside;
  for (std::string line; std::getline(in, line);) {
    if (const size_t at = line.find(" camera "); line.rfind("state ", 0) == 0 && at != std::string::npos) {
      float height = 0.0f;
      std::sscanf(line.c_str() + at, " camera %f %d", &height, &cameraState);
    }
    std::istringstream fields(line);
    std::string word;
    int continent = 0, country = 0, x = 0, y = 0;
    fields >> word;
    if (word == "troops")
      ++countries;
    if (word != "label" || !(fields >> continent >> country >> x >> y))
      continue;
    ++labels;
    const bool underPanel = x >= kPanelLeft && y < kPanelFoot;
    if (underPanel || x < 0 || x >= kWidth || y < 0 || y >= kHintTop)
      outside += " " + std::to_string(continent) + "/" + std::to_string(country) + " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  }
  EXPECT_EQ(cameraState, 1) << "the camera rests at the overview";
  EXPECT_GT(countries, 40) << "The Known World's countries";
  EXPECT_EQ(labels, countries) << "a label for every country in view";
  EXPECT_EQ(outside, "") << "labels under the HUD or off the window";
}

// The Known World at the overview a human's turn begins at, in a 1280 x 720 and a 1920 x 1080
// window: the map's land as drawn (the report's "land" line) ends left of the turn panel's
// left edge, and no wrap copy of a country is drawn in the window (the far coast again beside
// the map, under the panel and below its foot). Shots "known_world_W.png".
TEST_F(WindowShape, TheKnownWorldStandsWholeLeftOfTheTurnPanelWithoutItsWrapCopies)
{
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    const std::string size = std::to_string(width);
    SCOPED_TRACE(size);
    // A fresh player for each window.
    const std::string user = UserDir() + "_" + size;
    fs::create_directories(user);
    std::ofstream(fs::path(user) / "config.cfg") << "[width]\n" << width << "\n[height]\n" << height << "\n[fullscreen]\n0\n";
    const fs::path report = fs::path(user).parent_path() / ("land_" + size + ".txt");
    // The camera has come to rest at the overview once a country can be pointed at.
    const std::string script = "seed 20261216\nwait_state 5 300000\nframes 10\nkey return\nframes 10\nclick_row main 2\nframes 6\n"
                               "click_row quick_game 1\nframes 6\npacing 0\nclick_row conquest_new 8\nwait_turn 180000\n"
                               "point_country own " + (fs::path(user).parent_path() / "own.txt").string() + "\nreport " +
                               report.string() + "\n" + ShotTo("land.png") + "quit\n";
    const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + user + " -inputscript " + Script("land.txt", script));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ScriptProblems(user), "");
    KeepShot("land.png", "known_world_" + size + ".png");

    std::ifstream in(report);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, panelLeft = 0, panelFoot = 0, copies = -1;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("land ", 0) == 0)
        std::sscanf(line.c_str(), "land %d %d %d %d panel %d %d copies %d", &x0, &y0, &x1, &y1, &panelLeft, &panelFoot, &copies);
    ASSERT_GT(panelLeft, 0) << "no land line in the report";
    EXPECT_GT(x0, 0) << "the west coast in the window";
    EXPECT_LT(x1, panelLeft) << "the east coast left of the turn panel";
    EXPECT_EQ(copies, 0) << "wrap copies drawn beside the map";
  }
}

} // namespace WindowShapeTests
