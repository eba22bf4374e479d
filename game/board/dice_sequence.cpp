/*
 * Advances a throw on one running timer: each step waits for its threshold, calls the presentation
 * and selects the next step, and the dice are then updated in the same call.
 */
#include "game/board/dice_sequence.h"

bool CDiceSequence::Update(float seconds, IDiceSequenceActions& actions)
{
  if (step == 0)
    return false;
  timer += seconds;
  switch (step) {
  case 1:
    if (timer >= 0.5f) {
      actions.ThrowDefender();
      step = 2;
    }
    break;
  case 2:
    if (timer > 3.0f) {
      actions.ShowResults();
      step = 3;
    }
    break;
  case 3:
    if (timer > 4.0f) {
      actions.SlideOffUncompared();
      step = 4;
    }
    break;
  case 4:
    if (timer > 5.0f) {
      actions.KillLoser(0);
      // No second loser has to die, so that wait is skipped: a timer just over 5.0 becomes just
      // over 5.5, and step 5 passes on the next call.
      if (actions.GetComparedPairs() == 1)
        timer += 0.5f;
      step = 5;
    }
    break;
  case 5:
    if (timer > 5.5f) {
      if (actions.GetComparedPairs() > 1)
        actions.KillLoser(1);
      step = 6;
    }
    break;
  case 6:
    if (timer > 7.0f) {
      actions.SlideOffCompared();
      if (actions.HoldsAfterThrow()) {
        step = 7;
      } else {
        step = 0;
        timer = 0.0f;
      }
    }
    break;
  default:
    if (timer > 8.0f) {
      step = 0;
      timer = 0.0f;
    }
    break;
  }
  actions.UpdateDice();
  return true;
}
