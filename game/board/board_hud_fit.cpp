#include "game/board/board_hud_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/draw_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/board/board_projection.h"

namespace {

constexpr float kCanvasWidth = 1280.0f;
constexpr float kCanvasHeight = 720.0f;
// Canvas pixels: the turn panel's left edge and foot, the hint line's top.
constexpr float kPanelLeft = 936.0f;
constexpr float kPanelFoot = 372.0f;
constexpr float kHintTop = 652.0f;
// A little air between the land and the HUD (canvas pixels).
constexpr float kAir = 12.0f;
// Half a troop badge at the overview (canvas pixels): a label point this far inside the free
// part keeps its badge clear of the HUD.
constexpr float kBadgeReach = 22.0f;
constexpr float kRaiseStep = 1.02f;
// The centred fit's height is narrowed down to this ratio.
constexpr float kNarrowest = 1.001f;
constexpr float kBehind = 1e9f;
// The rows the overview's land may be centred on, from the free part's middle down to that of
// its part below the panel's foot, in this many steps.
constexpr int kMiddleSteps = 4;

} // namespace

float CBoardScreenRect::Outside(const XK::xkV2& p) const
{
  return std::max({x0 - p.x, p.x - x1, 0.0f}) + std::max({y0 - p.y, p.y - y1, 0.0f});
}

CBoardFreePart CBoardFreePart::ForWindow(float width, float height, float clearTop)
{
  // The canvas is scaled whole into the window; the HUD keeps its panel to the window's top right
  // corner and its hint line to the window's foot, whatever the window's shape.
  const float scale = std::min(width / kCanvasWidth, height / kCanvasHeight);
  const float panelLeft = width - (kCanvasWidth - kPanelLeft) * scale;
  const float hint = height - (kCanvasHeight - kHintTop) * scale;
  // A tutorial tip stands on the centred canvas: the free part then starts below it.
  const float canvasTop = 0.5f * (height - kCanvasHeight * scale);
  const float top = clearTop > 0.0f ? canvasTop + std::min(clearTop, kHintTop) * scale : 0.0f;
  return {{0.0f, top, panelLeft, hint}, {0.0f, std::max(kPanelFoot * scale, top), width, hint}, scale};
}

bool CBoardFreePart::Contains(const XK::xkV2& p) const
{
  const auto in = [&p](const CBoardScreenRect& r) { return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1; };
  return in(beside) || in(below);
}

CBoardHudFit::CBoardHudFit(XK::Viewport* viewport, const XK::xkV3& direction, float clearTop)
  : m_viewport(viewport), m_direction(direction)
{
  if (!viewport || !viewport->camera || !viewport->scene || viewport->width <= 0 || viewport->height <= 0 ||
      !(direction.y > 0.0f))
    return;
  m_width = float(viewport->width);
  m_height = float(viewport->height);
  m_free = CBoardFreePart::ForWindow(m_width, m_height, clearTop);
  XK::xk_Viewport_ComputeProjection(&m_projection, viewport);
  m_ready = true;
}

XK::xkV3 CBoardHudFit::Middle() const
{
  XK::xkV3 middle{};
  for (const XK::xkV3& p : m_points)
    middle.x += p.x / float(m_points.size()), middle.z += p.z / float(m_points.size());
  return middle;
}

XK::xkM44 CBoardHudFit::WorldToClip(float h, float x, float z) const
{
  const XK::xkV3 at{x, 0.0f, z};
  const XK::xkV3 eye{x + h * m_direction.x, h * m_direction.y, z + h * m_direction.z};
  XK::xkM34 pose;
  XK::xk_M33_LookAt(&pose, at, eye, 0.0f);
  pose.t = eye;
  XK::xkM34 toCamera, sceneToCamera;
  XK::xk_M34_Invert(&toCamera, pose);
  XK::xk_M34_Mul(&sceneToCamera, m_viewport->scene->world, toCamera);
  XK::xkM44 worldToClip;
  XK::xk_M34_MulM44ToM44(&worldToClip, sceneToCamera, m_projection);
  return worldToClip;
}

float CBoardHudFit::Outside(float h, float x, float z, CBoardScreenRect* spread) const
{
  const XK::xkM44 worldToClip = WorldToClip(h, x, z);
  const float reach = (kAir + kBadgeReach) * m_free.scale;
  const CBoardScreenRect labelBeside = m_free.beside.Grown(-reach), labelBelow = m_free.below.Grown(-reach);
  const CBoardScreenRect edgeBeside = m_free.beside.Grown(-kAir * m_free.scale),
                         edgeBelow = m_free.below.Grown(-kAir * m_free.scale);
  float sum = 0.0f;
  if (spread)
    *spread = {1e9f, 1e9f, -1e9f, -1e9f};
  for (size_t i = 0; i < m_points.size(); ++i) {
    XK::xkV2 screen;
    if (!ProjectBoardPoint(worldToClip, m_points[i], m_width, m_height, &screen))
      return kBehind;
    const bool label = i < m_labelCount;
    const float beside = (label ? labelBeside : edgeBeside).Outside(screen);
    sum += !label && m_edgesBeside ? beside : std::min(beside, (label ? labelBelow : edgeBelow).Outside(screen));
    if (spread)
      *spread = {std::min(spread->x0, screen.x), std::min(spread->y0, screen.y), std::max(spread->x1, screen.x),
                 std::max(spread->y1, screen.y)};
  }
  return sum;
}

float CBoardHudFit::Search(float h, float* x, float* z) const
{
  // The free part is no rectangle (the land may reach under the panel's foot), so the centre
  // is walked rather than solved for.
  float miss = Outside(h, *x, *z);
  for (float step = 0.25f * h; step > 1e-3f && miss > 0.0f;) {
    bool moved = false;
    for (const auto& [dx, dz] : {std::pair{step, 0.0f}, {-step, 0.0f}, {0.0f, step}, {0.0f, -step}}) {
      const float tried = Outside(h, *x + dx, *z + dz);
      if (tried < miss) {
        miss = tried, *x += dx, *z += dz, moved = true;
        break;
      }
    }
    if (!moved)
      step *= 0.5f;
  }
  return miss;
}

bool CBoardHudFit::Lowest(float lowest, float highest, float* h, float* x, float* z) const
{
  // At each height a search from a few starts round the last centre.
  float bestH = highest, bestX = *x, bestZ = *z, bestOutside = 1e30f;
  float cx = *x, cz = *z;
  for (float tried = std::min(lowest, highest);; tried = std::min(tried * kRaiseStep, highest)) {
    const float spread = 0.15f * tried;
    for (const float ox : {0.0f, -spread, spread})
      for (const float oz : {0.0f, -spread, spread}) {
        float sx = cx + ox, sz = cz + oz;
        const float miss = Search(tried, &sx, &sz);
        if (miss < bestOutside || (ox == 0.0f && oz == 0.0f))
          cx = sx, cz = sz;
        if (miss < bestOutside)
          bestOutside = miss, bestH = tried, bestX = sx, bestZ = sz;
        if (miss <= 0.0f)
          break;
      }
    if (bestOutside <= 0.0f || tried >= highest)
      break;
  }
  *h = bestH, *x = bestX, *z = bestZ;
  return bestOutside <= 0.0f;
}

XK::xkV3 CBoardHudFit::UpThePicture() const
{
  // The ground direction away from the eye.
  const XK::xkV3 up{-m_direction.x, 0.0f, -m_direction.z};
  const float length = std::sqrt(up.x * up.x + up.z * up.z);
  return length > 1e-3f ? XK::xkV3{up.x / length, 0.0f, up.z / length} : XK::xkV3{0.0f, 0.0f, 1.0f};
}

XK::xkV3 CBoardHudFit::AcrossThePicture() const
{
  const XK::xkV3 up = UpThePicture();
  return {up.z, 0.0f, -up.x};
}

void CBoardHudFit::Centre(float highest, float* h, float* x, float* z) const
{
  const XK::xkV3 up = UpThePicture();
  const float middle = 0.5f * (m_free.beside.y0 + m_free.below.y1);
  for (float tried = *h; tried <= highest * 1.0001f; tried *= kRaiseStep) {
    float sx = *x, sz = *z;
    CBoardScreenRect spread{}, moved{};
    if (Search(tried, &sx, &sz) > 0.0f || Outside(tried, sx, sz, &spread) > 0.0f ||
        Outside(tried, sx + up.x, sz + up.z, &moved) >= kBehind)
      continue;
    // Pixels the spread moves per unit up the picture, then the step that puts its middle on
    // the free part's.
    const float perUnit = 0.5f * ((moved.y0 - spread.y0) + (moved.y1 - spread.y1));
    const float d = std::fabs(perUnit) > 1e-3f ? (middle - 0.5f * (spread.y0 + spread.y1)) / perUnit : 0.0f;
    if (Outside(tried, sx + d * up.x, sz + d * up.z) <= 0.0f) {
      *h = tried, *x = sx + d * up.x, *z = sz + d * up.z;
      return;
    }
  }
}

bool CBoardHudFit::CentreUpright(float h, float middle, float* x, float* z) const
{
  const XK::xkV3 up = UpThePicture();
  // Newton steps on the spread's middle: the picture of a tilted ground is no straight scale.
  for (int i = 0; i < 8; ++i) {
    CBoardScreenRect spread{}, moved{};
    if (Outside(h, *x, *z, &spread) >= kBehind || Outside(h, *x + up.x, *z + up.z, &moved) >= kBehind)
      return false;
    const float off = middle - 0.5f * (spread.y0 + spread.y1);
    const float perUnit = 0.5f * ((moved.y0 - spread.y0) + (moved.y1 - spread.y1));
    if (std::fabs(off) < 0.25f || std::fabs(perUnit) < 1e-3f)
      return true;
    *x += off / perUnit * up.x, *z += off / perUnit * up.z;
  }
  return true;
}

float CBoardHudFit::Reach(float h, float x, float z, const XK::xkV3& along) const
{
  // Doubled until the points leave the free part, then halved back onto its edge.
  float in = 0.0f, out = 1e-3f * h;
  while (Outside(h, x + out * along.x, z + out * along.z) <= 0.0f) {
    in = out, out *= 2.0f;
    if (out > 100.0f * h)
      return in;
  }
  for (int i = 0; i < 20; ++i) {
    const float mid = 0.5f * (in + out);
    (Outside(h, x + mid * along.x, z + mid * along.z) <= 0.0f ? in : out) = mid;
  }
  return in;
}

float CBoardHudFit::CentreAcross(float h, float* x, float* z) const
{
  const XK::xkV3 across = AcrossThePicture();
  float miss = Outside(h, *x, *z);
  for (float step = 0.25f * h; step > 1e-4f * h && miss > 0.0f;) {
    bool moved = false;
    for (const float sign : {1.0f, -1.0f}) {
      const float tried = Outside(h, *x + sign * step * across.x, *z + sign * step * across.z);
      if (tried < miss) {
        miss = tried, *x += sign * step * across.x, *z += sign * step * across.z, moved = true;
        break;
      }
    }
    if (!moved)
      step *= 0.5f;
  }
  if (miss > 0.0f)
    return miss;
  const float shift = 0.5f * (Reach(h, *x, *z, across) - Reach(h, *x, *z, {-across.x, 0.0f, -across.z}));
  *x += shift * across.x, *z += shift * across.z;
  return Outside(h, *x, *z);
}

bool CBoardHudFit::LowestCentred(float lowest, float highest, float* h, float* x, float* z) const
{
  // Centred in the whole free part's height, or lower down towards the middle of the part below
  // the panel's foot: a window taller than the canvas leaves a wide map more room across the
  // whole width there. The fit whose land reaches over the most rows of the picture wins.
  const float wholeMiddle = 0.5f * (m_free.beside.y0 + m_free.below.y1);
  const float belowMiddle = 0.5f * (m_free.below.y0 + m_free.below.y1);
  bool found = false;
  float bestRows = -1.0f, bestH = highest, bestX = *x, bestZ = *z;
  for (int step = 0; step <= kMiddleSteps; ++step) {
    const float middle = wholeMiddle + (belowMiddle - wholeMiddle) * float(step) / float(kMiddleSteps);
    float th = 0.0f, tx = *x, tz = *z;
    CBoardScreenRect spread{};
    const bool fits = LowestCentredAbout(middle, lowest, highest, &th, &tx, &tz) && Outside(th, tx, tz, &spread) <= 0.0f;
    if (step == 0 || (fits && spread.y1 - spread.y0 > bestRows)) {
      bestH = th, bestX = tx, bestZ = tz;
      bestRows = fits ? spread.y1 - spread.y0 : -1.0f;
    }
    found = found || fits;
  }
  *h = bestH, *x = bestX, *z = bestZ;
  return found;
}

bool CBoardHudFit::LowestCentredAbout(float middle, float lowest, float highest, float* h, float* x, float* z) const
{
  const auto fits = [this, middle](float tried, float* sx, float* sz) {
    return CentreUpright(tried, middle, sx, sz) && CentreAcross(tried, sx, sz) <= 0.0f;
  };
  // Up a fiftieth at a time from the lowest, then halved between the last miss and the fit.
  float failed = 0.0f, tried = std::min(lowest, highest), fx = *x, fz = *z;
  while (!fits(tried, &fx, &fz)) {
    if (tried >= highest) {
      *h = highest, *x = fx, *z = fz;
      return false;
    }
    failed = tried, tried = std::min(tried * kRaiseStep, highest);
  }
  while (failed > 0.0f && tried > failed * kNarrowest) {
    const float mid = 0.5f * (failed + tried);
    float mx = fx, mz = fz;
    if (fits(mid, &mx, &mz))
      tried = mid, fx = mx, fz = mz;
    else
      failed = mid;
  }
  *h = tried, *x = fx, *z = fz;
  return true;
}
