// The shipped maps' boards, as the content tools build them: every country of every map is found
// in its scene with its tile, border, troop anchor and own material, and the pick below its
// centre finds it (on the wrap copies too where the map wraps); the sea, the land and the tiles
// take the materials of the picture level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/materials/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_lumps.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/settings/picture_quality.h"

namespace BoardTest {
namespace {

class RealMapTest : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override
  {
    if (!std::filesystem::exists(XK_BOARD_VIEW_DATA))
      GTEST_SKIP() << "the board content is not built (" << XK_BOARD_VIEW_DATA << ")";
    XK::xk_Models_InstallSceneHooks();
    m_ownsDataPaths = xk_DataPath_GetInstance() == nullptr;
    if (m_ownsDataPaths)
      xk_DataPath_Construct();
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(XK_BOARD_VIEW_DATA);
    xk_DiskPath_ForgetAll();
  }
  void TearDown() override
  {
    if (m_previous.empty())
      return;
    std::filesystem::current_path(m_previous);
    xk_DiskPath_ForgetAll();
    if (m_ownsDataPaths)
      xk_DataPath_Destroy();
  }

private:
  std::filesystem::path m_previous;
  bool m_ownsDataPaths = false;
};

TEST_P(RealMapTest, EveryCountryHasItsTileBorderMaterialAndPick)
{
  const std::string boardDir = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/";
  const std::string mapFile = boardDir + GetParam() + ".txt";
  const std::string continentFile = boardDir + GetParam() + "_continents.txt";
  CBoard rules(nullptr);
  ASSERT_EQ(rules.LoadMap(mapFile.c_str(), continentFile.c_str()), 0);

  CGFX_Board_PC view(nullptr);
  ASSERT_EQ(view.LoadMap(nullptr, mapFile.c_str()), BOARD_LOAD_OK);
  ASSERT_EQ(view.continentCount, rules.GetNumContinents());
  EXPECT_GT(view.mapWidth, 0.0f);
  std::set<const XK::Material*> materials;
  for (CGFX_ContinentRecord& continent : view.continents) {
    ASSERT_NE(continent.lump, nullptr);
    for (CGFX_CountryRecord& record : continent.countries) {
      SCOPED_TRACE(record.lump ? record.lump->name : "(missing country)");
      ASSERT_NE(record.lump, nullptr);
      EXPECT_NE(record.border, nullptr);
      EXPECT_NE(record.troop, nullptr);
      ASSERT_NE(record.material, nullptr);
      EXPECT_TRUE(materials.insert(record.material).second);
      // The tile draws with the country's own copy.
      const XK::Lump* tile = BoardFindChild(record.lump, (std::string(record.lump->name) + "_land").c_str());
      ASSERT_NE(tile, nullptr);
      EXPECT_EQ(tile->materialOverride, record.material);
      EXPECT_TRUE(tile->flags & XK::XK_LUMP_FLAG_FORCE_MATERIAL);
      float t = 0.0f;
      XK::Lump* hit = nullptr;
      XK::PickRay ray{{record.centre.x, 20.0f, record.centre.z}, {0.0f, -1.0f, 0.0f}};
      ASSERT_TRUE(xk_Board_RayQuery(view.mapModel, ray, 0, &t, &hit));
      EXPECT_EQ(view.FindCountryOfLump(hit), &record);
      if (view.wrapAround) {
        ray.origin.x -= view.mapWidth;
        ASSERT_TRUE(xk_Board_RayQuery(view.mapModel, ray, 0, &t, &hit));
        EXPECT_EQ(view.FindCountryOfLump(hit), &record);
      }
    }
  }
  EXPECT_EQ(view.wrapAround, std::string(GetParam()) == "World");
  for (XK::Lump* arrow : view.attackArrows)
    EXPECT_NE(arrow, nullptr);
  EXPECT_NE(view.moveArrow, nullptr);
  EXPECT_NE(view.lights, nullptr);
}

// The name of the first material a lump's model draws with, or "" without one.
std::string ModelMaterialName(XK::Lump* lump)
{
  XK::Model* model = lump ? lump->GetModel() : nullptr;
  if (!model || !model->geometry || model->geometry->meshes.empty() || !model->geometry->meshes[0].material)
    return "";
  return model->geometry->meshes[0].material->GetName();
}

// Loaded models are shared by name: a board at the full picture after one at a lower level must
// get the map's own materials back, and the other way round.
TEST_P(RealMapTest, EachPictureLevelDrawsTheGroundAndTilesWithItsOwnMaterials)
{
  const std::string boardDir = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/";
  const std::string mapFile = boardDir + GetParam() + ".txt";
  const std::string continentFile = boardDir + GetParam() + "_continents.txt";
  CBoard rules(nullptr);
  ASSERT_EQ(rules.LoadMap(mapFile.c_str(), continentFile.c_str()), 0);
  const std::string scene = GetParam() == std::string("World") ? "Earth_Modern" : GetParam();
  for (const PictureQuality level : {kPictureFast, kPictureFull, kPictureReduced, kPictureFull}) {
    SCOPED_TRACE(int(level));
    xk_PictureQuality_Apply(xk_PictureQuality_Settings(level, 3, 1));
    const std::string suffix = level == kPictureFull ? "" : "_" + std::to_string(int(level));
    CGFX_Board_PC view(nullptr);
    ASSERT_EQ(view.LoadMap(nullptr, mapFile.c_str()), BOARD_LOAD_OK);
    ASSERT_NE(view.background, nullptr);
    const std::string ground = scene + "_ground" + suffix, land = scene + "_land" + suffix,
                      country = scene + "_country" + suffix;
    EXPECT_STRCASEEQ(ModelMaterialName(view.background).c_str(), ground.c_str());
    EXPECT_STRCASEEQ(ModelMaterialName(XK::Lump_FindByName(view.background, "land")).c_str(), land.c_str());
    const CGFX_CountryRecord& record = view.continents.at(0).countries.at(0);
    ASSERT_NE(record.lump, nullptr);
    EXPECT_STRCASEEQ(
        ModelMaterialName(BoardFindChild(record.lump, (std::string(record.lump->name) + "_land").c_str())).c_str(),
        country.c_str());
  }
  xk_PictureQuality_Apply(xk_PictureQuality_Settings(kPictureFull, 3, 1));
}

INSTANTIATE_TEST_SUITE_P(Maps, RealMapTest, ::testing::Values("World", "Proving_Grounds"));

// Flies the board's camera to its overview and puts the viewport's camera there.
bool RestAtOverview(CGFX_Board_PC& view, XK::Lump* camera)
{
  CGFX_InGameCamera* overview = view.GetCamera();
  if (!overview)
    return false;
  overview->ZoomAbout(overview->GetLookAt(), overview->GetZoomedOutHeight());
  for (int frame = 0; frame < 10000 && !overview->UpdateTransition(1.0f, false); ++frame) {
  }
  overview->ApplyToLump();
  camera->world = camera->local;
  return true;
}

// The overview a player's turn begins at, in windows of three shapes: every country's label point
// lies in the part of the picture the HUD leaves free (left of the turn panel, or below its foot;
// above the hint line; inside the window). Pixels are the menus' 1280 x 720 canvas, scaled and
// centred in the window as the menus are.
class OverviewTest : public RealMapTest {};

TEST_P(OverviewTest, TheOverviewShowsEveryCountryBesideTheHud)
{
  const std::string mapFile = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/" + GetParam() + ".txt";
  constexpr float kFieldOfView = 40.601f;
  constexpr float kPanelLeft = 936.0f, kPanelFoot = 372.0f, kHintTop = 652.0f;
  for (const auto& [width, height] : {std::pair{1280, 720}, {1920, 1080}, {1024, 768}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    XK::Lump* camera = XK::Lump_CreateCamera(nullptr, kFieldOfView);
    XK::Lump root(XK::XK_LUMP_TYPE_NULL, "SceneRootLump");
    XK::Viewport* viewport = XK::xk_Viewport_Create(camera, 1, &root, 0, 0, width, height, 0, true, nullptr);
    {
      CGFX_Board_PC view(nullptr);
      view.SetViewport(viewport);
      ASSERT_EQ(view.LoadMap(nullptr, mapFile.c_str()), BOARD_LOAD_OK);
      ASSERT_TRUE(RestAtOverview(view, camera));
      XK::xkM44 worldToClip;
      ASSERT_TRUE(view.GetViewProjection(&worldToClip));

      const float scale = std::min(width / 1280.0f, height / 720.0f);
      const float left = 0.5f * (width - 1280.0f * scale), top = 0.5f * (height - 720.0f * scale);
      const float panelLeft = left + kPanelLeft * scale, panelFoot = top + kPanelFoot * scale, hintTop = top + kHintTop * scale;
      const auto isFree = [&](float x, float y) {
        return x >= 0.0f && x < float(width) && y >= 0.0f && y < hintTop && (x < panelLeft || y >= panelFoot);
      };
      int outside = 0;
      std::string where;
      for (CGFX_ContinentRecord& continent : view.continents) {
        for (CGFX_CountryRecord& record : continent.countries) {
          XK::xkV3 anchor;
          ASSERT_TRUE(view.LabelAnchor(record, &anchor));
          // Where the map wraps, a label is drawn on each copy on the picture: one of them shows
          // the country's number in the free part.
          XK::xkV2 label{};
          bool shown = false;
          for (const float shift : {0.0f, view.mapWidth, -view.mapWidth})
            if ((shift == 0.0f || view.wrapAround) && view.ProjectToScreen(&label, {anchor.x + shift, anchor.y, anchor.z}, worldToClip))
              shown = shown || isFree(label.x, label.y);
          if (!shown) {
            ++outside;
            where += " " + std::string(record.lump->name) + " (" + std::to_string(int(label.x)) + ", " + std::to_string(int(label.y)) + ")";
          }
        }
      }
      EXPECT_EQ(outside, 0) << "label points under the HUD or off the window:" << where;
    }
    XK::xk_Viewport_Destroy(viewport);
    XK::Lump_Unlink(camera);
    delete camera;
  }
}

// The troop badges of a full board (every country held, six owners, two-digit numbers) at the
// overview in a 1280 x 720 window: each badge's middle lies on its own country (a pick there
// finds it, the land or a wrap copy), no two badges overlap by more than a pixel, none is
// smaller than the least that reads, and a press on a badge acts on its country.
TEST_P(OverviewTest, EachBadgeStandsOnItsOwnCountryClearOfTheOthers)
{
  const std::string boardDir = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/";
  const std::string mapFile = boardDir + GetParam() + ".txt";
  CBoard rules(nullptr);
  ASSERT_EQ(rules.LoadMap(mapFile.c_str(), (boardDir + GetParam() + "_continents.txt").c_str()), 0);
  int n = 0;
  for (int c = 0; c < rules.GetNumContinents(); ++c)
    for (int k = 0; k < rules.GetContinent(c).GetNumCountries(); ++k, ++n) {
      rules.GetCountry(c, k).SetTroops(12, n % 6);
    }
  XK::Lump* camera = XK::Lump_CreateCamera(nullptr, 40.601f);
  XK::Lump root(XK::XK_LUMP_TYPE_NULL, "SceneRootLump");
  XK::Viewport* viewport = XK::xk_Viewport_Create(camera, 1, &root, 0, 0, 1280, 720, 0, true, nullptr);
  {
    CGFX_Board_PC view(nullptr);
    view.SetViewport(viewport);
    ASSERT_EQ(view.LoadMap(nullptr, mapFile.c_str()), BOARD_LOAD_OK);
    ASSERT_TRUE(RestAtOverview(view, camera));
    // Picks cast into the viewport's scene.
    XK::Lump_AttachToParent(view.mapModel, &root);
    view.DrawCountryLabels(&rules, nullptr);
    // An ordinary badge at this camera, without the HUD's pictures: the plain badge's share of
    // its label's picture.
    const float ordinaryHalf = 0.5f * 0.4f * 2.2f * view.LabelZoomGrowth() * 128.0f * 0.38f;
    std::vector<size_t> shown;
    for (size_t i = 0; i < view.plannedLabels.size(); ++i) {
      const XK::xkV2& at = view.labelPlaces[i].at;
      if (view.plannedLabels[i].layer != 0 && at.x >= 0.0f && at.y >= 0.0f && at.x < 1280.0f && at.y < 720.0f)
        shown.push_back(i);
    }
    EXPECT_GE(shown.size(), size_t(n));
    int strays = 0, overlaps = 0, small = 0;
    std::string where;
    for (size_t a = 0; a < shown.size(); ++a) {
      const CGFX_Board_PC::PlannedLabel& label = view.plannedLabels[shown[a]];
      const XK::xkV2& at = view.labelPlaces[shown[a]].at;
      const std::string name = label.record->lump->name;
      if (view.FindCountryOfLump(view.PickLump(at)) != label.record) {
        ++strays;
        where += " " + name + " off its country at (" + std::to_string(int(at.x)) + ", " + std::to_string(int(at.y)) + ");";
      }
      if (view.PickRecord(at) != label.record)
        where += " a press on " + name + "'s badge went elsewhere;";
      if (label.half < 0.6f * ordinaryHalf - 0.01f) {
        ++small;
        where += " " + name + " badge of half " + std::to_string(label.half) + ";";
      }
      for (size_t b = a + 1; b < shown.size(); ++b) {
        const XK::xkV2& other = view.labelPlaces[shown[b]].at;
        const float reach = std::max(std::fabs(other.x - at.x), std::fabs(other.y - at.y));
        if (label.half + view.plannedLabels[shown[b]].half - reach > 1.0f) {
          ++overlaps;
          where += " " + name + " over " + view.plannedLabels[shown[b]].record->lump->name + ";";
        }
      }
    }
    EXPECT_EQ(strays, 0) << where;
    EXPECT_EQ(overlaps, 0) << where;
    EXPECT_EQ(small, 0) << where;
    EXPECT_EQ(where, "");
    XK::Lump_Unlink(view.mapModel);
  }
  XK::xk_Viewport_Destroy(viewport);
  XK::Lump_Unlink(camera);
  delete camera;
}

INSTANTIATE_TEST_SUITE_P(Maps, OverviewTest,
                         ::testing::Values("World", "Proving_Grounds", "Twin_Keeps", "Cinder_Isles", "Frostmere", "Dunewild",
                                           "Velm_Rivers", "Sunken_Reach", "Thornwood", "Skyreach", "Qarveth", "Great_Orb"));



} // namespace
} // namespace BoardTest
