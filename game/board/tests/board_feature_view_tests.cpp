// Feature views: city paths and their blink, the choice of the next special zoom, the sequences
// with their chains, and the link arc of the overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/core/colour.h"
#include "engine/scene/lump.h"
#include "game/board/board_feature_markers.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/feature_board_fixture.h"
#include "game/rules/game_session.h"
#include "game/rules/turn_state.h"

namespace BoardTest {
namespace {

class FeatureViewTest : public CFeatureBoardFixture {
protected:
  void OwnAll(int player)
  {
    for (CCountryRef ref : {CCountryRef{0, 0}, CCountryRef{0, 1}, CCountryRef{1, 0}, CCountryRef{1, 1}, CCountryRef{1, 2}})
      Own(ref.continent, ref.country, player, 2);
  }
  std::vector<CCountryRef> PathRefs() const
  {
    std::vector<CCountryRef> refs;
    for (const CGFX_CountryRecord* record : board.pathRecords)
      refs.push_back({record->continentIndex, record->countryIndex});
    return refs;
  }
  // One frame of the board's special zoom with the camera's flight stepped (the camera driver
  // waits for the in-game screen, which these tests have no application for).
  void ZoomFrame()
  {
    board.GetCamera()->UpdateTransition(1.0f, false);
    board.UpdateSpecialZoom();
  }
};

TEST_F(FeatureViewTest, ACityPathRunsThroughTheOwnersCountriesTargetFirst)
{
  OwnAll(0);
  LoadFeatures(false);
  ASSERT_TRUE(board.FindOwnPath({0, 0}, {1, 2}, 0));
  const std::vector<CCountryRef> expected = {{1, 2}, {1, 1}, {1, 0}, {0, 1}, {0, 0}};
  EXPECT_EQ(PathRefs(), expected);

  // A country of another player in between cuts the path: nothing is appended.
  board.pathRecords.clear();
  Own(1, 0, 1, 2);
  EXPECT_FALSE(board.FindOwnPath({0, 0}, {1, 2}, 0));
  EXPECT_TRUE(board.pathRecords.empty());
}

TEST_F(FeatureViewTest, AFlashedPathBlinksNTimesAndEndsDark)
{
  OwnAll(0);
  LoadFeatures(false);
  ASSERT_TRUE(board.FindOwnPath({0, 0}, {0, 1}, 0));
  for (int blinks : {1, 3}) {
    SCOPED_TRACE(blinks);
    int ons = 0;
    bool was = false;
    for (int i = 0; i <= 250; ++i) {
      board.FlashPath(0.01f * float(i), blinks, 0.0f, 2.0f);
      const bool now = board.pathRecords.front()->flashed;
      ons += now && !was;
      was = now;
    }
    EXPECT_EQ(ons, blinks);
    EXPECT_FALSE(was);
  }
  // No blinks, or no time to blink in: nothing divides by zero and the path is left alone.
  board.pathRecords.front()->flashed = false;
  board.FlashPath(0.5f, 0, 0.0f, 2.0f);
  board.FlashPath(0.5f, 3, 1.0f, 1.0f);
  EXPECT_FALSE(board.pathRecords.front()->flashed);
}

TEST_F(FeatureViewTest, ThePendingEventsPickTheZoomInTheirFixedOrder)
{
  LoadFeatures(false);
  Play(TURNSTATE_ATTACK);
  struct Case {
    std::vector<int> events;
    int chosen;
  } const cases[] = {
      {{CGFX_Board::kZoomTempleControl, CGFX_Board::kZoomFlood}, CGFX_Board::kZoomFlood},
      {{CGFX_Board::kZoomTempleControl, CGFX_Board::kZoomEarthTemple}, CGFX_Board::kZoomEarthTemple},
      {{CGFX_Board::kZoomMissile, CGFX_Board::kZoomBarracks}, CGFX_Board::kZoomBarracks},
      {{CGFX_Board::kZoomAirfield, CGFX_Board::kZoomSecondCountry}, CGFX_Board::kZoomSecondCountry},
      {{CGFX_Board::kZoomCities, CGFX_Board::kZoomEruption, CGFX_Board::kZoomDam2}, CGFX_Board::kZoomDam2},
  };
  for (const Case& c : cases) {
    std::fill(std::begin(board.specialZoomEvents), std::end(board.specialZoomEvents), false);
    board.specialZoomSequence = 0;
    for (int event : c.events)
      board.specialZoomEvents[event] = true;
    board.ChooseFeatureDialog();
    EXPECT_EQ(board.specialZoomSequence, c.chosen);
  }
}

// A mine payout at the turn's start: the minerals fly the camera to the player's mineral mines
// and offer the MINERALS dialog, the ore to its ore mines with ENERGY; once the dialog is closed
// the zoom ends and the turn goes on from the mines.
TEST_F(FeatureViewTest, AMinePayoutZoomsOnTheMinesAndOffersItsDialog)
{
  game.Board().GetCountryByRef({0, 0}).SetFeature(EMapFeature::MineralMine);
  game.Board().GetCountryByRef({0, 1}).SetFeature(EMapFeature::OreMine);
  OwnAll(0);
  LoadFeatures(false);
  struct Case {
    const char* name;
    void (CGFX_Board::*signal)();
    int sequence;
    int text;
    int dialog;
  } const cases[] = {
      {"minerals", &CGFX_Board::NoteMineralsChanged, CGFX_Board::kZoomMine, 5, 5},
      {"ore", &CGFX_Board::NoteOreChanged, CGFX_Board::kZoomGeothermal, 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.seconds = clock.previousSeconds = 0.05f;
    Play(TURNSTATE_SHOW_MINE);
    (board.*c.signal)();
    board.ChooseFeatureDialog();
    ASSERT_EQ(board.specialZoomSequence, c.sequence);
    ZoomFrame();
    EXPECT_EQ(board.zoomText, c.text);
    EXPECT_EQ(Human().GetTurnState(), TURNSTATE_SPECIAL_ZOOM);
    std::vector<int> dialogs;
    for (int frame = 0; frame < 400 && board.specialZoomSequence != 0; ++frame) {
      ZoomFrame();
      if (board.featureDialog != 0) {
        dialogs.push_back(board.featureDialog);
        board.featureDialog = 0;
      }
    }
    EXPECT_EQ(dialogs, std::vector<int>{c.dialog});
    EXPECT_EQ(board.specialZoomSequence, 0);
    EXPECT_EQ(Human().GetTurnState(), TURNSTATE_SHOW_MINE) << "back from the zoom to the mines";
    // The game has the view choose again as the zoom is left (this fixture's game has no view
    // service): nothing is left to show.
    board.ChooseFeatureDialog();
    EXPECT_EQ(Human().GetTurnState(), TURNSTATE_TRADE);
  }
}

// A computer's capture, in the tutorial too, raises no news dialog: its turn goes on without
// waiting for the human's click, and no text tells the human of "your" barracks.
TEST_F(FeatureViewTest, AComputersCaptureInTheTutorialHoldsItsTurnForNoDialog)
{
  game.Board().GetCountryByRef({1, 0}).SetBarracks();
  OwnAll(0);
  LoadFeatures(false);
  game.Session().tutorial = true;
  Human().GetSessionPlayer()->type = PLAYERTYPE_LOCAL_AI;
  Play(TURNSTATE_ATTACK);
  ASSERT_TRUE(Human().SelectOwnCountry(1, 0));
  board.AnnounceFeatureCapture(0, {1, 0});
  board.ChooseFeatureDialog();
  EXPECT_EQ(board.featureDialog, 0);
  EXPECT_NE(Human().GetTurnState(), TURNSTATE_NO_ZOOM_DIALOG);
}

TEST_F(FeatureViewTest, AThirdBarracksCapturedZoomsOnToTheMissileWithoutTheCameraReturning)
{
  CBoard& rules = game.Board();
  for (CCountryRef ref : {CCountryRef{0, 0}, CCountryRef{0, 1}, CCountryRef{1, 0}})
    rules.GetCountryByRef(ref).SetBarracks();
  OwnAll(0);
  LoadFeatures(false);
  Play(TURNSTATE_ATTACK);
  clock.seconds = clock.previousSeconds = 0.05f;
  // The conquest of the third barracks as the game announces it, then its choice of zoom: the
  // local human is offered the barracks dialog first; closing it (the HUD's no button) goes back
  // to the attack and chooses again.
  ASSERT_TRUE(Human().SelectOwnCountry(1, 0)) << "the conquered country stays the player's selection";
  board.AnnounceFeatureCapture(0, {1, 0});
  EXPECT_TRUE(board.missileFollows);
  EXPECT_TRUE(board.featureCountLong) << "a third barracks counts long";
  board.ChooseFeatureDialog();
  EXPECT_EQ(board.featureDialog, 2) << "BARRACKS";
  EXPECT_EQ(Human().GetTurnState(), TURNSTATE_NO_ZOOM_DIALOG);
  board.featureDialog = 0;
  board.captureDialogPending = false;
  Human().SetTurnState(TURNSTATE_ATTACK);
  board.ChooseFeatureDialog();
  ASSERT_EQ(board.specialZoomSequence, CGFX_Board::kZoomBarracks);

  ZoomFrame();
  EXPECT_EQ(board.zoomText, 2) << "BARRACKS_OTHER, as the missile follows";
  EXPECT_EQ(Human().GetTurnState(), TURNSTATE_SPECIAL_ZOOM);
  std::vector<int> sequences, dialogs;
  bool returned = false;
  for (int frame = 0; frame < 2000 && board.specialZoomSequence != 0; ++frame) {
    ZoomFrame();
    if (board.featureDialog != 0) {
      // The HUD shows the dialog and clears it when the player closes it.
      dialogs.push_back(board.featureDialog);
      board.featureDialog = 0;
    }
    if (board.specialZoomSequence != 0 && board.GetCameraState() == 0)
      returned = true;
    if (sequences.empty() || sequences.back() != board.specialZoomSequence)
      sequences.push_back(board.specialZoomSequence);
  }
  const std::vector<int> expected = {CGFX_Board::kZoomBarracks, CGFX_Board::kZoomMissile, 0};
  EXPECT_EQ(sequences, expected);
  EXPECT_FALSE(returned) << "the chain flies on from the barracks without the camera going home";
  EXPECT_EQ(dialogs, std::vector<int>{1}) << "the missile dialog, offered to the local human offline";
  EXPECT_FALSE(board.missileFollows);
  EXPECT_EQ(board.GetCamera()->specialZoom, 0) << "the missile zoom ends the special zoom";
}

// A captured dam or temple raises its own zoom; the whole site's control follows when the captor
// now holds all of it or a holder lost part of it (the site's marker then goes back to nobody).
TEST_F(FeatureViewTest, ACapturedDamOrTempleRaisesItsZoomAndTheSiteControlWhenItChangesHands)
{
  CBoard& rules = game.Board();
  rules.GetCountryByRef({0, 0}).SetFeature(EMapFeature::EarthTemple);
  rules.GetCountryByRef({0, 1}).SetFeature(EMapFeature::FireTemple);
  rules.GetCountryByRef({1, 0}).SetFeature(EMapFeature::WaterTemple);
  rules.GetCountryByRef({1, 1}).SetFeature(EMapFeature::FirstDam);
  rules.GetCountryByRef({1, 2}).SetFeature(EMapFeature::SecondDam);
  OwnAll(1);
  LoadFeatures(true);
  Markers().Rebuild();
  ASSERT_EQ(Markers().GetDam()->GetOwner(), 1);
  Play(TURNSTATE_ATTACK);
  struct Case {
    const char* what;
    int player;
    CCountryRef country;
    int zoom;
    bool controlFollows;
    int siteOwner;  // the dam's or the temple's marker afterwards
  } const cases[] = {
      // Player 1 holds every site at the start.
      {"a dam taken from the holder of both", 0, {1, 1}, CGFX_Board::kZoomDam1, true, -1},
      {"both dams", 0, {1, 2}, CGFX_Board::kZoomDam2, true, 0},
      {"a dam lost", 1, {1, 2}, CGFX_Board::kZoomDam2, true, -1},
      {"a temple taken from the holder of all", 0, {0, 0}, CGFX_Board::kZoomEarthTemple, true, -1},
      {"the fire temple, still short", 0, {0, 1}, CGFX_Board::kZoomFireTemple, false, -1},
      {"every temple", 0, {1, 0}, CGFX_Board::kZoomWaterTemple, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(std::begin(board.specialZoomEvents), std::end(board.specialZoomEvents), false);
    board.damControlFollows = board.templeControlFollows = false;
    Own(c.country.continent, c.country.country, c.player, 2);
    board.AnnounceFeatureCapture(c.player, c.country);
    EXPECT_TRUE(board.specialZoomEvents[c.zoom]);
    const bool dam = c.zoom == CGFX_Board::kZoomDam1 || c.zoom == CGFX_Board::kZoomDam2;
    EXPECT_EQ(dam ? board.damControlFollows : board.templeControlFollows, c.controlFollows);
    const CMapFeature* site = dam ? static_cast<const CMapFeature*>(Markers().GetDam()) : Markers().GetTemple();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetOwner(), c.siteOwner);
    EXPECT_TRUE(board.captureDialogPending);
  }
}

TEST_F(FeatureViewTest, LeavingAZoomThatReturnsToTheDamTurnLeavesSelectionAndLockAlone)
{
  LoadFeatures(false);
  struct Case {
    int after;
    bool unlocked;
  } const cases[] = {{TURNSTATE_SHOW_DAM, false}, {TURNSTATE_SHOW_MINE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    Play(TURNSTATE_SPECIAL_ZOOM);
    Human().SetStateAfterZoom(c.after);
    board.specialZoomSequence = CGFX_Board::kZoomDam1;
    board.GetCamera()->specialZoom = 1;
    board.SetBoardInputLocked(true);
    board.SetSpecialZoom(false);
    EXPECT_EQ(Human().GetTurnState(), c.after) << "one advance back to the state the zoom came from";
    EXPECT_EQ(board.IsBoardInputLocked(), !c.unlocked);
    EXPECT_EQ(board.specialZoomSequence, 0);
    EXPECT_EQ(board.GetCamera()->specialZoom, 0);
  }
}

// A sequence that ends with an advance goes back to the step it interrupted and moves on from
// it: the flood turn to TRADE (the flood is not asked for again), the volcano step on to the
// mines. The HUD closes the volcano's dialog as a player would.
TEST_F(FeatureViewTest, AZoomEndingWithAnAdvanceMovesTheTurnOnPastTheStepItInterrupted)
{
  LoadFeatures(false);
  struct Case {
    int state;
    int event;
  } const cases[] = {{TURNSTATE_FLOOD_CONTINENT, CGFX_Board::kZoomFlood}, {TURNSTATE_ERUPT_VOLCANO, CGFX_Board::kZoomVolcano}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    clock.seconds = clock.previousSeconds = 0.5f;
    Play(c.state);
    board.specialZoomEvents[c.event] = true;
    board.ChooseFeatureDialog();
    ASSERT_EQ(board.specialZoomSequence, c.event);
    for (int frame = 0; frame < 200 && board.specialZoomSequence != 0; ++frame) {
      ZoomFrame();
      board.featureDialog = 0;
    }
    EXPECT_EQ(board.specialZoomSequence, 0);
    const int now = Human().GetTurnState();
    EXPECT_NE(now, c.state) << "the step the zoom showed is over";
    EXPECT_NE(now, TURNSTATE_SPECIAL_ZOOM);
    if (c.state == TURNSTATE_FLOOD_CONTINENT) {
      EXPECT_EQ(now, TURNSTATE_TRADE);
    }
  }
}

// The crypt zoom that leads on to a freeze wakes the player's crypts on the frame the camera
// arrives, once, then flies on to the freeze without the camera returning.
TEST_F(FeatureViewTest, TheCryptZoomWakesTheCryptsOnceOnArrivalAndFliesOnToTheFreeze)
{
  for (CCountryRef ref : {CCountryRef{0, 0}, CCountryRef{0, 1}, CCountryRef{1, 0}})
    game.Board().GetCountryByRef(ref).SetFeature(EMapFeature::Crypt);
  OwnAll(0);
  LoadFeatures(false);
  XK::Lump* scene = StandFeatureModel({0, 1}, "crypt", {"tomb", "Crypt_horror"});
  ASSERT_NE(scene, nullptr);
  XK::Lump* horror = XK::Lump_FindByName(scene, "Crypt_horror");
  horror->Hide();
  Play(TURNSTATE_ATTACK);
  clock.seconds = clock.previousSeconds = 0.05f;
  board.specialZoomEvents[CGFX_Board::kZoomCrypt] = true;
  board.freezeFollows = true;
  board.ChooseFeatureDialog();
  ASSERT_EQ(board.specialZoomSequence, CGFX_Board::kZoomCrypt);
  int wakes = 0;
  for (int frame = 0; frame < 400 && board.specialZoomSequence == CGFX_Board::kZoomCrypt; ++frame) {
    ZoomFrame();
    EXPECT_EQ(board.GetCamera()->secondStateByte, 1) << "the special transition byte, set as the zoom starts";
    if (horror->flags & XK::XK_LUMP_FLAG_ACTIVE) {
      ++wakes;
      horror->Hide();
    }
  }
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(board.specialZoomSequence, CGFX_Board::kZoomFreeze);
  EXPECT_EQ(board.GetCameraState(), 2) << "the camera flies on without going home";
  board.SetSpecialZoom(false);
  EXPECT_EQ(board.GetCamera()->secondStateByte, 0);
}

// The game's freeze and capture steps as the running program shows them: the player picks
// another player's country and confirms it, the game asks the board for the step's zooms, and
// the zooms (the crypts, then the freeze; the temple's conversion, then the capture) end by
// submitting the player's decision on the picked country, which moves the turn on.
struct TerritoryStep {
  const char* what;
  EMapFeature features[3];
  int selectState;
  void (CGFX_Board::*request)();
  std::vector<int> sequences;
  bool frozen;
  int owner;  // of the picked country afterwards
};

const TerritoryStep kTerritorySteps[] = {
    {"freeze", {EMapFeature::Crypt, EMapFeature::Crypt, EMapFeature::Crypt}, TURNSTATE_SELECT_FREEZE_TERRITORY,
     &CGFX_Board::RaiseFreezeRequest, {CGFX_Board::kZoomCrypt, CGFX_Board::kZoomFreeze}, true, 1},
    {"capture", {EMapFeature::EarthTemple, EMapFeature::FireTemple, EMapFeature::WaterTemple},
     TURNSTATE_SELECT_CAPTURE_TERRITORY, &CGFX_Board::RaiseCaptureRequest,
     {CGFX_Board::kZoomTempleConvert, CGFX_Board::kZoomCapture}, false, 0},
};

class TerritoryStepTest : public FeatureViewTest, public ::testing::WithParamInterface<int> {
protected:
  // The step's three features held by player 0, who holds the board but for (1, 1) and (1, 2),
  // player 1's; the clock at its first step. Returns the step.
  const TerritoryStep& SetUpStep()
  {
    const TerritoryStep& c = kTerritorySteps[GetParam()];
    const CCountryRef own[] = {{0, 0}, {0, 1}, {1, 0}};
    for (int i = 0; i < 3; ++i)
      game.Board().GetCountryByRef(own[i]).SetFeature(c.features[i]);
    OwnAll(0);
    Own(1, 1, 1, 3);
    Own(1, 2, 1, 2);
    LoadFeatures(false);
    clock.seconds = clock.previousSeconds = 0.1f;
    return c;
  }
};

TEST_P(TerritoryStepTest, TheRequestZoomsThroughItsChainAndDecidesOnThePickedCountry)
{
  const TerritoryStep& c = SetUpStep();
  Play(c.selectState);
  board.SelectCountry(board.GetCountryRecord(1, 1));
  board.ActOnSelectedCountry();
  const int stepState = c.selectState + 1;
  ASSERT_EQ(Human().GetTurnState(), stepState) << "the confirmed pick moves on to the step itself";
  // What the game asks of the program's board view on entering the step, then its choice of
  // zoom after the applied decision.
  (board.*c.request)();
  board.ChooseFeatureDialog();
  std::vector<int> sequences;
  for (int frame = 0; frame < 400 && board.specialZoomSequence != 0; ++frame) {
    if (sequences.empty() || sequences.back() != board.specialZoomSequence)
      sequences.push_back(board.specialZoomSequence);
    ZoomFrame();
  }
  EXPECT_EQ(sequences, c.sequences);
  const CCountry& picked = game.Board().GetCountryByRef({1, 1});
  EXPECT_EQ(picked.IsFrozen(), c.frozen);
  EXPECT_EQ(picked.GetOwner(), c.owner);
  const int now = Human().GetTurnState();
  EXPECT_NE(now, stepState) << "the step is over";
  EXPECT_NE(now, TURNSTATE_SPECIAL_ZOOM);
  EXPECT_FALSE(board.freezeFollows || board.captureFollows);
}

// A computer's step: its pending decision names the country it chose, and the zoom's end decides
// on that one, not on the board's selection (which the human's pointer moves meanwhile).
TEST_P(TerritoryStepTest, AComputersPendingChoiceIsDecidedOnWhateverTheBoardSelects)
{
  const TerritoryStep& c = SetUpStep();
  Human().GetSessionPlayer()->type = PLAYERTYPE_LOCAL_AI;
  Play(c.selectState + 1);
  if (c.frozen) {
    Human().BeginFreezeTerritory();
    Human().SetPendingFreezeCountry({1, 2});
  } else {
    Human().BeginCaptureTerritory();
    Human().SetPendingCaptureCountry({1, 2});
  }
  board.SelectCountry(board.GetCountryRecord(1, 1));
  (board.*c.request)();
  board.ChooseFeatureDialog();
  for (int frame = 0; frame < 400 && board.specialZoomSequence != 0; ++frame)
    ZoomFrame();
  const CCountry& chosen = game.Board().GetCountryByRef({1, 2});
  const CCountry& selected = game.Board().GetCountryByRef({1, 1});
  EXPECT_EQ(chosen.IsFrozen(), c.frozen);
  EXPECT_EQ(chosen.GetOwner(), c.owner);
  EXPECT_FALSE(selected.IsFrozen());
  EXPECT_EQ(selected.GetOwner(), 1);
}

INSTANTIATE_TEST_SUITE_P(FreezeAndCapture, TerritoryStepTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kTerritorySteps[info.param].what); });

// A conquest's feature count fades the counted feature models in from white (every sister model
// once the owner holds enough of them, else the conquered country's alone); when it ends the
// models show their effects by what their owner holds.
TEST_F(FeatureViewTest, AFeatureCountFadesTheCountedModelsInThenSwitchesTheirEffectsByHoldings)
{
  const CCountryRef barracks[] = {{0, 0}, {0, 1}, {1, 0}};
  for (CCountryRef ref : barracks)
    game.Board().GetCountryByRef(ref).SetBarracks();
  OwnAll(0);
  LoadFeatures(false);
  Play(TURNSTATE_ATTACK);
  XK::Lump* scenes[3];
  for (int i = 0; i < 3; ++i)
    scenes[i] = StandFeatureModel(barracks[i], "barracks", {"hall", "Active_banner"});
  // Two held first (the third barracks is the other player's), then all three.
  struct Case {
    int heldBarracks;
    bool sistersBlink;
    bool active;
  } const cases[] = {{2, false, false}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heldBarracks);
    Own(1, 0, c.heldBarracks < 3 ? 1 : 0, 2);
    clock.seconds = clock.previousSeconds = 0.1f;
    board.StartFeatureCount({0, 0}, false);
    for (int frame = 0; frame < 5; ++frame)
      board.UpdateFeatureCount();
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto* colour = static_cast<const XK::FloatColour*>(scenes[i]->materialOverride);
      const bool white = colour && colour->red == 1.0f && colour->green == 1.0f && colour->blue == 1.0f;
      EXPECT_EQ(white, i == 0 || c.sistersBlink) << "a blinking model starts white";
    }
    EXPECT_GT(board.GetEventTimeLeft(), 0.0f);
    for (int frame = 0; frame < 30 && board.featureCountActive; ++frame)
      board.UpdateFeatureCount();
    EXPECT_FALSE(board.featureCountActive);
    for (int i = 0; i < c.heldBarracks; ++i) {
      SCOPED_TRACE(i);
      XK::Lump* banner = XK::Lump_FindByName(scenes[i], "Active_banner");
      EXPECT_EQ((banner->flags & XK::XK_LUMP_FLAG_ACTIVE) != 0, c.active) << "the banner flies above two barracks";
    }
  }
}

// The opening sweep raises the models of the countries with a city out of the ground as its line
// passes them, west before east, and leaves the other countries' models standing.
TEST_F(FeatureViewTest, TheOpeningSweepRaisesTheCityModelsAsItsLinePasses)
{
  game.Board().GetCountryByRef({0, 0}).SetCity(true);
  game.Board().GetCountryByRef({1, 2}).SetCity(true);
  game.Board().GetCountryByRef({0, 1}).SetFeature(EMapFeature::Crypt);
  LoadFeatures(false);
  XK::Lump* west = StandFeatureModel({0, 0}, "city", {"blocks"});
  XK::Lump* east = StandFeatureModel({1, 2}, "city", {"blocks"});
  XK::Lump* crypt = StandFeatureModel({0, 1}, "crypt", {"tomb"});
  board.sweepProgress = 0.0f;
  board.sweepDone = false;
  clock.seconds = 0.1f;
  float lastWest = -2.0f, lastEast = -2.0f;
  bool westAheadOfEast = false, eastSunk = false;
  for (int frame = 0; frame < 100 && !board.UpdateOpeningSweep(); ++frame) {
    EXPECT_GE(west->local.t.y, lastWest);
    EXPECT_GE(east->local.t.y, lastEast);
    EXPECT_LE(west->local.t.y, 0.0f);
    lastWest = west->local.t.y;
    lastEast = east->local.t.y;
    westAheadOfEast = westAheadOfEast || lastWest > lastEast;
    eastSunk = eastSunk || lastEast == -1.0f;
    EXPECT_FLOAT_EQ(crypt->local.t.y, 0.0f) << "a country without a city or barracks keeps its model";
  }
  EXPECT_TRUE(eastSunk) << "the eastern city starts in the ground";
  EXPECT_TRUE(westAheadOfEast);
  EXPECT_FLOAT_EQ(west->local.t.y, 0.0f);
  EXPECT_FLOAT_EQ(east->local.t.y, 0.0f) << "every model stands once the sweep is over";
}

// The freeze and capture zooms show their effect once the camera has arrived, before they end.
TEST_F(FeatureViewTest, TheFreezeAndCaptureZoomsShowTheirEffectOnArrival)
{
  LoadFeatures(false);
  struct Case {
    int event;
    bool CGFX_Board::*shown;
  } const cases[] = {{CGFX_Board::kZoomFreeze, &CGFX_Board::freezeEventShown},
                     {CGFX_Board::kZoomCapture, &CGFX_Board::templeEventShown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    clock.seconds = clock.previousSeconds = 0.5f;
    Play(TURNSTATE_SPECIAL_ZOOM);
    board.*c.shown = false;
    board.specialZoomEvents[c.event] = true;
    board.specialZoomSequence = c.event;
    bool shownBeforeEnd = false;
    for (int frame = 0; frame < 200 && board.specialZoomSequence != 0; ++frame) {
      ZoomFrame();
      shownBeforeEnd = shownBeforeEnd || board.*c.shown;
    }
    EXPECT_EQ(board.specialZoomSequence, 0);
    EXPECT_TRUE(shownBeforeEnd);
  }
}

TEST_F(FeatureViewTest, TheTutorialZoomIsSkippedOnAMapWithoutItsCountry)
{
  LoadFeatures(false);
  game.Session().tutorial = true;
  Play(TURNSTATE_REINFORCE);
  board.ChooseFeatureDialog();
  ASSERT_EQ(board.specialZoomSequence, CGFX_Board::kZoomTutorial);
  ZoomFrame();
  EXPECT_EQ(board.specialZoomSequence, 0);
  EXPECT_TRUE(board.tutorialZoomDone);
  EXPECT_EQ(board.GetCamera()->specialZoom, 0);
}

TEST_F(FeatureViewTest, ALinkArcBendsFromStartToTipAndAFlatOneDrawsNothing)
{
  LoadFeatures(false);
  const XK::xkV2 from{100.0f, 300.0f}, to{400.0f, 300.0f};
  board.DrawLinkArc(from, to, 15.0f, 0xFF00FF00u, 11);
  EXPECT_FLOAT_EQ(board.linkArcOuter[10].x, to.x);
  EXPECT_FLOAT_EQ(board.linkArcInner[10].y, to.y);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(std::isfinite(board.linkArcOuter[i].x) && std::isfinite(board.linkArcInner[i].y));
    // Every rim point stands off the straight line on one side: the arc bends.
    EXPECT_GT(std::fabs(board.linkArcOuter[i].y - from.y), 0.0f);
  }
  EXPECT_LT(board.linkArcOuter[2].x, board.linkArcOuter[8].x) << "the rims run from the start towards the tip";

  for (float height : {0.0f, -0.0f}) {
    board.linkArcOuter[0] = {-1.0f, -1.0f};
    board.DrawLinkArc(from, to, height, 0xFF00FF00u, 11);
    EXPECT_FLOAT_EQ(board.linkArcOuter[0].x, -1.0f) << "a flat arc is not drawn";
  }
  board.DrawLinkArc(from, from, 15.0f, 0xFF00FF00u, 11);
  EXPECT_FLOAT_EQ(board.linkArcOuter[0].x, -1.0f) << "nor one without length";
}

TEST_F(FeatureViewTest, TheLinkCheckLogsBadLinksWithoutEndingTheGame)
{
  LoadFeatures(false);
  // The fixture's country lumps all stand at the origin (their tiles carry the place): put each
  // where its tile is, as the built maps do.
  for (CGFX_ContinentRecord& continent : board.continents) {
    for (CGFX_CountryRecord& record : continent.countries)
      record.lump->local.t = record.centre;
  }
  board.showLinkOverlay = true;
  board.CheckLinks();
  EXPECT_EQ(board.linkCheckFailures, 0);

  // (1, 0) loses its material: both links into it are reported.
  CGFX_CountryRecord* east = board.GetCountryRecord(1, 0);
  XK::Material* material = east->material;
  east->material = nullptr;
  board.CheckLinks();
  EXPECT_EQ(board.linkCheckFailures, 2);
  east->material = material;

  // (1, 1) moved onto (1, 0): the link each way connects a country to itself.
  XK::Lump* moved = board.GetCountryRecord(1, 1)->lump;
  const XK::xkV3 kept = moved->local.t;
  moved->local.t = east->lump->local.t;
  board.CheckLinks();
  EXPECT_EQ(board.linkCheckFailures, 2);
  moved->local.t = kept;

  board.showLinkOverlay = false;
  board.CheckLinks();
  EXPECT_EQ(board.linkCheckFailures, 2) << "the overlay off checks nothing";
}

TEST_F(FeatureViewTest, ContinentLabelsFadeInWithTheOverviewAndOutWithTheNextFlight)
{
  LoadFeatures(false);
  CGFX_InGameCamera* camera = board.GetCamera();
  clock.seconds = clock.previousSeconds = 0.05f;
  board.overviewHeld = true;
  camera->ZoomOut(5.0f, false);
  for (int i = 0; i < 3; ++i) {
    camera->UpdateTransition(1.0f, false);
    board.DrawContinentLabels();
  }
  const float reached = camera->GetProgress();
  ASSERT_GT(reached, 0.0f);
  ASSERT_LT(reached, 1.0f);
  EXPECT_FLOAT_EQ(board.labelAlpha, reached);

  // Released at once: the labels keep what they reached, then fade as the next flight runs.
  board.overviewHeld = false;
  camera->keepZoom = 1;
  camera->ZoomOut(5.0f, false);
  camera->UpdateTransition(1.0f, false);
  board.DrawContinentLabels();
  EXPECT_FLOAT_EQ(board.labelAlpha, std::min(reached, 1.0f - camera->GetProgress()));

  camera->keepZoom = 0;
  board.DrawContinentLabels();
  EXPECT_EQ(board.labelAlpha, 0.0f);
}

} // namespace
} // namespace BoardTest
