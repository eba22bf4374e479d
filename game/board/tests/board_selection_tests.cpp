// The board's selection and marks: the highlight with its continent border, the flash timer kept
// for a repeated selection, the map pause, the feature flashes and the feature queries.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/lump.h"
#include "game/board/tests/board_input_fixture.h"
#include "game/rules/decision.h"
#include "game/rules/turn_state.h"

namespace BoardTest {
namespace {

class BoardSelectionTest : public CBoardInputFixture {
protected:
  void SetUp() override
  {
    CBoardInputFixture::SetUp();
    CBoard& rules = game.Board();
    rules.GetCountry(0, 0).SetFeature(EMapFeature::FirstDam);
    rules.GetCountry(1, 1).SetFeature(EMapFeature::SecondDam);
    rules.GetCountry(1, 2).SetFeature(EMapFeature::FloodPlain);
    Own(0, 0, 0, 2);
    Own(0, 1, 0, 2);
    Own(1, 0, 1, 2);
    Own(1, 1, 1, 2);
    Own(1, 2, 1, 2);
    Load(WriteStandardMap("maps/selection_map"));
    Play(TURNSTATE_ATTACK);
  }
  bool BorderShown(int continent) { return board.continents[size_t(continent)].border->flags & XK::XK_LUMP_FLAG_ACTIVE; }
};

TEST_F(BoardSelectionTest, SelectingHighlightsAndShowsTheContinentBorderUnlessItFlashes)
{
  ASSERT_NE(board.continents[0].border, nullptr);
  EXPECT_FALSE(BorderShown(0));
  board.SelectCountry(board.GetCountryRecord(0, 1));
  EXPECT_EQ(board.GetSelectedCountry(), &game.Board().GetCountry(0, 1));
  EXPECT_EQ(board.highlightedLump, board.GetCountryRecord(0, 1)->lump);
  EXPECT_TRUE(BorderShown(0));

  // The same record again keeps the flash timer running; another restarts it.
  board.flashTimer = 90.0f;
  board.SelectCountry(board.GetCountryRecord(0, 1));
  EXPECT_FLOAT_EQ(board.flashTimer, 90.0f);
  board.SelectCountry(board.GetCountryRecord(1, 0));
  EXPECT_FLOAT_EQ(board.flashTimer, 0.0f);
  EXPECT_FALSE(BorderShown(0));

  // Clearing keeps the last selection for the HUD.
  board.ClearSelection();
  EXPECT_EQ(board.GetSelectedCountry(), nullptr);
  EXPECT_EQ(board.GetLastSelectedCountry(), &game.Board().GetCountry(1, 0));
  EXPECT_EQ(board.highlightedLump, nullptr);

  board.FlashContinent(0);
  board.SelectCountry(board.GetCountryRecord(0, 0));
  EXPECT_FALSE(BorderShown(0));
}

TEST_F(BoardSelectionTest, TheMapPauseKeepsALocalHumansSelectionClearWhileTheCameraRests)
{
  board.SetSelectionPause(true);
  board.SelectCountry(board.GetCountryRecord(0, 1));
  EXPECT_EQ(board.selectedCountry, -1);
  // Once the pause is lifted the first selection takes and the fresh byte goes.
  board.selectionPaused = false;
  board.SelectCountry(board.GetCountryRecord(0, 1));
  EXPECT_EQ(board.selectedCountry, 1);
  EXPECT_FALSE(board.selectionPauseFresh);
}

TEST_F(BoardSelectionTest, FeatureFlashesMarkTheirCountriesAndDimTheRest)
{
  board.FlashDamCountries(true);
  // Either dam counts.
  EXPECT_TRUE(board.GetCountryRecord(0, 0)->flashed);
  EXPECT_TRUE(board.GetCountryRecord(1, 1)->flashed);
  EXPECT_TRUE(board.GetCountryRecord(0, 1)->dimmed);
  EXPECT_EQ(board.flashStyle, 3);
  // The lava-plain flash leaves the others undimmed.
  board.FlashLavaPlainCountries(true);
  EXPECT_FALSE(board.GetCountryRecord(0, 1)->dimmed);
  EXPECT_FALSE(board.GetCountryRecord(0, 0)->flashed);
  board.ClearFlashes();
  EXPECT_FALSE(board.GetCountryRecord(1, 1)->flashed);

  std::vector<CCountryRef> found;
  EXPECT_EQ(board.CollectFeatureCountries(&found, 10, -1), 2);
  EXPECT_EQ(board.CollectFeatureCountries(&found, 10, 1), 1);
  EXPECT_EQ(found.back(), (CCountryRef{1, 1}));
  // Kinds the board never flashes by find nothing, even where the country has them.
  for (int kind : {3, 7, 8, 9, 11, 12, 15, 16, 17})
    EXPECT_EQ(board.CollectFeatureCountries(&found, kind, -1), 0) << kind;
  EXPECT_EQ(board.GetCountryFeature(0, 0), 10);
  EXPECT_TRUE(board.IsContinentOwnedBy(1, 1));
  EXPECT_FALSE(board.IsContinentOwnedBy(1, 0));
}

TEST_F(BoardSelectionTest, TurnQueriesFollowTheHumansSourceAndSelection)
{
  EXPECT_FALSE(board.IsAttackSelect());
  ASSERT_TRUE(Human().SelectOwnCountry(0, 1));
  EXPECT_TRUE(board.IsAttackSelect());

  Play(TURNSTATE_MOVE);
  EXPECT_FALSE(board.IsMoveSelect());
  Human().BeginMove()->SetFromCountry({0, 1});
  EXPECT_TRUE(board.IsMoveSelect());
  Play(TURNSTATE_DEFEND);
  EXPECT_FALSE(board.CanZoom());
}

} // namespace
} // namespace BoardTest
