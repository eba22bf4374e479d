// Finding the country under a point of the screen.

#include "game/board/gfx_board.h"

#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/board/gfx.h"

XK::Lump* CGFX_Board::PickLump(XK::xkV2 point)
{
  XK::Viewport* viewport = gfx ? gfx->GetViewport() : nullptr;
  if (!mapModel || !viewport || !viewport->scene)
    return nullptr;
  float distance = 0.0f;
  XK::Lump* hit = nullptr;
  const float x = float(int(point.x)), y = float(int(point.y));
  if (!XK::xk_Viewport_Pick(viewport, x, y, 0, viewport->scene, &distance, &hit))
    return nullptr;
  return hit;
}

bool CGFX_Board::PickCountry(XK::xkV2 point)
{
  XK::Lump* hit = PickLump(point);
  if (!hit)
    return false;
  // A tile of a wrap copy hangs one level deeper (country, copy, tile): the walk up finds its
  // country all the same.
  for (XK::Lump* lump = hit; lump && lump != mapModel; lump = lump->parent) {
    for (CGFX_ContinentRecord& continent : continents) {
      for (CGFX_CountryRecord& record : continent.countries) {
        if (record.lump == lump) {
          selectedContinent = record.continentIndex;
          selectedCountry = record.countryIndex;
          return true;
        }
      }
    }
  }
  return false;
}
