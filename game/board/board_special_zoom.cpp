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

// The timer grows only while the flight's progress is above this, so the waits below count from
// near arrival and not from the start of the flight.
constexpr float kArrived = 0.95f;
// zoom_text ids.
enum : int {
  TEXT_OBJECTIVE_GENERIC = 1, TEXT_BARRACKS_OTHER = 2, TEXT_MISSILE_OTHER = 3, TEXT_FLOOD_OTHER = 4,
  TEXT_MINERALS_OTHER = 5, TEXT_ENERGY_OTHER = 6, TEXT_DAM_CONTROL_PARTIAL = 7, TEXT_DAM_CONTROL_FULL = 8,
  TEXT_DAM_CONTROL_LOST = 9, TEXT_VOLCANO_OTHER = 10, TEXT_VOLCANO_ERUPTED_OTHER = 11, TEXT_CRYPTS_OTHER = 12,
  TEXT_FREEZE = 13, TEXT_TEMPLE_CONTROL_PARTIAL = 14, TEXT_TEMPLE_CONTROL_FULL = 15, TEXT_TEMPLE_CONTROL_LOST = 16,
  TEXT_CONVERT = 17, TEXT_AIRFIELD = 18, TEXT_DRAFTING_TUTORIAL = 19,
};
// feature_dialog ids raised on arrival.
enum : int {
  // No dialog has the id 0, because featureDialog at 0 means that none is up.
  DIALOG_MISSILE = 1, DIALOG_FLOOD = 3, DIALOG_MINERALS = 5, DIALOG_TEMPLE = 7, DIALOG_ENERGY = 8, DIALOG_VOLCANO = 9,
  DIALOG_PRE_DAM = 11,
};
constexpr int kEffectCrypt = 63;
constexpr int kEffectSolar = 60;
constexpr int kEffectConvert = 66;
// The tutorial's zoom shows this country of the first continent.
constexpr int kTutorialContinent = 0;
constexpr int kTutorialCountry = 7;
// The cities zoom blinks the paths three times over its first two seconds.
constexpr int kCityPathBlinks = 3;
constexpr float kCityPathSeconds = 2.0f;

// One sequence's flight: the lump it flies to (with its feature kind), else the current player's
// countries with the feature kind.
struct CZoomFlight {
  const char* lump;
  int kind;
  bool rebuildMarkers;
};

} // namespace

// Looks the flight up by sequence number, so the rows must stay in the order of the sequence ids;
// row 0 is a filler that the range test refuses. The result is that of ZoomToFeatureCountries, and
// callers set the zoom text only when it is true.
bool CGFX_Board_PC::StartFeatureFlight(int sequence)
{
  static const CZoomFlight kFlights[] = {
      {nullptr, 0, false},       {"dam1", 7, false},    {"dam", 10, true},      {"dam1", 11, true},
      {"dam2", 12, true},        {"volcano", 8, false}, {"volcano", 8, false},  {"temple", 14, true},
      {"temple", 14, true},      {"TEMPLE_earth", 15, true}, {"TEMPLE_fire", 16, true}, {"TEMPLE_water", 17, true},
      {"Missile", 9, true},      {nullptr, 1, false},   {nullptr, 2, false},    {nullptr, 5, false},
      {nullptr, 4, false},       {nullptr, 6, false},   {nullptr, 13, false},
  };
  if (sequence < 1 || sequence >= int(std::size(kFlights)))
    return false;
  const CZoomFlight& flight = kFlights[sequence];
  CInGamePlayer* player = CurrentPlayer();
  if (flight.rebuildMarkers && featureMarkers)
    featureMarkers->Rebuild();
  // A row without a lump flies to the current player's countries with that feature kind, and -1
  // stands for no player. A row with a lump passes -1 too, since the lump gives the place.
  if (!flight.lump)
    return ZoomToFeatureCountries(player ? player->GetIndex() : -1, flight.kind, nullptr, 0.0f);
  float x = 0.0f;
  XK::Lump* lump = FindNearestCopy(flight.lump, &x);
  return ZoomToFeatureCountries(-1, flight.kind, lump, x);
}

// Sequences call this on every frame past their time, and featureDialogShown lets only the first
// call through. In a network game, or when the player is not a local human, featureDialog is left
// as it was. If that is 0, the callers' test for 0 lets the zoom end on time alone.
void CGFX_Board_PC::RaiseFeatureDialog(int dialog)
{
  CGame* game = CurrentGame();
  CInGamePlayer* player = CurrentPlayer();
  if (featureDialogShown || !game || game->IsNetworkGame() || !player || !player->IsLocalHuman())
    return;
  featureDialog = dialog;
  featureDialogShown = true;
}

// Ends the zoom through ResetSelection and, when asked, submits the turn's advance. Only a local
// player submits; for others the zoom just closes.
void CGFX_Board_PC::EndSpecialZoom(bool advance)
{
  CInGamePlayer* player = CurrentPlayer();
  ResetSelection(true);
  // Leaving the zoom may have moved the turn on already; a second advance would skip a state.
  if (advance && !advancedOnZoomEnd && player && player->IsLocal())
    player->SubmitAdvanceTurnState();
}

// Starts the follow-up in the same frame. Raising its event and clearing the camera's specialZoom
// makes the nested UpdateSpecialZoom see a sequence that may start. Callers must zero
// specialZoomTimer first, because most sequences do not reset it as they start and would carry the
// old wait into their own.
void CGFX_Board_PC::ChainSpecialZoom(int sequence, bool* followByte)
{
  *followByte = false;
  specialZoomEvents[sequence] = true;
  specialZoomSequence = sequence;
  if (CGFX_InGameCamera* camera = GetCamera())
    camera->specialZoom = 0;
  UpdateSpecialZoom();
}

// The country must exist both in the rules and as a graphics record, as the tutorial zoom selects
// the record and flies to the country.
bool CGFX_Board_PC::IsTutorialCountryOnMap()
{
  CBoard* board = GetRulesBoard();
  return board && board->IsOnBoard({kTutorialContinent, kTutorialCountry}) &&
         GetCountryRecord(kTutorialContinent, kTutorialCountry);
}

// Runs one step of the current sequence. In most cases the first branch starts the flight and sets
// zoomText, and later branches wait on the timer after arrival, then end or chain. The two never
// meet in one frame: startable needs the camera out of a special zoom, arrived needs it in one. A
// chain calls this method again from inside the switch, so s, t and the other locals still
// describe the old sequence afterwards.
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
  if (turn == TURNSTATE_OBJECTIVE_EARNED_ANIM)
    return;
  // At the start of a turn only the two country zooms may begin; a zoom already under way carries
  // on.
  if ((turn == TURNSTATE_START_FIRST_TURN || turn == TURNSTATE_START_TURN) && !active && s != kZoomCountry &&
      s != kZoomSecondCountry)
    return;
  const int p = player->GetIndex();
  const bool arrived = active && camera->GetProgress() > kArrived;
  // The timer before this frame's share is added: 0 marks the first frame after arrival, which the
  // temple conversion uses to act once.
  const float before = specialZoomTimer;
  if (arrived)
    specialZoomTimer += Clock()->PreviousFrameSeconds();
  const float t = specialZoomTimer;
  // Taken before the switch, so it misses a dialog raised later in this frame. Cases that raise
  // one read featureDialog again instead: if a slow frame takes t from 0.9 to 2.1 in the volcano
  // case, the dialog goes up and the fresh test keeps the zoom open.
  const bool noDialog = featureDialog == 0;

  // Sequences 1 to 20 and 22 start from their event; 1 to 12 only between zooms.
  const bool startable = s >= kZoomFlood && s <= kZoomCapture ? specialZoomEvents[s] && !active : false;
  switch (s) {
  case kZoomFlood:
    if (startable && StartFeatureFlight(s))
      zoomText = TEXT_FLOOD_OTHER;
    else if (arrived && t > 8.0f && noDialog) {
      // This case raises no dialog of its own; it waits 8 seconds and for any dialog already up,
      // then advances the turn.
      specialZoomTimer = 0.0f;
      EndSpecialZoom(true);
    }
    break;
  case kZoomDamControl: {
    const bool both = board->PlayerHoldsBothDams(p);
    if (startable && StartFeatureFlight(s)) {
      zoomText = both ? TEXT_DAM_CONTROL_FULL : TEXT_DAM_CONTROL_LOST;
    } else if (arrived) {
      // Only a player holding both dams is offered the dialog. For others featureDialog stays as
      // it is, and the zoom closes after 4 seconds if it is 0.
      if (t > 3.0f && both)
        RaiseFeatureDialog(DIALOG_FLOOD);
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
      zoomText = TEXT_DAM_CONTROL_PARTIAL;
    } else if (arrived && player->GetStateAfterZoom() == TURNSTATE_SHOW_DAM) {
      if (t > 1.0f && !preDamOffered) {
        // Offered whoever plays and wherever: the dam turn waits on this dialog.
        preDamOffered = true;
        // Set directly and not through RaiseFeatureDialog, whose network and local human tests
        // would hold it back. preDamOffered keeps a closed dialog from being raised again on the
        // next frame.
        featureDialog = DIALOG_PRE_DAM;
      }
      if (t > 2.0f && featureDialog == 0) {
        specialZoomTimer = 0.0f;
        EndSpecialZoom(false);
      }
    } else if (arrived && t > 2.0f && noDialog) {
      specialZoomTimer = 0.0f;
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
      zoomText = eruption ? TEXT_VOLCANO_ERUPTED_OTHER : TEXT_VOLCANO_OTHER;
    } else if (arrived) {
      // An eruption is watched for 10 seconds before the dialog and a quiet volcano for 1; either
      // way the zoom can end 2 seconds later, once no dialog is up, and the turn advances.
      if (t > (eruption ? 10.0f : 1.0f))
        RaiseFeatureDialog(DIALOG_VOLCANO);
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
      zoomText = all ? TEXT_TEMPLE_CONTROL_FULL : TEXT_TEMPLE_CONTROL_LOST;
    } else if (arrived) {
      // As with the dams, the dialog comes only with full control; losing control shows its text
      // and closes after 4 seconds.
      if (t > 3.0f && all)
        RaiseFeatureDialog(DIALOG_TEMPLE);
      if (t > 4.0f && featureDialog == 0) {
        specialZoomTimer = 0.0f;
        EndSpecialZoom(false);
      }
    }
    break;
  }
  case kZoomTempleConvert:
    if (startable && StartFeatureFlight(s)) {
      zoomText = TEXT_CONVERT;
    } else if (arrived) {
      // Runs once, on the first frame after arrival, and only when a capture follows. It relies on
      // the timer being 0 when the flight starts.
      if (before == 0.0f && captureFollows) {
        if (CTemple* temple = featureMarkers ? featureMarkers->GetTemple() : nullptr)
          temple->RestartActivation();
        PlayEffect(kEffectConvert);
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
      zoomText = TEXT_TEMPLE_CONTROL_PARTIAL;
    } else if (arrived && t > 2.0f && noDialog) {
      specialZoomTimer = 0.0f;
      // The partial control text has been shown by now; if this temple also changed full control,
      // that zoom follows directly.
      if (templeControlFollows)
        ChainSpecialZoom(kZoomTempleControl, &templeControlFollows);
      else
        EndSpecialZoom(false);
    }
    break;
  case kZoomMissile:
    if (startable) {
      // Zeroed at the start of the flight, so the waits count from arrival whatever an earlier
      // zoom left in the timer.
      specialZoomTimer = 0.0f;
      if (StartFeatureFlight(s))
        zoomText = TEXT_MISSILE_OTHER;
    } else if (arrived) {
      if (t > 3.0f)
        RaiseFeatureDialog(DIALOG_MISSILE);
      // The dialog raised at 3 seconds holds the zoom open until featureDialog is back to 0.
      if (t > 4.0f && featureDialog == 0)
        EndSpecialZoom(false);
    }
    break;
  case kZoomBarracks:
    if (startable && StartFeatureFlight(s)) {
      zoomText = missileFollows ? TEXT_BARRACKS_OTHER : TEXT_OBJECTIVE_GENERIC;
    } else if (arrived && t > 2.0f) {
      // ChainSpecialZoom raises the next event but does not lower this one, so it is lowered here
      // first.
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
      // The crypt effect belongs to a crypt zoom that stands alone; with a freeze to follow it is
      // left out.
      if (!freezeFollows)
        PlayEffect(kEffectCrypt);
      if (StartFeatureFlight(s)) {
        zoomText = freezeFollows || cryptOther ? TEXT_CRYPTS_OTHER : TEXT_OBJECTIVE_GENERIC;
        // Used up only by a flight that did start, so a failed start keeps the choice of text for
        // the next try.
        cryptOther = false;
      }
    } else if (arrived && t > 3.0f) {
      specialZoomTimer = 0.0f;
      if (freezeFollows)
        ChainSpecialZoom(kZoomFreeze, &freezeFollows);
      else
        EndSpecialZoom(false);
    }
    break;
  case kZoomSolar:
    if (startable) {
      PlayEffect(kEffectSolar);
      if (StartFeatureFlight(s))
        zoomText = TEXT_OBJECTIVE_GENERIC;
    } else if (arrived && t > 3.0f) {
      specialZoomTimer = 0.0f;
      EndSpecialZoom(false);
    }
    break;
  case kZoomMine:
  case kZoomGeothermal:
    if (startable) {
      // Set before the flight is tried, so it holds whether or not the flight starts.
      checkObjectivesAfterZoom = true;
      if (StartFeatureFlight(s))
        zoomText = s == kZoomMine ? TEXT_MINERALS_OTHER : TEXT_ENERGY_OTHER;
    } else if (arrived) {
      if (t > 2.0f)
        RaiseFeatureDialog(s == kZoomMine ? DIALOG_MINERALS : DIALOG_ENERGY);
      if (t > 3.0f && featureDialog == 0) {
        specialZoomTimer = 0.0f;
        EndSpecialZoom(false);
      }
    }
    break;
  case kZoomCities:
    if (startable) {
      // The paths are rebuilt for the current player before the flight, so the blinking on arrival
      // works on current records.
      RebuildCityPaths(p);
      specialZoomTimer = 0.0f;
      if (StartFeatureFlight(s))
        zoomText = TEXT_OBJECTIVE_GENERIC;
    } else if (arrived) {
      FlashPath(t, kCityPathBlinks, 0.0f, kCityPathSeconds);
      if (t > 3.0f) {
        // The flags must be lowered before the list is cleared, because the list is what tells
        // which records were lit. The blinking is given 2 seconds, and the zoom holds until 3.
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
    // These two have no timer: the zoom lasts as long as its event stays raised and ends on the
    // first frame that finds it lowered. They refresh the menus themselves and return past the
    // shared refresh below.
    if (specialZoomEvents[s] && !active) {
      ZoomToCountry(zoomCountry.continent, zoomCountry.country, nullptr, 0.0f);
      game->RefreshMenus();
    } else if (active && !specialZoomEvents[s]) {
      EndSpecialZoom(false);
    }
    return;
  case kZoomAirfield:
    // This case tests its own event and not startable, which is why the refresh after the switch
    // names it separately.
    if (specialZoomEvents[s] && !active) {
      specialZoomTimer = 0.0f;
      ZoomToCountry(airfieldZoomCountry.continent, airfieldZoomCountry.country, nullptr, 0.0f);
      zoomText = TEXT_AIRFIELD;
    } else if (arrived && t > 3.0f) {
      specialZoomTimer = 0.0f;
      EndSpecialZoom(true);
    }
    break;
  case kZoomTutorial:
    UpdateTutorialZoom(active, arrived);
    break;
  default:
    // A camera still in a special zoom under a sequence with no case here is released, without
    // advancing the turn.
    if (active) {
      specialZoomTimer = 0.0f;
      EndSpecialZoom(false);
    }
    return;
  }
  // Comes after the switch so that the menus are refreshed with the new zoom text in place. A
  // chained start is refreshed by the nested call; here startable is false on that frame, so it is
  // not done twice.
  if (startable || (s == kZoomAirfield && specialZoomEvents[s] && !active))
    game->RefreshMenus();
}

// Lowers the flash on the old paths first, since a record dropped from the list while lit would
// stay lit. Then each ordered pair of different cities is searched: three cities give six
// searches, both ways between each two.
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

// Flies to the country to be frozen or captured, and after the hold submits the decision for it.
// The current player is used without a test because UpdateSpecialZoom has already returned when
// there is none.
void CGFX_Board_PC::UpdateTerritoryZoom(int s, bool startable, bool arrived, float t)
{
  CInGamePlayer* player = CurrentPlayer();
  const bool freeze = s == kZoomFreeze;
  if (startable) {
    // The -1 pair stands for no country. If nothing is pending, or the reference finds no country,
    // the last selected country is shown instead.
    CCountryRef target{-1, -1};
    if (freeze && player->GetPendingFreeze())
      target = player->GetPendingFreeze()->GetCountry();
    else if (!freeze && player->GetPendingCapture())
      target = player->GetPendingCapture()->GetCountry();
    if (!GetCountryAtRef(target) && lastSelectedCountryData)
      target = lastSelectedCountryData->GetRef();
    ZoomToCountry(target.continent, target.country, nullptr, 0.0f);
    zoomText = freeze ? TEXT_FREEZE : TEXT_CONVERT;
    return;
  }
  // A freeze is held for 5 seconds and a capture for 6.
  if (!arrived || t <= (freeze ? 5.0f : 6.0f))
    return;
  EndSpecialZoom(false);
  specialZoomTimer = 0.0f;
  // Read after EndSpecialZoom has reset the selection, so the last selected country stands in when
  // none is selected now. Without either, or for a player who is not local, the zoom ends with
  // nothing submitted.
  CCountry* selected = selectedCountryData ? selectedCountryData : lastSelectedCountryData;
  if (!player->IsLocal() || !selected)
    return;
  // The order matters: the decision is begun, then given its country, and only then submitted.
  if (freeze) {
    player->BeginFreezeTerritory();
    player->SetPendingFreezeCountry(selected->GetRef());
  } else {
    player->BeginCaptureTerritory();
    player->SetPendingCaptureCountry(selected->GetRef());
  }
  player->SubmitPendingDecision();
}

// Runs without a timer: it starts the flight, selects the country once more on arrival, and holds
// until tutorialZoomDone is set.
void CGFX_Board_PC::UpdateTutorialZoom(bool active, bool arrived)
{
  if (!IsTutorialCountryOnMap()) {
    // A tutorial on a map without that country has nothing to show: the zoom is skipped.
    xk_Log_Printf("BOARD: [tutorial] the map has no country %d of continent %d; the tutorial zoom is skipped\n",
                  kTutorialCountry, kTutorialContinent);
    // Leaving the sequence and marking the tutorial zoom done keeps this branch, and its log line,
    // from running again on every frame.
    specialZoomSequence = 0;
    tutorialZoomDone = true;
    return;
  }
  // Never null here, as IsTutorialCountryOnMap has just found the same record.
  CGFX_CountryRecord* record = GetCountryRecord(kTutorialContinent, kTutorialCountry);
  if (!active && !tutorialZoomDone) {
    SelectCountry(record);
    ZoomToCountry(kTutorialContinent, kTutorialCountry, nullptr, 0.0f);
    zoomText = TEXT_DRAFTING_TUTORIAL;
    if (CGame* game = CurrentGame())
      game->RefreshMenus();
    return;
  }
  if (arrived && !tutorialCountrySelected) {
    // Latched so that the country is selected once on arrival, and a later choice by the player is
    // not overridden on each frame.
    tutorialCountrySelected = true;
    SelectCountry(record);
  }
  if (tutorialZoomDone && active)
    EndSpecialZoom(false);
}
