// The label pass of a board frame on the shipped World board at 1280 x 720 with every country
// labelled (the local human reinforcing): troop counters, country colours, projections and the
// labels' 2D draw requests, on the CPU. Skipped while the board content is not built.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/core/text.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/board/board_label_spacing.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/tests/board_scenes.h"
#include "game/rules/game_session.h"
#include "game/rules/tests/test_game.h"
#include "game/rules/turn_state.h"

namespace {

void BM_LabelPassWorld(benchmark::State& state)
{
  if (!std::filesystem::exists(XK_BOARD_VIEW_DATA)) {
    state.SkipWithError("the board content is not built");
    return;
  }
  xk_Text_StartUp();
  BoardTest::InstallBoxModels();
  xk_DataPath_Construct();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(XK_BOARD_VIEW_DATA);
  xk_DiskPath_ForgetAll();
  {
    const std::string boardDir = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/";
    TestGame::CFixture game(3, {});
    CBoard& rules = game.Board();
    if (rules.LoadMap((boardDir + "World.txt").c_str(), (boardDir + "World_continents.txt").c_str()) != 0) {
      state.SkipWithError("the World rules board did not load");
      return;
    }
    int n = 0;
    for (int c = 0; c < rules.GetNumContinents(); ++c) {
      for (int k = 0; k < rules.GetContinent(c).GetNumCountries(); ++k, ++n)
        game.Own({c, k}, n % 3, 1 + n % 7);
    }
    game.Player(0).GetSessionPlayer()->type = PLAYERTYPE_LOCAL_HUMAN;
    game.Game().SetCurrentPlayer(&game.Player(0));
    game.Player(0).SetTurnState(TURNSTATE_REINFORCE);

    XK::Lump* camera = XK::Lump_CreateCamera(nullptr, 45.0f);
    XK::Lump* root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "scene");
    XK::Viewport* viewport = XK::xk_Viewport_Create(camera, 0, root, 0, 0, 1280, 720, 0, true, nullptr);
    {
      CGFX_Board_PC board(nullptr);
      board.SetViewport(viewport);
      if (board.LoadMap(&game.Game(), (boardDir + "World.txt").c_str()) != BOARD_LOAD_OK) {
        state.SkipWithError("the World board did not load");
      } else {
        XK::Lump_AttachToParent(board.mapModel, root);
        // The whole map from straight above.
        const float halfWidth = 0.5f * (board.mapMaxX - board.mapMinX) + 1.0f;
        XK::xkM34& m = camera->local;
        m.m[0][0] = 1, m.m[0][1] = 0, m.m[0][2] = 0;
        m.m[1][0] = 0, m.m[1][1] = 0, m.m[1][2] = 1;
        m.m[2][0] = 0, m.m[2][1] = -1, m.m[2][2] = 0;
        m.t = {0.5f * (board.mapMinX + board.mapMaxX), halfWidth, 0.5f * (board.mapMinZ + board.mapMaxZ)};
        camera->world = m;
        board.boardReady = true;
        // Each pass ends as a frame does: its draw requests leave the list and the text
        // buffers age, so the pool hands them out again.
        for (auto _ : state) {
          board.DrawCountryLabels(&rules, nullptr);
          XK::xk_DrawList_Discard();
          XK::xk_DynamicVB_AgeAll();
        }
        state.counters["labels"] = double(board.labelsDrawn);
        XK::Lump_Unlink(board.mapModel);
      }
    }
    XK::xk_Viewport_Destroy(viewport);
    delete root;
    delete camera;
  }
  std::filesystem::current_path(previous);
  xk_DiskPath_ForgetAll();
  xk_DataPath_Destroy();
  BoardTest::RemoveBoxModels();
}

// The separation alone on a crowd the size of the biggest board with its wrap copies in view
// (labels 26 to 36 pixels apart, badges 47 pixels: every label overlaps its neighbours).
void BM_SeparateLabels(benchmark::State& state)
{
  std::vector<CLabelPlace> places;
  for (int i = 0; i < int(state.range(0)); ++i) {
    const XK::xkV2 anchor = {40.0f + float((i % 12) * 31 + (i / 12 % 2) * 13), 60.0f + float(i / 12 * 29 + i % 5)};
    places.push_back({anchor, anchor, 23.6f});
  }
  CLabelSpacing spacing;
  spacing.mostShift = 23.6f;
  spacing.width = 1280.0f;
  spacing.height = 720.0f;
  for (auto _ : state) {
    xk_Board_SeparateLabels(places.data(), places.size(), spacing);
    benchmark::DoNotOptimize(places.data());
  }
}

} // namespace

BENCHMARK(BM_LabelPassWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeparateLabels)->Arg(48)->Arg(120)->Unit(benchmark::kMicrosecond);
