// Finding the country under a point of the screen.

#include "game/board/gfx_board.h"

#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/lump_pick.h"
#include "game/board/gfx.h"

bool xk_Board_RayQuery(XK::Lump* subtree, const XK::PickRay& ray, int32_t, float* distance, XK::Lump** hit)
{
  XK::xkRay segment{};
  segment.start = ray.origin;
  segment.delta = ray.direction;
  segment.unbounded = 1;
  float t = 0.0f;
  XK::Lump* lump = nullptr;
  if (!subtree || !XK::Lump_FindRayIntersection(subtree, segment, nullptr, &t, &lump, nullptr, nullptr, nullptr, nullptr, nullptr))
    return false;
  *distance = t;
  *hit = lump;
  return true;
}

XK::Lump* CGFX_Board::PickLump(XK::xkV2 point)
{
  XK::Viewport* viewport = GetViewport();
  if (!mapModel || !viewport || !viewport->scene)
    return nullptr;
  float distance = 0.0f;
  XK::Lump* hit = nullptr;
  const float x = float(int(point.x)), y = float(int(point.y));
  if (!XK::xk_Viewport_Pick(viewport, x, y, 0, viewport->scene, &distance, &hit))
    return nullptr;
  return hit;
}

CGFX_CountryRecord* CGFX_Board::FindCountryOfLump(XK::Lump* hit)
{
  // A tile of a wrap copy hangs one level deeper (country, copy, tile): the walk up finds its
  // country all the same.
  for (XK::Lump* lump = hit; lump && lump != mapModel; lump = lump->parent) {
    for (CGFX_ContinentRecord& continent : continents) {
      for (CGFX_CountryRecord& record : continent.countries) {
        if (record.lump == lump)
          return &record;
      }
    }
  }
  return nullptr;
}

CGFX_CountryRecord* CGFX_Board::PickCountry(XK::xkV2 point) { return FindCountryOfLump(PickLump(point)); }
