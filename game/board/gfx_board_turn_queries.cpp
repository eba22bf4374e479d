// What the HUD asks the board about the local human's turn: whether an attack or a move has its
// source yet, whether the camera may zoom, whether the troop number is obscured, and the win
// effect of the game-over presentation.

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

bool CGFX_Board::IsMoveSelect() const
{
  const CInGamePlayer* player = CurrentPlayer();
  const CGame_DecisionMove* move = PendingMoveOf(player);
  return move && move->GetFrom().IsValid();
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

void CGFX_Board::SetWinnerEffect(const CInGamePlayer* player)
{
  if (player && player->IsLocalHuman())
    winnerEffect = playerWinEffects[std::min<int>(player->GetIndex(), 4)];
}
