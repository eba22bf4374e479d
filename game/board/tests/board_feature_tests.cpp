// Feature models: one model per feature (three on a wrapping map), the inactive look, the crypt's
// hidden effect, the capital's fall-back anchor, scenes that fail to load and the airfield pool.
#include <gtest/gtest.h>

#include <strings.h>

#include "engine/scene/lump.h"
#include "game/board/gfx_board_local.h"
#include "game/board/tests/board_fixture.h"
#include "game/rules/tests/test_game.h"

namespace BoardTest {
namespace {

class FeatureModelTest : public CBoardFixture {
protected:
  void SetUp() override
  {
    CBoardFixture::SetUp();
    const XK::xkV3 low{-0.2f, 0, -0.2f}, high{0.2f, 0.3f, 0.2f};
    WriteScene("Models/city/city", Group("town", {Tile("walls", low, high), Group("ActiveLights"), Group("gate")}));
    WriteScene("Models/capital/1/capital", Group("keep", {Tile("tower", low, high), Group("flame_top")}));
    WriteScene("Models/barracks/barracks", Tile("barracks_model", low, high));
    WriteScene("Models/crypt/crypt", Tile("crypt_model", low, high));
    WriteScene("Models/airfield/airfield", Tile("runway", low, high, {}, {1.0f, 0, 0}));
    WriteScene("Effects/crypt_activated", Group("glow"));
    Board().GetCountry(1, 1).PlaceCapital(1);
  }
  CBoard& Board() { return game.Board(); }
  int Load(const char* scene)
  {
    return board.LoadMap(&game.Game(), WriteStandardMap(scene).c_str());
  }
  static bool Hidden(XK::Lump* root, const char* name)
  {
    XK::Lump* lump = XK::Lump_FindByName(root, name);
    return lump && !(lump->flags & XK::XK_LUMP_FLAG_ACTIVE);
  }

  TestGame::CFixture game{2,
                          {{{{}, {EMapFeature::City}}, {{}, {EMapFeature::Barracks}}},
                           {{{}, {EMapFeature::Crypt}}, {{}, {}}, {{}, {EMapFeature::Refinery}}}}};
};

TEST_F(FeatureModelTest, EachFeatureStandsOnItsCountryOnceWithItsLook)
{
  ASSERT_EQ(Load("maps/plain_map"), BOARD_LOAD_OK);
  ASSERT_EQ(board.cityModels.size(), 1u);
  ASSERT_EQ(board.capitalModels.size(), 1u);
  // The temple taken out of the scene, the barracks and the crypt; the solar plant has no scene.
  ASSERT_EQ(board.featureLumps.size(), 3u);

  XK::Lump* city = board.cityModels[0];
  EXPECT_EQ(city->parent, board.GetCountryRecord(0, 0)->lump);
  EXPECT_TRUE(city->flags & XK::XK_LUMP_FLAG_NO_PICK);
  EXPECT_TRUE(Hidden(city, "ActiveLights"));
  EXPECT_FALSE(Hidden(city, "gate"));
  // No anchor: the model is raised to the bottom of the tile, which lies near the ground.
  EXPECT_NEAR(city->local.t.y, 0.0f, 0.01f);

  // A capital is shown lit.
  EXPECT_FALSE(Hidden(board.capitalModels[0], "flame_top"));
  EXPECT_EQ(board.capitalModels[0]->parent, board.GetCountryRecord(1, 1)->lump);

  XK::Lump* crypt = board.featureLumps[2];
  EXPECT_EQ(crypt->parent, board.GetCountryRecord(1, 0)->lump);
  EXPECT_TRUE(Hidden(crypt, "glow"));

  // The airfield pool: on the map, a width to the left and to the right, twice.
  ASSERT_EQ(board.airfieldPool.size(), 6u);
  const float expected[3] = {1.0f, 1.0f - board.mapWidth, 1.0f + board.mapWidth};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(board.airfieldPool[i]->local.t.x, expected[i % 3], 1e-4f);
    EXPECT_EQ(board.airfieldPool[i]->parent, nullptr);
  }
}

TEST_F(FeatureModelTest, AWrappingMapShowsEachModelOnTheCountryAndBothCopies)
{
  ASSERT_EQ(Load("maps/Earth_Modern_map"), BOARD_LOAD_OK);
  ASSERT_EQ(board.cityModels.size(), 3u);
  XK::Lump* country = board.GetCountryRecord(0, 0)->lump;
  EXPECT_EQ(board.cityModels[0]->parent, BoardFindChild(country, kLeftCopyName));
  EXPECT_EQ(board.cityModels[1]->parent, country);
  EXPECT_EQ(board.cityModels[2]->parent, BoardFindChild(country, kRightCopyName));
  EXPECT_EQ(board.capitalModels.size(), 3u);
}

TEST_F(FeatureModelTest, ACapitalStandsOnTheCityAnchorAndAMissingSceneChangesNothing)
{
  ASSERT_EQ(Load("maps/plain_map"), BOARD_LOAD_OK);
  CGFX_CountryRecord* record = board.GetCountryRecord(0, 1);
  XK::Lump* anchor = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "city");
  anchor->local.t = {3.0f, 0.5f, 1.0f};
  XK::Lump_AttachToParent(anchor, record->lump);

  Board().GetCountry(0, 1).PlaceCapital(1);
  board.PlaceCapitalModel(0, 1);
  ASSERT_EQ(board.capitalModels.size(), 2u);
  XK::Lump* capital = board.capitalModels[1];
  EXPECT_EQ(capital->parent, anchor);
  EXPECT_EQ(anchor->parent, record->lump);
  EXPECT_NEAR(anchor->local.t.y, 0.0f, 0.01f);
  EXPECT_TRUE(anchor->flags & XK::XK_LUMP_FLAG_NO_PICK);

  // Player 0 has no capital folder: nothing is placed and the country keeps its copies.
  const int children = XK::Lump_CountChildren(record->lump);
  Board().GetCountry(0, 1).PlaceCapital(0);
  board.PlaceCapitalModel(0, 1);
  EXPECT_EQ(board.capitalModels.size(), 2u);
  EXPECT_EQ(XK::Lump_CountChildren(record->lump), children);
  EXPECT_NE(BoardFindChild(record->lump, kLeftCopyName), nullptr);
  // Indices outside the board are ignored.
  board.PlaceCapitalModel(7, 0);
  EXPECT_EQ(board.capitalModels.size(), 2u);
}

} // namespace
} // namespace BoardTest
