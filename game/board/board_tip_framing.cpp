// A tip over the board (the tutorial's): while it stands the board takes no pointer (no hover,
// no click, no wheel or pan), so nothing happens behind it unseen, and the country the pointer
// had chosen is let go. A tip that points at the learner's countries frames them where the
// learner reads them: below the tip's box and beside the HUD's panel, as soon as the camera
// rests (a feature's zoom or a flight home ends first); one that points at the country a
// feature's zoom chose frames it so once the zoom has arrived there, while the zoom waits on the
// tip. A framing lasts as long as its tip: once the tip is read the camera flies back to the
// overview, the view framed beside the HUD whose badges all keep clear of the panel and the hint
// line (a framing shows the land round the learner's countries down to the window's foot, under
// the hint line the tip hides).

#include <algorithm>

#include "game/board/board_hud_fit.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

// The heights tried for a tip's framing, as parts of the map's own zoomed-out height (as the
// overview's).
constexpr float kHighest = 1.6f;

} // namespace

void CGFX_Board::ShowTip(ETipFraming framing, float foot)
{
  tipShown = true;
  tipFoot = foot;
  tipFraming = framing;
  hoverContinent = hoverCountry = -1;
  // A choice the turn is making (an attack's source or battle, a move's source, a feature's
  // zoom) keeps its selection; a country the pointer merely rested on is let go.
  const CInGamePlayer* player = CurrentPlayer();
  const CGame* game = CurrentGame();
  const int turn = player ? player->GetTurnState() : -1;
  const bool making = (turn == TURNSTATE_ATTACK && player->HasSelectedCountry()) ||
                      (BoardIsMoveState(turn) && player->HasMoveSource()) || turn == TURNSTATE_SPECIAL_ZOOM ||
                      (game && game->GetCurrentAttack());
  if (!making)
    ClearSelection();
}

void CGFX_Board::CloseTip()
{
  tipShown = false;
  tipFraming = ETipFraming::None;
  // A feature's zoom that waited on the tip flies home as it ends.
  const CInGamePlayer* player = CurrentPlayer();
  if (tipFramed && !(player && player->GetTurnState() == TURNSTATE_SPECIAL_ZOOM)) {
    ZoomOut();
    SetZoomedIn(false);
  }
  tipFramed = false;
}

void CGFX_Board::UpdateTipFraming()
{
  const CInGamePlayer* player = CurrentPlayer();
  if (tipFraming == ETipFraming::None || !m_camera || !boardReady || !player)
    return;
  // The chosen country is framed once its zoom has arrived (a zoom's flight never ends while the
  // zoom runs), every other framing once the camera rests.
  const bool zoom = player->GetTurnState() == TURNSTATE_SPECIAL_ZOOM;
  if (tipFraming == ETipFraming::ChosenCountry
          ? !zoom || m_camera->GetProgress() < 1.0f
          : zoom || GetCameraState() != kCameraStateResting || m_camera->IsMovingFlagSet())
    return;
  // The zoom flies back to the view it left, zoomed in or out as that was.
  const bool zoomedIn = IsZoomedIn();
  // A zoom's country stays as near as the zoom brought it, where the fit lets it.
  const float lowest = zoom ? std::min(m_camera->GetTargetPosition().y, m_camera->GetZoomedInHeight()) : m_camera->GetZoomedInHeight();
  tipFramed = FrameTipCountries(TipCountries(tipFraming), lowest);
  if (zoom)
    SetZoomedIn(zoomedIn);
  tipFraming = ETipFraming::None;
}

std::vector<const CGFX_CountryRecord*> CGFX_Board::TipCountries(ETipFraming framing)
{
  std::vector<const CGFX_CountryRecord*> countries;
  const CInGamePlayer* player = CurrentPlayer();
  const CBoard* board = GetRulesBoard();
  if (!player || !player->IsLocalHuman() || !board)
    return countries;
  if (framing == ETipFraming::ChosenCountry) {
    if (const CGFX_CountryRecord* record = selectedCountryData ? GetCountryRecord(selectedCountryData->GetRef()) : nullptr)
      countries.push_back(record);
    return countries;
  }
  const int me = player->GetIndex();
  const auto add = [&](const CCountry& country) {
    const CGFX_CountryRecord* record = GetCountryRecord(country.GetRef());
    if (record && std::find(countries.begin(), countries.end(), record) == countries.end())
      countries.push_back(record);
  };
  for (const CContinent& continent : board->GetContinents())
    for (const CCountry& country : continent.GetCountries()) {
      if (country.GetOwner() != me)
        continue;
      add(country);
      if (framing != ETipFraming::OwnCountriesAndEnemyNeighbours || country.GetTroops() < 2)
        continue;
      for (const CCountryRef& link : country.GetLinks()) {
        const CCountry* other = board->FindCountry(link);
        if (other && country.IsLinkOpen(link) && other->GetOwner() >= 0 && other->GetOwner() != me)
          add(*other);
      }
    }
  return countries;
}

bool CGFX_Board::FrameTipCountries(const std::vector<const CGFX_CountryRecord*>& countries, float lowest)
{
  CGFX_InGameCamera* camera = m_camera.get();
  CBoardHudFit fit(GetViewport(), {0.0f, 1.0f, -CGFX_InGameCamera::kTilt}, tipFoot);
  if (!camera || !fit.Ready() || countries.empty())
    return false;
  // The countries' copies nearest the first keep a group that crosses the map's edge together;
  // the group then stands within half a map of home, where its land is drawn at full strength.
  std::vector<XK::xkV3> points;
  const float nearX = BoardLabelPoint(*countries.front()).x;
  float middle = 0.0f;
  for (const CGFX_CountryRecord* record : countries) {
    XK::xkV3 point = BoardLabelPoint(*record);
    point.x += WrapShift(nearX, point.x);
    middle += point.x / float(countries.size());
    points.push_back(point);
  }
  const float home = WrapShift(homeTargetX, middle);
  for (XK::xkV3& point : points) {
    point.x += home;
    fit.AddLabel(point);
  }
  const float out = camera->GetZoomedOutHeight();
  const XK::xkV3 centre = fit.Middle();
  float h = out, x = centre.x, z = centre.z;
  // The best tried where none fits: most of the group shows.
  if (fit.Lowest(lowest, out * kHighest, &h, &x, &z))
    fit.Centre(out * kHighest, &h, &x, &z);
  camera->FlyTo({x, h, z - CGFX_InGameCamera::kTilt * h}, {x, 0.0f, z});
  SetZoomedIn(h < out);
  return true;
}
