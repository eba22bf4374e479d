// A game's board view built again over the same game, as a saved game's load builds it, draws
// every country as the view that watched the game did: its owner's colour, its feature models
// standing and shown, its freeze and its troop badge. The board is Proving Grounds, which holds
// every kind of feature, with Kelpstrand (barracks) frozen as a freeze in play leaves it; the
// freezer's next turn takes the ice away again.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/render/text/font.h"
#include "engine/scene/lump.h"
#include "game/board/board_asset_names.h"
#include "game/board/board_country_draw.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/tests/gl/board_gl_stage.h"
#include "game/rules/board.h"
#include "game/rules/tests/test_game.h"
#include "game/rules/turn_state.h"
#include "testsupport/temp_dir.h"

namespace BoardGl {
namespace {

struct CountryDraw {
  int owner = -1;
  CBoardCountryDraw drawn;
  bool operator==(const CountryDraw&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CountryDraw& c)
{
  const CBoardCountryDraw& d = c.drawn;
  return out << "owner " << c.owner << " colour " << d.red << "," << d.green << "," << d.blue << " models " << d.modelsShown
             << (d.frozen ? " frozen" : "") << (d.badge ? " badge " : " no badge ") << d.figure;
}

std::map<std::string, CountryDraw> DrawState(CGFX_Board_PC& board, CBoard& rules)
{
  std::map<std::string, CountryDraw> out;
  for (CGFX_ContinentRecord& continent : board.continents)
    for (CGFX_CountryRecord& record : continent.countries) {
      const CCountry& country = rules.GetCountry(record.continentIndex, record.countryIndex);
      out[country.GetNameId()] = {country.GetOwner(), BoardCountryDraw(board, record)};
    }
  return out;
}

CCountryRef FindCountry(const CBoard& rules, const std::string& nameId)
{
  for (int c = 0; c < rules.GetNumContinents(); ++c)
    for (int k = 0; k < rules.GetContinent(c).GetNumCountries(); ++k)
      if (rules.GetCountry(c, k).GetNameId() == nameId)
        return {c, k};
  return {-1, -1};
}

const std::filesystem::path kBoards = std::filesystem::path(XK_CONTENT_DIR) / "DATA_CORE/DATA_ALL_PLATFORMS/Board";

TEST(LoadedBoardGl, EveryCountryIsDrawnAsBeforeWhenTheBoardIsBuiltAgainOverTheGame)
{
  XK::Test::TempDir user;
  Stage stage((user.Path() / "user").string());
  if (!stage.Ok())
    GTEST_SKIP() << "no headless GL device or the board content is not built (" << XK_BOARD_VIEW_DATA << ")";
  TestGame::CFixture game(3, {});
  CBoard& rules = game.Board();
  ASSERT_TRUE(game.LoadAndDeal(kBoards / "Proving_Grounds.txt", kBoards / "Proving_Grounds_continents.txt"));
  const CCountryRef kelpstrand = FindCountry(rules, "COUNTRY_KELPSTRAND");
  ASSERT_TRUE(kelpstrand.IsValid());
  ASSERT_TRUE(rules.GetCountry(kelpstrand.continent, kelpstrand.country).HasBarracks());
  CInGamePlayer& mover = game.Player(0);
  mover.SetTurnState(TURNSTATE_ATTACK);

  // The view that watched the game: the freeze is shown as play shows it, then the board rests.
  CGFX_Board_PC* board = stage.LoadBoard("Proving_Grounds", &game.Game());
  ASSERT_NE(board, nullptr);
  stage.DrawLabelsOf(&rules, XK::xk_Font_GetDefault());
  ASSERT_TRUE(stage.Frame());
  mover.BeginFreezeTerritory();
  mover.SetPendingFreezeCountry(kelpstrand);
  board->ShowFreezeEffect();
  rules.FreezeCountry(kelpstrand, mover.GetIndex());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(stage.Frame());
  const std::map<std::string, CountryDraw> before = DrawState(*board, rules);

  // The view a load builds over the same game.
  board = stage.LoadBoard("Proving_Grounds", &game.Game());
  ASSERT_NE(board, nullptr);
  board->LoadFeatureModels();
  stage.DrawLabelsOf(&rules, XK::xk_Font_GetDefault());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(stage.Frame(nullptr));
  Picture shot;
  ASSERT_TRUE(stage.Frame(&shot, std::string(XK_BOARD_GL_SHOTS) + "/board_gl_loaded.png"));
  const std::map<std::string, CountryDraw> after = DrawState(*board, rules);

  ASSERT_EQ(before.size(), after.size());
  for (const auto& [name, drawn] : before) {
    SCOPED_TRACE(name);
    EXPECT_EQ(after.at(name), drawn);
    EXPECT_TRUE(drawn.drawn.badge) << "an owned country's badge is drawn without the pointer on it";
  }
  const CountryDraw& frozen = after.at("COUNTRY_KELPSTRAND");
  EXPECT_TRUE(frozen.drawn.frozen);
  EXPECT_GT(frozen.drawn.modelsShown, 0) << "the barracks stand on the frozen country";
}

TEST(ThawedBoardGl, AThawedCountryLosesItsIce)
{
  XK::Test::TempDir user;
  Stage stage((user.Path() / "user").string());
  if (!stage.Ok())
    GTEST_SKIP() << "no headless GL device or the board content is not built (" << XK_BOARD_VIEW_DATA << ")";
  // The program's board view hands the game's thaw to the board as this one does.
  struct ThawingView : IBoardView {
    CGFX_Board_PC* board = nullptr;
    void ThawCountry(const CCountryRef& country) override { board->RemoveFrozenLook(country); }
  } view;
  TestGame::CFixture game(3, {}, GAMETYPE_WORLD_CONQUEST, nullptr, nullptr, {}, &view);
  CBoard& rules = game.Board();
  ASSERT_TRUE(game.LoadAndDeal(kBoards / "Proving_Grounds.txt", kBoards / "Proving_Grounds_continents.txt"));
  const CCountryRef kelpstrand = FindCountry(rules, "COUNTRY_KELPSTRAND");
  ASSERT_TRUE(kelpstrand.IsValid());
  view.board = stage.LoadBoard("Proving_Grounds", &game.Game());
  ASSERT_NE(view.board, nullptr);
  CInGamePlayer& mover = game.Player(0);
  mover.SetTurnState(TURNSTATE_ATTACK);
  mover.BeginFreezeTerritory();
  mover.SetPendingFreezeCountry(kelpstrand);
  view.board->ShowFreezeEffect();
  rules.FreezeCountry(kelpstrand, mover.GetIndex());
  ASSERT_TRUE(stage.Frame());
  XK::Lump* country = view.board->GetCountryRecord(kelpstrand)->lump;
  ASSERT_NE(XK::Lump_FindByName(country, kBoardFrozenEffectCopy), nullptr);

  rules.ThawCountriesFrozenBy(mover.GetIndex());
  ASSERT_TRUE(stage.Frame());
  EXPECT_FALSE(rules.GetCountry(kelpstrand.continent, kelpstrand.country).IsFrozen());
  EXPECT_EQ(XK::Lump_FindByName(country, kBoardFrozenEffectCopy), nullptr);
}

} // namespace
} // namespace BoardGl
