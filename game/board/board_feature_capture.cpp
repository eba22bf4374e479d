// A captured feature country announced on the board: the feature count marks the country (long
// once its owner holds enough of that feature), the feature set follows the new holders, and the
// feature's special zoom is raised with its follow-up (barracks then missile, a dam or a temple
// then the whole site's control) for the board's next choice of zoom.
#include "game/board/gfx_board.h"

#include "game/board/board_feature_markers.h"
#include "game/rules/board.h"
#include "game/rules/country.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/objective_list.h"

namespace {

// Whether the player has just completed an active objective of that kind; classic games have none.
bool CaptureCompletes(const CGame* game, int player, int kind)
{
  const auto* revised = dynamic_cast<const CGameRevised*>(game);
  if (!revised)
    return false;
  for (const CInGamePlayer* p : game->GetPlayers()) {
    if (p && p->GetIndex() == player)
      return revised->IsObjectiveCompletedBy(p, kind);
  }
  return false;
}

// A site's whole marker: the player who now holds all of it has it (the feature set's rebuild gave
// it); a holder that lost part of it gives it up. True when the site's control changed either way.
bool UpdateSiteMarker(CMapFeature* marker, bool holdsAll)
{
  if (holdsAll)
    return true;
  if (!marker || marker->GetOwner() == -1)
    return false;
  marker->SetOwner(-1, false);
  marker->StartTransition();
  return true;
}

} // namespace

void CGFX_Board::AnnounceFeatureCapture(int player, const CCountryRef& ref)
{
  const CGame* game = CurrentGame();
  const CBoard* rules = GetRulesBoard();
  const CCountry* country = rules && rules->IsOnBoard(ref) ? &rules->GetCountryByRef(ref) : nullptr;
  if (!game || !country || !GetCountryRecord(ref))
    return;
  // The holders first: the missile, the dam, the temple and their parts follow who holds what.
  if (featureMarkers)
    featureMarkers->Rebuild();
  captureDialogPending = true;
  if (country->HasBarracks()) {
    const int held = rules->CountPlayerBarracks(player);
    StartFeatureCount(ref, held > 2);
    if (CaptureCompletes(game, player, OBJECTIVE_CONTROL_BARRACKS) || held == 3)
      specialZoomEvents[kZoomBarracks] = true;
    CMissile* missile = featureMarkers ? featureMarkers->GetMissile() : nullptr;
    if (held == 3 && missile)
      missileFollows = true;
    bool anyHolder = false;
    for (const CInGamePlayer* p : game->GetPlayers())
      anyHolder = anyHolder || (p && rules->CountPlayerBarracks(p->GetIndex()) > 2);
    if (!anyHolder && missile && missile->GetOwner() != -1) {
      missile->SetOwner(-1, false);
      missile->StartTransition();
    }
  } else if (country->HasCrypt()) {
    const int held = rules->CountPlayerCrypts(player);
    StartFeatureCount(ref, held > 2);
    if (CaptureCompletes(game, player, OBJECTIVE_CONTROL_CRYPTS)) {
      specialZoomEvents[kZoomCrypt] = true;
      cryptOther = false;
    } else if (held == 3) {
      specialZoomEvents[kZoomCrypt] = true;
      cryptOther = true;
    }
  } else if (country->HasRefinery()) {
    const bool completed = CaptureCompletes(game, player, OBJECTIVE_CONTROL_REFINERIES);
    StartFeatureCount(ref, completed);
    if (completed)
      specialZoomEvents[kZoomSolar] = true;
  } else if (country->HasFirstDam() || country->HasSecondDam()) {
    damControlFollows = UpdateSiteMarker(featureMarkers ? featureMarkers->GetDam() : nullptr, rules->PlayerHoldsBothDams(player));
    specialZoomEvents[country->HasFirstDam() ? kZoomDam1 : kZoomDam2] = true;
  } else if (country->HasTemple()) {
    templeControlFollows = UpdateSiteMarker(featureMarkers ? featureMarkers->GetTemple() : nullptr,
                                            rules->PlayerHoldsAllTemples(player));
    specialZoomEvents[country->HasEarthTemple() ? kZoomEarthTemple
                      : country->HasFireTemple() ? kZoomFireTemple
                                                 : kZoomWaterTemple] = true;
  } else if (country->IsCity()) {
    const bool completed = CaptureCompletes(game, player, OBJECTIVE_CONTROL_CONNECTED_CITIES);
    StartFeatureCount(ref, completed);
    if (completed)
      specialZoomEvents[kZoomCities] = true;
  } else {
    StartFeatureCount(ref, false);
  }
}
