// The commander animations of an attack, and the one the HUD shows for each commander view.
#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "game/rules/game.h"

#include "engine/foundation/random/random.h"

namespace {
constexpr float kIntroSeconds = 1.0f;
constexpr float kReactionSeconds = 1.2f;
}  // namespace

void CGame_DecisionAttack::ResetDice() {
  m_roundFinished = false;
  // A view whose reaction has finished returns nothing more, so without this reset the next round
  // would show no animation.
  for (CCommanderAnimation& view : m_commander) view = CCommanderAnimation();
}

int CGame_DecisionAttack::GetAttackerAnimation(int view, float now) { return StepCommanderAnimation(view, now, true); }

int CGame_DecisionAttack::GetDefenderAnimation(int view, float now) { return StepCommanderAnimation(view, now, false); }

// Moves one view's state on by at most one step a call and returns an animation id only on a call
// that makes a step; other calls give COMMANDER_ANIM_NONE. The steps are intro, intro end,
// reaction and reaction end, and each end is reported as the running id + 1.
int CGame_DecisionAttack::StepCommanderAnimation(int view, float now, bool attackerSide) {
  if (view < 0 || view >= COMMANDER_VIEW_COUNT) return COMMANDER_ANIM_NONE;
  CCommanderAnimation& state = m_commander[view];
  if (state.introStarted) {
    if (!state.introFinished && !state.reactionChosen && now > state.introEnd) {
      state.introFinished = true;
      return state.id + 1;
    }
    if (state.reactionChosen) {
      if (state.reactionFinished || now <= state.reactionEnd) return COMMANDER_ANIM_NONE;
      state.reactionFinished = true;
      return state.id + 1;
    }
    // Also reached while the intro still runs. With an intro from 4.0 to 5.0 and a round finished
    // by 4.5, the reaction starts at 4.5, ends after 5.7, and the intro's end is never reported.
    if (!m_roundFinished || !m_dice) return COMMANDER_ANIM_NONE;
    state.id = ChooseReaction(attackerSide);
    state.reactionEnd = now + kReactionSeconds;
    state.reactionChosen = true;
    return state.id;
  }
  // The record keeps the last round's dice until the next roll: only a rolled round starts.
  const bool rolled = m_dice && m_dice->rolled && (attackerSide ? m_dice->attackerDiceRolled : m_dice->defenderDiceRolled) > 0;
  if (!rolled) return COMMANDER_ANIM_NONE;
  state.introStarted = true;
  // Attacking with everything skips the intro: it is marked as done at once, and a later call goes
  // straight to the reaction.
  if (m_attackAll) {
    state.introFinished = true;
    state.introEnd = now;
    return COMMANDER_ANIM_NONE;
  }
  state.id = COMMANDER_ANIM_ANTICIPATION;
  state.introEnd = now + kIntroSeconds;
  return state.id;
}

// Sixes outrank losses, and a side's own sixes outrank the other's, so when both sides have them
// both smile. Otherwise losses decide: with 0 lost by the attacker and 2 by the defender, the
// attacker gets one of two glad reactions at random and the defender is angry.
int CGame_DecisionAttack::ChooseReaction(bool attackerSide) const {
  const CDiceRecord& dice = *m_dice;
  const bool ownSixes = attackerSide ? dice.doubleSix || dice.tripleSix : dice.defenderDoubleSix;
  const bool otherSixes = attackerSide ? dice.defenderDoubleSix : dice.doubleSix || dice.tripleSix;
  const int lost = attackerSide ? dice.attackerLosses : dice.defenderLosses;
  const int otherLost = attackerSide ? dice.defenderLosses : dice.attackerLosses;
  if (ownSixes) return COMMANDER_ANIM_EVIL_SMILE;
  if (otherSixes) return COMMANDER_ANIM_SHOCK;
  if (lost < otherLost) return xk_Random_Int(0, 1) == 0 ? COMMANDER_ANIM_GLEE : COMMANDER_ANIM_HAPPY_SHOCK;
  if (lost == otherLost) return COMMANDER_ANIM_DISAPPOINTED;
  return COMMANDER_ANIM_ANGRY;
}

// Asking is not passive: it advances the attack's state for that view, so a second call for the
// same view at the same time misses the id. The current and attack views both follow the attacker
// but keep separate states.
int CGame::GetCommanderAnimation(int view) {
  const bool gameOver = App().GetScreenMode() == IGameApplication::kScreenGameOver;
  switch (view) {
    case COMMANDER_VIEW_CURRENT:
    case COMMANDER_VIEW_ATTACK:
      if (gameOver && m_winner && m_winner == GetCurrentPlayer()) return COMMANDER_ANIM_HAPPY_SHOCK;
      if (m_currentAttack) return m_currentAttack->GetAttackerAnimation(view, m_gameTime);
      return COMMANDER_ANIM_DEFAULT;
    case COMMANDER_VIEW_DEFENCE:
      if (m_currentAttack && !gameOver) return m_currentAttack->GetDefenderAnimation(view, m_gameTime);
      return COMMANDER_ANIM_DEFAULT;
    default:
      return COMMANDER_ANIM_DEFAULT;
  }
}
