// 2D overlays over the board: the continent labels of the overview and the link check overlay,
// a debugging aid that checks every link of the rules' board against the map scene and draws
// each link as a curved arrow.
#include "game/board/gfx_board.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/foundation/core/text.h"
#include "engine/foundation/data/text_table.h"
#include "engine/foundation/log/log.h"
#include "engine/materials/material.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/text/text_draw.h"
#include "engine/scene/lump.h"
#include "game/state/app_state.h"
#include "game/state/application.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"

namespace {

constexpr float kOverlayDegreesPerRadian = 57.29577951308232f;
// A distance in the map's world units, unlike the arc height below, which is in screen pixels
// before the zoom scales it.
constexpr float kOverlayLongLink = 10.0f;
constexpr float kOverlaySamePlace = 0.01f;
constexpr uint32_t kOverlayLinkColour = 0xFF00FF00u;
constexpr float kOverlayLinkHeight = 15.0f;

// Expects alpha in 0 to 255; the colour's own top byte is dropped, so 0xFFFFFF at 127 gives
// 0x7FFFFFFF.
uint32_t OverlayWithAlpha(uint32_t rgb, int alpha) { return (uint32_t(alpha) << 24) | (rgb & 0x00FFFFFFu); }

void OverlayDrawTextAt(const char* ascii, XK::Font* font, float x, float y, uint32_t flags, float width)
{
  if (xkText* text = xk_Text_NewFromAscii(ascii)) {
    XK::xk_Text_DrawAt(-1, text, flags, font, x, y, width);
    xk_Text_Delete(text);
  }
}

// A positive angle turns the x axis towards the y axis: (1, 0) by 90 degrees gives (0, 1), which
// is clockwise on a screen whose y runs down.
XK::xkV2 OverlayTurn(const XK::xkV2& v, float degrees)
{
  const float r = degrees / kOverlayDegreesPerRadian, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

} // namespace

void CGFX_Board::DrawContinentLabels()
{
  CGFX_InGameCamera* camera = m_camera.get();
  const bool paused = app && app->GetAppState() == kAppPaused;
  // Dropping to zero at once, rather than fading, also makes the next overview start its fade from
  // nothing.
  if ((!overviewHeld && !(camera && camera->keepZoom)) || paused) {
    labelAlpha = 0.0f;
    return;
  }
  // The larger of the old alpha and the progress can only rise, the smaller of it and the
  // remainder only fall, so a camera turned back midway causes no jump against the fade's
  // direction. Without a camera the progress counts as complete: labels are then fully shown or
  // gone.
  const float t = camera ? camera->GetProgress() : 1.0f;
  if (overviewHeld && GetCameraState() != kCameraStateZooming)
    labelAlpha = std::max(labelAlpha, t);
  else
    labelAlpha = std::min(labelAlpha, 1.0f - t);
  CBoard* board = GetRulesBoard();
  XK::xkM44 worldToClip;
  if (labelAlpha < 0.001f || !board || !GetViewProjection(&worldToClip))
    return;
  const int alpha = int(std::floor(255.0f * labelAlpha));
  XK::Font* names = gfx ? BoardTextFont(*gfx, kFontDescriptive) : nullptr;
  XK::Font* title = gfx ? gfx->GetFont(kFontTitle) : nullptr;
  // Bounded by both the scene's and the rules' continent counts, as the loop indexes both.
  for (int c = 0; c < continentCount && c < board->GetNumContinents(); ++c) {
    XK::Lump* lump = continents[size_t(c)].lump;
    if (!lump)
      continue;
    XK::xkV3 at = BoardWorldPosition(lump);
    at.x += homeTargetX;
    XK::xkV2 screen;
    if (!ProjectToScreen(&screen, at, worldToClip))
      continue;
    // The label's bars: thin white rules above the name.
    XK::xk_Draw2D_ColouredRect(OverlayWithAlpha(0xFFFFFF, alpha), 0, screen.x - 107.0f, screen.y - 30.0f, 214.0f, 2.0f, nullptr,
                               nullptr);
    const CContinent& continent = board->GetContinent(c);
    if (names) {
      xkText* name = xk_Text_Lookup(continent.GetNameId().c_str());
      if (name) {
        XK::xk_Text_DrawAt(-1, name, 0x1000024, names, screen.x, screen.y - 30.0f, 165.0f);
        xk_Text_Delete(name);
      }
    }
    if (title) {
      // A bonus of 10 or more is written whole: the label is wide enough for it.
      char bonus[16];
      std::snprintf(bonus, sizeof bonus, "%d", continent.GetBonus());
      OverlayDrawTextAt(bonus, title, screen.x, screen.y, 36, 100.0f);
    }
  }
}

void CGFX_Board::CheckLinks()
{
  if (!showLinkOverlay)
    return;
  // Counted afresh on each call, so the figure is that of the latest pass and not a running total.
  linkCheckFailures = 0;
  CBoard* board = GetRulesBoard();
  XK::xkM44 worldToClip;
  // Without a view the links are still checked and logged; only the arcs and the index labels are
  // left out.
  const bool canDraw = GetViewProjection(&worldToClip);
  for (int c = 0; board && c < board->GetNumContinents(); ++c) {
    for (int k = 0; k < board->GetContinent(c).GetNumCountries(); ++k) {
      CGFX_CountryRecord* record = GetCountryRecord(c, k);
      if (!record || !record->lump)
        continue;
      const char* name = record->lump->name ? record->lump->name : "?";
      const XK::xkV3 from = BoardWorldPosition(record->lump);
      for (const CCountryRef& link : board->GetCountry(c, k).GetLinks()) {
        CGFX_CountryRecord* other = GetCountryRecord(link);
        if (!other || !other->lump || !other->material || !other->material->GetName()) {
          xk_Log_Printf("BOARD: [link check] %s has an invalid link (%d,%d)\n", name, link.continent, link.country);
          ++linkCheckFailures;
          continue;
        }
        const XK::xkV3 to = BoardWorldPosition(other->lump);
        const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Compares places, not indices, so two different countries standing on the same spot are
        // reported here too.
        if (distance < kOverlaySamePlace) {
          xk_Log_Printf("BOARD: [link check] %s cannot connect to itself\n", name);
          ++linkCheckFailures;
          continue;
        }
        XK::xkV2 a, b;
        // Hiding long links affects the drawing alone: one of length 12 has already been checked
        // by now.
        if ((distance < kOverlayLongLink || !hideLongLinks) && canDraw && ProjectToScreen(&a, from, worldToClip) &&
            ProjectToScreen(&b, to, worldToClip))
          DrawLinkArc(a, b, kOverlayLinkHeight, kOverlayLinkColour, 11);
      }
    }
  }
  XK::Font* font = gfx ? gfx->GetFont(kFontTitle) : nullptr;
  for (int c = 0; canDraw && font && c < continentCount; ++c) {
    for (CGFX_CountryRecord& record : continents[size_t(c)].countries) {
      XK::xkV2 at;
      if (!record.lump || !ProjectToScreen(&at, BoardWorldPosition(record.lump), worldToClip))
        continue;
      char indices[32];
      std::snprintf(indices, sizeof indices, "%d,%d", record.continentIndex, record.countryIndex);
      OverlayDrawTextAt(indices, font, std::round(at.x), std::round(at.y) - 10.0f, 0, 10000.0f);
    }
  }
}

// Draws the arc of the circle through both ends and a point h off the middle of the line between
// them, as a band that widens into an arrowhead at `to`.
void CGFX_Board::DrawLinkArc(const XK::xkV2& from, const XK::xkV2& to, float height, uint32_t colour, int)
{
  const float cameraHeight = m_camera ? m_camera->GetPosition().y : 0.0f;
  // The arc shrinks as the camera rises: a height of 15 stays 15 with the camera at 7.5 and
  // becomes 7.5 with it at 15.
  const float f = cameraHeight > 0.0f ? 7.5f / cameraHeight : 1.0f;
  const float h = height * f;
  const XK::xkV2 q = {to.x - from.x, to.y - from.y};
  const float length = std::sqrt(q.x * q.x + q.y * q.y);
  // A flat or pointless arc has no circle through its three points.
  if (!(std::fabs(h) > 1e-4f) || !(length > 1e-4f))
    return;
  const XK::xkV2 middle = {from.x + q.x / 2.0f, from.y + q.y / 2.0f};
  const float c = length / 2.0f;
  const float e = std::sqrt(h * h + c * c);
  const float s = e + length / 2.0f;
  // Heron's formula for the triangle with sides e, e and length, s being half its perimeter. The
  // max keeps a rounding error in a very flat triangle from putting a negative number under the
  // root.
  const float area = std::sqrt(std::max(0.0f, s * (s - e) * (s - e) * (s - length)));
  if (!(area > 0.0f))
    return;
  // The circle's radius is the product of the sides over four times the area. With length 40 and h
  // 15, e is 25, the area 300 and the radius 20.83; the angle below then comes to about 147
  // degrees.
  const float radius = e * e * length / (4.0f * area);
  const float angle = 2.0f * std::asin(std::clamp(c / radius, -1.0f, 1.0f)) * kOverlayDegreesPerRadian;
  // The centre lies radius - h from the middle, square to the line. Swapping the ends flips the
  // side, so a link and its reverse bow apart instead of covering each other.
  const XK::xkV2 across = OverlayTurn({q.x / length * (radius - h), q.y / length * (radius - h)}, 90.0f);
  const XK::xkV2 centre = {middle.x + across.x, middle.y + across.y};
  const XK::xkV2 v = {from.x - centre.x, from.y - centre.y};
  const float r = std::sqrt(v.x * v.x + v.y * v.y);
  // The arc turns from `from` towards `to`: whichever way round gets there.
  const XK::xkV2 end = {to.x - centre.x, to.y - centre.y};
  // Both turns are tried, and the one landing nearer `to` gives the sweep its sign.
  const XK::xkV2 plus = OverlayTurn(v, angle), minus = OverlayTurn(v, -angle);
  const float plusMiss = std::hypot(plus.x - end.x, plus.y - end.y), minusMiss = std::hypot(minus.x - end.x, minus.y - end.y);
  const float sweep = plusMiss <= minusMiss ? angle : -angle;
  // Half the band's width in pixels, kept from vanishing when the camera is high.
  const float w = std::max(4.0f * f, 0.5f);
  auto rim = [&](float scale, float fraction) {
    const XK::xkV2 turned = OverlayTurn({v.x * scale, v.y * scale}, sweep * fraction);
    return XK::xkV2{centre.x + turned.x, centre.y + turned.y};
  };
  for (int i = 0; i < 10; ++i) {
    const bool head = i == 9;
    // Divided by the radius because rim scales the spoke from the centre: 1 + w / r lies w pixels
    // outside the arc.
    const float widen = (head ? 2.0f * w : w) / r;
    // The band starts a tenth of the way along, clear of the source. Points 2 to 8 run from 0.2 to
    // 0.8, and point 9 repeats 0.8 at twice the width, which makes the head's square shoulders.
    const float fraction = i <= 1 ? 0.1f : (head ? 0.8f : float(i) / 10.0f);
    linkArcOuter[i] = rim(1.0f + widen, fraction);
    linkArcInner[i] = rim(1.0f - widen, fraction);
  }
  // Both rims meet here, closing the head to a point exactly on the target.
  linkArcOuter[10] = linkArcInner[10] = to;
  XK::xkV2 grid[22];
  // Two rows of 11 points, outer rim first; each rim array must hold exactly 11 or the rows
  // overrun or misalign in the grid.
  std::copy(std::begin(linkArcOuter), std::end(linkArcOuter), grid);
  std::copy(std::begin(linkArcInner), std::end(linkArcInner), grid + 11);
  XK::xk_Draw2D_Frame(2, grid, nullptr, 11, colour, 0, nullptr);
}
