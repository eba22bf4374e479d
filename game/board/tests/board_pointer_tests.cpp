// Mouse input on the board: clicks at a country's screen position, the drag from an own country
// onto an enemy neighbour (and the 10-pixel slack before a press becomes one), the right-button
// pan and the wheel zoom.
#include <gtest/gtest.h>

#include "engine/input/input_device.h"
#include "game/board/board_camera_driver.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/board_input_fixture.h"
#include "game/input/input.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/tests/test_board.h"
#include "game/rules/turn_state.h"

namespace BoardTest {
namespace {

class BoardPointerTest : public CBoardInputFixture {
protected:
  void SetUp() override
  {
    CBoardInputFixture::SetUp();
    // West is the human's, east the other player's.
    Own(0, 0, 0, 3);
    Own(0, 1, 0, 5);
    Own(1, 0, 1, 2);
    Own(1, 1, 1, 2);
    Own(1, 2, 1, 2);
    Load(MapFile());
  }
  virtual std::string MapFile() { return WriteStandardMap("maps/pointer_map"); }
  void MoveTo(XK::xkV2 pixel)
  {
    input.pointer = pixel;
    Frame();
  }
  void Press(bool down, int key = XK::kKeyMouseLeft)
  {
    input.keys[key] = down;
    Frame();
  }
  // The standard map's row of countries on a map that wraps, each country's lump standing at
  // its middle as the content tools build them (the view test measures from there).
  std::string WriteWrappingMap()
  {
    const auto country = [](const std::string& name, float x0, float x1) {
      const float half = 0.5f * (x1 - x0);
      return Group(name.c_str(), {Tile((name + "01").c_str(), {-half, 0.0f, -1.0f}, {half, 0.2f, 1.0f}), Group("troop")},
                   {x0 + half, 0.0f, 1.0f});
    };
    XK::SceneNode root = Group("root");
    root.children.push_back(Group("west", {country("west_a", 0, 2), country("west_b", 2, 4)}));
    root.children.push_back(Group("east", {country("east_a", 4, 6), country("east_b", 6, 8), country("east_c", 8, 10)}));
    root.children.push_back(Tile("Background", {0, 0, -1}, {10, 0.05f, 3}, {}, {0, -0.1f, 0}));
    return WriteBoardFile(WriteScene("maps/Earth_Modern_pointer_map", root),
                          {{"west", {"west_a", "west_b"}}, {"east", {"east_a", "east_b", "east_c"}}});
  }
  // Presses on the pixel, travels `distance` pixels along x and releases there.
  void DragFrom(XK::xkV2 from, float distance)
  {
    MoveTo(from);
    Press(true);
    MoveTo({from.x + distance, from.y});
  }
};

TEST_F(BoardPointerTest, AClickOnAnOwnCountryInReinforceAddsOneTroop)
{
  Play(TURNSTATE_REINFORCE);
  Human().SetReinforcements(3);
  const XK::xkV2 pixel = PixelOf(0, 1);
  MoveTo(pixel);
  // The hover selects the country; that alone places nothing.
  EXPECT_EQ(board.selectedContinent, 0);
  EXPECT_EQ(board.selectedCountry, 1);
  EXPECT_EQ(game.Board().GetTroops(0, 1), 5);
  Press(true);
  Press(false);
  EXPECT_EQ(game.Board().GetTroops(0, 1), 6);
  // The release is handled once: a further frame adds nothing.
  Frame();
  EXPECT_EQ(game.Board().GetTroops(0, 1), 6);
  // Quick clicks, pressed one frame and released the next, each place one more: the release
  // handled for the click before does not swallow them.
  for (int troops : {7, 8}) {
    Press(true);
    Press(false);
    EXPECT_EQ(game.Board().GetTroops(0, 1), troops);
  }
  EXPECT_EQ(Human().GetReinforcements(), 0);
  // A press that travels 11 pixels before its release is no click.
  Human().SetReinforcements(1);
  Press(true);
  MoveTo({pixel.x + 11.0f, pixel.y});
  Press(false);
  EXPECT_EQ(game.Board().GetTroops(0, 1), 8);
}

// While a map-feature zoom shows, a click on the board places nothing and the board says why, once
// a click (the HUD takes the refusal); a press held until the zoom is over is no click either,
// and the first click once the view is back places a troop.
TEST_F(BoardPointerTest, AClickDuringASpecialZoomPlacesNothingAndSaysWhy)
{
  Play(TURNSTATE_REINFORCE);
  Human().SetReinforcements(3);
  MoveTo(PixelOf(0, 1));
  Human().SetStateAfterZoom(TURNSTATE_REINFORCE);
  Play(TURNSTATE_SPECIAL_ZOOM);
  for (int click = 0; click < 2; ++click) {
    Press(true);
    Press(false);
    EXPECT_EQ(game.Board().GetTroops(0, 1), 5);
    EXPECT_EQ(board.TakeRefusal(), CGFX_Board::kRefusalSpecialZoom) << "click " << click;
    Frame();
    EXPECT_EQ(board.TakeRefusal(), 0) << "said twice for one click";
  }
  Press(true);
  EXPECT_EQ(board.TakeRefusal(), CGFX_Board::kRefusalSpecialZoom);
  Play(TURNSTATE_REINFORCE);
  Frame();
  Press(false);
  EXPECT_EQ(game.Board().GetTroops(0, 1), 5) << "a press made during the zoom placed a troop";
  Press(true);
  Press(false);
  EXPECT_EQ(game.Board().GetTroops(0, 1), 6);
  EXPECT_EQ(board.TakeRefusal(), 0);
}

// A set-up choice clears the selection while the pointer rests on the country, and the next
// set-up step (the capital after the populating) may choose a country of its own: the country
// under the pointer is chosen again.
TEST_F(BoardPointerTest, TheCountryUnderARestingPointerIsChosenAgainInTheNextSetUpStep)
{
  Play(TURNSTATE_POPULATE_TERRITORIES);
  MoveTo(PixelOf(0, 1));
  ASSERT_EQ(board.selectedCountry, 1);
  board.ClearSelection();
  Play(TURNSTATE_PLACE_CAPITAL);
  Frame();
  EXPECT_EQ(board.selectedContinent, 0);
  EXPECT_EQ(board.selectedCountry, 1);
  board.SelectCountry(board.GetCountryRecord(0, 0));
  Frame();
  EXPECT_EQ(board.selectedContinent, 0);
  EXPECT_EQ(board.selectedCountry, 1);
  // Outside the set-up a cleared selection stays cleared until the pointer moves on.
  board.ClearSelection();
  Play(TURNSTATE_ATTACK);
  Frame();
  EXPECT_EQ(board.selectedCountry, -1);
}

// A HUD entry drawn over a country takes the pointer: the country under it is not hovered, and a
// press on the entry is no click and no drag, even once the entry's action has closed its menu
// before the release.
TEST_F(BoardPointerTest, APressTheHudTookIsNoClickDragOrHoverOnTheBoard)
{
  Play(TURNSTATE_REINFORCE);
  Human().SetReinforcements(3);
  const XK::xkV2 pixel = PixelOf(0, 1);
  board.pointerOverHud = true;
  MoveTo(pixel);
  EXPECT_EQ(board.selectedCountry, -1);
  Press(true);
  board.pointerOverHud = false;
  Press(false);
  Frame();
  EXPECT_EQ(game.Board().GetTroops(0, 1), 5);
  EXPECT_EQ(Human().GetReinforcements(), 3);

  // Off the HUD the same country is hovered and clicked as ever.
  MoveTo({pixel.x + 1.0f, pixel.y});
  EXPECT_EQ(board.selectedCountry, 1);
  Press(true);
  Press(false);
  EXPECT_EQ(game.Board().GetTroops(0, 1), 6);

  // In the attack, a press on the HUD over the selected strong country starts no drag when the
  // pointer then travels off the HUD with the button held.
  Play(TURNSTATE_ATTACK);
  ASSERT_EQ(board.selectedCountry, 1);
  board.pointerOverHud = true;
  Press(true);
  board.pointerOverHud = false;
  MoveTo({pixel.x, pixel.y - 20.0f});
  EXPECT_FALSE(board.dragging);
  Press(false);
  EXPECT_FALSE(Human().HasSelectedCountry());
}

TEST_F(BoardPointerTest, ADragOfElevenPixelsStartsFromAStrongOwnCountryAndTenDoNot)
{
  Play(TURNSTATE_ATTACK);
  const XK::xkV2 source = PixelOf(0, 1);

  // The same press: 10 pixels away it is still a click, 11 pixels away a drag.
  DragFrom(source, 10.0f);
  EXPECT_FALSE(board.dragging);
  MoveTo({source.x, source.y - 11.0f});
  ASSERT_TRUE(board.dragging);
  EXPECT_EQ(board.dragSource, (CCountryRef{0, 1}));
  ASSERT_EQ(board.reachableCountries.size(), 1u);
  EXPECT_EQ(board.reachableCountries[0], board.GetCountryRecord(1, 0));
  EXPECT_TRUE(game.Board().GetCountry(1, 0).GetMark(0));

  // Over the enemy neighbour the hover selects it; the release keeps it as the only target.
  MoveTo(PixelOf(1, 0));
  Press(false);
  EXPECT_FALSE(board.dragging);
  EXPECT_TRUE(board.targetConfirmed);
  ASSERT_EQ(board.reachableCountries.size(), 1u);
  EXPECT_EQ(board.reachableCountries[0], board.GetCountryRecord(1, 0));
  EXPECT_EQ(Human().GetSelectedCountry(), (CCountryRef{0, 1}));
  EXPECT_EQ(board.selectedContinent, 1);
  EXPECT_EQ(board.selectedCountry, 0);
  // The release is the attack's order: the battle opens without another click on the target.
  Frame();
  EXPECT_EQ(Human().GetTurnState(), TURNSTATE_ATTACK_SELECT_ATTACKERS);
}

TEST_F(BoardPointerTest, DragsNeedTwoTroopsAnEnemyNeighbourAndEndOverNonCandidatesUnchanged)
{
  Play(TURNSTATE_ATTACK);
  // One troop: no drag.
  DragFrom(PixelOf(0, 0), 20.0f);
  EXPECT_FALSE(board.dragging);
  Press(false);

  // Only own neighbours: the drag ends at once and leaves no marks.
  Own(1, 0, 0, 2);
  DragFrom(PixelOf(0, 1), 20.0f);
  EXPECT_FALSE(board.dragging);
  EXPECT_EQ(board.dragSource, (CCountryRef{-1, -1}));
  EXPECT_FALSE(game.Board().GetCountry(1, 0).GetMark(0));
  Press(false);

  // Released over a country that is not a candidate: the drag ends and no target is kept.
  Own(1, 0, 1, 2);
  DragFrom(PixelOf(0, 1), 20.0f);
  ASSERT_TRUE(board.dragging);
  MoveTo(PixelOf(1, 2));
  Press(false);
  EXPECT_FALSE(board.dragging);
  EXPECT_FALSE(board.targetConfirmed);
  EXPECT_FALSE(Human().HasSelectedCountry());
}

// A drag made between two slow frames: the press is seen on one frame and the release on the
// next, the pointer already resting on the target both times. The window's points of the press
// and the release judge it: the battle opens. The same travel away from a country that cannot
// be dragged from is no click.
TEST_F(BoardPointerTest, ADragBetweenTwoFramesIsJudgedByWhereThePressAndReleaseHappened)
{
  Play(TURNSTATE_ATTACK);
  const XK::xkV2 source = PixelOf(0, 1), target = PixelOf(1, 0);
  MoveTo(source);
  ASSERT_EQ(board.selectedCountry, 1);
  input.pointer = target;
  input.buttonPoints[0] = source;
  Press(true);
  input.buttonPoints[0] = target;
  Press(false);
  Frame();
  EXPECT_EQ(Human().GetSelectedCountry(), (CCountryRef{0, 1}));
  EXPECT_EQ(Human().GetTurnState(), TURNSTATE_ATTACK_SELECT_ATTACKERS);

  // In reinforcement a press on one country released over another adds nothing anywhere.
  Play(TURNSTATE_REINFORCE);
  Human().SetReinforcements(3);
  MoveTo(PixelOf(0, 0));
  input.pointer = PixelOf(0, 1);
  input.buttonPoints[0] = PixelOf(0, 0);
  Press(true);
  input.buttonPoints[0] = PixelOf(0, 1);
  Press(false);
  EXPECT_EQ(Human().GetReinforcements(), 3);
}

// In a move step a drag is the move's two clicks: from one of the player's countries onto another
// it chooses the source and the destination (the move dialog asks how many go); a drag that
// cannot move says why and leaves no source chosen.
TEST_F(BoardPointerTest, ADragInAMoveStepMakesTheMoveOrSaysWhyNot)
{
  struct Case {
    CCountryRef from, to;
    int refusal;
  };
  const Case cases[] = {
      {{0, 1}, {0, 0}, RESULT_OK},
      {{0, 1}, {1, 0}, RESULT_DIFFERENT_OWNERS},
      {{1, 0}, {0, 1}, RESULT_DIFFERENT_OWNERS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.continent) + "," + std::to_string(c.from.country) + " onto " +
                 std::to_string(c.to.continent) + "," + std::to_string(c.to.country));
    Play(TURNSTATE_MOVE);
    MoveTo(PixelOf(c.from.continent, c.from.country));
    Press(true);
    MoveTo(PixelOf(c.to.continent, c.to.country));
    Press(false);
    Frame();
    EXPECT_EQ(board.TakeRefusal(), c.refusal);
    const CGame_DecisionMove* move = Human().GetPendingMove();
    if (c.refusal == RESULT_OK) {
      ASSERT_NE(move, nullptr);
      EXPECT_EQ(move->GetFrom(), c.from);
      EXPECT_EQ(move->GetTo(), c.to);
    } else {
      EXPECT_FALSE(move && move->GetFrom().IsValid()) << "a refused drag left a source chosen";
    }
  }
}

// A badge drawn over a neighbour (pushed off its anchor, or larger than its country) is its
// own country's: the hover and a click there act on the badge's country.
TEST_F(BoardPointerTest, APressOnABadgeActsOnItsCountry)
{
  Play(TURNSTATE_REINFORCE);
  Human().SetReinforcements(3);
  const XK::xkV2 over = PixelOf(0, 1);
  board.plannedLabels = {
      {board.GetCountryRecord(0, 0), &game.Board().GetCountry(0, 0), 0.4f, true, true, true, 1.0f, 20.0f, CGFX_Board_PC::kOrdinaryLayer}};
  board.labelPlaces = {{over, over, 20.0f}};
  MoveTo(over);
  EXPECT_EQ(board.selectedCountry, 0);
  Press(true);
  Press(false);
  EXPECT_EQ(game.Board().GetTroops(0, 0), 4);
  EXPECT_EQ(game.Board().GetTroops(0, 1), 5);
  // Beyond the badge's half the country drawn there answers.
  MoveTo({over.x + 21.0f, over.y});
  EXPECT_EQ(board.selectedCountry, 1);
}

// A chosen attack source is dropped by a click on the sea, a click on the source itself, or a
// click of the right button; a right-button pan keeps it.
TEST_F(BoardPointerTest, AChosenSourceIsDroppedByASeaClickAClickOnItOrARightClick)
{
  const XK::xkV2 source = PixelOf(0, 1), sea = {5.0f, 5.0f};
  const auto click = [this](XK::xkV2 pixel, int key) {
    MoveTo(pixel);
    Press(true, key);
    Press(false, key);
  };
  struct Case {
    const char* name;
    XK::xkV2 at;
    int key;
    bool dropped;
  } const cases[] = {{"sea", sea, XK::kKeyMouseLeft, true},
                     {"source", source, XK::kKeyMouseLeft, true},
                     {"right click", source, XK::kKeyMouseRight, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play(TURNSTATE_ATTACK);
    board.hoverContinent = -1;
    click(source, XK::kKeyMouseLeft);
    ASSERT_TRUE(Human().HasSelectedCountry());
    click(c.at, c.key);
    EXPECT_EQ(Human().HasSelectedCountry(), !c.dropped);
    board.ResetSelection(false);
  }
  // A pan with the right button is no click.
  Play(TURNSTATE_ATTACK);
  board.hoverContinent = -1;
  click(source, XK::kKeyMouseLeft);
  ASSERT_TRUE(Human().HasSelectedCountry());
  MoveTo({640.0f, 360.0f});
  Press(true, XK::kKeyMouseRight);
  MoveTo({700.0f, 360.0f});
  Press(false, XK::kKeyMouseRight);
  EXPECT_TRUE(Human().HasSelectedCountry());
}

// An attack's source still chosen when the attacks end does not lock the move step: the camera
// driver locks the board while the move has a source, which is the player's pending move, not
// the attack's source (it kept the attack's framing and stopped the pan until a move was made).
TEST_F(BoardPointerTest, AnAttacksSourceLeftWhenTheAttacksEndIsNoMoveSource)
{
  const auto click = [this](XK::xkV2 pixel) {
    MoveTo(pixel);
    Press(true);
    Press(false);
  };
  Play(TURNSTATE_ATTACK);
  board.hoverContinent = -1;
  click(PixelOf(0, 1));
  ASSERT_TRUE(Human().HasSelectedCountry());
  Play(TURNSTATE_MOVE);
  EXPECT_FALSE(board.MoveHasSource());
  board.hoverContinent = -1;
  click(PixelOf(0, 1));
  ASSERT_TRUE(Human().HasMoveSource());
  EXPECT_TRUE(board.MoveHasSource());
}

// The pointer resting on a country through another player's turn, which selects elsewhere: as the
// human's turn comes back, the hover chooses the country under the pointer again.
TEST_F(BoardPointerTest, AfterAnotherPlayersTurnTheRestingPointerChoosesItsCountryAgain)
{
  Play(TURNSTATE_ATTACK);
  board.hoverContinent = -1;
  MoveTo(PixelOf(0, 1));
  ASSERT_EQ(board.selectedContinent, 0);
  ASSERT_EQ(board.selectedCountry, 1);
  game.Game().SetCurrentPlayer(&game.Player(1));
  board.SelectCountry(board.GetCountryRecord(1, 0));
  Frame();
  game.Game().SetCurrentPlayer(&Human());
  Frame();
  EXPECT_EQ(board.selectedContinent, 0);
  EXPECT_EQ(board.selectedCountry, 1);
}

// The tutorial teaches the attack by clicks in its first round: there a press on a strong own
// country that travels starts no drag until the player has attacked once. Outside the tutorial
// the first attack may be dragged.
TEST_F(BoardPointerTest, TheTutorialsFirstRoundDragsOnlyAfterAnAttack)
{
  Play(TURNSTATE_ATTACK);
  const XK::xkV2 source = PixelOf(0, 1);
  for (const bool tutorial : {false, true}) {
    SCOPED_TRACE(tutorial ? "tutorial" : "game");
    game.Session().tutorial = tutorial;
    board.hoverContinent = -1;
    DragFrom(source, 20.0f);
    EXPECT_EQ(board.dragging, !tutorial);
    Press(false);
    board.ResetSelection(false);
  }
  Human().CountAttack(false);
  board.hoverContinent = -1;
  DragFrom(source, 20.0f);
  EXPECT_TRUE(board.dragging);
  Press(false);
}

// Where the map wraps, the board draws each country again one map width to either side. A view
// framed beyond the west edge shows the copy of the east's last country beside the west's first:
// clicking the source and then that copy opens the battle, as a drag from the source onto the
// copy does.
class BoardPointerWrapTest : public BoardPointerTest {
protected:
  std::string MapFile() override { return WriteWrappingMap(); }
};

TEST_F(BoardPointerWrapTest, AClickOrADragOnATargetsCopyAcrossTheMapsEdgeOpensTheBattle)
{
  ASSERT_TRUE(board.wrapAround);
  // West's first country links across the edge to East's last.
  game.Board().SetContinents(TestBoard::Continents({{{{{0, 1}, {1, 2}}}, {{{0, 0}, {1, 0}}}},
                                                   {{{{0, 1}, {1, 1}}}, {{{1, 0}, {1, 2}}}, {{{1, 1}, {0, 0}}}}}));
  Own(0, 0, 0, 5);
  Own(0, 1, 0, 5);
  Own(1, 0, 0, 2);
  Own(1, 1, 1, 2);
  Own(1, 2, 1, 2);
  // The view and the camera close over the west edge, where East's last country shows as its
  // left copy; the country itself lies a map width away, out of the view.
  constexpr float kEdgeX = 0.0f, kHeight = 1.5f;
  LookDownAt(kEdgeX, 1.0f, kHeight);
  CGFX_InGameCamera* camera = board.GetCamera();
  ASSERT_NE(camera, nullptr);
  camera->StartTransition({kEdgeX, kHeight, 1.0f}, {kEdgeX, 0.0f, 1.0f});
  camera->Interpolate(1.0f);
  XK::xkM44 worldToClip;
  ASSERT_TRUE(board.GetViewProjection(&worldToClip));
  XK::xkV3 copyCentre = board.GetCountryRecord(1, 2)->centre;
  copyCentre.x -= board.mapWidth;
  XK::xkV2 copy{};
  ASSERT_TRUE(board.ProjectToScreen(&copy, copyCentre, worldToClip));
  ASSERT_GE(copy.x, 0.0f);
  const auto click = [this](XK::xkV2 pixel) {
    MoveTo(pixel);
    Press(true);
    Press(false);
  };

  Play(TURNSTATE_ATTACK);
  click(PixelOf(0, 0));
  ASSERT_EQ(Human().GetSelectedCountry(), (CCountryRef{0, 0}));
  click(copy);
  EXPECT_EQ(Human().GetTurnState(), TURNSTATE_ATTACK_SELECT_ATTACKERS);
  EXPECT_EQ(board.selectedContinent, 1);
  EXPECT_EQ(board.selectedCountry, 2);

  // The same by a drag, the camera at rest over the edge.
  board.ResetSelection(false);
  game.Game().CancelCurrentAttack();
  Human().ClearCountrySelection();
  Play(TURNSTATE_ATTACK);
  board.SetCameraState(1);
  MoveTo(PixelOf(0, 0));
  Press(true);
  MoveTo(copy);
  ASSERT_TRUE(board.dragging);
  Frame();
  Press(false);
  EXPECT_EQ(Human().GetTurnState(), TURNSTATE_ATTACK_SELECT_ATTACKERS);
}

TEST_F(BoardPointerTest, TheRightButtonPansOnlyBeyondTenPixelsAndHandsTheTravelToTheCamera)
{
  Play(TURNSTATE_ATTACK);
  MoveTo({640.0f, 360.0f});
  Press(true, XK::kKeyMouseRight);
  MoveTo({650.0f, 360.0f});
  EXPECT_FALSE(board.panDragActive);
  EXPECT_FLOAT_EQ(board.GetCameraDriver()->pointerDelta.x, 10.0f);
  MoveTo({651.0f, 365.0f});
  EXPECT_TRUE(board.panDragActive);
  EXPECT_FLOAT_EQ(board.GetCameraDriver()->pointerDelta.x, 1.0f);
  EXPECT_FLOAT_EQ(board.GetCameraDriver()->pointerDelta.y, 5.0f);
  // A reset of the pointer latch drops the travel: the pan goes on from where the pointer is.
  board.ResetPointerLatch();
  EXPECT_FLOAT_EQ(board.GetCameraDriver()->pointerDelta.x, 0.0f);
  EXPECT_FLOAT_EQ(board.pointerPrevious.x, 651.0f);
  // A pan is no click: the left button's release later selects nothing through it.
  Press(false, XK::kKeyMouseRight);
  EXPECT_FALSE(board.panDragActive);

  // While the board input is locked the travel is not taken.
  board.GetCameraDriver()->pointerDelta = {0.0f, 0.0f};
  board.SetBoardInputLocked(true);
  Press(true, XK::kKeyMouseRight);
  MoveTo({700.0f, 360.0f});
  EXPECT_FALSE(board.panDragActive);
  EXPECT_FLOAT_EQ(board.GetCameraDriver()->pointerDelta.x, 0.0f);
}

// In the move step with a source chosen (the camera driver then locks the board's input) a drag
// of the right button pans, and is no right click: the source stays chosen.
TEST_F(BoardPointerTest, ARightButtonDragInTheMoveStepPansAndKeepsTheChosenSource)
{
  Play(TURNSTATE_MOVE);
  board.hoverContinent = -1;
  MoveTo(PixelOf(0, 1));
  Press(true);
  Press(false);
  ASSERT_TRUE(Human().HasMoveSource());
  board.SetBoardInputLocked(board.MoveHasSource());
  MoveTo({640.0f, 360.0f});
  Press(true, XK::kKeyMouseRight);
  MoveTo({700.0f, 360.0f});
  EXPECT_FLOAT_EQ(board.GetCameraDriver()->pointerDelta.x, 60.0f);
  Press(false, XK::kKeyMouseRight);
  EXPECT_TRUE(Human().HasMoveSource());
}

// The wheel answers in every step of the human's turn the board is shown in, a notch a steady
// step (notches given while the camera still flies add up); a battle's own view keeps it.
TEST_F(BoardPointerTest, TheWheelZoomsInEveryStepTheBoardIsShownIn)
{
  CGFX_InGameCamera* camera = board.GetCamera();
  ASSERT_NE(camera, nullptr);
  for (int frame = 0; frame < 1000 && !camera->UpdateTransition(1.0f, false); ++frame) {
  }
  const float out = camera->GetZoomedOutHeight(), step = 0.2f * (out - camera->GetZoomedInHeight());
  struct Case {
    int turn;
    bool paused;
    float notches;  // the goal height's fall, in notches
  } const cases[] = {{TURNSTATE_START_TURN, true, 2.0f},       {TURNSTATE_TRADE, false, 2.0f},
                     {TURNSTATE_REINFORCE, false, 2.0f},       {TURNSTATE_ATTACK, false, 2.0f},
                     {TURNSTATE_ATTACK_SELECT_ATTACKERS, false, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn);
    Play(c.turn);
    board.selectionPaused = c.paused;
    camera->ZoomAbout(camera->GetLookAt(), out);
    board.zoomedIn = false;
    for (int frame = 0; frame < 1000 && !camera->UpdateTransition(1.0f, false); ++frame) {
    }
    ASSERT_FLOAT_EQ(camera->GetPosition().y, out);
    MoveTo({640.0f, 360.0f});
    // The key maps bind the wheel to the zoom controls as well: a notch is still one step.
    input.triggered[XK::CInput::GAME_ZOOM_IN] = true;
    input.wheel = 1;
    Frame();
    input.wheel = 1;
    Frame();
    input.triggered[XK::CInput::GAME_ZOOM_IN] = false;
    EXPECT_NEAR(camera->GetGoalHeight(), out - c.notches * step, 1e-4f);
    EXPECT_EQ(board.zoomedIn, c.notches > 0.0f);
  }
  board.selectionPaused = false;
  // Turned towards the player, it goes no further out than the overview.
  Play(TURNSTATE_ATTACK);
  input.wheel = -5;
  Frame();
  EXPECT_FLOAT_EQ(camera->GetGoalHeight(), out);
  EXPECT_FALSE(board.zoomedIn);
}

} // namespace
} // namespace BoardTest
