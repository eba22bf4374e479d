// The city paths of the cities zoom on the shipped World board: one player holds every country
// and the A* search runs for every ordered pair of cities, as the zoom's start does. Skipped while
// the board content is not built.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/core/text.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/disk_path.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/tests/board_scenes.h"
#include "game/rules/tests/test_game.h"

namespace {

// Sets up the rules board and the drawn board outside the timed loop, then times one full round of
// searches per pass. The process-wide state it changes (working folder, data paths, box models) is
// put back at the end.
void BM_CityPathsWorld(benchmark::State& state)
{
  // Tested before any set-up, so this early return has nothing to undo.
  if (!std::filesystem::exists(XK_BOARD_VIEW_DATA)) {
    state.SkipWithError("the board content is not built");
    return;
  }
  xk_Text_StartUp();
  BoardTest::InstallBoxModels();
  xk_DataPath_Construct();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(XK_BOARD_VIEW_DATA);
  // The directory index is dropped after each change of working folder, so that entries gathered
  // in one folder do not answer for the other.
  xk_DiskPath_ForgetAll();
  {
    const std::string boardDir = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/";
    // The fixture and the board live in this inner block so that they are destroyed before the
    // data paths and box models go.
    TestGame::CFixture game(2, {});
    CBoard& rules = game.Board();
    CGFX_Board_PC board(nullptr);
    if (rules.LoadMap((boardDir + "World.txt").c_str(), (boardDir + "World_continents.txt").c_str()) != 0 ||
        board.LoadMap(&game.Game(), (boardDir + "World.txt").c_str()) != BOARD_LOAD_OK) {
      // No return here: a failed load must still reach the clean-up below.
      state.SkipWithError("the World board did not load");
    } else {
      for (int c = 0; c < rules.GetNumContinents(); ++c) {
        for (int k = 0; k < rules.GetContinent(c).GetNumCountries(); ++k)
          game.Own({c, k}, 0, 1);
      }
      std::vector<CCountryRef> cities;
      board.CollectFeatureCountries(&cities, 13, 0);
      for (auto _ : state) {
        // Without this the records of earlier passes would pile up, and the path_records counter
        // would grow with the number of passes instead of telling what one round leaves.
        board.pathRecords.clear();
        for (const CCountryRef& from : cities) {
          for (const CCountryRef& to : cities) {
            // Both directions of a pair are searched and a city is never paired with itself: 10
            // cities would give 90 searches.
            if (!(from == to))
              board.FindOwnPath(from, to, 0);
          }
        }
        benchmark::DoNotOptimize(board.pathRecords.data());
      }
      state.counters["cities"] = double(cities.size());
      state.counters["path_records"] = double(board.pathRecords.size());
    }
  }
  std::filesystem::current_path(previous);
  xk_DiskPath_ForgetAll();
  xk_DataPath_Destroy();
  BoardTest::RemoveBoxModels();
}

} // namespace

BENCHMARK(BM_CityPathsWorld)->Unit(benchmark::kMicrosecond);
