// What acting on a country does for the local human player in the current turn state, the
// attack and move targets a source can reach, the selection reset and the HUD's "fewer" and
// "more" troop buttons. Each ends in calls on the player's pending decisions and a menu refresh.

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/state/app_state.h"
#include "game/state/front_end.h"
#include "game/state/application.h"
#include "game/board/board_camera_driver.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/players/local_human_player.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

// StartAttack's answer that ActOnCountry treats as a change of source: it drops the old source and
// may act on the clicked country afresh. Other non-zero answers only drop the selection.
constexpr int kStartAttackOwnCountry = 9;

// True when another player's country lies across one of the country's open links.
bool HasEnemyNeighbour(const CBoard& board, const CCountry& country)
{
  // Troop numbers play no part here, so callers that need an attack to be possible check them
  // separately. A link the board cannot resolve is skipped.
  for (const CCountryRef& link : country.GetLinks()) {
    const CCountry* other = board.FindCountry(link);
    if (other && country.IsLinkOpen(link) && other->GetOwner() != country.GetOwner())
      return true;
  }
  return false;
}

// Grows box to enclose other as well. The first call through a given flag overwrites box instead,
// so the bounds of an earlier framing do not leak into the new one.
void Join(XK::xkBox* box, const XK::xkBox& other, bool* first)
{
  if (*first) {
    *box = other;
    *first = false;
    return;
  }
  box->min = {std::min(box->min.x, other.min.x), std::min(box->min.y, other.min.y), std::min(box->min.z, other.min.z)};
  box->max = {std::max(box->max.x, other.max.x), std::max(box->max.y, other.max.y), std::max(box->max.z, other.max.z)};
}

} // namespace

// Answers two questions, depending on the pending move. With a source chosen it says whether
// troops can go from there to the clicked country; without one it says why the clicked country
// cannot be a source. RESULT_OK also covers a missing player or country, where there is nothing to
// report.
int CGFX_Board::MoveRefusalAt(const CCountryRef& clicked)
{
  const CGame* game = CurrentGame();
  CInGamePlayer* player = CurrentPlayer();
  const CCountry* country = game ? game->GetBoard().FindCountry(clicked) : nullptr;
  if (!player || !country)
    return RESULT_OK;
  const int me = player->GetIndex();
  if (country->GetOwner() != me)
    return RESULT_DIFFERENT_OWNERS;
  const CGame_DecisionMove* move = player->GetPendingMove();
  if (move && move->GetFrom().IsValid())
    return game->GetBoard().IsMovePossible(move->GetFrom(), clicked, me) ? RESULT_OK : RESULT_NO_ROUTE;
  // No branch here returns RESULT_OK, because ActOnCountry asks only after the country has been
  // turned down as a source. An own country with 1 troop reports the lone troop; one with 3 troops
  // reports that no route exists.
  return country->GetTroops() <= 1 ? RESULT_SOURCE_HAS_ONE_TROOP : RESULT_NO_ROUTE;
}

// An own country is judged as a possible source, another player's country as a target of the
// source already selected. It changes nothing; ActOnCountry decides whether to store the answer.
int CGFX_Board::AttackRefusalAt(const CCountryRef& clicked)
{
  const CGame* game = CurrentGame();
  const CInGamePlayer* player = CurrentPlayer();
  const CCountry* country = game ? game->GetBoard().FindCountry(clicked) : nullptr;
  if (!player || !country)
    return RESULT_OK;
  const int me = player->GetIndex();
  if (country->GetOwner() == me) {
    // Clicking the current source again is not a mistake, so it gives no refusal even if the
    // country would fail the tests below.
    if (player->HasSelectedCountry() && player->GetSelectedCountry() == clicked)
      return RESULT_OK;
    if (country->GetTroops() <= 1)
      return RESULT_SOURCE_HAS_ONE_TROOP;
    return HasEnemyNeighbour(game->GetBoard(), *country) ? RESULT_OK : RESULT_NO_ROUTE;
  }
  // Without a selected source there is nothing to measure a target against, so an enemy country
  // gives no refusal.
  const CCountry* source = player->HasSelectedCountry() ? game->GetBoard().FindCountry(player->GetSelectedCountry()) : nullptr;
  if (!source)
    return RESULT_OK;
  const std::vector<CCountryRef>& links = source->GetLinks();
  // The link must be listed and also open; a listed but closed link is reported as not linked.
  // IsLinkOpen is asked only about a country found in the list.
  const bool linked = std::find(links.begin(), links.end(), clicked) != links.end() && source->IsLinkOpen(clicked);
  return linked ? RESULT_OK : RESULT_NOT_LINKED;
}

int CGFX_Board::TakeRefusal()
{
  // Reading the refusal also clears it, so each one is handed out once.
  return std::exchange(refusal, RESULT_OK);
}

// Dispatches on the turn state. Country indices may be negative, meaning no country, and several
// branches work from the board's current selection (selectedCountryData, highlightedLump) rather
// than from c and k, so the selection must be up to date before the call.
void CGFX_Board::ActOnCountry(int c, int k)
{
  CGame* game = CurrentGame();
  CInGamePlayer* player = CurrentPlayer();
  if ((app && app->GetAppState() == kAppPaused) || !player || !player->IsLocalHuman())
    return;
  // Under other rules variants a click changes nothing on the board and just refreshes the menus.
  if (!game || game->GetRulesVariant() != 2) {
    if (game)
      game->RefreshMenus();
    return;
  }
  CBoard& board = game->GetBoard();
  // Stays null for negative indices, so the branches below test it before use.
  CCountry* country = c >= 0 && k >= 0 ? board.FindCountry({c, k}) : nullptr;
  const int turn = player->GetTurnState();
  if (BoardIsSetupState(turn)) {
    if (turn == TURNSTATE_PLACE_CAPITAL)
      PlayEffect(7);
    CGame_DecisionReinforce* pending = player->GetPendingReinforce();
    // ValidateDecision returns 0 for a legal decision. A pending one with no troops still goes
    // through while the player has no capital placed. If it is not ready, nothing is submitted and
    // it stays pending.
    if (pending && game->ValidateDecision(pending) == 0 && (pending->GetTroops() > 0 || !player->HasPlacedCapital())) {
      player->SubmitPendingDecision();
      ClearSelection();
      SetSelectionPause(true);
    } else if (!pending && selectedCountryData) {
      // With nothing pending, a reinforcement of the selected country is built on the spot.
      // SetPendingDecision hands it to the player, and from then on it is either submitted or
      // released through the player, so this code does not delete it.
      auto* reinforce = new CGame_DecisionReinforce(player, &board);
      reinforce->SetCountry(selectedCountryData->GetRef());
      reinforce->IncrementTroops();
      player->SetPendingDecision(reinforce);
      if (game->ValidateDecision(reinforce) == 0)
        player->SubmitPendingDecision();
      else
        player->ReleasePendingDecision();
      ClearSelection();
    }
  } else if (auto* human = dynamic_cast<CLocalHumanPlayer*>(player); human && BoardIsMoveState(turn)) {
    // A move is built over several clicks: the first picks the source, the next picks the
    // destination and opens the dialog, and the check at the end of the branch cancels a finished
    // pair when the click falls elsewhere.
    CGame_DecisionMove* move = player->GetPendingMove();
    const CCountryRef clicked{c, k};
    if (move && move->GetFrom().IsValid() && !move->GetTo().IsValid()) {
      // A second click on the source drops it.
      if (move->GetFrom() == clicked) {
        ResetSelection(false);
      } else if ((refusal = MoveRefusalAt(clicked)) == RESULT_OK && human->SelectMoveDestination(c, k) == HUMAN_OK) {
        // A destination the troops can reach asks how many go.
        player->ShowMoveDialog();
      }
    } else if (selectedCountryData && !(move && move->GetFrom().IsValid())) {
      const CCountryRef source = selectedCountryData->GetRef();
      // The order matters: GatherMoveTargets fills moveTargets and moveTargetIndex, used just
      // below, and the player's source is set only if at least one target was found.
      if (GatherMoveTargets(selectedCountryData) && human->SelectMoveSource(source.continent, source.country) == HUMAN_OK) {
        // Starts on the target GatherMoveTargets preferred, falling back to the first if the index
        // lies outside the list.
        const int index = moveTargetIndex >= 0 && moveTargetIndex < int(moveTargets.size()) ? moveTargetIndex : 0;
        SelectFromList(moveTargets, index);
        game->RefreshMenus();
      } else {
        refusal = MoveRefusalAt(selectedCountryData->GetRef());
      }
    }
    // Fetched again because the steps above may have created or released the pending move.
    move = player->GetPendingMove();
    // With both ends set, only a click on the destination keeps the move. For a move from A to B,
    // clicking A or a third country C cancels it, while clicking B leaves it standing.
    if (move && move->GetFrom().IsValid() && move->GetTo().IsValid() && (move->GetFrom() == clicked || move->GetTo() != clicked))
      ResetSelection(false);
  } else if (turn == TURNSTATE_ATTACK && highlightedLump) {
    // A click on a country far outside the view does not count. Where the map wraps, the
    // country's copy one map width over is the country too: a click on the copy drawn across the
    // map's edge counts as on the country.
    bool inView = true;
    // Without a camera or viewport there is nothing to measure, and the click counts as in view.
    if (m_camera && GetViewport()) {
      const XK::xkV3 position = m_camera->GetPosition(), lookAt = m_camera->GetTargetLookAt();
      const XK::xkV3 d{lookAt.x - position.x, lookAt.y - position.y, lookAt.z - position.z};
      float height = 0.0f, width = 0.0f;
      // The view size depends on depth, so it is taken at the distance from the camera to the
      // point it looks at.
      XK::xk_Viewport_GetViewSize(GetViewport(), &height, &width, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
      const float x = BoardWorldPosition(highlightedLump).x;
      // The limit is one view width to either side of the camera: with the camera at x 5 and a
      // width of 10, x from -5 to 15 passes.
      inView = std::fabs(x + WrapShift(position.x, x) - position.x) <= width;
    }
    const bool speech = app && app->IsAttackSpeech();
    const CGame_DecisionAttack* attack = game->GetCurrentAttack();
    // With attack speech on and no source selected, this branch is taken but the test inside
    // fails, so the click has no effect on the attack.
    if (inView && (player->HasSelectedCountry() || speech)) {
      // An attack that already has a target is not started a second time.
      if (player->HasSelectedCountry() && !(attack && attack->GetTo().IsValid())) {
        const int result = player->StartAttack(c, k, fastAttackMode);
        if (result == kStartAttackOwnCountry) {
          ResetSelection(false);
          // ResetSelection has just reselected focusCountry, so the highlight may have moved. If
          // it is on the clicked country the click ends there; otherwise the click is repeated,
          // now with the player's source cleared, so that it can choose a new one.
          const CGFX_CountryRecord* record = GetCountryRecord(c, k);
          if (!record || record->lump != highlightedLump)
            ActOnCountry(c, k);
        } else if (result != 0) {
          ResetSelection(false);
        } else {
          if (fastAttackMode == 1 || fastAttackMode == 2) {
            SetPulseRef(player->GetSelectedCountry(), true);
            SetTargetCountry(c, k);
          } else {
            SetTargetCountry(c, k);
            pulseBActive = true;
          }
          // The source is already selected here, so EnterAttack only brings the camera into its
          // framing state.
          EnterAttack();
        }
      }
    } else if (inView) {
      // A country that may be attacked from says nothing, and leaves a refusal the HUD has not
      // taken yet standing (the hover that follows a click on the sea acts on a country too).
      if (const int why = selectedCountryData ? AttackRefusalAt(selectedCountryData->GetRef()) : RESULT_OK; why != RESULT_OK)
        refusal = why;
      EnterAttack();
      // Choosing a source puts the attack mode back to 0, so a fast mode must be set again after
      // this point.
      fastAttackMode = 0;
      // EnterAttack asks for the framing view even when the source was turned down, for instance a
      // country with one troop beside an enemy. The camera is then put back to rest.
      if (!player->HasSelectedCountry())
        SetCameraState(kCameraStateResting);
    }
  } else if (turn == TURNSTATE_PLACE_AIRFIELD) {
    // Only an own country without an airfield qualifies. The decision is begun, given its country
    // and then submitted, in that order.
    if (country && country->GetOwner() == player->GetIndex() && !country->HasAirfield()) {
      player->BeginPlaceAirfield();
      player->SetPendingAirfieldCountry(country->GetRef());
      player->SubmitPendingDecision();
    }
  } else if (turn == TURNSTATE_SELECT_FREEZE_TERRITORY && country) {
    // Without a picked country there is nothing to confirm (and no last territory to explain).
    if (board.CountPlayerCountries(country->GetOwner()) > 1)
      player->SubmitAdvanceTurnState();
    else if (IFrontEnd* frontEnd = app ? app->GetFrontEnd() : nullptr)
      frontEnd->ShowMessage("FREEZE_LAST_TERRITORY");
  } else if (turn == TURNSTATE_SELECT_CAPTURE_TERRITORY) {
    if (country && country->GetOwner() != player->GetIndex())
      player->SubmitAdvanceTurnState();
  }
  game->RefreshMenus();
}

// Common cleanup of pointer, drag and camera flags comes first. With endSpecialZoom set, only the
// special zoom is ended after that; otherwise the current attack or pending move is dropped and
// the cursor returns to its source.
void CGFX_Board::ResetSelection(bool endSpecialZoom)
{
  if (m_camera)
    m_camera->ClearMovingFlag();
  ResetPointerLatch();
  // A country moved onto a wrap copy's place for the view goes back within half a map of home.
  RecentreShiftedLump();
  targetConfirmed = false;
  dragArmed = false;
  CGame* game = CurrentGame();
  if (endSpecialZoom) {
    SetSpecialZoom(false);
    return;
  }
  CInGamePlayer* player = CurrentPlayer();
  // A resting camera is left where the player put it; one in another state is sent back to its
  // stored home.
  const auto homeUnlessResting = [this] {
    if (GetCameraState() != kCameraStateResting)
      SetCameraState(kCameraStateHome);
  };
  if (player && player->IsHuman()) {
    const int turn = player->GetTurnState();
    if (turn == TURNSTATE_ATTACK) {
      EchoSelection(-1, -1, 2);
      // Puts the selection back on the source, so that after a cancelled attack the player is not
      // left on the target.
      if (focusCountry)
        SelectCountry(focusCountry);
      player->ClearCountrySelection();
      if (game)
        game->CancelCurrentAttack();
      homeUnlessResting();
      SetBoardInputLocked(false);
    } else if (BoardIsMoveState(turn) && player->HasMoveSource()) {
      // Copied out before ReleasePendingDecision, after which the pending move can no longer be
      // read.
      const CCountryRef from = player->GetPendingMove()->GetFrom();
      SelectCountry(GetCountryRecord(from));
      player->ReleasePendingDecision();
      homeUnlessResting();
      HideArrows();
    } else {
      homeUnlessResting();
    }
  }
  if (game)
    game->RefreshMenus();
}

// An empty list or an index out of range leaves the present selection untouched.
void CGFX_Board::SelectFromList(const std::vector<CGFX_CountryRecord*>& list, int index)
{
  if (list.empty() || index < 0 || index >= int(list.size()))
    return;
  CGFX_CountryRecord* record = list[size_t(index)];
  PlayEffect(9);
  // The old selection is cleared before the new indices are stored, so the clearing cannot affect
  // them.
  ClearSelection();
  selectedContinent = record->continentIndex;
  selectedCountry = record->countryIndex;
  // The other machines show the target the board offers, as they show the source.
  EchoSelection(selectedContinent, selectedCountry, 0);
  selectedCountryData = GetCountry(selectedContinent, selectedCountry);
  HighlightCountry(record);
}

// Fills reachableCountries with the enemy neighbours of country, marks them on the board and
// prepares the view. Returns false if there is none. The old marks are cleared and focusCountry is
// set before that is known, so both change on failure too.
bool CGFX_Board::GatherAttackTargets(CCountry* country)
{
  CBoard* board = GetRulesBoard();
  CGFX_CountryRecord* source = country ? GetCountryRecord(country->GetRef()) : nullptr;
  if (!board || !source)
    return false;
  board->ClearCountryMarks();
  country->SetSourceMark(true);
  focusCountry = source;
  reachableCountries.clear();
  // One troop has to stay behind, so a country with a single troop has no targets.
  if (country->GetTroops() > 1) {
    for (const CCountryRef& link : country->GetLinks()) {
      CCountry* other = board->FindCountry(link);
      CGFX_CountryRecord* record = GetCountryRecord(link);
      if (other && record && other->GetOwner() != country->GetOwner()) {
        reachableCountries.push_back(record);
        other->SetTargetMark(true);
      }
    }
  }
  if (reachableCountries.empty())
    return false;
  FrameAround(source, reachableCountries);
  if (m_camera) {
    // With altSourcePending set, the home stored earlier is kept, and the camera later returns
    // there.
    if (!altSourcePending)
      m_camera->StoreHome();
    // Chosen with the pointer, the view holds still a moment first.
    constexpr float kPointerFramingDelay = 0.7f;
    // A positive delay is counted down by UpdateAttackFraming, which calls FrameAttackChoice when
    // it runs out. Without the pointer the framing happens at once.
    attackFramingDelay = pointerMode ? kPointerFramingDelay : 0.0f;
    if (!pointerMode)
      FrameAttackChoice();
  }
  PlayEffect(4);
  return true;
}

// The move counterpart of GatherAttackTargets. It scans the whole board, because a move may reach
// countries that do not border the source, and lets IsMovePossible judge each route.
bool CGFX_Board::GatherMoveTargets(CCountry* country)
{
  CBoard* board = GetRulesBoard();
  const CInGamePlayer* player = CurrentPlayer();
  CGFX_CountryRecord* source = country ? GetCountryRecord(country->GetRef()) : nullptr;
  // These checks come before any mark or list is touched, so a country of another player or with
  // one troop leaves the last result in place.
  if (!board || !source || !player || country->GetOwner() != player->GetIndex() || country->GetTroops() <= 1)
    return false;
  country->SetSourceMark(true);
  focusCountry = source;
  reachableCountries.clear();
  moveTargets.clear();
  moveTargetIndex = 0;
  bool linkedFound = false;
  for (int c = 0; c < board->GetNumContinents(); ++c) {
    for (int k = 0; k < board->GetContinent(c).GetNumCountries(); ++k) {
      CCountry& other = board->GetCountry(c, k);
      CGFX_CountryRecord* record = GetCountryRecord(c, k);
      if (&other == country || !record || other.GetOwner() != country->GetOwner() ||
          !board->IsMovePossible(country->GetRef(), other.GetRef(), country->GetOwner()))
        continue;
      // Remembers the first target that borders the source as the one to offer. If the scan finds
      // X unlinked, then Y and Z linked, the index is 1; if none is linked it stays 0.
      if (!linkedFound && country->IsLinkedTo(c, k)) {
        linkedFound = true;
        moveTargetIndex = int(moveTargets.size());
      }
      moveTargets.push_back(record);
      other.SetTargetMark(true);
    }
  }
  if (moveTargets.empty())
    return false;
  FrameAround(source, moveTargets);
  if (m_camera) {
    if (m_camera->IsMoving())
      m_camera->StepOut(&zoomedIn, GetCameraState(), nullptr, m_camera->GetPosition().x, false);
    // Home is stored before FrameBox moves the camera, so the player's own view is kept and not
    // the framing one.
    m_camera->StoreHome();
    m_camera->FrameBox(frameBox, 0.0f, true);
  }
  ZoomOut();
  SetCameraState(kCameraStateFraming);
  return true;
}

// Sets frameBox to the bounds of the source and its targets. Countries without a lump or a box are
// left out, and if none has one, frameBox keeps its previous value.
void CGFX_Board::FrameAround(CGFX_CountryRecord* source, const std::vector<CGFX_CountryRecord*>& targets)
{
  bool first = true;
  XK::xkBox box{};
  if (source->lump && BoardCountryBox(source->lump, &box))
    Join(&frameBox, box, &first);
  for (CGFX_CountryRecord* target : targets) {
    if (!target->lump || !BoardCountryBox(target->lump, &box))
      continue;
    // The copy of the target nearest the source, one map width over where the map wraps.
    const float shift = WrapShift(source->centre.x, target->centre.x);
    // Only x wraps. On a map 20 wide with the source at 19 and a target at 1, the target's box
    // moves by 20 and is joined at 21, so the frame spans 2 units rather than 18.
    box.min.x += shift;
    box.max.x += shift;
    Join(&frameBox, box, &first);
  }
}

void CGFX_Board::SelectAttackSource(int c, int k, CInGamePlayer* player)
{
  CCountry* country = GetCountry(c, k);
  if (!player || !country || country->GetOwner() != player->GetIndex())
    return;
  // The player's source is set first and taken back below if the country has nothing to attack.
  player->SelectOwnCountry(c, k);
  if (GatherAttackTargets(country)) {
    EchoSelection(c, k, 1);
    StartPulseA(c, k);
    // Offers the first enemy in the order of the source's links.
    SelectFromList(reachableCountries, 0);
  } else {
    player->ClearCountrySelection();
  }
}

// Takes the board's selected country as attack source if the player has none yet, then asks for
// the framing view. It does nothing unless that country has an enemy across an open link.
void CGFX_Board::EnterAttack()
{
  CInGamePlayer* player = CurrentPlayer();
  CBoard* board = GetRulesBoard();
  if (!player || !player->IsLocalHuman() || player->GetTurnState() != TURNSTATE_ATTACK || !board ||
      !selectedCountryData || !HasEnemyNeighbour(*board, *selectedCountryData))
    return;
  if (!player->HasSelectedCountry()) {
    SelectAttackSource(selectedContinent, selectedCountry, player);
    if (CGame* game = CurrentGame())
      game->RefreshMenus();
  }
  SetCameraState(kCameraStateFraming);
}

// The HUD gives a positive count; AdjustTroops reads the direction from the sign.
void CGFX_Board::RemoveTroops(int count)
{
  AdjustTroops(-count);
}

void CGFX_Board::AddTroops(int count)
{
  AdjustTroops(count);
}

// Applies a signed change according to the turn state: to the pending reinforcement during setup,
// as a submitted reinforcement in the reinforce state, and to the pending move when troops are
// moved.
void CGFX_Board::AdjustTroops(int delta)
{
  CGame* game = CurrentGame();
  CInGamePlayer* player = CurrentPlayer();
  CBoard* board = GetRulesBoard();
  if (!game || !player || !player->IsLocalHuman() || !board)
    return;
  const bool adding = delta > 0;
  const int turn = player->GetTurnState();
  if (BoardIsSetupState(turn)) {
    CGame_DecisionReinforce* pending = player->GetPendingReinforce();
    if (!pending || !selectedCountryData || pending->GetCountry() != selectedCountryData->GetRef())
      return;
    // In setup the buttons shift a single troop whatever the count, and one is added only to a
    // decision holding none. The country must also be empty, unless no empty country is left on
    // the board.
    if (!adding && pending->GetTroops() >= 1)
      pending->DecrementTroops();
    else if (adding && pending->GetTroops() == 0 &&
             (selectedCountryData->GetTroops() == 0 || board->CountEmptyCountries() == 0))
      pending->IncrementTroops();
  } else if (turn == TURNSTATE_REINFORCE) {
    if (!selectedCountryData)
      return;
    // Troops can be taken back only down to the number held at the start of the turn: with 5 then
    // and 7 now removal is allowed, at 5 it is not.
    const bool allowed = adding ? player->GetReinforcements() > 0
                                : selectedCountryData->GetTroops() > selectedCountryData->GetTroopsAtTurnStart();
    if (!allowed)
      return;
    auto* human = dynamic_cast<CLocalHumanPlayer*>(player);
    const CCountryRef country = selectedCountryData->GetRef();
    if (!human)
      return;
    // The whole delta is submitted; the test above only checks that there is something to add or
    // remove.
    if (human->SubmitReinforce(country.continent, country.country, delta))
      game->RefreshMenus();
    else
      human->ReleasePendingDecision();  // the rules refused it: nothing is left half made
  } else if (BoardIsMoveState(turn) || turn == TURNSTATE_MOVE_AFTER_ATTACK) {
    CGame_DecisionMove* move = player->GetPendingMove();
    if (!move)
      return;
    const int troops = move->GetTroops();
    int wanted = troops;
    // After an attack the upper limit is GetTroopsToMoveIn, not the size of the source's army.
    if (turn == TURNSTATE_MOVE_AFTER_ATTACK) {
      if (!adding && troops >= 1)
        wanted = troops + delta;
      else if (adding && troops < player->GetTroopsToMoveIn())
        wanted = troops + delta;
    } else if (!adding && troops == 0) {
      // Asking for fewer at zero clears the destination but keeps the source, so the next click on
      // the board chooses a destination again.
      move->SetToCountry({-1, -1});
      return;
    } else if (!adding) {
      wanted = troops + delta;
    } else if (troops + 1 < board->GetTroopsAtRef(move->GetFrom())) {
      // One troop stays in the source. With 5 there and a step of 1, 3 may become 4, but 4 stays
      // because 5 is not below 5.
      wanted = troops + delta;
    }
    // The sound and the write happen only on a real change, so pressing at a limit is silent.
    if (wanted != troops) {
      move->SetTroops(wanted);
      PlayEffect(29);
    }
  }
}
