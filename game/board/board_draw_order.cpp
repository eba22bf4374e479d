/*
 * Gives the whole background tree, root included, one large negative sort bias; null does nothing.
 */
#include "game/board/board_draw_order.h"

#include "engine/scene/lump.h"

namespace {

constexpr float kBackgroundSortBias = -1.0e6f;

} // namespace

void xk_Board_DrawBackgroundLast(XK::Lump* background)
{
  for (XK::Lump* lump = background; lump; lump = XK::Lump_NextInTree(lump, background))
    lump->sortBias = kBackgroundSortBias;
}
