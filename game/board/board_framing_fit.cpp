// A framing kept clear of the HUD: the attack choice's view of the source and its targets and
// the view of another player's battle keep their direction, but stand no closer than the
// player's own closest zoom and far enough back, and aside, that every framed country's troop
// label (with half its badge) lies in the part of the picture the HUD leaves free. Where no such
// view lies below the overview's height, the overview is taken: it shows every country.

#include <algorithm>

#include "game/board/board_hud_fit.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"

void CGFX_Board::KeepFramedLabelsBesideHud(const std::vector<const CGFX_CountryRecord*>& countries)
{
  CGFX_InGameCamera* camera = m_camera.get();
  if (!camera || countries.empty() || !countries.front())
    return;
  const XK::xkV3 eye = camera->GetTargetPosition(), at = camera->GetTargetLookAt();
  const float height = eye.y;
  if (!(height > 0.0f))
    return;
  CBoardHudFit fit(GetViewport(), {(eye.x - at.x) / height, 1.0f, (eye.z - at.z) / height});
  if (!fit.Ready())
    return;
  // Each country at its copy nearest the first (where the map wraps).
  const float nearX = countries.front()->centre.x;
  for (const CGFX_CountryRecord* record : countries) {
    if (!record || !(record->troop || record->lump))
      continue;
    XK::xkV3 point = BoardLabelPoint(*record);
    point.x += WrapShift(nearX, point.x);
    fit.AddLabel(point);
  }
  const float out = camera->GetZoomedOutHeight();
  float h = 0.0f, x = at.x, z = at.z;
  if (fit.Empty() || !fit.Lowest(std::clamp(height, camera->GetZoomedInHeight(), out), out, &h, &x, &z)) {
    camera->ZoomAbout(at, out);
    return;
  }
  fit.Centre(out, &h, &x, &z);
  const XK::xkV3 fitted{x, 0.0f, z};
  camera->StartTransition({x + (eye.x - at.x) * h / height, h, z + (eye.z - at.z) * h / height}, fitted);
}
