#include "game/hud/hud_board.h"

#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"

CCountryRef CGfxHudBoard::GetSelectedCountry() const
{
  const CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr;
  if (!board) return {};
  return {board->selectedContinent, board->selectedCountry};
}

// The board view remembers only its current selection.
CCountryRef CGfxHudBoard::GetLastSelectedCountry() const { return GetSelectedCountry(); }

bool CGfxHudBoard::IsBoardReady() const
{
  const CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr;
  return board && board->boardReady;
}

void CGfxHudBoard::ClearSelection()
{
  CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr;
  if (!board) return;
  board->selectedContinent = -1;
  board->selectedCountry = -1;
}
