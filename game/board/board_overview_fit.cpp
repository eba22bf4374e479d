// The overview framed beside the HUD: the zoomed-out camera is placed as low as it may be with
// every country's label point (and half its badge) and the land's edges in the part of the view
// the HUD leaves free (board_hud_fit.h), the land centred top to bottom and midway across. A map
// that wraps round is framed on its own countries, wholly left of the turn panel.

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
  // The land's edges keep clear of the HUD as well: the corners of every country's own box, so
  // the sea round the land takes no room (and a wrapping map is framed on its own countries).
  for (const CGFX_ContinentRecord& continent : continents)
    for (const CGFX_CountryRecord& record : continent.countries) {
      XK::xkBox box;
      if (GetCountryBounds(record.lump, &box))
        for (const float x : {box.min.x, box.max.x})
          for (const float z : {box.min.z, box.max.z})
            fit.AddEdge({x, 0.0f, z});
    }
  // A map that wraps stands whole left of the panel: its east coast never runs under it.
  if (wrapAround)
    fit.KeepEdgesBesidePanel();
  if (!fit.Ready() || !camera || fit.Empty()) {
    xk_Log_Printf("BOARD: the overview keeps the map's camera: no view or no countries\n");
    return false;
  }
  const float out = camera->GetZoomedOutHeight(), in = camera->GetZoomedInHeight();
  const XK::xkV3 middle = fit.Middle();
  float h = out, x = middle.x, z = middle.z;
  const bool fits = fit.LowestCentred(std::max(out * kLowest, in * 1.05f), out * kHighest, &h, &x, &z);
  camera->SetOverview(h, x, z);
  xk_Log_Printf("BOARD: the overview stands beside the HUD at height %.2f over (%.2f, %.2f)%s\n", h, x, z,
                fits ? "" : "; some labels lie outside the free part");
  return fits;
}
