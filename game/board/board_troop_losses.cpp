// A battle's losses on the board: each country that lost troops plays a death sound and shows
// the loss ("-2" in red) rising from its troop label and fading out, so the player sees where
// the dice took their toll before the numbers settle.

#include <algorithm>
#include <cstdio>

#include "engine/foundation/core/text.h"
#include "engine/foundation/log/log.h"
#include "engine/render/text/font.h"
#include "engine/render/text/text_draw.h"
#include "engine/render/viewport.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
#include "game/rules/board.h"

namespace {

constexpr uint32_t kLossInk = 0xFFFF3A2Au;
constexpr uint32_t kLossEdge = 0xFF161A1Eu;
// How far above the label a loss starts and how far it rises (pixels of a 720-pixel-high view).
constexpr float kLossLift = 70.0f;
constexpr float kLossRise = 40.0f;

} // namespace

CTroopLossLook xk_Board_TroopLossLook(float seconds)
{
  CTroopLossLook look;
  const float t = std::clamp(seconds / kTroopLossSeconds, 0.0f, 1.0f);
  look.rise = t;
  // Full strength for the first half, then fading out.
  look.alpha = t < 0.5f ? 1.0f : 2.0f * (1.0f - t);
  return look;
}

void CGFX_Board_PC::ShowTroopLoss(const CCountryRef& country, int troops)
{
  if (troops <= 0 || !GetCountryRecord(country))
    return;
  PlayDeathSound();
  troopLosses.push_back({country, troops, 0.0f});
  const CCountry* rules = GetCountryAtRef(country);
  xk_Log_Printf("BOARD: a battle's loss of %d troops shows at %s\n", troops, rules ? rules->GetNameId().c_str() : "?");
}

void CGFX_Board_PC::DrawTroopLosses(const XK::xkM44& worldToClip, XK::Font* font)
{
  if (troopLosses.empty())
    return;
  font = font ? font : XK::xk_Font_GetDefault();
  const XK::Viewport* viewport = GetViewport();
  const float seconds = IsPausedOffline() ? 0.0f : Clock()->FrameSeconds();
  const float scale = viewport && viewport->height > 0 ? float(viewport->height) / 720.0f : 1.0f;
  for (CTroopLoss& loss : troopLosses) {
    loss.seconds += seconds;
    CGFX_CountryRecord* record = GetCountryRecord(loss.country);
    XK::xkV3 at{};
    XK::xkV2 screen;
    if (!record || loss.seconds >= kTroopLossSeconds || !LabelAnchor(*record, &at) ||
        !NearestCopyOnScreen(at, worldToClip, &screen))
      continue;
    const CTroopLossLook look = xk_Board_TroopLossLook(loss.seconds);
    char text[16];
    std::snprintf(text, sizeof text, "-%d", loss.troops);
    xkText* wide = xk_Text_NewFromAscii(text);
    if (!wide)
      continue;
    const float y = screen.y - (kLossLift + kLossRise * look.rise) * scale;
    const auto alpha = [&look](uint32_t argb) { return (argb & 0x00FFFFFFu) | uint32_t(look.alpha * 255.0f) << 24; };
    XK::xk_Font_SetUniformScale(font, 2.5f * scale);
    // A dark edge first, then the red digits over it: the loss reads on any land.
    static constexpr float kEdge[][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
    XK::xk_Font_SetColour(font, alpha(kLossEdge));
    for (const auto& offset : kEdge)
      XK::xk_Text_DrawAt(-1, wide, XK::XK_TEXT_CENTRE, font, screen.x + offset[0], y + offset[1], 10000.0f);
    XK::xk_Font_SetColour(font, alpha(kLossInk));
    XK::xk_Text_DrawAt(-1, wide, XK::XK_TEXT_CENTRE, font, screen.x, y, 10000.0f);
    xk_Text_Delete(wide);
  }
  troopLosses.erase(std::remove_if(troopLosses.begin(), troopLosses.end(),
                                   [](const CTroopLoss& loss) { return loss.seconds >= kTroopLossSeconds; }),
                    troopLosses.end());
  XK::xk_Font_SetColour(font, kTroopLabelInk);
  XK::xk_Font_SetUniformScale(font, 1.0f);
}
