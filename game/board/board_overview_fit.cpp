// The overview framed beside the HUD: the turn panel stands in the top right corner of the
// menus' 1280 x 720 canvas and the hint line along its foot, so the zoomed-out camera is placed
// as low as it may be with every country's label point (and half its badge) in the part of the
// view they leave free: left of the panel, or below its foot, above the hint line. A map that
// wraps round is framed on its own width.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/foundation/log/log.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/draw_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/board/board_projection.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"

namespace {

constexpr float kCanvasWidth = 1280.0f;
constexpr float kCanvasHeight = 720.0f;
// Canvas pixels: the turn panel's left edge and foot, the hint line's top, with a little air.
constexpr float kPanelLeft = 936.0f;
constexpr float kPanelFoot = 372.0f;
constexpr float kHintTop = 652.0f;
constexpr float kAir = 12.0f;
// Half a troop badge at the overview (canvas pixels): a label point this far inside the free
// part keeps its badge clear of the HUD.
constexpr float kBadgeReach = 22.0f;
// The camera looks down at the usual tilt: depth from the look-at point per unit of height.
constexpr float kTilt = 0.5f;
// The heights tried, as parts of the map's own zoomed-out height: lower first, so the map
// fills the free part as far as it can.
constexpr float kLowest = 0.6f;
constexpr float kHighest = 1.6f;
constexpr float kRaiseStep = 1.02f;

struct ScreenRect {
  float x0, y0, x1, y1;
  // How far a point lies outside (0 inside).
  float Outside(const XK::xkV2& p) const
  {
    return std::max({x0 - p.x, p.x - x1, 0.0f}) + std::max({y0 - p.y, p.y - y1, 0.0f});
  }
};

ScreenRect Grown(const ScreenRect& r, float by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

} // namespace

bool CGFX_Board::FitOverviewBesideHud()
{
  XK::Viewport* viewport = GetViewport();
  CGFX_InGameCamera* camera = m_camera.get();
  std::vector<XK::xkV3> points;
  for (const CGFX_ContinentRecord& continent : continents)
    for (const CGFX_CountryRecord& record : continent.countries)
      if (record.troop || record.lump)
        points.push_back(record.troop ? BoardWorldPosition(record.troop) : record.centre);
  // The land's edges keep clear of the HUD as well (a wrapping map's land runs on past its
  // edges: its countries alone are framed).
  const size_t labelCount = points.size();
  if (!wrapAround && mapMaxX > mapMinX && mapMaxZ > mapMinZ)
    for (const float x : {mapMinX, 0.5f * (mapMinX + mapMaxX), mapMaxX})
      for (const float z : {mapMinZ, 0.5f * (mapMinZ + mapMaxZ), mapMaxZ})
        points.push_back({x, 0.0f, z});
  if (!viewport || !viewport->camera || !viewport->scene || !camera || viewport->width <= 0 || viewport->height <= 0 ||
      points.empty()) {
    xk_Log_Printf("BOARD: the overview keeps the map's camera: no view or no countries\n");
    return false;
  }
  const float width = float(viewport->width), height = float(viewport->height);
  const float scale = std::min(width / kCanvasWidth, height / kCanvasHeight);
  const float left = 0.5f * (width - kCanvasWidth * scale), top = 0.5f * (height - kCanvasHeight * scale);
  // The part of the picture the HUD leaves free, less half a badge: left of the turn panel, and
  // the whole width below its foot, above the hint line.
  const float reach = (kAir + kBadgeReach) * scale;
  const ScreenRect beside{reach, top + reach, left + kPanelLeft * scale - reach, top + kHintTop * scale - reach};
  const ScreenRect below{reach, top + kPanelFoot * scale + reach, width - reach, beside.y1};
  XK::xkM44 projection;
  XK::xk_Viewport_ComputeProjection(&projection, viewport);

  // How far the countries' label points lie outside the free part, summed, seen from the
  // overview at (x, h, z); `labels` gets their spread on the picture.
  const auto outside = [&](float h, float x, float z, ScreenRect* labels = nullptr) {
    const XK::xkV3 eye{x, h, z - h * kTilt}, at{x, 0.0f, z};
    XK::xkM34 pose;
    XK::xk_M33_LookAt(&pose, at, eye, 0.0f);
    pose.t = eye;
    XK::xkM34 toCamera, sceneToCamera;
    XK::xk_M34_Invert(&toCamera, pose);
    XK::xk_M34_Mul(&sceneToCamera, viewport->scene->world, toCamera);
    XK::xkM44 worldToClip;
    XK::xk_M34_MulM44ToM44(&worldToClip, sceneToCamera, projection);
    float sum = 0.0f;
    if (labels)
      *labels = {1e9f, 1e9f, -1e9f, -1e9f};
    for (size_t i = 0; i < points.size(); ++i) {
      XK::xkV2 screen;
      if (!ProjectBoardPoint(worldToClip, points[i], width, height, &screen))
        return 1e9f;
      // Half a badge of room round a label point; the land's edge may reach the free part's.
      const float shrink = i < labelCount ? 0.0f : kBadgeReach * scale;
      sum += std::min(Grown(beside, shrink).Outside(screen), Grown(below, shrink).Outside(screen));
      if (labels)
        *labels = {std::min(labels->x0, screen.x), std::min(labels->y0, screen.y), std::max(labels->x1, screen.x),
                   std::max(labels->y1, screen.y)};
    }
    return sum;
  };

  // Start over the countries' middle; at each height, from the lowest up, a pattern search from
  // a few starts round the last centre moves it until every label point lies in the free part
  // (the free part is no rectangle: a map may reach under the panel's foot).
  float x = 0.0f, z = 0.0f;
  for (const XK::xkV3& p : points)
    x += p.x / float(points.size()), z += p.z / float(points.size());
  const auto search = [&outside](float h, float* sx, float* sz) {
    float miss = outside(h, *sx, *sz);
    for (float step = 0.25f * h; step > 1e-3f && miss > 0.0f;) {
      bool moved = false;
      for (const auto& [dx, dz] : {std::pair{step, 0.0f}, {-step, 0.0f}, {0.0f, step}, {0.0f, -step}}) {
        const float tried = outside(h, *sx + dx, *sz + dz);
        if (tried < miss) {
          miss = tried, *sx += dx, *sz += dz, moved = true;
          break;
        }
      }
      if (!moved)
        step *= 0.5f;
    }
    return miss;
  };
  const float out = camera->GetZoomedOutHeight(), in = camera->GetZoomedInHeight();
  float bestH = out, bestX = x, bestZ = z, bestOutside = 1e30f;
  for (float h = std::max(out * kLowest, in * 1.05f); h <= out * kHighest && bestOutside > 0.0f; h *= kRaiseStep) {
    const float cx = x, cz = z, spread = 0.15f * h;
    for (const float ox : {0.0f, -spread, spread})
      for (const float oz : {0.0f, -spread, spread}) {
        float sx = cx + ox, sz = cz + oz;
        const float miss = search(h, &sx, &sz);
        if (miss < bestOutside || (ox == 0.0f && oz == 0.0f))
          x = sx, z = sz;
        if (miss < bestOutside)
          bestOutside = miss, bestH = h, bestX = sx, bestZ = sz;
        if (miss <= 0.0f)
          break;
      }
  }
  // The map stands in the middle of the free part, top to bottom: nearer the camera it looks
  // larger, so a map pushed up would fit lower down only raised a little. From the height found,
  // the camera rises until the labels' spread, centred, still lies wholly in the free part.
  for (float h = bestH; bestOutside <= 0.0f && h <= out * kHighest; h *= kRaiseStep) {
    float sx = bestX, sz = bestZ;
    ScreenRect labels{}, moved{};
    if (search(h, &sx, &sz) > 0.0f || outside(h, sx, sz, &labels) > 0.0f || outside(h, sx, sz + 1.0f, &moved) >= 1e9f)
      continue;
    const float perZ = 0.5f * ((moved.y0 - labels.y0) + (moved.y1 - labels.y1));
    const float dz = std::fabs(perZ) > 1e-3f ? (0.5f * (beside.y0 + below.y1) - 0.5f * (labels.y0 + labels.y1)) / perZ : 0.0f;
    if (outside(h, sx, sz + dz) <= 0.0f) {
      bestH = h, bestX = sx, bestZ = sz + dz;
      break;
    }
  }
  const bool fits = bestOutside <= 0.0f;
  camera->SetOverview(bestH, bestX, bestZ);
  xk_Log_Printf("BOARD: the overview stands beside the HUD at height %.2f over (%.2f, %.2f)%s\n", bestH, bestX, bestZ,
                fits ? "" : "; some labels lie outside the free part");
  return fits;
}
