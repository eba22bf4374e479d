// A frame of the World board at rest at 1280 x 720 on the headless GL device (Mesa llvmpipe here),
// with the lights' shadows and every country in its own material: the whole frame (the board's
// update and draw and the engine's frame), its median and 99th percentile, and the CPU the whole
// process spends on a frame (every thread, the software rasteriser's too: the work itself, which
// a loaded machine stretches far less than the wall time); and the CPU of the board's own update
// and draw alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/foundation/core/colour.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/tests/gl/board_gl_stage.h"
#include "testsupport/temp_dir.h"

namespace {

// Every country in a colour of its own player, as in a game of six.
void ColourCountries(CGFX_Board_PC* board)
{
  static const uint32_t kPlayers[] = {0xFFD82A20, 0xFF26A83A, 0xFF2650E6, 0xFFE6CC1A, 0xFFB433CC, 0xFF1ABFCC};
  int n = 0;
  for (CGFX_ContinentRecord& continent : board->continents)
    for (CGFX_CountryRecord& record : continent.countries)
      board->SetCountryColour(&record, XK::FloatColour(kPlayers[n++ % 6]));
}

// The World board with its countries coloured, or null (the run skipped with the reason).
CGFX_Board_PC* LoadColouredWorld(BoardGl::Stage& stage, benchmark::State& state)
{
  CGFX_Board_PC* board = stage.Ok() ? stage.LoadBoard("World") : nullptr;
  if (!board) {
    state.SkipWithError("no headless GL device or the World board is not built");
    return nullptr;
  }
  ColourCountries(board);
  return board;
}

// CPU seconds of every thread of the process so far.
double ProcessCpuSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Percentile(std::vector<double> values, double p)
{
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void BM_WorldFrame(benchmark::State& state)
{
  XK::Test::TempDir user;
  BoardGl::Stage stage((user.Path() / "user").string());
  CGFX_Board_PC* board = LoadColouredWorld(stage, state);
  if (!board) return;
  for (int warm = 0; warm < 10; ++warm)
    stage.Step();
  std::vector<double> milliseconds;
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    stage.Step();
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["process_cpu_ms"] = 1000.0 * (ProcessCpuSeconds() - cpuStart) / double(milliseconds.size());
  state.counters["median_ms"] = Percentile(milliseconds, 0.5);
  state.counters["p99_ms"] = Percentile(milliseconds, 0.99);
}

void BM_WorldBoardUpdateAtRest(benchmark::State& state)
{
  XK::Test::TempDir user;
  BoardGl::Stage stage((user.Path() / "user").string());
  CGFX_Board_PC* board = LoadColouredWorld(stage, state);
  if (!board) return;
  for (auto _ : state) {
    board->UpdateFrame(nullptr);
    board->Draw(nullptr, nullptr);
  }
}

} // namespace

BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_WorldBoardUpdateAtRest)->Unit(benchmark::kMicrosecond);
