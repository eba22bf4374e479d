// A conquest spread and the winner's effect on the Proving Grounds board, drawn headless at
// 1280 x 720 (shots "board_gl_conquest_spread.png" and "board_gl_win_effect.png" beside the test
// binary, to be looked at): halfway through the spread the new owner's colour holds the side the
// attack came from while the far side still shows the old owner's; the winner's sparks stand over
// the board.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/render/text/font.h"
#include "engine/scene/lump.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/gl/board_gl_stage.h"
#include "game/rules/board.h"
#include "game/rules/tests/test_game.h"
#include "game/rules/turn_state.h"
#include "testsupport/temp_dir.h"

namespace BoardGl {
namespace {

// Red minus blue at a world point: the seats' plain colours are red (seat 0) and blue (seat 1).
float RedOverBlue(const Stage& stage, const Picture& picture, const XK::xkV3& point)
{
  XK::xkV2 pixel;
  EXPECT_TRUE(stage.Project(point, &pixel));
  float rgb[3];
  picture.At(int(pixel.x), int(pixel.y), rgb);
  return rgb[0] - rgb[2];
}

TEST(EffectsGl, AConquestSpreadsFromTheAttackedSideAndTheWinnerEffectStandsOverTheBoard)
{
  XK::Test::TempDir user;
  Stage stage((user.Path() / "user").string());
  if (!stage.Ok())
    GTEST_SKIP() << "no headless GL device or the board content is not built (" << XK_BOARD_VIEW_DATA << ")";
  CGFX_Board_PC* board = stage.LoadBoard("Proving_Grounds");
  ASSERT_NE(board, nullptr);

  // The two nearest countries: the attack comes from one into the other.
  CCountryRef from{-1, -1}, to{-1, -1};
  float best = std::numeric_limits<float>::max();
  for (const CGFX_ContinentRecord& a : board->continents)
    for (const CGFX_CountryRecord& p : a.countries)
      for (const CGFX_ContinentRecord& b : board->continents)
        for (const CGFX_CountryRecord& q : b.countries) {
          const float d = std::hypot(p.centre.x - q.centre.x, p.centre.z - q.centre.z);
          if (&p != &q && p.lump && q.lump && d < best) {
            best = d;
            from = {p.continentIndex, p.countryIndex};
            to = {q.continentIndex, q.countryIndex};
          }
        }
  ASSERT_GE(from.continent, 0);
  CGFX_CountryRecord& target = *board->GetCountryRecord(to);
  board->StartOwnerColourSpread(to, from, 1, 0, false);
  // Halfway: two frames of 0.5 s of the 2 s spread (the shot's frame is the second).
  stage.Clock().step = 0.5f;
  stage.Step();
  Picture spread;
  ASSERT_TRUE(stage.Frame(&spread, std::string(XK_BOARD_GL_SHOTS) + "/board_gl_conquest_spread.png"));
  ASSERT_TRUE(target.colourLocked);
  const XK::xkV3 centre = target.centre;
  const XK::xkV3 attacker{target.attackerX, centre.y, target.attackerZ};
  const XK::xkV3 near{attacker.x + 0.25f * (centre.x - attacker.x), centre.y, attacker.z + 0.25f * (centre.z - attacker.z)};
  const XK::xkV3 far{centre.x + 0.6f * (centre.x - attacker.x), centre.y, centre.z + 0.6f * (centre.z - attacker.z)};
  EXPECT_GT(RedOverBlue(stage, spread, near), 0.1f) << "the attacker's colour has taken the near side";
  EXPECT_LT(RedOverBlue(stage, spread, far), -0.1f) << "the far side keeps the old owner's colour";

  // The game is over: the winner's sparks over the overview.
  stage.Clock().step = 0.1f;
  Picture before;
  ASSERT_TRUE(stage.Frame(&before));
  board->winnerEffect = BoardLoadScene("\\Effects\\win_red", "the win effect");
  ASSERT_NE(board->winnerEffect, nullptr) << "board_builder writes the win effects";
  XK::Lump* effect = board->winnerEffect;
  for (int i = 0; i < 15 && !board->winEffectShown; ++i) {
    board->OnGameOver();
    stage.Step();
  }
  ASSERT_TRUE(board->winEffectShown);
  EXPECT_EQ(effect->parent, board->mapModel);
  for (int i = 0; i < 5; ++i) {
    board->OnGameOver();
    stage.Step();
  }
  Picture after;
  ASSERT_TRUE(stage.Frame(&after, std::string(XK_BOARD_GL_SHOTS) + "/board_gl_win_effect.png"));
  XK::xkV2 pixel;
  ASSERT_TRUE(stage.Project(BoardWorldPosition(effect), &pixel));
  int changed = 0;
  for (int y = int(pixel.y) - 120; y < int(pixel.y) + 20; y += 4)
    for (int x = int(pixel.x) - 60; x < int(pixel.x) + 60; x += 4) {
      float a[3], b[3];
      before.At(x, y, a);
      after.At(x, y, b);
      changed += std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) > 0.15f;
    }
  EXPECT_GT(changed, 20) << "sparks over the effect's place";
  // The board releases its win effects only: this one is the test's.
  XK::Lump_Unlink(effect);
  board->winnerEffect = nullptr;
  BoardReleaseLump(&effect);
}

// The share of a square of 21 pixels round a label point that is the badge's dark plate.
float PlateShare(const Picture& picture, int x, int y)
{
  int dark = 0, all = 0;
  for (int dy = -10; dy <= 10; ++dy)
    for (int dx = -10; dx <= 10; ++dx) {
      float rgb[3];
      picture.At(x + dx, y + dy, rgb);
      ++all;
      dark += rgb[0] <= 0.19f && rgb[1] <= 0.19f && rgb[2] <= 0.19f ? 1 : 0;
    }
  return float(dark) / float(all);
}

// A conquered country's badge fades from its old owner's to its new owner's and stays a badge
// all the way: its dark plate holds round its label point in every frame of the fade, as in the
// frame before the conquest (shot "board_gl_badge_fade.png", halfway through the fade).
TEST(EffectsGl, AConqueredCountrysBadgeKeepsItsPlateThroughItsOwnersFade)
{
  XK::Test::TempDir user;
  Stage stage((user.Path() / "user").string());
  if (!stage.Ok())
    GTEST_SKIP() << "no headless GL device or the board content is not built (" << XK_BOARD_VIEW_DATA << ")";
  const std::filesystem::path boards = std::filesystem::path(XK_CONTENT_DIR) / "DATA_CORE/DATA_ALL_PLATFORMS/Board";
  TestGame::CFixture game(2, {});
  CBoard& rules = game.Board();
  ASSERT_TRUE(game.LoadAndDeal(boards / "Proving_Grounds.txt", boards / "Proving_Grounds_continents.txt"));
  game.Player(0).SetTurnState(TURNSTATE_ATTACK);
  CGFX_Board_PC* board = stage.LoadBoard("Proving_Grounds", &game.Game());
  ASSERT_NE(board, nullptr);
  stage.DrawLabelsOf(&rules, XK::xk_Font_GetDefault());
  stage.Clock().step = 0.05f;
  ASSERT_TRUE(stage.Frame());
  // The conquered country: the first of the second player's with its label in view.
  const auto pointOf = [&](const CCountryRef& ref, int* x, int* y) {
    for (const CGFX_Board_PC::LabelPoint& p : board->labelPoints)
      if (p.continent == ref.continent && p.country == ref.country) {
        *x = int(p.x), *y = int(p.y);
        return p.x >= 10.0f && p.y >= 10.0f && p.x < float(kWidth - 10) && p.y < float(kHeight - 10);
      }
    return false;
  };
  CCountryRef target{-1, -1}, source{-1, -1};
  int x = 0, y = 0;
  for (int c = 0; c < rules.GetNumContinents(); ++c)
    for (int k = 0; k < rules.GetContinent(c).GetNumCountries(); ++k) {
      const int owner = rules.GetCountry(c, k).GetOwner();
      if (owner == 0 && !source.IsValid())
        source = {c, k};
      if (owner == 1 && !target.IsValid() && pointOf({c, k}, &x, &y))
        target = {c, k};
    }
  ASSERT_TRUE(target.IsValid() && source.IsValid());
  Picture before;
  ASSERT_TRUE(stage.Frame(&before));
  const float held = PlateShare(before, x, y);
  ASSERT_GT(held, 0.2f) << "no plate at the label before the conquest";

  CCountry& conquered = rules.GetCountry(target.continent, target.country);
  conquered.RememberOwner();
  conquered.SetOwner(0);
  board->StartOwnerColourSpread(target, source, 1, 0, false);
  // The fade lasts 0.6 s from the spread's second frame: frames of 0.05 s cover it.
  for (int frame = 0; frame < 16; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame) + " of the conquest");
    Picture picture;
    ASSERT_TRUE(stage.Frame(&picture, frame == 6 ? std::string(XK_BOARD_GL_SHOTS) + "/board_gl_badge_fade.png" : std::string()));
    ASSERT_TRUE(pointOf(target, &x, &y));
    EXPECT_GT(PlateShare(picture, x, y), 0.2f) << "the land shows through the badge's plate at " << x << "," << y;
  }
}

} // namespace
} // namespace BoardGl
