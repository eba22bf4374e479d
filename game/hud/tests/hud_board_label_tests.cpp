// Where the HUD reads the board view's troop labels: the positions the board's last frame stored.
#include "game/hud/hud_board.h"

#include "game/board/gfx_board_pc.h"
#include "game/rules/country.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

std::pair<float, float> Pixels(const CGFX_Board_PC& board, EHudLabel label)
{
  float x = 0.0f, y = 0.0f;
  CGfxHudBoard::LabelPixels(board, label, &x, &y);
  return {x, y};
}

TEST(HudBoardLabels, EachLabelIsWhereTheBoardDrewIt)
{
  CGFX_Board_PC board(nullptr);
  CCountry selected;
  CCountry other;
  board.attackerLabelX = 300;
  board.attackerLabelY = 200;
  board.sourceLabelX = 820;
  board.sourceLabelY = 410;
  EXPECT_EQ(Pixels(board, EHudLabel::Attacker), std::make_pair(300.0f, 200.0f));
  EXPECT_EQ(Pixels(board, EHudLabel::Source), std::make_pair(820.0f, 410.0f));

  // The selected country's label counts while it is the one the frame drew for the selection.
  board.selectedLabel.x = 612.5f;
  board.selectedLabel.y = 344.0f;
  board.selectedLabel.country = &selected;
  EXPECT_EQ(Pixels(board, EHudLabel::Selected), std::make_pair(-50.0f, -50.0f)) << "nothing is selected";
  board.selectedCountryData = &selected;
  EXPECT_EQ(Pixels(board, EHudLabel::Selected), std::make_pair(612.5f, 344.0f));
  board.selectedCountryData = &other;
  EXPECT_EQ(Pixels(board, EHudLabel::Selected), std::make_pair(-50.0f, -50.0f)) << "a selection not drawn yet";
}

} // namespace
