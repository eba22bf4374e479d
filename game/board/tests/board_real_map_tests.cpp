// The shipped maps' boards, as the content tools build them: every country of every map is found
// in its scene with its tile, border, troop anchor and own material, and the pick below its
// centre finds it (on the wrap copies too where the map wraps); the sea, the land and the tiles
// take the materials of the picture level.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/materials/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_lumps.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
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

} // namespace
} // namespace BoardTest
