// The special zoom sequences: each frame the current special zoom starts its camera flight when
// its event is raised, waits on arrival for its timed steps (zoom text, feature dialog, effects)
// and then ends (the camera returns) or chains into its follow-up without the camera returning.
#include "game/board/gfx_board_pc.h"

#include "engine/foundation/log/log.h"
#include "engine/scene/lump.h"
#include "game/board/board_feature_markers.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

// The timed steps begin once the flight's progress is above this, without waiting for its very
// end.
constexpr float kZoomArrived = 0.95f;
// zoom_text ids.
enum : int {
  ZOOM_TEXT_OBJECTIVE_GENERIC = 1, ZOOM_TEXT_BARRACKS_OTHER = 2, ZOOM_TEXT_MISSILE_OTHER = 3, ZOOM_TEXT_FLOOD_OTHER = 4,
  ZOOM_TEXT_MINERALS_OTHER = 5, ZOOM_TEXT_ENERGY_OTHER = 6, ZOOM_TEXT_DAM_CONTROL_PARTIAL = 7, ZOOM_TEXT_DAM_CONTROL_FULL = 8,
  ZOOM_TEXT_DAM_CONTROL_LOST = 9, ZOOM_TEXT_VOLCANO_OTHER = 10, ZOOM_TEXT_VOLCANO_ERUPTED_OTHER = 11, ZOOM_TEXT_CRYPTS_OTHER = 12,
  ZOOM_TEXT_FREEZE = 13, ZOOM_TEXT_TEMPLE_CONTROL_PARTIAL = 14, ZOOM_TEXT_TEMPLE_CONTROL_FULL = 15, ZOOM_TEXT_TEMPLE_CONTROL_LOST = 16,
  ZOOM_TEXT_CONVERT = 17, ZOOM_TEXT_AIRFIELD = 18, ZOOM_TEXT_DRAFTING_TUTORIAL = 19,
};
// feature_dialog ids raised on arrival.
enum : int {
  ZOOM_DIALOG_MISSILE = 1, ZOOM_DIALOG_FLOOD = 3, ZOOM_DIALOG_MINERALS = 5, ZOOM_DIALOG_TEMPLE = 7, ZOOM_DIALOG_ENERGY = 8, ZOOM_DIALOG_VOLCANO = 9,
  ZOOM_DIALOG_PRE_DAM = 11,
};
constexpr int kZoomEffectCrypt = 63;
constexpr int kZoomEffectSolar = 60;
constexpr int kZoomEffectConvert = 66;
// The tutorial's zoom shows this country of the first continent.
constexpr int kZoomTutorialContinent = 0;
constexpr int kZoomTutorialCountry = 7;
// The cities zoom blinks the paths three times over its first two seconds.
constexpr int kZoomCityPathBlinks = 3;
constexpr float kZoomCityPathSeconds = 2.0f;

// One sequence's flight: the lump it flies to (with its feature kind), else the current player's
// countries with the feature kind.
struct CZoomZoomFlight {
  // A null lump makes the flight frame the current player's own countries with the kind. With
  // rebuildMarkers the markers are rebuilt before the lump is looked up.
  const char* lump;
  int kind;
  bool rebuildMarkers;
};

} // namespace

// Looks the flight up by sequence number, so the table's order must match the sequence values.
// Entry 0 is only a filler, and with 19 entries the numbers 1 to 18 are accepted; others return
// false and start nothing.
bool CGFX_Board_PC::StartFeatureFlight(int sequence)
{
  static const CZoomZoomFlight kFlights[] = {
      {nullptr, 0, false},       {"dam1", 7, false},    {"dam", 10, true},      {"dam1", 11, true},
      {"dam2", 12, true},        {"volcano", 8, false}, {"volcano", 8, false},  {"temple", 14, true},
      {"temple", 14, true},      {"TEMPLE_earth", 15, true}, {"TEMPLE_fire", 16, true}, {"TEMPLE_water", 17, true},
      {"Missile", 9, true},      {nullptr, 1, false},   {nullptr, 2, false},    {nullptr, 5, false},
      {nullptr, 4, false},       {nullptr, 6, false},   {nullptr, 13, false},
  };
  if (sequence < 1 || sequence >= int(std::size(kFlights)))
    return false;
  const CZoomZoomFlight& flight = kFlights[sequence];
  CInGamePlayer* player = CurrentPlayer();
  // Done before the search by name below, so that the search runs on the rebuilt markers.
  if (flight.rebuildMarkers && featureMarkers)
    featureMarkers->Rebuild();
  if (!flight.lump)
    return ZoomToFeatureCountries(player ? player->GetIndex() : -1, flight.kind, nullptr, 0.0f);
  float x = 0.0f;
  // Also gives the x of the copy it found, which the framing uses to move the lump's box there.
  XK::Lump* lump = FindNearestCopy(flight.lump, &x);
  return ZoomToFeatureCountries(-1, flight.kind, lump, x);
}

// Callers ask on every frame past their time; featureDialogShown lets only the first request
// through until the zoom's events are cleared. In network games and for players who are not local
// humans nothing is raised, so featureDialog stays as it was and their zoom can end on time alone.
void CGFX_Board_PC::RaiseFeatureDialog(int dialog)
{
  CGame* game = CurrentGame();
  CInGamePlayer* player = CurrentPlayer();
  if (featureDialogShown || !game || game->IsNetworkGame() || !player || !player->IsLocalHuman())
    return;
  featureDialog = dialog;
  featureDialogShown = true;
}

// Ends the zoom through ResetSelection. With advance, the request to move the turn on is sent only
// where the player is local, so the other machines do not send it as well.
void CGFX_Board_PC::EndSpecialZoom(bool advance)
{
  CInGamePlayer* player = CurrentPlayer();
  ResetSelection(true);
  // Leaving the zoom went back to the step the zoom interrupted; the advance moves on from it.
  if (advance && player && player->IsLocal())
    player->SubmitAdvanceTurnState();
}

// Starts the follow-up in the same frame. Clearing the camera's flag makes the nested
// UpdateSpecialZoom see no running zoom and so start the new flight, while the player stays in the
// special zoom state. Callers zero specialZoomTimer first, or the follow-up would begin with the
// old time.
void CGFX_Board_PC::ChainSpecialZoom(int sequence, bool* followByte)
{
  *followByte = false;
  specialZoomEvents[sequence] = true;
  specialZoomSequence = sequence;
  if (CGFX_InGameCamera* camera = GetCamera())
    camera->specialZoom = 0;
  UpdateSpecialZoom();
}

// The country must be on the rules board and also have a graphics record, since the tutorial zoom
// needs both.
bool CGFX_Board_PC::IsTutorialCountryOnMap()
{
  CBoard* board = GetRulesBoard();
  return board && board->IsOnBoard({kZoomTutorialContinent, kZoomTutorialCountry}) &&
         GetCountryRecord(kZoomTutorialContinent, kZoomTutorialCountry);
}

// Runs one frame of the current sequence. A raised event with no zoom running starts the flight;
// after arrival the timer drives the steps; then the sequence ends or chains. The sequence is
// copied at the start because chaining changes the member within the call.
void CGFX_Board_PC::UpdateSpecialZoom()
{
  CGame* game = CurrentGame();
  CInGamePlayer* player = CurrentPlayer();
  CBoard* board = GetRulesBoard();
  if (!game || !player || !board)
    return;
  const int s = specialZoomSequence;
  const int turn = player->GetTurnState();
  CGFX_InGameCamera* camera = GetCamera();
  const bool active = camera && camera->specialZoom;
  // The zoom stands still during the earned objective animation; its timer is not advanced either.
  if (turn == TURNSTATE_OBJECTIVE_EARNED_ANIM)
    return;
  // At the start of a turn no sequence may begin except the two country zooms. A zoom already
  // running goes on.
  if ((turn == TURNSTATE_START_FIRST_TURN || turn == TURNSTATE_START_TURN) && !active && s != kZoomCountry &&
      s != kZoomSecondCountry)
    return;
  const int p = player->GetIndex();
  const bool arrived = active && camera->GetProgress() > kZoomArrived;
  // Holds the time from before this frame. Zero on arrival marks the first frame over the target,
  // which the crypt and convert cases use to play an effect once.
  const float before = specialZoomTimer;
  if (arrived)
    specialZoomTimer += Clock()->PreviousFrameSeconds();
  const float t = specialZoomTimer;
  // Taken before any dialog is raised in this frame. Cases that raise one must therefore read
  // featureDialog again, or they could end the zoom in the frame their dialog opens.
  const bool noDialog = featureDialog == 0;

  // Sequences 1 to 20 and 22 start from their event; 1 to 12 only between zooms.
  const bool startable = s >= kZoomFlood && s <= kZoomCapture ? specialZoomEvents[s] && !active : false;
  switch (s) {
  case kZoomFlood:
    if (startable && StartFeatureFlight(s))
      zoomText = ZOOM_TEXT_FLOOD_OTHER;
    else if (arrived && t > 8.0f && noDialog) {
      // Ends with an advance: the step the zoom interrupted is finished once it has been shown.
      specialZoomTimer = 0.0f;
      EndSpecialZoom(true);
    }
    break;
  case kZoomDamControl: {
    // Read anew each frame. Holding both dams picks the full control text and offers the flood
    // dialog; otherwise the text says that control was lost and no dialog comes.
    const bool both = board->PlayerHoldsBothDams(p);
    if (startable && StartFeatureFlight(s)) {
      zoomText = both ? ZOOM_TEXT_DAM_CONTROL_FULL : ZOOM_TEXT_DAM_CONTROL_LOST;
    } else if (arrived) {
      if (t > 3.0f && both)
        RaiseFeatureDialog(ZOOM_DIALOG_FLOOD);
      // A dialog raised after 3 seconds holds the zoom open: if it closes at 9 seconds, the zoom
      // ends then. With no dialog the end comes just after 4.
      if (t > 4.0f && featureDialog == 0) {
        specialZoomTimer = 0.0f;
        EndSpecialZoom(false);
      }
    }
    break;
  }
  case kZoomDam1:
  case kZoomDam2:
    if (startable && StartFeatureFlight(s)) {
      zoomText = ZOOM_TEXT_DAM_CONTROL_PARTIAL;
    } else if (arrived && player->GetStateAfterZoom() == TURNSTATE_SHOW_DAM) {
      // The latch is needed because featureDialog is 0 again once the dialog is answered; without
      // it the dialog would come back on the next frame and the zoom would not end.
      if (t > 1.0f && !preDamOffered) {
        // Offered whoever plays and wherever: the dam turn waits on this dialog.
        preDamOffered = true;
        featureDialog = ZOOM_DIALOG_PRE_DAM;
      }
      if (t > 2.0f && featureDialog == 0) {
        specialZoomTimer = 0.0f;
        EndSpecialZoom(false);
      }
    } else if (arrived && t > 2.0f && noDialog) {
      specialZoomTimer = 0.0f;
      // The partial control text gives way to the full or lost view without the camera going home
      // in between.
      if (damControlFollows)
        ChainSpecialZoom(kZoomDamControl, &damControlFollows);
      else
        EndSpecialZoom(false);
    }
    break;
  case kZoomEruption:
  case kZoomVolcano: {
    const bool eruption = s == kZoomEruption;
    if (startable && StartFeatureFlight(s)) {
      zoomText = eruption ? ZOOM_TEXT_VOLCANO_ERUPTED_OTHER : ZOOM_TEXT_VOLCANO_OTHER;
    } else if (arrived) {
      // Both sequences share the steps, but an eruption holds the view longer: dialog after 10
      // seconds and end after 12, against 1 and 2.
      if (t > (eruption ? 10.0f : 1.0f))
        RaiseFeatureDialog(ZOOM_DIALOG_VOLCANO);
      if (t > (eruption ? 12.0f : 2.0f) && featureDialog == 0) {
        specialZoomTimer = 0.0f;
        EndSpecialZoom(true);
      }
    }
    break;
  }
  case kZoomTempleControl: {
    const bool all = board->PlayerHoldsAllTemples(p);
    if (startable && StartFeatureFlight(s)) {
      zoomText = all ? ZOOM_TEXT_TEMPLE_CONTROL_FULL : ZOOM_TEXT_TEMPLE_CONTROL_LOST;
    } else if (arrived) {
      // Same pattern as the dam control: the dialog comes after 3 seconds and only to a player
      // with all temples, and the zoom ends after 4 seconds once no dialog is open.
      if (t > 3.0f && all)
        RaiseFeatureDialog(ZOOM_DIALOG_TEMPLE);
      if (t > 4.0f && featureDialog == 0) {
        specialZoomTimer = 0.0f;
        EndSpecialZoom(false);
      }
    }
    break;
  }
  case kZoomTempleConvert:
    if (startable && StartFeatureFlight(s)) {
      zoomText = ZOOM_TEXT_CONVERT;
    } else if (arrived) {
      // Plays on the arrival frame only, and only if a capture follows; the later frames have a
      // timer above zero.
      if (before == 0.0f && captureFollows) {
        if (CTemple* temple = featureMarkers ? featureMarkers->GetTemple() : nullptr)
          temple->RestartActivation();
        PlayEffect(kZoomEffectConvert);
      }
      if (t > 4.0f) {
        specialZoomTimer = 0.0f;
        if (captureFollows)
          ChainSpecialZoom(kZoomCapture, &captureFollows);
        else
          EndSpecialZoom(false);
      }
    }
    break;
  case kZoomEarthTemple:
  case kZoomFireTemple:
  case kZoomWaterTemple:
    if (startable && StartFeatureFlight(s)) {
      zoomText = ZOOM_TEXT_TEMPLE_CONTROL_PARTIAL;
    } else if (arrived && t > 2.0f && noDialog) {
      // Zeroed before the chain, because the follow-up measures its own steps with the same timer.
      specialZoomTimer = 0.0f;
      if (templeControlFollows)
        ChainSpecialZoom(kZoomTempleControl, &templeControlFollows);
      else
        EndSpecialZoom(false);
    }
    break;
  case kZoomMissile:
    if (startable) {
      specialZoomTimer = 0.0f;
      if (StartFeatureFlight(s))
        zoomText = ZOOM_TEXT_MISSILE_OTHER;
    } else if (arrived) {
      if (t > 3.0f)
        RaiseFeatureDialog(ZOOM_DIALOG_MISSILE);
      if (t > 4.0f && featureDialog == 0)
        EndSpecialZoom(false);
    }
    break;
  case kZoomBarracks:
    if (startable && StartFeatureFlight(s)) {
      // The follow-up flag also picks the text: with a missile to come the barracks text is shown,
      // else the generic objective one.
      zoomText = missileFollows ? ZOOM_TEXT_BARRACKS_OTHER : ZOOM_TEXT_OBJECTIVE_GENERIC;
    } else if (arrived && t > 2.0f) {
      specialZoomEvents[s] = false;
      specialZoomTimer = 0.0f;
      if (missileFollows)
        ChainSpecialZoom(kZoomMissile, &missileFollows);
      else
        EndSpecialZoom(false);
    }
    break;
  case kZoomCrypt:
    if (startable) {
      // With a freeze to follow, the sound is left out here and the crypts wake on arrival
      // instead.
      if (!freezeFollows)
        PlayEffect(kZoomEffectCrypt);
      if (StartFeatureFlight(s)) {
        // The flag cryptOther is used up by this one choice of text, while freezeFollows stays
        // raised until the chain lowers it.
        zoomText = freezeFollows || cryptOther ? ZOOM_TEXT_CRYPTS_OTHER : ZOOM_TEXT_OBJECTIVE_GENERIC;
        cryptOther = false;
      }
    } else if (arrived) {
      // The crypts wake once, on the frame the camera arrives over them.
      if (before == 0.0f && freezeFollows)
        ShowCryptHorror();
      if (t > 3.0f) {
        specialZoomTimer = 0.0f;
        if (freezeFollows)
          ChainSpecialZoom(kZoomFreeze, &freezeFollows);
        else
          EndSpecialZoom(false);
      }
    }
    break;
  case kZoomSolar:
    if (startable) {
      PlayEffect(kZoomEffectSolar);
      if (StartFeatureFlight(s))
        zoomText = ZOOM_TEXT_OBJECTIVE_GENERIC;
    } else if (arrived && t > 3.0f) {
      specialZoomTimer = 0.0f;
      EndSpecialZoom(false);
    }
    break;
  case kZoomMine:
  case kZoomGeothermal:
    if (startable) {
      checkObjectivesAfterZoom = true;
      if (StartFeatureFlight(s))
        zoomText = s == kZoomMine ? ZOOM_TEXT_MINERALS_OTHER : ZOOM_TEXT_ENERGY_OTHER;
    } else if (arrived) {
      if (t > 2.0f)
        RaiseFeatureDialog(s == kZoomMine ? ZOOM_DIALOG_MINERALS : ZOOM_DIALOG_ENERGY);
      // Tests featureDialog itself, since the line above may have opened the dialog in this very
      // frame.
      if (t > 3.0f && featureDialog == 0) {
        specialZoomTimer = 0.0f;
        EndSpecialZoom(false);
      }
    }
    break;
  case kZoomCities:
    if (startable) {
      // The paths are rebuilt before the flight, so they are ready for blinking when the camera
      // arrives.
      RebuildCityPaths(p);
      specialZoomTimer = 0.0f;
      if (StartFeatureFlight(s))
        zoomText = ZOOM_TEXT_OBJECTIVE_GENERIC;
    } else if (arrived) {
      // Called each frame with the running time: three blinks over the first 2 seconds, then a
      // further second before the zoom ends.
      FlashPath(t, kZoomCityPathBlinks, 0.0f, kZoomCityPathSeconds);
      if (t > 3.0f) {
        // The marks are taken off before the list is emptied, since afterwards nothing here would
        // lead back to the marked records.
        for (CGFX_CountryRecord* record : pathRecords) {
          if (record)
            record->flashed = false;
        }
        pathRecords.clear();
        specialZoomTimer = 0.0f;
        EndSpecialZoom(false);
      }
    }
    break;
  case kZoomFreeze:
  case kZoomCapture:
    UpdateTerritoryZoom(s, startable, arrived, t);
    break;
  case kZoomCountry:
  case kZoomSecondCountry:
    // These two run without a timer. The raised event starts the zoom, and it lasts until the
    // event is lowered; only then is the zoom ended.
    if (specialZoomEvents[s] && !active) {
      // The second form frames the country's capital.
      if (s == kZoomCountry)
        ZoomToCountry(zoomCountry.continent, zoomCountry.country, nullptr, 0.0f);
      else
        ZoomToCapital(zoomCountry.continent, zoomCountry.country);
      game->RefreshMenus();
    } else if (active && !specialZoomEvents[s]) {
      EndSpecialZoom(false);
    }
    return;
  case kZoomAirfield:
    // The event is tested directly because startable covers only the sequences up to kZoomCapture.
    if (specialZoomEvents[s] && !active) {
      specialZoomTimer = 0.0f;
      ZoomToCountry(airfieldZoomCountry.continent, airfieldZoomCountry.country, nullptr, 0.0f);
      zoomText = ZOOM_TEXT_AIRFIELD;
    } else if (arrived && t > 3.0f) {
      specialZoomTimer = 0.0f;
      EndSpecialZoom(true);
    }
    break;
  case kZoomTutorial:
    UpdateTutorialZoom(active, arrived);
    break;
  default:
    // A sequence with no case of its own has no steps that could end a running zoom, so it is
    // ended here at once.
    if (active) {
      specialZoomTimer = 0.0f;
      EndSpecialZoom(false);
    }
    return;
  }
  // Both conditions use the values from the top of the call, so they still hold on the frame a
  // flight starts and the menus are refreshed once for it.
  if (startable || (s == kZoomAirfield && specialZoomEvents[s] && !active))
    game->RefreshMenus();
}

// Removes the marks of the old paths, then searches a path for each ordered pair of the player's
// cities: three cities make six searches, a single one makes none.
void CGFX_Board_PC::RebuildCityPaths(int player)
{
  for (CGFX_CountryRecord* record : pathRecords) {
    if (record)
      record->flashed = false;
  }
  pathRecords.clear();
  std::vector<CCountryRef> cities;
  CollectFeatureCountries(&cities, 13, player);
  for (const CCountryRef& from : cities) {
    for (const CCountryRef& to : cities) {
      if (!(from == to))
        FindOwnPath(from, to, player);
    }
  }
}

// Shared by freeze and capture. It flies to the country, plays the effect after a short wait and,
// at the end, submits the decision for a local player. The player is used without a test here,
// since UpdateSpecialZoom has already made sure there is one.
void CGFX_Board_PC::UpdateTerritoryZoom(int s, bool startable, bool arrived, float t)
{
  CInGamePlayer* player = CurrentPlayer();
  const bool freeze = s == kZoomFreeze;
  if (startable) {
    // The pair -1, -1 stands for no country. If the pending decision gives none that can be found,
    // the last selected country is shown instead.
    CCountryRef target{-1, -1};
    if (freeze && player->GetPendingFreeze())
      target = player->GetPendingFreeze()->GetCountry();
    else if (!freeze && player->GetPendingCapture())
      target = player->GetPendingCapture()->GetCountry();
    if (!GetCountryAtRef(target) && lastSelectedCountryData)
      target = lastSelectedCountryData->GetRef();
    ZoomToCountry(target.continent, target.country, nullptr, 0.0f);
    zoomText = freeze ? ZOOM_TEXT_FREEZE : ZOOM_TEXT_CONVERT;
    return;
  }
  if (!arrived)
    return;
  // The effect waits 1 second for a freeze and 0.8 for a capture, and plays only while its shown
  // flag is down.
  if (freeze && t > 1.0f && !freezeEventShown)
    ShowFreezeEffect();
  else if (!freeze && t > 0.8f && !templeEventShown)
    ShowTempleEffect();
  // Strictly later than 5 seconds for a freeze or 6 for a capture; until then each frame stops
  // here.
  if (t <= (freeze ? 5.0f : 6.0f))
    return;
  // A computer's pending decision names the country it chose, which the zoom showed: that one is
  // decided on (read before the zoom's end moves the turn on). The board's selection stands for
  // a human's pick; while a computer plays, the human's pointer moves it.
  const CGame_DecisionCountry* pending = freeze ? static_cast<const CGame_DecisionCountry*>(player->GetPendingFreeze())
                                                : player->GetPendingCapture();
  const CCountry* chosen = pending ? GetCountryAtRef(pending->GetCountry()) : nullptr;
  // The zoom must be left before the decision is submitted, so that the player is out of the
  // special zoom state by then.
  EndSpecialZoom(false);
  specialZoomTimer = 0.0f;
  if (!chosen)
    chosen = selectedCountryData ? selectedCountryData : lastSelectedCountryData;
  // Other machines show the same zoom but stop here; only the one where the player is local
  // submits, so the decision is sent once.
  if (!player->IsLocal() || !chosen)
    return;
  // The reference is copied before a new decision is begun, so the choice no longer hangs on the
  // pending one it may have come from.
  const CCountryRef target = chosen->GetRef();
  if (freeze) {
    player->BeginFreezeTerritory();
    player->SetPendingFreezeCountry(target);
  } else {
    player->BeginCaptureTerritory();
    player->SetPendingCaptureCountry(target);
  }
  player->SubmitPendingDecision();
}

// This zoom has no time limit. It starts while tutorialZoomDone is down, selects its country on
// arrival, and ends when the flag has been raised from outside this method.
void CGFX_Board_PC::UpdateTutorialZoom(bool active, bool arrived)
{
  if (!IsTutorialCountryOnMap()) {
    // A tutorial on a map without that country has nothing to show: the zoom is skipped.
    xk_Log_Printf("BOARD: [tutorial] the map has no country %d of continent %d; the tutorial zoom is skipped\n",
                  kZoomTutorialCountry, kZoomTutorialContinent);
    // Dropping the sequence and raising the done flag together keep the skipped zoom from being
    // tried again on the next frame.
    specialZoomSequence = 0;
    tutorialZoomDone = true;
    return;
  }
  CGFX_CountryRecord* record = GetCountryRecord(kZoomTutorialContinent, kZoomTutorialCountry);
  // Also requires that the tutorial zoom is not done yet; otherwise it would start again as soon
  // as the camera had left it.
  if (!active && !tutorialZoomDone) {
    SelectCountry(record);
    ZoomToCountry(kZoomTutorialContinent, kZoomTutorialCountry, nullptr, 0.0f);
    zoomText = ZOOM_TEXT_DRAFTING_TUTORIAL;
    if (CGame* game = CurrentGame())
      game->RefreshMenus();
    return;
  }
  if (arrived && !tutorialCountrySelected) {
    // Latches the arrival, so the selection and the log line come once per zoom and not on every
    // frame spent over the country.
    tutorialCountrySelected = true;
    SelectCountry(record);
    const CInGamePlayer* player = CurrentPlayer();
    const CBoard* board = GetRulesBoard();
    const bool own = player && board && board->GetOwner(kZoomTutorialContinent, kZoomTutorialCountry) == player->GetIndex();
    xk_Log_Printf("BOARD: [tutorial] the drafting zoom frames country %d of continent %d, %s, in the turn of %s\n",
                  kZoomTutorialCountry, kZoomTutorialContinent, own ? "the current player's" : "not the current player's",
                  player && player->IsLocalHuman() ? "a local human" : "a computer player");
  }
  // Ends without an advance: the player goes back to the interrupted step and stays in it.
  if (tutorialZoomDone && active)
    EndSpecialZoom(false);
}
