// The overview framed beside the HUD: the turn panel stands in the top right corner of the
// menus' 1280 x 720 canvas and the hint line along its foot, so the zoomed-out camera is moved
// (and raised where it must be) until the map's land lies in the part of the view they leave
// free: left of the panel, or for a map that wraps round (whose land fills the width) below it.

#include <algorithm>
#include <cmath>

#include "engine/foundation/log/log.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/draw_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/board/board_projection.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_in_game_camera.h"

namespace {

constexpr float kCanvasWidth = 1280.0f;
constexpr float kCanvasHeight = 720.0f;
// Canvas pixels: the turn panel's left edge and foot, the hint line's top, with a little air.
constexpr float kPanelLeft = 936.0f;
constexpr float kPanelFoot = 372.0f;
constexpr float kHintTop = 652.0f;
constexpr float kAir = 12.0f;
// The camera looks down at the usual tilt: depth from the look-at point per unit of height.
constexpr float kTilt = 0.5f;
// The most the overview is raised: higher, the countries shrink under their labels (which keep
// their size) and the sea's edge shows.
constexpr float kMostRaise = 1.4f;
constexpr float kRaiseStep = 1.03f;

struct ScreenRect {
  float x0, y0, x1, y1;
};

} // namespace

bool CGFX_Board::FitOverviewBesideHud()
{
  XK::Viewport* viewport = GetViewport();
  CGFX_InGameCamera* camera = m_camera.get();
  if (!viewport || !viewport->camera || !viewport->scene || !camera || viewport->width <= 0 || viewport->height <= 0 ||
      !(mapMaxX > mapMinX) || !(mapMaxZ > mapMinZ)) {
    xk_Log_Printf("BOARD: the overview keeps the map's camera: no view or no land bounds (x %.2f..%.2f, z %.2f..%.2f)\n",
                  mapMinX, mapMaxX, mapMinZ, mapMaxZ);
    return false;
  }
  const float width = float(viewport->width), height = float(viewport->height);
  const float scale = std::min(width / kCanvasWidth, height / kCanvasHeight);
  const float left = 0.5f * (width - kCanvasWidth * scale), top = 0.5f * (height - kCanvasHeight * scale);
  // A wrapping map's land runs on past both edges: only its depth is fitted, below the panel
  // and down to the picture's foot (the hint line, a thin strip, may lie over its last row).
  const ScreenRect free = wrapAround ? ScreenRect{0.0f, top + kPanelFoot * scale, width, height - kAir * scale}
                                     : ScreenRect{kAir * scale, top + kAir * scale, left + (kPanelLeft - kAir) * scale,
                                                  top + (kHintTop - kAir) * scale};
  XK::xkM44 projection;
  XK::xk_Viewport_ComputeProjection(&projection, viewport);

  // The land's corners and edge middles on the screen from the overview at (x, h, z).
  const auto landOnScreen = [&](float h, float x, float z, ScreenRect* out) {
    const XK::xkV3 eye{x, h, z - h * kTilt}, at{x, 0.0f, z};
    XK::xkM34 pose;
    XK::xk_M33_LookAt(&pose, at, eye, 0.0f);
    pose.t = eye;
    XK::xkM34 toCamera, sceneToCamera;
    XK::xk_M34_Invert(&toCamera, pose);
    XK::xk_M34_Mul(&sceneToCamera, viewport->scene->world, toCamera);
    XK::xkM44 worldToClip;
    XK::xk_M34_MulM44ToM44(&worldToClip, sceneToCamera, projection);
    const float xs[3] = {wrapAround ? x : mapMinX, wrapAround ? x : 0.5f * (mapMinX + mapMaxX), wrapAround ? x : mapMaxX};
    const float zs[3] = {mapMinZ, 0.5f * (mapMinZ + mapMaxZ), mapMaxZ};
    *out = {1e9f, 1e9f, -1e9f, -1e9f};
    for (float px : xs) {
      for (float pz : zs) {
        XK::xkV2 screen;
        if (!ProjectBoardPoint(worldToClip, {px, 0.0f, pz}, width, height, &screen))
          return false;
        out->x0 = std::min(out->x0, screen.x), out->x1 = std::max(out->x1, screen.x);
        out->y0 = std::min(out->y0, screen.y), out->y1 = std::max(out->y1, screen.y);
      }
    }
    return true;
  };

  const float lowest = camera->GetZoomedOutHeight();
  float x = camera->GetCentreOffset().x, z = camera->GetCentreOffset().z;
  for (float h = lowest; h <= lowest * kMostRaise; h *= kRaiseStep) {
    // Move the centre until the land's middle sits in the free part's middle: a few steps, each
    // measuring how far a unit of the board moves on the screen there.
    ScreenRect land{};
    for (int step = 0; step < 6; ++step) {
      ScreenRect moved{};
      if (!landOnScreen(h, x, z, &land) || !landOnScreen(h, x + 1.0f, z + 1.0f, &moved))
        return false;
      const float perX = 0.5f * ((moved.x0 - land.x0) + (moved.x1 - land.x1));
      const float perZ = 0.5f * ((moved.y0 - land.y0) + (moved.y1 - land.y1));
      if (!wrapAround && std::fabs(perX) > 1e-3f)
        x += (0.5f * (free.x0 + free.x1) - 0.5f * (land.x0 + land.x1)) / perX;
      if (std::fabs(perZ) > 1e-3f)
        z += (0.5f * (free.y0 + free.y1) - 0.5f * (land.y0 + land.y1)) / perZ;
    }
    if (!landOnScreen(h, x, z, &land))
      return false;
    const bool fits = land.y0 >= free.y0 - 1.0f && land.y1 <= free.y1 + 1.0f &&
                      (wrapAround || (land.x0 >= free.x0 - 1.0f && land.x1 <= free.x1 + 1.0f));
    if (fits || h * kRaiseStep > lowest * kMostRaise) {
      // Land that cannot fit keeps clear of the turn panel first: its top goes to the panel's
      // foot (for a wrapping map) and its left edge to the free part's (for the others).
      ScreenRect moved{};
      if (!fits && landOnScreen(h, x + 1.0f, z + 1.0f, &moved)) {
        const float perX = moved.x0 - land.x0, perZ = moved.y0 - land.y0;
        if (!wrapAround && std::fabs(perX) > 1e-3f)
          x += (free.x0 - land.x0) / perX;
        if (wrapAround && std::fabs(perZ) > 1e-3f)
          z += (free.y0 - land.y0) / perZ;
      }
      camera->SetOverview(h, x, z);
      xk_Log_Printf("BOARD: the overview stands beside the HUD at height %.2f over (%.2f, %.2f)%s\n", h, x, z,
                    fits ? "" : "; the land does not fit wholly");
      return fits;
    }
  }
  xk_Log_Printf("BOARD: the overview keeps the map's camera: the land cannot be seen from it\n");
  return false;
}
