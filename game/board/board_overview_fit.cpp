// The overview framed beside the HUD: the zoomed-out camera is placed as low as it may be with
// every country's label point (and half its badge) and the land's edges in the part of the view
// the HUD leaves free (board_hud_fit.h). A map that wraps round is framed on its own width.

#include <algorithm>

#include "engine/foundation/log/log.h"
#include "game/board/board_hud_fit.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"

namespace {

// The heights tried, as parts of the map's own zoomed-out height.
constexpr float kLowest = 0.6f;
constexpr float kHighest = 1.6f;

} // namespace

bool CGFX_Board::FitOverviewBesideHud()
{
  CGFX_InGameCamera* camera = m_camera.get();
  CBoardHudFit fit(GetViewport(), {0.0f, 1.0f, -CGFX_InGameCamera::kTilt});
  for (const CGFX_ContinentRecord& continent : continents)
    for (const CGFX_CountryRecord& record : continent.countries)
      if (record.troop || record.lump)
        fit.AddLabel(BoardLabelPoint(record));
  // The land's edges keep clear of the HUD as well (a wrapping map's land runs on past its
  // edges: its countries alone are framed).
  if (!wrapAround && mapMaxX > mapMinX && mapMaxZ > mapMinZ)
    for (const float x : {mapMinX, 0.5f * (mapMinX + mapMaxX), mapMaxX})
      for (const float z : {mapMinZ, 0.5f * (mapMinZ + mapMaxZ), mapMaxZ})
        fit.AddEdge({x, 0.0f, z});
  if (!fit.Ready() || !camera || fit.Empty()) {
    xk_Log_Printf("BOARD: the overview keeps the map's camera: no view or no countries\n");
    return false;
  }
  const float out = camera->GetZoomedOutHeight(), in = camera->GetZoomedInHeight();
  const XK::xkV3 middle = fit.Middle();
  float h = out, x = middle.x, z = middle.z;
  const bool fits = fit.Lowest(std::max(out * kLowest, in * 1.05f), out * kHighest, &h, &x, &z);
  if (fits)
    fit.Centre(out * kHighest, &h, &x, &z);
  camera->SetOverview(h, x, z);
  xk_Log_Printf("BOARD: the overview stands beside the HUD at height %.2f over (%.2f, %.2f)%s\n", h, x, z,
                fits ? "" : "; some labels lie outside the free part");
  return fits;
}
