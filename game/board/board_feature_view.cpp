// The board's feature views: the feature set, entering and leaving the special zoom, framing a
// capital, a country or the countries with a feature, the feature count that blinks a conquered
// feature country with its sisters, and the small services the rules and players ask for.
#include "game/board/gfx_board.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "engine/images/image.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/lump_bounds.h"
#include "game/board/board_camera_driver.h"
#include "game/board/board_feature_local.h"
#include "game/board/board_input.h"
#include "game/board/board_feature_markers.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/objective.h"
#include "game/rules/turn_state.h"

namespace {

// Seconds a feature count runs. StartFeatureCount's longCount picks the longer limit, and
// GetEventTimeLeft and UpdateFeatureCount must choose between the two in the same way.
constexpr float kViewFeatureCountShort = 2.0f;
constexpr float kViewFeatureCountLong = 3.9f;
constexpr float kViewCapitalPullBack = 2.0f;
// Scales only the min x and z of a capital's box in ZoomToCapital; the max corner keeps its size.
constexpr float kViewCapitalSpread = 4.5f;
// Feature kinds of the count's thresholds.
constexpr int kViewKindBarracks = 1, kViewKindCrypt = 2, kViewKindRefinery = 5, kViewKindDam = 10, kViewKindCity = 13, kViewKindTemple = 14;
// Objective ids, not amounts: the number of cities or refineries needed is read from the game's
// objective through xk_Board_ObjectiveNumber.
constexpr int kViewObjectiveCities = 10;
constexpr int kViewObjectiveRefineries = 13;
// Used where no objective gives a number. As a threshold it keeps UpdateFeatureCount on the
// captured country alone for any count below 100.
constexpr int kViewNoObjectiveNumber = 100;

// Merges more into box. While any is false the box is overwritten instead, so callers can pass
// frameBox with the bounds of an earlier zoom still in it.
void ViewGrowBox(XK::xkBox* box, const XK::xkBox& more, bool* any)
{
  if (!*any) {
    *box = more;
    *any = true;
    return;
  }
  // Each axis is widened by itself: x from 0 to 4 merged with x from 3 to 9 gives 0 to 9.
  box->min = {std::min(box->min.x, more.min.x), std::min(box->min.y, more.min.y), std::min(box->min.z, more.min.z)};
  box->max = {std::max(box->max.x, more.max.x), std::max(box->max.y, more.max.y), std::max(box->max.z, more.max.z)};
}

// The bounds of a lump, moved by x along X.
bool ViewShiftedBox(XK::Lump* lump, float x, XK::xkBox* box)
{
  // Zero from the bounding box call means success. False tells FrameSpecialZoom that there is
  // nothing to merge.
  if (!lump || XK::Lump_GetWorldBoundingBox(nullptr, lump, box) != 0)
    return false;
  // The shift is the distance from the lump's own place to the wanted x: a lump at 10 asked for at
  // 110 has its box moved by 100. Y and z are left as they are.
  const float dx = x - BoardWorldPosition(lump).x;
  box->min.x += dx;
  box->max.x += dx;
  return true;
}

} // namespace

// Gives the parameter of the objective with this id, or kViewNoObjectiveNumber when there is no
// game or the game lacks the objective.
int xk_Board_ObjectiveNumber(const CGame* game, int id)
{
  const CGame_Objective* objective = game ? game->FindObjective(id, true) : nullptr;
  return objective ? objective->GetParameter() : kViewNoObjectiveNumber;
}

// The marker object is made on the first call and kept. Create runs on each call, with the
// connection lumps in the order left, middle, right.
void CGFX_Board::CreateFeatureMarkers()
{
  if (!featureMarkers)
    featureMarkers = std::make_unique<CBoardFeatureMarkers>();
  XK::Lump* const lumps[3] = {leftConnections, connections, rightConnections};
  featureMarkers->Create(gfx, this, lumps);
}

// Gives the highlighted lump only while the current player is in one of three attack states, the
// camera is framing or zooming, and the selected country is a target zone of somebody else. A
// missile with an owner other than -1 must exist too; otherwise the result is null.
XK::Lump* CGFX_Board::GetMissileAimLump() const
{
  CInGamePlayer* player = CurrentPlayer();
  if (!player || !selectedCountryData || selectedCountryData->GetOwner() == player->GetIndex())
    return nullptr;
  const int state = GetCameraState();
  const int turn = player->GetTurnState();
  const bool attacking = turn == TURNSTATE_ATTACK || turn == TURNSTATE_ATTACK_SELECT_ATTACKERS ||
                         turn == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER;
  const CMissile* missile = featureMarkers ? featureMarkers->GetMissile() : nullptr;
  if ((state != kCameraStateFraming && state != kCameraStateZooming) || !attacking || !selectedCountryData->IsTargetZone() || !missile ||
      missile->GetOwner() == -1)
    return nullptr;
  return highlightedLump;
}

// Entering parks the player's turn state and raises the camera flags; leaving lowers them, clears
// the events and hands the turn state back. UpdateSpecialZoom takes the camera's specialZoom flag
// as the sign that a zoom is running.
void CGFX_Board::SetSpecialZoom(bool on)
{
  CGame* game = CurrentGame();
  CInGamePlayer* player = CurrentPlayer();
  if (on) {
    if (m_camera) {
      m_camera->specialZoom = 1;
      m_camera->secondStateByte = 1;
    }
    captureDialogPending = false;
    // The record is remembered here so that leaving the zoom can select the same country again.
    if (highlightedLump && selectedCountryData) {
      selectedRecord = FindCountryOfLump(highlightedLump);
      lastSelectedCountryData = selectedCountryData;
    }
    ResetCountryMaterials();
    SetCameraState(kCameraStateFraming);
    // A chained zoom comes through here with the player already in the special zoom state. Without
    // this test that state would be stored as the one to return to, and the interrupted step would
    // be lost.
    if (player && player->GetTurnState() != TURNSTATE_SPECIAL_ZOOM) {
      player->SetStateAfterZoom(player->GetTurnState());
      player->SetTurnState(TURNSTATE_SPECIAL_ZOOM);
    }
    if (game)
      game->RefreshMenus();
    return;
  }
  if (m_camera) {
    m_camera->specialZoom = 0;
    m_camera->secondStateByte = 0;
  }
  // Leaves specialZoomSequence untouched, which the test below still needs in order to know that a
  // sequence was running.
  ClearSpecialZoomEvents();
  SetCameraState(kCameraStateHome);
  // Every machine shows the zoom by itself and leaves it by itself, whoever's player it is:
  // the return is made here and nothing is sent, so no machine moves the player on twice nor
  // judges its next decision before it has left the zoom.
  if (specialZoomSequence != 0 && player && game) {
    // Zeroed before the turn state is handed back, so a nested call that leaves the zoom again
    // would skip this block.
    specialZoomSequence = 0;
    const int after = player->GetStateAfterZoom();
    // For these four steps the turn is handed back directly, without looking for a pending
    // announcement first.
    const bool advancing = after == TURNSTATE_SHOW_MINE || after == TURNSTATE_SHOW_DAM ||
                           after == TURNSTATE_FLOOD_CONTINENT || after == TURNSTATE_CAPTURE_TERRITORY;
    if (advancing) {
      game->ReturnFromSpecialZoom(player);
      // When the player stands in the dam step after the return, the method stops here: the
      // sequence is not zeroed a second time, no country is reselected and the input lock is not
      // lifted by this call.
      if (player->GetTurnState() == TURNSTATE_SHOW_DAM)
        return;
    } else {
      if (checkObjectivesAfterZoom) {
        player->CheckObjectives();
        checkObjectivesAfterZoom = false;
      }
      // A pending announcement goes first: the player enters the earned objective state, and the
      // step that would have followed is stored as its return state.
      if (player->IsAnnouncementPending()) {
        // The earned objective state must not be its own return state, so attack replaces it.
        // Attack also stands in for state 0 when the player is not a local human.
        const bool attackReturn = (after == 0 && !player->IsLocalHuman()) || after == TURNSTATE_OBJECTIVE_EARNED_ANIM;
        player->SetReturnTurnState(attackReturn ? TURNSTATE_ATTACK : after);
        player->SetTurnState(TURNSTATE_OBJECTIVE_EARNED_ANIM);
      } else {
        game->ReturnFromSpecialZoom(player);
      }
    }
  }
  specialZoomSequence = 0;
  if (selectedRecord)
    SelectCountry(selectedRecord);
  SetBoardInputLocked(false);
}

// Puts the timer, events, follow-ups, effect latches, zoom text and dialog back to nothing. The
// sequence number is not among them; callers that want it dropped must zero it themselves.
void CGFX_Board::ClearSpecialZoomEvents()
{
  specialZoomTimer = 0.0f;
  std::fill(std::begin(specialZoomEvents), std::end(specialZoomEvents), false);
  missileFollows = damControlFollows = templeControlFollows = captureFollows = freezeFollows = cryptOther = false;
  checkObjectivesAfterZoom = tutorialCountrySelected = false;
  freezeEventShown = templeEventShown = preDamOffered = false;
  featureDialog = zoomText = 0;
  featureDialogShown = captureDialogPending = false;
}

// Takes the current player out of a running zoom, or drops a sequence still waiting to start. With
// neither it changes nothing.
void CGFX_Board::EndSpecialZoomForDecision()
{
  CGame* game = CurrentGame();
  CInGamePlayer* player = CurrentPlayer();
  if (!game || !player)
    return;
  if (player->GetTurnState() == TURNSTATE_SPECIAL_ZOOM) {
    ResetSelection(true);
    // A zoom left without a sequence of its own has not taken the player back yet.
    if (player->GetTurnState() == TURNSTATE_SPECIAL_ZOOM)
      game->ReturnFromSpecialZoom(player);
    return;
  }
  // A zoom chosen and not yet begun is dropped with its events, the camera left alone, and the
  // step it waited in moves on as it would have once the zoom was shown (the mine step to the
  // trade).
  if (specialZoomSequence == 0)
    return;
  specialZoomSequence = 0;
  ClearSpecialZoomEvents();
  game->ReturnFromSpecialZoom(player);
}

// Enters the special zoom in every case and returns true; a country without a capital lump, or a
// failed bounds call, only means that the camera gets no new frame.
bool CGFX_Board::ZoomToCapital(int continent, int country)
{
  CGFX_CountryRecord* record = GetCountryRecord(continent, country);
  XK::Lump* capital = record && record->lump ? XK::Lump_FindByName(record->lump, "W_capital") : nullptr;
  if (capital && XK::Lump_GetWorldBoundingBox(nullptr, capital, &frameBox) == 0) {
    // Scaled before the country's position is added: a min x of -1 becomes -4.5. Done afterwards,
    // the result would depend on where on the map the country lies.
    frameBox.min.x *= kViewCapitalSpread;
    frameBox.min.z *= kViewCapitalSpread;
    const XK::xkV3 at = record->lump->local.t;
    frameBox.min = {frameBox.min.x + at.x, frameBox.min.y + at.y, frameBox.min.z + at.z};
    frameBox.max = {frameBox.max.x + at.x, frameBox.max.y + at.y, frameBox.max.z + at.z};
    if (m_camera) {
      // The home view is stored before the framing call, so it is the view from before this
      // flight.
      m_camera->StoreHome();
      m_camera->FrameBox(frameBox, kViewCapitalPullBack, true);
    }
  }
  SetSpecialZoom(true);
  return true;
}

// Frames one country, together with a lump at x if one is given. The local any starts false, so
// the first box found replaces the old frameBox.
bool CGFX_Board::ZoomToCountry(int continent, int country, XK::Lump* lump, float x)
{
  CGFX_CountryRecord* record = GetCountryRecord(continent, country);
  bool any = false;
  XK::xkBox box{};
  if (record && record->lump && BoardCountryBox(record->lump, &box))
    ViewGrowBox(&frameBox, box, &any);
  return FrameSpecialZoom(lump, x, any);
}

// Frames the union of the boxes of all collected countries plus the optional lump. A country
// without a record, a lump or a box is passed over and does not stop the zoom.
bool CGFX_Board::ZoomToFeatureCountries(int owner, int kind, XK::Lump* lump, float x)
{
  std::vector<CCountryRef> countries;
  CollectFeatureCountries(&countries, kind, owner);
  bool any = false;
  XK::xkBox box{};
  for (const CCountryRef& ref : countries) {
    CGFX_CountryRecord* record = GetCountryRecord(ref);
    if (record && record->lump && BoardCountryBox(record->lump, &box))
      ViewGrowBox(&frameBox, box, &any);
  }
  return FrameSpecialZoom(lump, x, any);
}

// The any argument says whether frameBox already holds boxes from this zoom. If so the lump's box
// widens it, else the lump's box replaces it.
bool CGFX_Board::FrameSpecialZoom(XK::Lump* lump, float x, bool any)
{
  XK::xkBox box{};
  if (ViewShiftedBox(lump, x, &box))
    ViewGrowBox(&frameBox, box, &any);
  // With nothing to frame the camera stays where it is; the zoom still runs its timed steps.
  if (any && m_camera) {
    m_camera->StoreHome();
    m_camera->FrameBoxDirect(frameBox, true);
  }
  SetSpecialZoom(true);
  return true;
}

// Leaves featureCountTimer alone. A finished count has set it back to zero, and a call during a
// running count goes on from the time already passed.
void CGFX_Board::StartFeatureCount(const CCountryRef& country, bool longCount)
{
  featureCountCountry = country;
  featureCountActive = true;
  featureCountLong = longCount;
}

// A long count with 1.5 seconds passed has 2.4 left. The result never drops below zero, and it is
// zero when no count runs.
float CGFX_Board::GetEventTimeLeft() const
{
  if (!featureCountActive)
    return 0.0f;
  return std::max(0.0f, (featureCountLong ? kViewFeatureCountLong : kViewFeatureCountShort) - featureCountTimer);
}

// Advances the count by one frame, blinks the countries concerned and, at the limit, ends the
// count and refreshes the feature effects.
void CGFX_Board::UpdateFeatureCount()
{
  CInGamePlayer* player = CurrentPlayer();
  const int turn = player ? player->GetTurnState() : 0;
  const int state = GetCameraState();
  // In these states the count is paused, not dropped: the timer stands still, and blinking resumes
  // from there. Framing pauses it only for a human player outside the special zoom.
  if (turn == TURNSTATE_MOVE_AFTER_ATTACK || state == kCameraStateZooming || turn == TURNSTATE_NO_ZOOM_DIALOG ||
      (state == kCameraStateFraming && turn != TURNSTATE_SPECIAL_ZOOM && player && player->IsHuman()))
    return;
  const float limit = featureCountLong ? kViewFeatureCountLong : kViewFeatureCountShort;
  if (!featureCountActive)
    return;
  std::vector<CCountryRef> countries;
  if (featureCountTimer < limit) {
    featureCountTimer += Clock()->PreviousFrameSeconds();
    const int kind = GetCountryFeature(featureCountCountry.continent, featureCountCountry.country);
    // The owner is looked up anew each frame, so the set of blinking countries follows any change
    // of hands during the count.
    const CCountry* counted = GetCountryAtRef(featureCountCountry);
    const int owner = counted ? counted->GetOwner() : -1;
    CollectFeatureCountries(&countries, kind, owner);
    int need = kViewNoObjectiveNumber;
    // With three barracks all three blink; with two, only the captured one does. A dam needs a
    // pair, while refineries and cities take their number from the objective. Other kinds keep the
    // 100.
    if (kind == kViewKindBarracks || kind == kViewKindCrypt || kind == kViewKindTemple)
      need = 3;
    else if (kind == kViewKindDam)
      need = 2;
    else if (kind == kViewKindRefinery)
      need = xk_Board_ObjectiveNumber(CurrentGame(), kViewObjectiveRefineries);
    else if (kind == kViewKindCity)
      need = xk_Board_ObjectiveNumber(CurrentGame(), kViewObjectiveCities);
    // Short of the number that counts, the captured country blinks alone.
    if (int(countries.size()) < need)
      countries.assign(1, featureCountCountry);
    for (const CCountryRef& ref : countries)
      BlinkFeatureCountry(ref.continent, ref.country, featureCountTimer);
  }
  // Tested apart from the block above, so the frame that crosses the limit also ends the count:
  // 1.99 plus 0.03 gives 2.02, past the short limit of 2.
  if (featureCountTimer >= limit) {
    featureCountActive = featureCountLong = false;
    featureCountTimer = 0.0f;
    UpdateFeatureActivity();
  }
}

// Goes through the countries of each player in turn and switches the effects of their feature
// models by what that player holds. Countries without a lump, off the board or owned by someone
// else are skipped.
void CGFX_Board::UpdateFeatureActivity()
{
  const CGame* game = CurrentGame();
  const CBoard* rules = GetRulesBoard();
  if (!game || !rules)
    return;
  const CGame_Objective* refineryObjective = game->FindObjective(kViewObjectiveRefineries, true);
  for (const CInGamePlayer* player : game->GetPlayers()) {
    if (!player)
      continue;
    const int p = player->GetIndex();
    const int barracks = rules->CountPlayerBarracks(p);
    const int crypts = rules->CountPlayerCrypts(p);
    // Without the refinery objective this is false, so refinery effects are switched off however
    // many the player has.
    const bool refineriesReached = refineryObjective && rules->CountPlayerRefineries(p) >= refineryObjective->GetParameter();
    for (CGFX_ContinentRecord& continent : continents) {
      for (CGFX_CountryRecord& record : continent.countries) {
        const CCountryRef ref{record.continentIndex, record.countryIndex};
        // Membership is tested before the lookup, because a graphics record can exist for a
        // country that is not on the rules board.
        const CCountry* country = rules->IsOnBoard(ref) ? &rules->GetCountryByRef(ref) : nullptr;
        if (!record.lump || !country || country->GetOwner() != p)
          continue;
        const bool airfield = country->HasAirfield() || record.hasAirfield;
        if (airfield) {
          // Airfield models are lit and taken off their parents before the scenes are walked;
          // ServeAirfieldCopies follows once the walk is done.
          for (XK::Lump* model : record.airfieldModels) {
            SetFeatureEffects(model, true, p);
            if (model)
              XK::Lump_Unlink(model);
          }
        }
        // Each model by the feature it shows: its anchor names it; a model without one shows
        // the country's first feature.
        const auto active = [&](const XK::Lump* scene, const XK::Lump* target) -> int {
          // The answer is 1 for effects on, 0 for off and -1 for a scene to leave alone. A scene
          // hanging directly on the target has no anchor, so its name is empty and the country's
          // own features decide.
          const char* anchor = scene->parent && scene->parent != target && scene->parent->name ? scene->parent->name : "";
          const auto is = [anchor](const char* name) { return strcasecmp(anchor, name) == 0; };
          if (is("city") || (!*anchor && country->IsCity()))
            return 0;
          // More than two means three or more, the same number at which UpdateFeatureCount blinks
          // the whole set of barracks.
          if (is("barracks") || (!*anchor && country->HasBarracks()))
            return barracks > 2;
          if (is("crypt") || (!*anchor && country->HasCrypt()))
            return crypts > 2;
          if (is("solar") || (!*anchor && country->HasRefinery()))
            return refineriesReached;
          // A mine shows its effects from two troops on; with a single one they are off.
          if (is("mine") || is("geothermal") || (!*anchor && (country->HasMineralMine() || country->HasOreMine())))
            return country->GetTroops() > 1;
          return -1;
        };
        // On a wrapping map the left and right copies of the country must be switched too, or they
        // would show a different state from the middle one. Otherwise their entries are null.
        XK::Lump* targets[3] = {wrapAround ? BoardFindChild(record.lump, kLeftCopyName) : nullptr, record.lump,
                                wrapAround ? BoardFindChild(record.lump, kRightCopyName) : nullptr};
        for (XK::Lump* target : targets) {
          BoardForEachFeatureScene(target, [&](XK::Lump* scene) {
            const int show = active(scene, target);
            if (show >= 0)
              SetFeatureEffects(scene, show != 0, p);
          });
        }
        if (airfield)
          ServeAirfieldCopies(ref);
      }
    }
  }
}

// Stores position and wheel together, so later readers in the frame work with the same values.
void CGFX_Board::LatchPointer()
{
  int x = 0, y = 0;
  Input().ReadPointer(&x, &y, &wheelDelta);
  pointerPosition = {float(x), float(y)};
}

// Makes the previous position equal to the current one and clears the driver's delta, so that a
// jump of the pointer is not taken as a drag.
void CGFX_Board::ResetPointerLatch()
{
  pointerPrevious = pointerPosition;
  if (m_cameraDriver)
    m_cameraDriver->pointerDelta = {0.0f, 0.0f};
}

// A flight on its way out already counts as zoomed out. Without a camera the answer is false.
bool CGFX_Board::IsCameraZoomedOut() const
{
  // At or above the zoomed-out height: an eased flight may settle a hair beyond it.
  return m_camera && (m_camera->IsZoomingOut() || m_camera->GetPosition().y >= m_camera->GetZoomedOutHeight());
}

// Besides answering, it cuts an overshoot back: a progress of 1.04 becomes exactly 1.
bool CGFX_Board::IsOpeningSweepDone()
{
  if (sweepProgress < 1.0f)
    return false;
  sweepProgress = 1.0f;
  return true;
}

// The list is emptied after the release, so no released image can be reached through it and a
// second call finds nothing to do.
void CGFX_Board::ReleaseContinentImages()
{
  for (xkImage* image : continentImages)
    xk_Image_Release(image);
  continentImages.clear();
}

// Only unlinks: the lumps stay in factionExplosions, and one that has no parent is passed over, so
// repeated calls do no harm.
void CGFX_Board::DetachFactionExplosions()
{
  for (XK::Lump* explosion : factionExplosions) {
    if (explosion && explosion->parent)
      XK::Lump_Unlink(explosion);
  }
}
