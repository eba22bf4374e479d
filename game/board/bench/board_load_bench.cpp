// The board's map load of the shipped World board and of a board of 48 box countries (seven
// continents in rows, 10 x 6 units), with the directory index dropped first (cold) and kept (warm),
// and the country looks of a frame at rest.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/scene/save_stream.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/tests/board_scenes.h"
#include "testsupport/temp_dir.h"

namespace {

constexpr int kContinents = 7;
constexpr int kCountries = 48;

// Writes the map scene and its board file into the working folder; returns the board file.
std::string WriteBoard(const XK::Test::TempDir& dir)
{
  // The scene and the board text are built side by side in one loop, because the names in the text
  // have to match the names of the scene's nodes.
  XK::SceneNode root = BoardTest::Group("root");
  // This map name must agree with the maps/board_map.CNT written at the end.
  std::string board = "[MAP_FILE]\n\\maps\\board_map\n";
  for (int c = 0, n = 0; c < kContinents; ++c) {
    const std::string continent = "continent_" + std::to_string(c);
    XK::SceneNode group = BoardTest::Group(continent.c_str());
    board += "[CONTINENT]\n" + std::to_string(c) + "\n" + continent + "\n";
    // The remainder goes to the first continents. 48 over 7 is 6 with 6 left, so continents 0 to 5
    // take 7 countries each and continent 6 takes 6. The counter n runs on across continents,
    // while j starts again at 0 in each.
    for (int j = 0; n < kCountries && j < (c < kCountries % kContinents ? kCountries / kContinents + 1 : kCountries / kContinents); ++j, ++n) {
      const std::string name = "country_" + std::to_string(n);
      // Eight countries to a row, with a gap of 0.05 between neighbours. Country 13 spans x 6.25
      // to 7.45 and z 1 to 1.95; the last one, 47, ends at 9.95 and 5.95, inside the 10 x 6
      // background.
      const float x = float(n % 8) * 1.25f, z = float(n / 8);
      group.children.push_back(BoardTest::Country(name, x, z, x + 1.2f, z + 0.95f));
      // The board text numbers a country within its continent but names it by the running count:
      // the first country of continent 1 is number 0, named country_7.
      board += "<COUNTRY>\n" + std::to_string(j) + "\n" + name + "\n";
    }
    root.children.push_back(group);
  }
  root.children.push_back(BoardTest::Group("connections", {BoardTest::Tile("link", {0, 0.25f, 0}, {10, 0.3f, 0.1f})}));
  root.children.push_back(BoardTest::Tile("background", {0, 0, 0}, {10, 0.05f, 6}, {}, {0, -0.1f, 0}));
  XK::SaveStream stream;
  XK::xk_SceneWriter_Write(root, XK::XK_SCENE_WRITE_VERSION, &stream);
  dir.Write("maps/board_map.CNT", std::string(stream.Bytes().begin(), stream.Bytes().end()));
  return dir.Write("board.txt", board).string();
}

// Holds the generated board and the process-wide state needed to load it for as long as the object
// lives. A board loaded from it should be declared after it, so that the board is destroyed first.
class BoardFolder {
public:
  BoardFolder()
  {
    BoardTest::InstallBoxModels();
    xk_DataPath_Construct();
    // Saved before the switch, since the destructor returns to it.
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    xk_DiskPath_ForgetAll();
    file = WriteBoard(m_dir);
  }
  ~BoardFolder()
  {
    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary folder by the time m_dir goes.
    std::filesystem::current_path(m_previous);
    xk_DiskPath_ForgetAll();
    xk_DataPath_Destroy();
    BoardTest::RemoveBoxModels();
  }
  std::string file;

private:
  XK::Test::TempDir m_dir;
  std::filesystem::path m_previous;
};

// The board is built and destroyed inside the timed loop, so both count towards the figure along
// with the load, as does dropping the index when cold. The first warm pass still follows the drop
// made by BoardFolder's constructor; later passes find what earlier ones indexed.
void LoadMap(benchmark::State& state, bool cold)
{
  BoardFolder folder;
  for (auto _ : state) {
    if (cold)
      xk_DiskPath_ForgetAll();
    CGFX_Board_PC board(nullptr);
    if (board.LoadMap(nullptr, folder.file.c_str()) != BOARD_LOAD_OK) {
      state.SkipWithError("the board map did not load");
      break;
    }
  }
}

void BM_LoadMapCold(benchmark::State& state) { LoadMap(state, true); }
void BM_LoadMapWarm(benchmark::State& state) { LoadMap(state, false); }

// A frame at rest: no pulse, a flashed and a dimmed country, every country's colour written.
void BM_CountryLooksAtRest(benchmark::State& state)
{
  // Declared before the board, so the box models and data paths outlast it, on the early return
  // too.
  BoardFolder folder;
  CGFX_Board_PC board(nullptr);
  if (board.LoadMap(nullptr, folder.file.c_str()) != BOARD_LOAD_OK || !board.GetCountryRecord(1, 0)) {
    state.SkipWithError("the board map did not load");
    return;
  }
  // Both flags are set once, ahead of the loop, which leaves the set-up and the map load out of
  // the timing.
  board.GetCountryRecord(0, 0)->flashed = true;
  board.GetCountryRecord(1, 0)->dimmed = true;
  for (auto _ : state) {
    board.UpdateCountryLooks();
    board.SetAllCountriesColour(board.defaultCountryColour);
  }
}

// The shipped World board as the content tools build it (skipped when it is not built).
void BM_LoadWorld(benchmark::State& state, bool cold)
{
  // Nothing has been changed yet at this point, so returning is enough.
  if (!std::filesystem::exists(XK_BOARD_VIEW_DATA)) {
    state.SkipWithError("the board content is not built");
    return;
  }
  BoardTest::InstallBoxModels();
  xk_DataPath_Construct();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(XK_BOARD_VIEW_DATA);
  xk_DiskPath_ForgetAll();
  const std::string file = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/World.txt";
  for (auto _ : state) {
    if (cold)
      xk_DiskPath_ForgetAll();
    CGFX_Board_PC board(nullptr);
    if (board.LoadMap(nullptr, file.c_str()) != BOARD_LOAD_OK) {
      state.SkipWithError("the World board did not load");
      // Leaves only the loop, because the working folder, data paths and box models still have to
      // be restored below.
      break;
    }
  }
  std::filesystem::current_path(previous);
  xk_DiskPath_ForgetAll();
  xk_DataPath_Destroy();
  BoardTest::RemoveBoxModels();
}

// BENCHMARK takes a function of the state alone, so the cold flag is bound in these two wrappers.
void BM_LoadWorldCold(benchmark::State& state) { BM_LoadWorld(state, true); }
void BM_LoadWorldWarm(benchmark::State& state) { BM_LoadWorld(state, false); }

} // namespace

BENCHMARK(BM_LoadWorldCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWorldWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMapCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMapWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountryLooksAtRest)->Unit(benchmark::kMicrosecond);
