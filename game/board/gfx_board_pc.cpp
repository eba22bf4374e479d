#include "game/board/gfx_board_pc.h"

#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/board/gfx.h"

bool CGFX_Board_PC::LoadBoard(CGame* game, const char* boardFile)
{
  return LoadMap(game, boardFile) == BOARD_LOAD_OK;
}

void CGFX_Board_PC::UpdateFrame(CBoard*)
{
  XK::Viewport* viewport = GetViewport();
  if (mapModel && viewport && viewport->scene && mapModel->parent != viewport->scene)
    XK::Lump_AttachToParent(mapModel, viewport->scene);
  UpdateCamera();
  if (boardReady)
    UpdateHover();
}

int CGFX_Board_PC::Draw(CBoard* board, XK::Font* font)
{
  if (gfx)
    gfx->MakeViewportCurrent();
  DrawCountryLabels(board, font);
  UpdateCountryLooks();
  return 0;
}
