#include "game/app/halden_board_view.h"

#include "game/app/halden.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"

void CHaldenBoardView::StartDiceAnimation()
{
  CGFX* gfx = m_app.GetGFX();
  if (CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr)
    board->StartDiceAnimation();
}
