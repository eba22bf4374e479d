// Country looks: each country's own materials, the colour in their constants, the fade of the
// wrap copies, the colour lock, flash and dim colours.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "game/board/gfx_board_local.h"
#include "game/board/tests/board_fixture.h"

namespace BoardTest {
namespace {

using CountryLooksTest = CBoardFixture;

// Puts the channels in the order red, green, blue, alpha, so that a colour compares directly with
// what Constant returns; index 3 is therefore the alpha in the tests below.
std::vector<float> Values(const XK::FloatColour& colour) { return {colour.red, colour.green, colour.blue, colour.alpha}; }

TEST(BoardCopyFade, OpaqueNearTheHomeAndGoneBeyondOneAndAHalfWidths)
{
  // The values fit 1.5 minus the distance in map widths, held between 0 and 1. A copy at 10 with
  // the home at 2.5 is 0.75 widths away and gives 0.75; at half a width or less it is 1, from one
  // and a half widths on it is 0. A width of zero gives 0 instead of a division by zero.
  struct Case {
    float copyX, homeX, width, expected;
  } const cases[] = {
      {-10.0f, 0.0f, 10.0f, 0.5f}, {10.0f, 0.0f, 10.0f, 0.5f},  {4.0f, 0.0f, 10.0f, 1.0f},
      {-5.0f, 0.0f, 10.0f, 1.0f},  {15.0f, 0.0f, 10.0f, 0.0f},  {-20.0f, 0.0f, 10.0f, 0.0f},
      {10.0f, 2.5f, 10.0f, 0.75f}, {3.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.copyX << " from " << c.homeX << " width " << c.width);
    EXPECT_NEAR(xk_Board_CopyFade(c.copyX, c.homeX, c.width), c.expected, 1e-5f);
  }
}

TEST_F(CountryLooksTest, EachCountryHasItsOwnMaterialsShowingItsColour)
{
  ASSERT_EQ(board.LoadMap(nullptr, WriteStandardMap("maps/plain_map").c_str()), BOARD_LOAD_OK);
  // Both sets run across all countries: a material or name shared by two countries, or by a
  // country and its copy, makes insert report false.
  std::set<const XK::Material*> seen;
  std::set<std::string> names;
  for (const CGFX_ContinentRecord& continent : board.continents) {
    for (const CGFX_CountryRecord& record : continent.countries) {
      for (XK::Material* material : {record.material, record.leftMaterial, record.rightMaterial}) {
        ASSERT_NE(material, nullptr);
        EXPECT_NE(material, TileMaterial());
        EXPECT_TRUE(seen.insert(material).second);
        EXPECT_TRUE(names.insert(material->GetName()).second) << material->GetName();
      }
      // The tile draws with the country's copy, each wrap copy's tile with its own.
      EXPECT_EQ(record.border->materialOverride, record.material);
      // The override set on the tile goes together with this flag, so both are checked.
      EXPECT_TRUE(record.border->flags & XK::XK_LUMP_FLAG_FORCE_MATERIAL);
      // Copies keep the names of the lumps they were made from, so the copy's tile is found by the
      // original tile's name.
      XK::Lump* leftTile = BoardFindChild(BoardFindChild(record.lump, kLeftCopyName), record.border->name);
      ASSERT_NE(leftTile, nullptr);
      EXPECT_EQ(leftTile->materialOverride, record.leftMaterial);
      // The country colour is written to two constants, and both must start at the default;
      // setting only one would leave the two out of step.
      EXPECT_EQ(Constant(record.material, "originalColour"), Values(board.defaultCountryColour));
      EXPECT_EQ(Constant(record.material, "attackersColour"), Values(board.defaultCountryColour));
    }
  }
  // The source material itself is left as it was.
  EXPECT_EQ(Constant(TileMaterial(), "originalColour"), (std::vector<float>{0, 0, 0, 0}));
}

// The fade is worked out when a colour is set, so each part of the test moves the home first and
// sets a colour afterwards.
TEST_F(CountryLooksTest, CopiesFadeWithTheirDistanceFromTheHomeAndTheLockHoldsTheShownColour)
{
  ASSERT_EQ(board.LoadMap(nullptr, WriteStandardMap("maps/plain_map").c_str()), BOARD_LOAD_OK);
  CGFX_CountryRecord* record = board.GetCountryRecord(0, 0);
  // Country lumps are world-space at X 0 (their tiles hold the position); with the home on the
  // country each copy is one map width away.
  board.homeTargetX = record->lump->local.t.x;
  board.SetCountryColour(record, board.markColour);
  EXPECT_EQ(Constant(record->material, "originalColour"), Values(board.markColour));
  // The left copy is 10 from the home on a map 10 wide, one width away, so its alpha is 1.5 - 1 =
  // 0.5.
  EXPECT_NEAR(Constant(record->leftMaterial, "originalColour")[3], 0.5f, 1e-5f);
  EXPECT_NEAR(Constant(record->rightMaterial, "attackersColour")[3], 0.5f, 1e-5f);
  // The fade goes into the alpha alone; red stays at the full value of the colour set.
  EXPECT_NEAR(Constant(record->leftMaterial, "originalColour")[0], board.markColour.red, 1e-6f);

  // With the home at 12 the right copy at 10 is 0.2 widths away and opaque, while the left one at
  // -10 is 2.2 widths away and gone.
  board.homeTargetX = record->lump->local.t.x + 12.0f;
  board.SetCountryColour(record, board.whiteColour);
  EXPECT_NEAR(Constant(record->rightMaterial, "originalColour")[3], 1.0f, 1e-5f);
  EXPECT_NEAR(Constant(record->leftMaterial, "originalColour")[3], 0.0f, 1e-5f);

  // A locked country still records the new colour in its record, but its material constants keep
  // the white set before. The two may therefore differ while the lock is on.
  record->colourLocked = true;
  board.SetCountryColour(record, board.dimColour);
  EXPECT_EQ(Values(record->colour), Values(board.dimColour));
  EXPECT_EQ(Constant(record->material, "originalColour"), Values(board.whiteColour));

  // Every country one colour ignores the lock and leaves the copies alone.
  board.SetAllCountriesColour(board.markColour);
  EXPECT_EQ(Constant(record->material, "originalColour"), Values(board.markColour));
  // The right copy still has the white from the earlier SetCountryColour, so code that needs the
  // copies recoloured has to use that call instead.
  EXPECT_NEAR(Constant(record->rightMaterial, "originalColour")[0], board.whiteColour.red, 1e-6f);
}

// Sets the flags straight on the records and lets the update turn them into colours: flashed gives
// white, dimmed gives the dim colour, neither gives the default.
TEST_F(CountryLooksTest, FlashedAndDimmedCountriesTakeTheirColours)
{
  ASSERT_EQ(board.LoadMap(nullptr, WriteStandardMap("maps/plain_map").c_str()), BOARD_LOAD_OK);
  CGFX_CountryRecord* flashed = board.GetCountryRecord(0, 0);
  CGFX_CountryRecord* dimmed = board.GetCountryRecord(1, 2);
  CGFX_CountryRecord* plain = board.GetCountryRecord(1, 0);
  flashed->flashed = true;
  dimmed->dimmed = true;
  board.UpdateCountryLooks();
  EXPECT_EQ(Values(flashed->colour), Values(board.whiteColour));
  EXPECT_EQ(Values(dimmed->colour), Values(board.dimColour));
  EXPECT_EQ(Values(plain->colour), Values(board.defaultCountryColour));
  // In this flash style the flashed country's material shows the mark colour, not the white that
  // UpdateCountryLooks put in its record.
  board.flashStyle = 3;
  board.UpdateCountryStates();
  EXPECT_EQ(Constant(flashed->material, "originalColour"), Values(board.markColour));
}

// Indices written one after the other without a separator would both read 111 here, and two
// countries would then answer to one material name.
TEST(BoardMaterialNames, CountryMaterialNamesKeepTheIndicesApart)
{
  // Continent 1 country 11 and continent 11 country 1 once shared a name.
  EXPECT_NE(xk_Board_CountryMaterialName(1, 11, ""), xk_Board_CountryMaterialName(11, 1, ""));
  // The suffix has to be part of the name, because one country has a main, a left and a right
  // material.
  EXPECT_NE(xk_Board_CountryMaterialName(1, 1, "_left"), xk_Board_CountryMaterialName(1, 1, "_right"));
}

} // namespace
} // namespace BoardTest
