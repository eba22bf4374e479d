// A battle frame of the World board at 1280 x 720 on the headless GL device: all 24 dice rolling
// on the table with their trail marks and two conquest explosions bursting, against the same
// board frame without them (the cost ratio is the two medians' quotient). Every frame moves the
// recorded rolls on by 1/60 s and starts them again once they rest, so marks keep being laid up
// to their cap; the explosions burst again every second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/physics/rb2.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "game/board/dice_trail.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_dice.h"
#include "game/board/tests/gl/board_gl_stage.h"
#include "game/rules/faction_list.h"
#include "testsupport/temp_dir.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;

double DiceMedian(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void RunBoardFrames(benchmark::State& state, bool battle)
{
  XK::Test::TempDir user;
  BoardGl::Stage stage((user.Path() / "user").string());
  CGFX_Board_PC* board = stage.Ok() ? stage.LoadBoard("World") : nullptr;
  if (!board) {
    state.SkipWithError("no headless GL device or the World board is not built");
    return;
  }
  const std::string relative = std::filesystem::relative(XK_DICE_VIEW_DATA, std::filesystem::current_path()).string();
  xk_DataPath_AddPath(xk_DataPath_GetInstance(), XK::kDataPaths, relative.c_str(), 2, 1.0f);
  xk_DiskPath_ForgetAll();
  CFactionList factions;
  factions.Load((std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Factions/factions.txt").c_str());
  board->LoadDice(factions, false);
  board->PlaceDiceRoot();
  CGFX_Dice& dice = *board->GetDice();
  if (battle) {
    // Each slot in a place of its own: the twelve of a side in three rows of four.
    const CGFX_DiceSet* set = dice.GetSet(0);
    for (int s = 0; s < CGFX_Dice::kSlots; ++s) {
      XK::xkM34 placement = dice.positions[s < 12 ? 0 : 1][3][s % 4];
      placement.t.z += 0.45f * float((s % 12) / 4) - 0.45f;
      dice.dieSlots[s]->Throw(board->GetDiceRoot(), set->diceModel, placement, {0, 0, 0}, 1 + s % 6, &set->trailModels,
                              nullptr);
      xk_RB2_SetInstanceSpeed(dice.dieSlots[s]->rollPlayback, 0.0f);
      xk_RB2_SetInstanceTime(dice.dieSlots[s]->rollPlayback, 0.1f * float(s % 10));
    }
  }
  // The explosions of two factions on the first two countries of the first continent.
  std::vector<XK::Lump*> explosions;
  for (const char* name : {"\\Effects\\explosion_crimson", "\\Effects\\explosion_azure"}) {
    const size_t country = explosions.size();
    XK::Lump* explosion = battle ? BoardLoadScene(name, "an explosion") : nullptr;
    if (!explosion || board->continents.empty() || board->continents[0].countries.size() <= country ||
        !board->continents[0].countries[country].lump)
      continue;
    explosion->local.t.y = 0.1f;
    XK::Lump_AttachToParent(explosion, board->continents[0].countries[country].lump);
    explosions.push_back(explosion);
  }
  if (battle && explosions.size() < 2) {
    state.SkipWithError("the explosion effects are not built");
    return;
  }
  int frame = 0;
  const auto advance = [&] {
    if (!battle)
      return;
    if (frame++ % 60 == 0)
      for (XK::Lump* explosion : explosions)
        XK::Lump_RestartEmitters(explosion);
    for (auto& die : dice.dieSlots) {
      const float t = xk_RB2_GetInstanceTime(die->rollPlayback) + kFrameSeconds;
      xk_RB2_SetInstanceTime(die->rollPlayback, t >= die->rollPlayback->animation->duration ? 0.0f : t);
    }
    dice.UpdateDice(board->GetDiceRoot(), board->GetDiceTrailRoot());
  };
  for (int warm = 0; warm < 10; ++warm) {
    advance();
    stage.Step();
  }
  std::vector<double> milliseconds;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    advance();
    stage.Step();
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["median_ms"] = DiceMedian(milliseconds);
  state.counters["trail_marks"] = CGFX_DiceTrail::Count();
  CGFX_DiceTrail::DeleteAll();
  for (XK::Lump*& explosion : explosions)
    BoardReleaseLump(&explosion);
}

void BM_WorldFrameWithoutDice(benchmark::State& state) { RunBoardFrames(state, false); }
void BM_WorldBattleFrame(benchmark::State& state) { RunBoardFrames(state, true); }

} // namespace

BENCHMARK(BM_WorldFrameWithoutDice)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_WorldBattleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
