/*
 * Maps a turn state to one a load can start from, in two steps: the passing states give way to the
 * state behind them, then mid-step states fold into the step that holds them.
 */
#include "game/save/resumable_turn_state.h"

#include "game/rules/turn_state.h"

int ResumableTurnState(int state, int stateAfterZoom, int stateAfterObjectiveAnim)
{
  // Replaced before the switch so that the state behind is folded too: a zoom returning to
  // TURNSTATE_DEFEND resumes at TURNSTATE_ATTACK.
  if (state == TURNSTATE_SPECIAL_ZOOM)
    state = stateAfterZoom;
  else if (state == TURNSTATE_OBJECTIVE_EARNED_ANIM)
    state = stateAfterObjectiveAnim;
  switch (state) {
  case TURNSTATE_TRADE:
  case TURNSTATE_TRADE_CLASSIC:
  case TURNSTATE_SHOW_MINE:
  case TURNSTATE_ERUPT_VOLCANO:
  case TURNSTATE_SHOW_DAM:
  case TURNSTATE_FLOOD_CONTINENT:
  case TURNSTATE_CAPTURE_TERRITORY:
    return TURNSTATE_START_TURN;
  case TURNSTATE_TRADE_FINISH:
  case TURNSTATE_TRADE_CLASSIC_FINISH:
  case TURNSTATE_DEFEND:
  case TURNSTATE_MOVE_AFTER_ATTACK:
  case TURNSTATE_ATTACK_SELECT_ATTACKERS:
  case TURNSTATE_ATTACK_WAITING_FOR_DEFENDER:
  case TURNSTATE_NO_ZOOM_DIALOG:
    return TURNSTATE_ATTACK;
  case TURNSTATE_CHOOSE_REWARD_FINISH:
    return TURNSTATE_FINISHING_TURN;
  case TURNSTATE_FREEZE_TERRITORY:
    return TURNSTATE_SELECT_FREEZE_TERRITORY;
  default:
    // A state not listed above can be resumed as it is.
    return state;
  }
}
