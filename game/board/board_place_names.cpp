// Place names on the board. The countries carry troop labels only, while objectives and the
// HUD speak of countries and continents by name: the selected country, while the pointer rests
// on it, is named under its label with its continent, and the continent an objective flash lights is named over its
// middle, so a player finds the place an objective names.

#include <algorithm>

#include "engine/foundation/core/text.h"
#include "engine/foundation/data/text_table.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/text/font.h"
#include "engine/render/text/text_draw.h"
#include "engine/render/text/text_layout.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/state/app_state.h"
#include "game/state/front_end.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
#include "game/rules/board.h"
#include "game/rules/in_game_player.h"

namespace {

constexpr uint32_t kNamePlate = 0xF0161A1Eu;
constexpr uint32_t kCountryNameInk = 0xFFFFFFFFu;
constexpr uint32_t kContinentNameInk = 0xFFF0D080u;
constexpr float kNameLineGap = 4.0f;
constexpr float kNameMargin = 8.0f;
constexpr float kNameMostWidth = 480.0f;

// One or two lines centred on x, from `top` down, over a dark plate.
void DrawNamePlate(XK::Font* font, float scale, float x, float top, const char* firstKey, uint32_t firstInk,
                   const char* secondKey, uint32_t secondInk)
{
  xkText* lines[2] = {firstKey ? xk_Text_Lookup(firstKey) : nullptr, secondKey ? xk_Text_Lookup(secondKey) : nullptr};
  const uint32_t inks[2] = {firstInk, secondInk};
  XK::xk_Font_SetUniformScale(font, scale);
  const float lineHeight = XK::xk_Font_GetScaledLineHeight(font);
  float width = 0.0f;
  int count = 0;
  for (xkText* line : lines) {
    if (line) {
      width = std::max(width, XK::xk_Text_MeasureWrapped(font, line));
      ++count;
    }
  }
  if (count > 0) {
    width = std::min(width, kNameMostWidth * scale);
    const float height = float(count) * lineHeight + float(count - 1) * kNameLineGap * scale;
    const float margin = kNameMargin * scale;
    XK::xk_Draw2D_ColouredRect(kNamePlate, 0, x - width / 2.0f - margin, top, width + 2.0f * margin, height + margin, nullptr,
                               nullptr);
    // Each line is written from its top: the ink of a line drawn centred on a point lands
    // below that point by the font's room above its letters.
    float y = top + margin / 2.0f;
    for (int i = 0; i < 2; ++i) {
      if (!lines[i])
        continue;
      XK::xk_Font_SetColour(font, inks[i]);
      XK::xk_Text_DrawAt(-1, lines[i], XK::XK_TEXT_CENTRE, font, x, y, kNameMostWidth * scale);
      y += lineHeight + kNameLineGap * scale;
    }
  }
  for (xkText* line : lines)
    if (line)
      xk_Text_Delete(line);
  // The font may be the one the troop labels write with: it is left as they expect it.
  XK::xk_Font_SetColour(font, kCountryNameInk);
  XK::xk_Font_SetUniformScale(font, 1.0f);
}

} // namespace

XK::Font* BoardTextFont(const CGFX_Base& gfx, uint8_t kind)
{
  XK::Font* font = gfx.GetFont(kind);
  for (uint8_t other : {kFontMain, kFontTitle, kFontSmall})
    font = font ? font : gfx.GetFont(other);
  return font ? font : XK::xk_Font_GetDefault();
}

// The middle of a continent is the middle of its countries' label points: the continent's own
// node stands at the map's origin and its countries carry the places.
bool CGFX_Board_PC::ContinentMiddle(const CGFX_ContinentRecord& continent, XK::xkV3* middle) const
{
  XK::xkV3 sum{};
  int count = 0;
  for (const CGFX_CountryRecord& record : continent.countries) {
    XK::xkV3 at{};
    if (!LabelAnchor(record, &at))
      continue;
    sum.x += at.x, sum.y += at.y, sum.z += at.z;
    ++count;
  }
  if (count == 0)
    return false;
  *middle = {sum.x / float(count), sum.y / float(count), sum.z / float(count)};
  return true;
}

void CGFX_Board_PC::DrawPlaceNames(const XK::xkM44& worldToClip)
{
  CBoard* board = GetRulesBoard();
  const XK::Viewport* viewport = GetViewport();
  XK::Font* font = gfx ? BoardTextFont(*gfx, kFontDescriptive) : XK::xk_Font_GetDefault();
  if (!board || !viewport || !font || (app && app->GetAppState() != kAppInGame))
    return;
  const float scale = float(viewport->height) / 720.0f;

  // The continent an objective points at, over its middle.
  XK::xkV3 middle{};
  XK::xkV2 screen;
  if (namedContinent >= 0 && namedContinent < continentCount && namedContinent < board->GetNumContinents() &&
      ContinentMiddle(continents[size_t(namedContinent)], &middle) && NearestCopyOnScreen(middle, worldToClip, &screen))
    DrawNamePlate(font, 1.25f * scale, screen.x, screen.y - 20.0f * scale,
                  board->GetContinent(namedContinent).GetNameId().c_str(), kContinentNameInk, nullptr, 0);

  // The selected country, while the pointer rests on it in a local player's turn, named with
  // its continent just under its troop label. (A selection the turn made by itself is not
  // named: the plate would cover its neighbours' labels for nothing. Nor is it named while a
  // game dialog stands over the board: the plate, drawn under the HUD, would peek out from
  // under the dialog.)
  const CInGamePlayer* player = CurrentPlayer();
  CGFX_CountryRecord* record = GetCountryRecord(selectedContinent, selectedCountry);
  IFrontEnd* menus = app ? app->GetFrontEnd() : nullptr;
  if (!record || !player || !player->IsLocalHuman() || !pointerMode || pointerOverHud || (menus && menus->GetHudDialogCount() > 0) ||
      record->continentIndex >= board->GetNumContinents() ||
      record->countryIndex >= board->GetContinent(record->continentIndex).GetNumCountries() ||
      PickRecord(pointerPosition) != record)
    return;
  // Under the label where the label pass drew it (kept apart from its neighbours' labels).
  const CCountry* country = &board->GetCountry(record->continentIndex, record->countryIndex);
  XK::xkV3 at{};
  if (selectedLabel.country == country)
    screen = {selectedLabel.x, selectedLabel.y};
  else if (!LabelAnchor(*record, &at) || !NearestCopyOnScreen(at, worldToClip, &screen))
    return;
  // Below the badge of a large label (the selected country's) with room to spare.
  const float below = 40.0f * scale * LabelZoomGrowth();
  DrawNamePlate(font, scale, screen.x, screen.y + below, country->GetNameId().c_str(), kCountryNameInk,
                board->GetContinent(record->continentIndex).GetNameId().c_str(), kContinentNameInk);
}
