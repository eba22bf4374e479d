// The computer player's costs on the default map: the time of one think (median and worst over
// the positions of a game, for the reinforcement, attack and move steps) and whole games of
// computer seats at pacing 0.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "game/players/ai_brain.h"
#include "game/players/local_ai_player.h"
#include "tools/headless_game/headless_game.h"

namespace {

CHeadlessOptions ComputerGame(uint32_t seed, int players, int maxFrames) {
  CHeadlessOptions options;
  options.dataRoot = XK_TEST_DATA_ROOT;
  options.seed = seed;
  options.players = players;
  options.seats = std::string(static_cast<size_t>(players), 'c');
  options.maxFrames = maxFrames;
  return options;
}

}  // namespace

static void BM_ComputerThink(benchmark::State& state) {
  // Positions: the opening and two points later in the same game.
  std::vector<std::unique_ptr<CHeadlessGame>> games;
  for (int frames : {1, 1500, 3000}) {
    auto game = std::make_unique<CHeadlessGame>();
    if (!game->Setup(ComputerGame(3, 3, frames), nullptr)) {
      state.SkipWithError("no game");
      return;
    }
    game->Play();
    games.push_back(std::move(game));
  }
  std::vector<double> ms;
  for (auto _ : state) {
    for (auto& game : games) {
      auto& player = static_cast<CLocalAIPlayer&>(*game->GetGame().GetPlayers()[0]);
      CLocalAIPlayer_Brain& brain = player.GetBrain();
      for (int turnState : {TURNSTATE_REINFORCE, TURNSTATE_ATTACK, TURNSTATE_MOVE}) {
        CLocalAIPlayer_ThinkSnapshot snapshot;
        snapshot.turnState = turnState;
        snapshot.reinforcements = 9;
        snapshot.pacing = 0.0f;
        snapshot.delayScale = 0.0f;
        const auto start = std::chrono::steady_clock::now();
        brain.CopyBoard(game->GetGame().GetBoard());
        brain.SetSnapshot(snapshot);
        brain.Think(turnState);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        player.ReleasePendingDecision();
      }
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
}
BENCHMARK(BM_ComputerThink)->Unit(benchmark::kMillisecond);

static void BM_ComputerGame(benchmark::State& state) {
  uint32_t seed = 1;
  for (auto _ : state) {
    CHeadlessGame game;
    if (!game.Setup(ComputerGame(seed++, static_cast<int>(state.range(0)), 400000), nullptr) || !game.Play())
      state.SkipWithError("game did not end");
  }
}
BENCHMARK(BM_ComputerGame)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
