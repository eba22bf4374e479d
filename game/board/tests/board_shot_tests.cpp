// The shipped World board drawn headless at 1280 x 720 with the troop labels of a move: the
// selected target's highlight and large label, the move arrow from the source, every other
// country's label plate in its owner's colour. The PNG stays beside the test's output to be
// looked at; the test probes the plates' colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/data/text_table.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/foundation/time/clock.h"
#include "engine/maths/matrix.h"
#include "engine/render/render_device.h"
#include "engine/render/render_hooks.h"
#include "engine/render/text/font.h"
#include "engine/render/text/text_hooks.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/world.h"
#include "engine/startup/build_settings.h"
#include "engine/startup/engine_settings.h"
#include "engine/startup/frame.h"
#include "engine/startup/startup.h"
#include "engine/materials/material_lookup.h"
#include "engine/render/display.h"
#include "game/board/gfx_board_pc.h"
#include "game/rules/decision.h"
#include "game/rules/game_session.h"
#include "game/rules/tests/test_game.h"
#include "game/rules/turn_state.h"
#include "platform/gpu/gpu.h"
#include "platform/os/null/null_os.h"
#include "testsupport/temp_dir.h"
#include "tools/common/frame_step_clock.h"

namespace {

using namespace XK;

constexpr float kFieldOfView = 40.601f;

// Runs the engine on a null OS from inside the content folder. TearDown() also runs after a skip
// or a failed start, so m_started and m_previous record how far SetUp() got and what has to be
// undone.
class BoardShotTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!std::filesystem::exists(XK_BOARD_VIEW_DATA))
      GTEST_SKIP() << "the board content is not built (" << XK_BOARD_VIEW_DATA << ")";
    // Saved before the change of folder; an empty m_previous tells TearDown() that the folder was
    // never changed.
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(XK_BOARD_VIEW_DATA);
    // The engine's log and shader cache go to a folder of this test's own.
    setenv("TOLMARAN_USER_DIR", m_user.Path().c_str(), 1);
    xk_Render_InstallEngineHooks();
    xk_Text_InstallEngineHooks();
    xk_Materials_InstallEngineHooks();
    xk_Models_InstallEngineHooks();
    m_settings.applicationName = "board_shot";
    m_settings.os = &m_os;
    m_settings.displayWidth = 1280;
    m_settings.displayHeight = 720;
    m_settings.frameRateMode = kFrameRateFixed;
    m_settings.frameRate = 60.0f;
    xk_TestGameBuildSettings();
    ASSERT_EQ(xk_Engine_Start(&m_settings), 0);
    // Set only once the start has succeeded, so a failed assertion above leaves nothing for
    // TearDown() to shut down.
    m_started = true;
    ApplicationInfo* info = xk_DataPath_GetInstance() ? xk_DataPath_GetInstance() : xk_DataPath_Construct();
    // The root is ".", which means the content folder only because the working directory was
    // changed above.
    xk_DataPath_AddPath(info, kDataPaths, ".", 1, 1.0f);
    xk_DiskPath_ForgetAll();
  }
  void TearDown() override
  {
    // The engine stops while the working directory is still the content folder, so its relative
    // data path keeps its meaning until the end.
    if (m_started)
      xk_Engine_Shutdown(&m_settings);
    if (!m_previous.empty())
      std::filesystem::current_path(m_previous);
  }

  XK::Test::TempDir m_user;
  FrameStepClock m_clock;
  NullOs m_os;
  EngineSettings m_settings;
  bool m_started = false;
  std::filesystem::path m_previous;
};

// Draws three frames with the label pass and writes the last as `name`; its pixels come back.
std::vector<uint8_t> Shoot(CGFX_Board_PC* board, CBoard* rules, const char* name, uint32_t* width, uint32_t* height)
{
  XK::Font* font = XK::xk_Font_GetDefault();
  const std::filesystem::path shot = std::filesystem::path(XK_BOARD_SHOT_DIR) / name;
  // Labels are submitted again for each frame, between the pre-update and the render. The
  // screenshot is taken after the third render and before that frame ends.
  for (int frame = 0; frame < 3; ++frame) {
    XK::xk_Frame_PreUpdate();
    board->DrawCountryLabels(rules, font);
    XK::xk_Frame_Render();
    if (frame == 2) {
      EXPECT_EQ(XK::xk_Render_WriteScreenshot(shot.string()), 0);
    }
    XK::xk_Frame_End();
    XK::xk_Frame_Update();
  }
  std::vector<uint8_t> argb;
  // The read-back fills width and height as well, and callers need both to index the pixels.
  EXPECT_EQ(XK::xk_Render_Device()->ReadRenderTarget(&argb, width, height), XK::kGpuOk);
  return argb;
}

// True when the pixel is a label's dark plate (the map and its countries are all lighter).
bool IsPlate(const std::vector<uint8_t>& argb, uint32_t width, uint32_t height, float x, float y)
{
  // A point outside the picture is no plate; without this test a negative coordinate would make a
  // bad index below.
  if (x < 0.0f || y < 0.0f || x >= float(width) || y >= float(height))
    return false;
  // Four bytes a pixel, fractions cut off: at width 1280, point (10.7, 2.3) reads from byte (2 *
  // 1280 + 10) * 4 = 10280. The fourth byte is not compared.
  const uint8_t* px = &argb[(size_t(y) * width + size_t(x)) * 4];
  return px[0] < 0x40 && px[1] < 0x40 && px[2] < 0x40;
}

// The box round the pixels that changed between two pictures and hold light (`light`) or dark
// ink: a name written on its plate changes both.
struct ChangedInk {
  int light = 0;
  // The boxes start inside out, so the first pixel sets all four sides. If no dark pixel is found,
  // the test's edge comparisons fail rather than pass; an empty light box would pass them, which
  // is why light pixels are also counted.
  int lightLeft = 1 << 30, lightTop = 1 << 30, lightRight = -1, lightBottom = -1;
  int darkLeft = 1 << 30, darkTop = 1 << 30, darkRight = -1, darkBottom = -1;
};

// Both pictures must have the same width and height, since one index serves both.
ChangedInk CompareInk(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, uint32_t width, uint32_t height)
{
  ChangedInk ink;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* was = &before[(size_t(y) * width + x) * 4];
      const uint8_t* now = &after[(size_t(y) * width + x) * 4];
      // Small shifts are ignored: 7 on each channel sums to 21 and is skipped, 8 on each sums to
      // 24 and counts.
      if (std::abs(int(was[0]) - int(now[0])) + std::abs(int(was[1]) - int(now[1])) + std::abs(int(was[2]) - int(now[2])) < 24)
        continue;
      // The new picture alone decides light or dark. (200, 190, 180) averages 190 and is light,
      // (40, 30, 20) averages 30 and is dark; averages from 48 to 110 go in neither box.
      const int luma = (int(now[0]) + int(now[1]) + int(now[2])) / 3;
      const int ix = int(x), iy = int(y);
      if (luma > 110) {
        ++ink.light;
        ink.lightLeft = std::min(ink.lightLeft, ix), ink.lightRight = std::max(ink.lightRight, ix);
        ink.lightTop = std::min(ink.lightTop, iy), ink.lightBottom = std::max(ink.lightBottom, iy);
      } else if (luma < 48) {
        ink.darkLeft = std::min(ink.darkLeft, ix), ink.darkRight = std::max(ink.darkRight, ix);
        ink.darkTop = std::min(ink.darkTop, iy), ink.darkBottom = std::max(ink.darkBottom, iy);
      }
    }
  }
  return ink;
}

// Shoots one board three times: reinforcing, the same with a continent named, then a move. The
// second picture is compared with the first, so the state between those two shots must differ only
// in the name.
TEST_F(BoardShotTest, ReinforcingShowsEveryLabelAndAMoveItsArrowAndSelectedTarget)
{
  const std::filesystem::path boardDir = std::filesystem::path(XK_CONTENT_DIR) / "DATA_CORE/DATA_ALL_PLATFORMS/Board";
  TestGame::CFixture game(3, {});
  CBoard& rules = game.Board();
  ASSERT_TRUE(game.LoadAndDeal(boardDir / "World.txt", boardDir / "World_continents.txt"));
  CInGamePlayer& human = game.Player(0);

  XK::xkM34 view;
  const XK::xkV3 from = {0.0f, 9.0f, -5.2f}, to = {0.0f, 0.0f, 0.15f};
  XK::xk_M33_LookAt(&view, to, from, 0.0f);
  // The look-at supplies the orientation and the position is stored afterwards. From 9 up and 5.35
  // back, the camera looks down at about 59 degrees.
  view.t = from;
  XK::Lump* camera = XK::Lump_CreateCamera(&view, kFieldOfView);
  XK::World* world = XK::xk_World_Find("DefaultWorld") ? XK::xk_World_Find("DefaultWorld") : XK::xk_World_Create("DefaultWorld");
  XK::xk_World_AddCameras(world, camera);
  auto* root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "SceneRootLump");
  const XK::xkDisplay& display = XK::xk_Display();
  XK::Viewport* viewport =
      XK::xk_Viewport_Create(camera, 1, root, 0, 0, display.renderWidth, display.renderHeight, 0, true, nullptr);
  viewport->clearColour = 0xFF0E1418;
  XK::xk_Viewport_SetAmbientColour(viewport, 0xFF404040);
  XK::xk_Viewport_SetFlags(viewport, XK::kViewportClearColour | XK::kViewportClearDepth);
  {
    // The inner scope destroys the board before the viewport it was given and the root its map
    // hangs from.
    CGFX_Board_PC board(nullptr);
    board.SetViewport(viewport);
    ASSERT_EQ(board.LoadMap(&game.Game(), (boardDir / "World.txt").c_str()), BOARD_LOAD_OK);
    // LoadMap() supplies mapModel; hanging it under root brings it into the scene the viewport
    // draws.
    XK::Lump_AttachToParent(board.mapModel, root);
    board.boardReady = true;
    uint32_t width = 0, height = 0;

    // Reinforcing: every country carries its label; the default selection's is the large one.
    human.SetTurnState(TURNSTATE_REINFORCE);
    std::vector<uint8_t> argb = Shoot(&board, &rules, "board_labels_reinforce.png", &width, &height);
    EXPECT_GE(board.labelsDrawn, rules.CountCountries());
    ASSERT_NE(board.selectedLabel.country, nullptr);
    // The probe offset grows with the label: at scale 1.5 a label at (640, 360) is probed at (625,
    // 345).
    EXPECT_TRUE(IsPlate(argb, width, height, board.selectedLabel.x - 10.0f * board.selectedLabel.scale,
                        board.selectedLabel.y - 10.0f * board.selectedLabel.scale));

    // The continent an objective names is written over its middle, on its plate and over the
    // troop labels round it.
    XK::TextTable names;
    xk_TextTable_Construct(&names);
    ASSERT_TRUE(xk_TextTable_LoadXml(&names, (std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/text").c_str()));
    board.namedContinent = 1;
    const std::vector<uint8_t> named = Shoot(&board, &rules, "board_labels_named_continent.png", &width, &height);
    // Back to -1 before the table is destroyed, so the move picture below has no continent name to
    // look up.
    board.namedContinent = -1;
    xk_TextTable_Destroy(&names);
    const ChangedInk ink = CompareInk(argb, named, width, height);
    EXPECT_GT(ink.light, 40) << "no name written";
    // With the light count proved above, these four checks put the written name strictly inside
    // its dark plate on every side.
    EXPECT_GT(ink.lightLeft, ink.darkLeft);
    EXPECT_LT(ink.lightRight, ink.darkRight);
    EXPECT_GT(ink.lightTop, ink.darkTop) << "the name stands above its plate";
    EXPECT_LT(ink.lightBottom, ink.darkBottom) << "the name hangs below its plate";

    // A move from the human's strongest country to the farthest country it can reach.
    human.SetTurnState(TURNSTATE_MOVE);
    // Drops the selection left from reinforcing, so that the target chosen below is the one
    // highlighted.
    board.ClearSelection();
    CCountry* source = nullptr;
    for (int c = 0; c < rules.GetNumContinents(); ++c) {
      for (int k = 0; k < rules.GetContinent(c).GetNumCountries(); ++k) {
        CCountry& country = rules.GetCountry(c, k);
        // Owner 0 is the human, Player(0). The strict comparison keeps the first of equals: with
        // troops 3, 5, 5 the second country is chosen.
        if (country.GetOwner() == 0 && (!source || country.GetTroops() > source->GetTroops()))
          source = &country;
      }
    }
    ASSERT_NE(source, nullptr);
    // Fills moveTargets, which the search below walks and SelectFromList() indexes.
    ASSERT_TRUE(board.GatherMoveTargets(source));
    // The move needs its source before the shot, because the arrow is drawn from there.
    human.BeginMove()->SetFromCountry(source->GetRef());
    const CGFX_CountryRecord* sourceRecord = board.GetCountryRecord(source->GetRef());
    int farthest = 0;
    for (size_t i = 0; i < board.moveTargets.size(); ++i) {
      // Distance over the ground, ignoring height: 3 along x and 4 along z give 5.
      const auto distance = [sourceRecord](const CGFX_CountryRecord* r) {
        return std::hypot(r->centre.x - sourceRecord->centre.x, r->centre.z - sourceRecord->centre.z);
      };
      if (distance(board.moveTargets[i]) > distance(board.moveTargets[size_t(farthest)]))
        farthest = int(i);
    }
    board.SelectFromList(board.moveTargets, farthest);
    ASSERT_NE(board.highlightedLump, nullptr);
    argb = Shoot(&board, &rules, "board_labels_move.png", &width, &height);
    ASSERT_NE(board.moveArrow, nullptr);
    // A parent shows that the arrow is attached to the scene and not merely created.
    EXPECT_NE(board.moveArrow->parent, nullptr);
    EXPECT_EQ(board.selectedLabel.country, board.GetSelectedCountry());
    // The map and any lights leave root while the board still exists; the board goes at the end of
    // this scope and root is deleted after it.
    XK::Lump_Unlink(board.mapModel);
    if (board.lights)
      XK::Lump_Unlink(board.lights);
  }
  // The viewport goes first because it was created with both the camera and root.
  XK::xk_Viewport_Destroy(viewport);
  delete root;
  delete camera;
}

} // namespace
