// The mouse side of the board: the per-frame input entry, the left button's press, drag, release
// and click, the hover selection and the per-turn-state pick test.

#include <algorithm>
#include <cmath>

#include "engine/input/input_device.h"
#include "game/state/application.h"
#include "game/state/front_end.h"
#include "game/board/board_input.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/input/input.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/game_session.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

// A press that travels further than this in x or y is a drag, not a click.
constexpr float kClickSlack = 10.0f;

bool MovedFrom(const XK::xkV2& a, const XK::xkV2& b)
{
  return std::fabs(a.x - b.x) > kClickSlack || std::fabs(a.y - b.y) > kClickSlack;
}

bool IsTradeOrAttackDialog(int turn)
{
  return (turn >= TURNSTATE_TRADE && turn <= TURNSTATE_TRADE_CLASSIC_FINISH) ||
         turn == TURNSTATE_ATTACK_SELECT_ATTACKERS || turn == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER;
}

// The steps in which a click only chooses a country, which the HUD's confirming button then acts
// on: the capital's country, an empty country to claim, another player's country to freeze or to
// take over.
bool IsChoiceConfirmed(int turn)
{
  return turn == TURNSTATE_PLACE_CAPITAL || turn == TURNSTATE_PICK_TERRITORIES || turn == TURNSTATE_SELECT_FREEZE_TERRITORY ||
         turn == TURNSTATE_SELECT_CAPTURE_TERRITORY;
}

// Why an attack dragged from the player's country `from` onto `to` cannot be made: a target of
// the player's own, a source of a single troop, a target that is not the source's neighbour
// (RESULT_OK when it can be made, or when the drag did not start on the player's country or
// ended where it began).
int DragRefusal(const CBoard& board, const CCountryRef& from, const CCountryRef& to, int player)
{
  const CCountry* source = board.FindCountry(from);
  const CCountry* target = board.FindCountry(to);
  if (!source || !target || from == to || source->GetOwner() != player)
    return RESULT_OK;
  if (target->GetOwner() == player)
    return RESULT_SAME_OWNER;
  if (source->GetTroops() <= 1)
    return RESULT_SOURCE_HAS_ONE_TROOP;
  const std::vector<CCountryRef>& links = source->GetLinks();
  const bool linked = std::find(links.begin(), links.end(), to) != links.end() && source->IsLinkOpen(to);
  return linked ? RESULT_OK : RESULT_NOT_LINKED;
}

// True when the country has an open link to a country of another owner.
bool CanAttackFrom(const CBoard& board, const CCountry& country)
{
  for (const CCountryRef& link : country.GetLinks()) {
    const CCountry* other = board.FindCountry(link);
    if (other && country.IsLinkOpen(link) && other->GetOwner() != country.GetOwner())
      return true;
  }
  return false;
}

// An attack's source or a move's source the player has chosen and may still drop.
bool HasChosenSource(const CInGamePlayer& player, int turn)
{
  if (turn == TURNSTATE_ATTACK)
    return player.HasSelectedCountry();
  const CGame_DecisionMove* move = BoardIsMoveState(turn) ? player.GetPendingMove() : nullptr;
  return move && move->GetFrom().IsValid();
}

} // namespace

void CGFX_Board_PC::Update()
{
  if (IApplication::IsOverlayActive())
    return;
  LatchPointer();
  if (app)
    pointerOverHud = app->IsInputConsumed();
  // A dialog or a question of the HUD holds every input while it stands over the board; a tip
  // over the board holds the pointer as the HUD's own entries do.
  IFrontEnd* frontEnd = app ? app->GetFrontEnd() : nullptr;
  const bool heldByHud = frontEnd && frontEnd->HoldsBoardInput();
  pointerOverHud = pointerOverHud || tipShown || heldByHud;
  if (app && app->IsQuitting() && wheelDelta == 0)
    return;
  CInGamePlayer* player = CurrentPlayer();
  const bool localHuman = player && player->IsLocalHuman();
  const int turn = GetCurrentTurnState();
  if (boardReady && localHuman)
    UpdateCameraControls(*player, turn);
  // Behind such a dialog the board takes no order: no click, drag, key or controller reaches it.
  if (heldByHud) {
    HoldPress(RESULT_OK);
    return;
  }
  if (localHuman && IsTradeOrAttackDialog(turn)) {
    overviewHeld = false;
    return;
  }
  CGFX_InGameCamera* camera = GetCamera();
  const auto endOverview = [this, camera] {
    ZoomStep(camera && camera->IsZoomingIn());
    overviewHeld = false;
  };
  if (localHuman && selectionPaused && turn != TURNSTATE_REINFORCE && turn != TURNSTATE_MOVE &&
      turn != TURNSTATE_MOVE_AFTER_ATTACK && turn != TURNSTATE_ATTACK_SELECT_ATTACKERS &&
      turn != TURNSTATE_ATTACK_WAITING_FOR_DEFENDER) {
    if (overviewHeld)
      endOverview();
    return;
  }
  if (GetCameraState() == kCameraStateResting) {
    const bool held = boardReady && Input().IsPressed(XK::CInput::FRONTEND_LBUTTON, viewingPlayer);
    if (held && !overviewHeld) {
      overviewHeld = true;
      ZoomOut();
    } else if (!held && overviewHeld && camera && camera->GetProgress() >= 1.0f) {
      endOverview();
    }
  } else {
    overviewHeld = false;
  }
  if (boardReady && localHuman && turn != TURNSTATE_DEFEND && !player->IsTooSlow()) {
    CGame* game = CurrentGame();
    if (viewingPlayer == -1 && game && game->CountLocalHumanPlayers() > 0)
      viewingPlayer = 0;
    UpdateNavigation(viewingPlayer);
    UpdatePointer(viewingPlayer);
  }
}

void CGFX_Board_PC::UpdatePointer(int)
{
  if (!IsNotSpecialZoom()) {
    HoldPress(kRefusalSpecialZoom);
    return;
  }
  if (pointerPosition.x != lastPointerSeen.x || pointerPosition.y != lastPointerSeen.y) {
    pointerMode = true;
    lastPointerSeen = pointerPosition;
  }
  UpdateLeftButton();
}

void CGFX_Board_PC::HoldPress(int answer)
{
  const bool down = Input().IsKeyDown(XK::kKeyMouseLeft);
  if (down && !leftHeld && !pointerOverHud && answer != RESULT_OK)
    refusal = answer;
  // A press made now, or one under way, gives no order even when released later: its release is
  // no click, and a drag ends where it is.
  leftHeld = down;
  hudPress = down;
  pressCountry = {};
  if (dragging) {
    dragging = false;
    if (CBoard* board = GetRulesBoard(); board && GetCameraState() == kCameraStateResting)
      board->ClearCountryMarks();
  }
}

void CGFX_Board_PC::UpdateCameraControls(const CInGamePlayer& player, int turn)
{
  // The battle's own view and a feature's zoom keep the camera; everywhere else the board is
  // shown, the wheel and the right button move it.
  if (turn == TURNSTATE_DEFEND || turn == TURNSTATE_SPECIAL_ZOOM || turn == TURNSTATE_ATTACK_SELECT_ATTACKERS ||
      turn == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER || player.IsTooSlow())
    return;
  if (wheelDelta != 0 && !pointerOverHud) {
    pointerMode = true;
    ZoomByWheel(float(wheelDelta));
  }
  const bool rightWasHeld = panHeld;
  UpdateRightButtonPan();
  // A right click (no drag) drops a chosen source.
  if (rightWasHeld && !panHeld && !panTravelled && !pointerOverHud && HasChosenSource(player, turn))
    ResetSelection(false);
}

void CGFX_Board_PC::UpdateLeftButton()
{
  CInGamePlayer* player = CurrentPlayer();
  CBoard* board = GetRulesBoard();
  if (!player || !board)
    return;
  const int turn = player->GetTurnState();
  const bool down = Input().IsKeyDown(XK::kKeyMouseLeft);
  // The tutorial's first round teaches the attack by clicks: a drag waits for its first attack.
  const CGame* game = CurrentGame();
  const bool clicksTaught = game && game->IsTutorial() && game->GetRoundsCounted() < 1 && player->GetAttacksThisTurn() == 0;
  const bool mayDrag = turn == TURNSTATE_ATTACK && GetCameraState() == kCameraStateResting && !clicksTaught;
  if (down && !leftHeld) {
    leftHeld = true;
    // A press on a HUD entry (a button drawn over the map) is the HUD's: no country is pressed,
    // so it starts no drag, and its release is no click, even once the HUD has let go.
    hudPress = pointerOverHud;
    LeftButtonPoint(&pressPoint);
    pressHeldFrames = 0;
    pointerPrevious = pointerPosition;
    const CGFX_CountryRecord* pressed = hudPress ? nullptr : PickRecord(pressPoint);
    pressCountry = pressed ? CCountryRef{pressed->continentIndex, pressed->countryIndex} : CCountryRef{};
    // Only the country the player had chosen may be dragged from; the hover of a slow frame may
    // have moved the selection on by the time the drag is judged.
    pressOnSelection = pressed && GetCountry(pressed->continentIndex, pressed->countryIndex) == selectedCountryData;
    // A new click: released on the very next frame it has no held frame to clear the last
    // click's flags, and must not be taken for that click's handled release.
    clickCancelled = false;
    releaseHandled = false;
    return;
  }
  CCountry* pressed = pressCountry.IsValid() && pressOnSelection ? board->FindCountry(pressCountry) : nullptr;
  if (down) {
    ++pressHeldFrames;
    if (MovedFrom(pointerPosition, pressPoint) && mayDrag && !dragging && pressed)
      StartDrag(pressed, player);
    clickCancelled = false;
    releaseHandled = false;
    return;
  }
  // A release seen on the frame after its press, far from the press, was a drag made between
  // two slow frames: it is judged by where the press and the release happened.
  XK::xkV2 releasePoint = pointerPosition;
  const bool releaseKnown = leftHeld && LeftButtonPoint(&releasePoint);
  if (leftHeld && !dragging && !hudPress && mayDrag && pressed && MovedFrom(releasePoint, pressPoint))
    StartDrag(pressed, player);
  if (dragging) {
    if (leftHeld)
      DropDrag(releasePoint, player);
    releaseHandled = true;
    dragging = false;
    leftHeld = false;
    dragJustEnded = true;
    pressCountry = {};
    return;
  }
  dragJustEnded = false;
  // Travel between the press and the release cancels the click; where the window did not tell
  // the release's point, a press released on the very next frame is a click where it was
  // pressed, wherever a slow frame finds the pointer since.
  if (leftHeld && (releaseKnown || pressHeldFrames > 0) && MovedFrom(releasePoint, pressPoint)) {
    clickCancelled = true;
    hoverContinent = -1;
    // An attack dragged while no drag could start (the camera framing a chosen source, a source
    // with nothing to attack) still says why it cannot be made.
    const CGFX_CountryRecord* released = hudPress ? nullptr : PickRecord(releasePoint);
    if (turn == TURNSTATE_ATTACK && released)
      refusal = DragRefusal(*board, pressCountry, {released->continentIndex, released->countryIndex}, player->GetIndex());
    else if (BoardIsMoveState(turn) && released && !panDragActive)
      DragMove(pressCountry, *released, *player, turn);
  }
  const bool released = leftHeld;
  const bool pressedOnHud = hudPress;
  // The click acts on the country that was under the pointer when the button went down: a
  // camera that moved during the press takes nothing else under it.
  const CCountryRef clickedRef = pressCountry;
  leftHeld = false;
  hudPress = false;
  pressCountry = {};
  if (clickCancelled || pressedOnHud) {
    clickCancelled = false;
    return;
  }
  if (!released || releaseHandled)
    return;
  clickPoint = releasePoint;
  releaseHandled = true;
  if (IsChoiceConfirmed(turn)) {
    ChooseClaim(panDragActive ? CCountryRef{} : clickedRef);
    return;
  }
  if (turn == TURNSTATE_PLACE_AIRFIELD)
    return;
  const CGFX_CountryRecord* clicked = panDragActive || !clickedRef.IsValid() ? nullptr : GetCountryRecord(clickedRef);
  if (turn == TURNSTATE_MOVE_AFTER_ATTACK)
    return;
  // A click on the sea, or on the chosen source again, drops the choice. In the attack step one on
  // the sea says so: the camera framing the source may have moved the target from where the
  // player aimed.
  if (!panDragActive && HasChosenSource(*player, turn) && (!clicked || clicked == focusCountry)) {
    if (!clicked && turn == TURNSTATE_ATTACK)
      refusal = kRefusalSeaDropsSource;
    ResetSelection(false);
    return;
  }
  if (clicked)
    ClickCountry(*clicked, *player, turn);
}

void CGFX_Board_PC::ClickCountry(const CGFX_CountryRecord& clicked, CInGamePlayer& player, int turn)
{
  const int c = clicked.continentIndex, k = clicked.countryIndex;
  if (IsCountryPickable(c, k) && GetCameraState() != kCameraStateZooming) {
    SelectCountry(GetCountryRecord(c, k));
    if (turn == TURNSTATE_ATTACK && !player.HasSelectedCountry())
      SetCameraState(kCameraStateResting);
    ActOnCountry(c, k);
    // Reinforcing by clicking: each click on an own country places one troop, as the HUD's
    // "more" button does. (The hover acts on the country too, so the action itself places none.)
    if (turn == TURNSTATE_REINFORCE)
      AddTroops(1);
    return;
  }
  // A country a move or an attack may not start from or go to says why.
  if (GetCameraState() != kCameraStateZooming) {
    if (BoardIsMoveState(turn))
      refusal = MoveRefusalAt({c, k});
    else if (turn == TURNSTATE_ATTACK)
      refusal = AttackRefusalAt({c, k});
  }
  hoverContinent = -1;
  if (turn == TURNSTATE_ATTACK && GetCameraState() == kCameraStateFraming && altSourcePending && altSourceRecord &&
      (!focusCountry || CCountryRef{c, k} != dragSource)) {
    CGFX_CountryRecord* source = altSourceRecord;
    ResetSelection(false);
    SelectCountry(source);
    ActOnCountry(source->continentIndex, source->countryIndex);
  }
}

void CGFX_Board_PC::DragMove(const CCountryRef& from, const CGFX_CountryRecord& to, CInGamePlayer& player, int turn)
{
  CGFX_CountryRecord* source = GetCountryRecord(from);
  if (!source || source == &to)
    return;
  const CGame_DecisionMove* move = player.GetPendingMove();
  if (!(move && move->GetFrom() == from && !move->GetTo().IsValid())) {
    if (HasChosenSource(player, turn))
      ResetSelection(false);
    ClickCountry(*source, player, turn);
    // A source that cannot move has said why.
    if (!HasChosenSource(player, turn))
      return;
  }
  ClickCountry(to, player, turn);
  // A destination the troops cannot reach has said why: the drag leaves no half-made move.
  move = player.GetPendingMove();
  if (move && !move->GetTo().IsValid())
    ResetSelection(false);
}

void CGFX_Board_PC::ChooseClaim(const CCountryRef& clicked)
{
  if (!clicked.IsValid() || !IsCountryPickable(clicked.continent, clicked.country) || GetCameraState() == kCameraStateZooming)
    return;
  SelectCountry(GetCountryRecord(clicked));
  if (selectedContinent != clicked.continent || selectedCountry != clicked.country)
    return;
  claimChoice = clicked;
  hoverContinent = clicked.continent;
  hoverCountry = clicked.country;
}

bool CGFX_Board_PC::StartDrag(CCountry* pressed, CInGamePlayer* player)
{
  CBoard* board = GetRulesBoard();
  if (!board || pressed->GetOwner() != player->GetIndex() || pressed->GetTroops() <= 1)
    return false;
  pointerPrevious = pointerPosition;
  dragging = dragArmed = true;
  dragSource = pressed->GetRef();
  focusCountry = GetCountryRecord(dragSource);
  reachableCountries.clear();
  for (const CCountryRef& link : pressed->GetLinks()) {
    CCountry* other = board->FindCountry(link);
    CGFX_CountryRecord* record = GetCountryRecord(link);
    if (other && record && pressed->IsLinkOpen(link) && other->GetOwner() != pressed->GetOwner()) {
      reachableCountries.push_back(record);
      other->SetSourceMark(true);
    }
  }
  if (reachableCountries.empty()) {
    dragSource = {-1, -1};
    dragging = dragArmed = false;
    board->ClearCountryMarks();
  }
  return dragging;
}

void CGFX_Board_PC::DropDrag(XK::xkV2 point, CInGamePlayer* player)
{
  CGFX_CountryRecord* record = PickRecord(point);
  const bool reachable =
      record && std::find(reachableCountries.begin(), reachableCountries.end(), record) != reachableCountries.end();
  // A candidate is always another owner's country; the hover of a slow frame may not have
  // reached it before the release, so the selection is not asked.
  // A drop anywhere but on the source or a country it may attack says why nothing happens.
  if (record && !reachable)
    if (const CBoard* board = GetRulesBoard())
      refusal = DragRefusal(*board, dragSource, {record->continentIndex, record->countryIndex}, player->GetIndex());
  if (reachable && IsCountryPickable(record->continentIndex, record->countryIndex)) {
    if (CGFX_InGameCamera* camera = GetCamera())
      camera->StoreHome();
    SelectCountry(record);
    player->SelectOwnCountry(dragSource.continent, dragSource.country);
    ConfirmTarget(record);
    // The release on the target is the attack's order: the battle opens as a click on the
    // target would open it.
    if (targetConfirmed)
      ActOnCountry(record->continentIndex, record->countryIndex);
    else if (CGame* game = CurrentGame())
      game->RefreshMenus();
  }
  if (GetCameraState() == kCameraStateResting)
    if (CBoard* board = GetRulesBoard())
      board->ClearCountryMarks();
}

bool CGFX_Board_PC::LeftButtonPoint(XK::xkV2* point) const
{
  int x = 0, y = 0;
  if (!Input().ReadButtonPoint(0, &x, &y)) {
    *point = pointerPosition;
    return false;
  }
  *point = {float(x), float(y)};
  return true;
}

void CGFX_Board_PC::UpdateHover()
{
  CInGamePlayer* player = CurrentPlayer();
  if (IApplication::IsOverlayActive() || (app && app->IsQuitting()) || !player)
    return;
  // Another player's turn moves the selection: when this machine's turn comes back, the country
  // under a resting pointer is chosen again (the memory of the last hover kept it from that).
  if (!player->IsLocalHuman()) {
    hoverContinent = -1;
    return;
  }
  const int turn = player->GetTurnState();
  if (IsTradeOrAttackDialog(turn) || turn == TURNSTATE_OBJECTIVE_EARNED_ANIM || turn == TURNSTATE_FINISHING_TURN)
    return;
  if (BoardIsMoveState(turn)) {
    const CGame_DecisionMove* move = player->GetPendingMove();
    if (move && (move->GetTo().IsValid() || (move->GetFrom().IsValid() &&
                                             move->GetFrom() == CCountryRef{selectedContinent, selectedCountry})))
      return;
  }
  // The freeze's and the capture's zoom show the country chosen, which their end acts on.
  if (!pointerMode || pointerOverHud || turn == TURNSTATE_SPECIAL_ZOOM || turn == TURNSTATE_FREEZE_TERRITORY ||
      turn == TURNSTATE_CAPTURE_TERRITORY || player->GetCurrentAttack())
    return;
  const CGFX_CountryRecord* hovered = PickRecord(pointerPosition);
  if (!hovered) {
    altSourcePending = false;
    return;
  }
  // A country clicked for a claim, a freeze or a capture stays chosen, and marked, while the
  // pointer travels to the confirming button over other countries.
  if (claimChoice.IsValid() && claimChoice == CCountryRef{selectedContinent, selectedCountry} && IsChoiceConfirmed(turn))
    return;
  claimChoice = {};
  const int c = hovered->continentIndex, k = hovered->countryIndex;
  // In the set-up a choice clears the selection under a resting pointer and the next step may
  // choose a country of its own, while no release there forgets the hovered country: the
  // country under the pointer is chosen again whenever another one (or none) is selected.
  const bool chosenAgain = BoardIsSetupState(turn) && (selectedContinent != c || selectedCountry != k);
  if (!IsCountryPickable(c, k) || GetCameraState() == kCameraStateZooming || (c == hoverContinent && k == hoverCountry && !chosenAgain))
    return;
  SelectCountry(GetCountryRecord(c, k));
  if (turn == TURNSTATE_REINFORCE)
    ActOnCountry(c, k);
  hoverContinent = c;
  hoverCountry = k;
}

bool CGFX_Board_PC::CanPickCountry(int continent, int country)
{
  altSourcePending = false;
  const CInGamePlayer* player = CurrentPlayer();
  if (!player || player->GetTurnState() != TURNSTATE_ATTACK || !player->HasSelectedCountry())
    return true;
  CGFX_CountryRecord* record = GetCountryRecord(continent, country);
  if (record && std::find(reachableCountries.begin(), reachableCountries.end(), record) != reachableCountries.end())
    return true;
  const CCountry* picked = GetCountry(continent, country);
  const CBoard* board = GetRulesBoard();
  if (pointerMode && picked && board && picked->GetOwner() == player->GetIndex() && picked->GetTroops() > 1 &&
      CanAttackFrom(*board, *picked)) {
    altSourcePending = true;
    altSourceRecord = record;
  }
  return false;
}

CGFX_CountryRecord* CGFX_Board_PC::PickRecord(XK::xkV2 point)
{
  if (CGFX_CountryRecord* badge = BadgeAt(point))
    return badge;
  return PickCountry(point);
}

CGFX_CountryRecord* CGFX_Board_PC::BadgeAt(XK::xkV2 point) const
{
  // The pass draws its labels in plan order within a layer, the layers one over the other.
  const PlannedLabel* top = nullptr;
  for (size_t i = 0; i < plannedLabels.size() && i < labelPlaces.size(); ++i) {
    const PlannedLabel& label = plannedLabels[i];
    const XK::xkV2& at = labelPlaces[i].at;
    if (label.layer == 0 || std::fabs(point.x - at.x) > label.half || std::fabs(point.y - at.y) > label.half)
      continue;
    if (!top || label.layer >= top->layer)
      top = &label;
  }
  return top ? top->record : nullptr;
}
