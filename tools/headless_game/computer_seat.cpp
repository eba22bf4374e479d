/*
 * Submits, at most once a call, the step that a computer player's turn is waiting for. Act first
 * rules out a finished game, another player's turn and a running think, then chooses by turn
 * state. False means that nothing was submitted, so the caller can simply run the next frame and
 * ask again.
 */
#include "tools/headless_game/computer_seat.h"

#include "game/players/local_ai_player.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "tools/headless_game/random_seat.h"

bool CComputerSeat::Act() {
  if (m_game.IsFinished() || m_game.GetCurrentPlayer() != &m_player || CLocalAIPlayer::IsThinking()) return false;
  const int state = m_player.GetTurnState();
  switch (state) {
    case TURNSTATE_SELECT_FREEZE_TERRITORY:
    case TURNSTATE_SELECT_CAPTURE_TERRITORY: return false;
    case TURNSTATE_START_FIRST_TURN:
    case TURNSTATE_START_TURN:
      if (m_player.IsPassive()) return false;
      break;
    case TURNSTATE_ATTACK_WAITING_FOR_DEFENDER: {
      const CGame_DecisionAttack* attack = m_game.GetCurrentAttack();
      if (attack == nullptr || attack->GetDiceRecord() == nullptr || !attack->GetDiceRecord()->rolled) return false;
      // A computer player stays in this state after a round: once the troops have moved on the
      // board, the presentation ends the attack step.
      if (attack->IsRoundFinished())
        m_player.SubmitFinishAttackCompletely();
      else
        m_player.SubmitFinishBattle();
      return true;
    }
    case TURNSTATE_PLACE_AIRFIELD:
    case TURNSTATE_FLOOD_CONTINENT:
      // OnEventStarted sets the flag when the event is applied. Clearing it before the submission
      // makes one event advance the turn once.
      if (!m_eventShown) return false;
      m_eventShown = false;
      m_player.SubmitAdvanceTurnState();
      return true;
    default:
      if (!CRandomSeat::IsPresentationStep(state)) return false;
      break;
  }
  m_player.SubmitAdvanceTurnState();
  return true;
}
