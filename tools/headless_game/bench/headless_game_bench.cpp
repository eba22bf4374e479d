// Games per second of scripted seats at pacing 0 on the default map: the cost of the rules.

#include <benchmark/benchmark.h>

#include "tools/headless_game/headless_game.h"

static void BM_HotSeatGame(benchmark::State& state) {
  uint32_t seed = 1;
  for (auto _ : state) {
    CHeadlessOptions options;
    options.dataRoot = XK_TEST_DATA_ROOT;
    options.gameType = static_cast<int>(state.range(0));
    options.seed = seed++;
    CHeadlessGame game;
    if (!game.Setup(options, nullptr) || !game.Play()) state.SkipWithError("game did not end");
  }
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HotSeatGame)->Arg(GAMETYPE_WORLD_CONQUEST)->Arg(GAMETYPE_COMMAND_ROOM)->Arg(GAMETYPE_CLASSIC)->Unit(benchmark::kMillisecond);
