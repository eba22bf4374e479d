// What the HUD asks the board about the local human's turn: whether an attack or a move has its
// source yet, whether the selected country's troops may change, whether the camera may zoom, and
// the win effect of the game-over presentation.

#include <algorithm>

#include "game/board/gfx_board.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

// The pending move of a local human in a move state, or null.
const CGame_DecisionMove* PendingMoveOf(const CInGamePlayer* player)
{
  return player && player->IsLocalHuman() && BoardIsMoveState(player->GetTurnState()) ? player->GetPendingMove()
                                                                                     : nullptr;
}

} // namespace

bool CGFX_Board::IsAttackSelect() const
{
  const CInGamePlayer* player = CurrentPlayer();
  return player && player->IsLocalHuman() && player->GetTurnState() == TURNSTATE_ATTACK && player->HasSelectedCountry();
}

bool CGFX_Board::IsAttackStart() const
{
  const CInGamePlayer* player = CurrentPlayer();
  return player && player->IsLocalHuman() && player->GetTurnState() == TURNSTATE_ATTACK && !player->HasSelectedCountry();
}

bool CGFX_Board::IsMoveSelect() const
{
  const CInGamePlayer* player = CurrentPlayer();
  const CGame_DecisionMove* move = PendingMoveOf(player);
  return move && move->GetFrom().IsValid();
}

bool CGFX_Board::IsMoveStart() const
{
  const CInGamePlayer* player = CurrentPlayer();
  if (!player || !player->IsLocalHuman() || !BoardIsMoveState(player->GetTurnState()))
    return false;
  const CGame_DecisionMove* move = player->GetPendingMove();
  return !move || !move->GetFrom().IsValid();
}

bool CGFX_Board::IsMoveSource(const CCountry* country) const
{
  const CGame_DecisionMove* move = PendingMoveOf(CurrentPlayer());
  return country && move && move->GetFrom() == country->GetRef();
}

CCountry* CGFX_Board::GetActionSourceCountry() const
{
  const CInGamePlayer* player = CurrentPlayer();
  if (!player || !player->IsLocalHuman())
    return nullptr;
  const int turn = player->GetTurnState();
  if (BoardIsMoveState(turn)) {
    // Without a pending move there is no source.
    const CGame_DecisionMove* move = player->GetPendingMove();
    return move ? GetCountryAtRef(move->GetFrom()) : nullptr;
  }
  if (turn == TURNSTATE_ATTACK || turn == TURNSTATE_MOVE_AFTER_ATTACK)
    return GetCountryAtRef(dragSource);
  return nullptr;
}

bool CGFX_Board::CanCurrentPlayerAttack() const
{
  const CInGamePlayer* player = CurrentPlayer();
  const CBoard* board = GetRulesBoard();
  if (!player || !board)
    return false;
  if (player->GetTurnState() == TURNSTATE_ATTACK_SELECT_ATTACKERS)
    return true;
  if (player->GetTurnState() != TURNSTATE_ATTACK || !selectedCountryData || selectedCountryData->GetTroops() <= 1)
    return false;
  for (const CCountryRef& link : selectedCountryData->GetLinks()) {
    const CCountry* other = board->FindCountry(link);
    if (other && selectedCountryData->IsLinkOpen(link) && other->GetOwner() != selectedCountryData->GetOwner())
      return true;
  }
  return false;
}

bool CGFX_Board::CanZoom() const
{
  const CInGamePlayer* player = CurrentPlayer();
  return player && player->IsLocalHuman() && player->GetTurnState() != TURNSTATE_DEFEND && !overviewHeld;
}

bool CGFX_Board::IsTroopNumberObscured() const
{
  const CInGamePlayer* player = CurrentPlayer();
  if (!player || !player->IsLocalHuman())
    return true;
  const int turn = player->GetTurnState();
  if (turn == TURNSTATE_REINFORCE)
    return selectedCountryData && selectedCountryData->GetOwner() == player->GetIndex() &&
           selectedCountryData->GetTroops() > selectedCountryData->GetTroopsAtTurnStart();
  if (BoardIsMoveState(turn))
    return false;
  const CGame_DecisionMove* move = player->GetPendingMove();
  return move && move->GetTroops() > 0;
}

bool CGFX_Board::CanAdjustSelectedTroops() const
{
  const CInGamePlayer* player = CurrentPlayer();
  const CBoard* board = GetRulesBoard();
  if (!player || !player->IsLocalHuman())
    return true;
  if (player->HasTimedOutThisTurn() || !board)
    return false;
  const int turn = player->GetTurnState();
  const bool ownSelection = selectedCountryData && selectedCountryData->GetOwner() == player->GetIndex();
  if (turn == TURNSTATE_REINFORCE)
    return player->GetReinforcements() > 0 && ownSelection;
  const CGame_DecisionMove* move = player->GetPendingMove();
  if (BoardIsMoveState(turn)) {
    const bool reachable = ownSelection && std::any_of(reachableCountries.begin(), reachableCountries.end(),
                                                       [this](const CGFX_CountryRecord* r) {
                                                         return CCountryRef{r->continentIndex, r->countryIndex} ==
                                                                selectedCountryData->GetRef();
                                                       });
    return move && move->GetFrom().IsValid() && board->GetTroopsAtRef(move->GetFrom()) - move->GetTroops() > 1 &&
           reachable;
  }
  return move && move->GetTroops() < player->GetTroopsToMoveIn();
}

void CGFX_Board::SetWinnerEffect(const CInGamePlayer* player)
{
  if (player && player->IsLocalHuman())
    winnerEffect = playerWinEffects[std::min<int>(player->GetIndex(), 4)];
}
