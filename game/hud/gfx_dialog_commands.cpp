// The HUD's buttons and turn commands. A command never changes the game itself: it finds the
// current player as a local human and calls that player's submit operations, or asks the board.
#include "game/hud/gfx_dialog.h"

#include "engine/foundation/log/log.h"
#include "game/hud/gfx_dialog_local.h"
#include "game/hud/hud_mappings.h"
#include "game/players/local_human_player.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/game_objectives.h"
#include "game/rules/in_game_player.h"

#include <algorithm>

namespace {
using HudRow::IsLocalHuman;
using HudRow::IsMoveState;

// In-game sound effects of the HUD's buttons.
constexpr int kEffectConfirm = 7;
constexpr int kEffectCancel = 10;
constexpr int kEffectMoveAfterAttack = 57;

// Submits the pending reinforcement when the game accepts it, else drops it.
void SubmitOrRelease(CGame& game, CInGamePlayer& player, CGame_Decision* decision)
{
  // The decision must be the player's own pending one: it is used just for the check, while both
  // branches act on whatever the player has pending.
  if (game.ValidateDecision(decision) == RESULT_OK)
    player.SubmitPendingDecision();
  else
    player.ReleasePendingDecision();
}
} // namespace

// --- next step

int CGFX_Dialog::next_button(IStack& stream)
{
  // The objective id is this row's argument in CHOOSE_REWARD; it is consumed in every state so
  // the call's result count never depends on the state the turn happens to be in.
  int32_t id = -1;
  const bool hasId = stream.Size() > 0;
  if (hasId) stream.PopS32(id);
  // The local human test is made here and not in NextStep, which next_local calls without it.
  if (IsLocalHuman(CurrentPlayer())) NextStep(hasId, id);
  return 0;
}

int CGFX_Dialog::next_local(IStack& stream)
{
  int32_t id = -1;
  const bool hasId = stream.Size() > 0;
  if (hasId) stream.PopS32(id);
  // NextStep itself still requires a local player, but one who need not be a local human.
  NextStep(hasId, id);
  return 0;
}

void CGFX_Dialog::NextStep(bool hasObjectiveId, int objectiveId)
{
  // While a decision is queued the step is ignored, so a second press before the first is handled
  // cannot advance the turn twice.
  if (!m_game || m_game->GetQueuedDecisionCount() > 0) return;
  // The arrows go even if the player test below then ends the call.
  Board().HideArrows();
  CInGamePlayer* player = CurrentPlayer();
  if (!player || !player->IsLocal()) return;
  // This can be null for a local player of another class, so the cases below test it before using
  // human operations.
  CLocalHumanPlayer* human = dynamic_cast<CLocalHumanPlayer*>(player);
  CGame& game = *m_game;
  const int state = player->GetTurnState();
  switch (state) {
  case TURNSTATE_PLACE_CAPITAL:
  case TURNSTATE_PICK_TERRITORIES:
  case TURNSTATE_POPULATE_TERRITORIES: {
    if (state == TURNSTATE_PLACE_CAPITAL) PlayEffect(kEffectConfirm);
    if (!human) return;
    CGame_DecisionReinforce* pending = human->GetPendingReinforce();
    // Until the capital is placed, a pending decision with 0 troops is accepted in PLACE_CAPITAL;
    // the other setup states need at least one troop.
    const bool capitalStep = state == TURNSTATE_PLACE_CAPITAL && !human->HasPlacedCapital();
    if (pending && (pending->GetTroops() > 0 || capitalStep) && game.ValidateDecision(pending) == RESULT_OK) {
      human->SubmitPendingDecision();
      Board().ClearSelection();
      Board().SetSelectionPause();
      return;
    }
    const CCountryRef selected = Board().GetSelectedCountry();
    // A pending decision that could not be submitted above is kept, not replaced by the selected
    // country. Only with nothing pending does the selection start a new one.
    if (pending || !selected.IsValid()) return;
    human->SetReinforceCountry(selected.continent, selected.country);
    // The pending decision is read back because SetReinforceCountry returns nothing here, and it
    // may still be null.
    if (CGame_DecisionReinforce* created = human->GetPendingReinforce()) {
      // Populating or picking a territory places one troop, while a capital goes in with 0, in
      // line with capitalStep above.
      if (state != TURNSTATE_PLACE_CAPITAL) created->IncrementTroops();
      SubmitOrRelease(game, *human, created);
    }
    // The selection is cleared whether the decision was submitted or dropped, so after a refusal
    // the player has to select again.
    Board().ClearSelection();
    return;
  }
  case TURNSTATE_START_FIRST_TURN:
  case TURNSTATE_START_TURN:
  case TURNSTATE_TRADE_FINISH:
  case TURNSTATE_TRADE_CLASSIC_FINISH:
  case TURNSTATE_CHOOSE_REWARD_FINISH:
    player->SubmitAdvanceTurnState();
    return;
  case TURNSTATE_TRADE:
  case TURNSTATE_TRADE_CLASSIC:
    PlayEffect(kEffectConfirm);
    if (human) human->FinishStep();
    return;
  case TURNSTATE_REINFORCE:
    PlayEffect(kEffectConfirm);
    // With troops unplaced the turn does not advance yet: the dialog asks first, and yes_button
    // then advances from REINFORCE. With 0 left it advances at once.
    if (player->GetReinforcements() > 0)
      game.GetServices().menus->OpenMenu("reinforcement_confirmation_dialog");
    else
      player->SubmitAdvanceTurnState();
    return;
  case TURNSTATE_ATTACK:
    if (!human) return;
    PlayEffect(kEffectConfirm);
    human->SetTurnState(TURNSTATE_ATTACK);
    // The selection is reset before the turn state advances, so no attacking country stays
    // selected into the next step.
    if (human->HasSelectedCountry()) game.GetBoardViewService().ResetSelection();
    human->SubmitAdvanceTurnState();
    return;
  case TURNSTATE_PLACE_AIRFIELD:
    PlayEffect(kEffectConfirm);
    // With no airfield pending the sound plays but the turn stays in this step.
    if (human && human->GetPendingAirfield()) human->SubmitPendingDecision();
    return;
  case TURNSTATE_OBJECTIVE_EARNED_ANIM:
    player->SubmitAdvanceTurnState();
    return;
  case TURNSTATE_CHOOSE_REWARD:
    PlayEffect(kEffectConfirm);
    // A missing argument becomes -1, the id that cancel also passes to choose nothing.
    ChooseObjectiveById(hasObjectiveId ? objectiveId : -1);
    return;
  case TURNSTATE_MOVE_AFTER_ATTACK:
    PlayEffect(kEffectMoveAfterAttack);
    if (human && human->GetTurnState() == TURNSTATE_MOVE_AFTER_ATTACK) {
      // The destination is read from the pending move, so the announcement has to come before
      // SubmitMove hands that move over.
      if (const CGame_DecisionMove* move = human->GetPendingMove())
        if (auto* revised = dynamic_cast<CGameRevised*>(&game)) revised->AnnounceContinentCapture(move->GetTo());
      human->SubmitMove();
      // Board input is released even if no move was pending.
      LockBoardInput(false);
    }
    return;
  case TURNSTATE_FLOOD_CONTINENT:
    PlayEffect(kEffectConfirm);
    if (human) human->SubmitFloodContinent(true);
    return;
  case TURNSTATE_SELECT_FREEZE_TERRITORY:
    PlayEffect(kEffectConfirm);
    if (human && human->GetPendingFreeze()) human->SubmitPendingDecision();
    return;
  case TURNSTATE_SELECT_CAPTURE_TERRITORY:
    PlayEffect(kEffectConfirm);
    if (human && human->GetPendingCapture()) human->SubmitPendingDecision();
    return;
  default:
    // The move states are recognised here and not by their own cases; a state that is neither
    // listed nor a move state does nothing.
    if (!IsMoveState(state)) return;
    PlayEffect(kEffectConfirm);
    if (!human) return;
    // A move with a destination is submitted. One with just a source has its selection reset, so
    // the player can start over. With neither, the step is over and the turn advances.
    if (const CGame_DecisionMove* move = human->GetPendingMove(); move && move->GetTo().IsValid())
      human->SubmitMove();
    else if (move && move->GetFrom().IsValid())
      game.GetBoardViewService().ResetSelection();
    else
      human->SubmitAdvanceTurnState();
    return;
  }
}

// --- yes, no, cancel

int CGFX_Dialog::yes_button(IStack& stream)
{
  int32_t n = 0;
  // The argument is taken before any test, so it is consumed in every state. It means stars in
  // TRADE and troops in the move states, and REINFORCE ignores it.
  stream.PopS32(n);
  CLocalHumanPlayer* human = CurrentLocalHuman();
  if (!IsLocalHuman(human)) return 0;
  const int state = human->GetTurnState();
  if (state == TURNSTATE_TRADE) {
    human->SubmitStarTrade(n);
  } else if (state == TURNSTATE_REINFORCE) {
    human->SubmitAdvanceTurnState();
  } else if (IsMoveState(state)) {
    if (CGame_DecisionMove* move = human->GetPendingMove()) {
      move->SetTroops(n);
      human->SubmitMove();
    }
  } else if (state == TURNSTATE_MOVE_AFTER_ATTACK) {
    human->SubmitMoveAfterAttack(n);
  }
  return 0;
}

// The troops the occupy dialog shows after a conquest: the prepared move carries that many
// more into the conquered country, which the board previews while the player chooses.
int CGFX_Dialog::set_move_troops(IStack& stream)
{
  int32_t n = 0;
  stream.PopS32(n);
  CLocalHumanPlayer* human = CurrentLocalHuman();
  if (!IsLocalHuman(human) || human->GetTurnState() != TURNSTATE_MOVE_AFTER_ATTACK) return 0;
  // With 4 troops available, 9 becomes 4 and -2 becomes 0. The inner max keeps the upper bound
  // from falling below 0, because std::clamp needs its bounds in order.
  if (CGame_DecisionMove* move = human->GetPendingMove())
    move->SetTroops(std::clamp<int>(n, 0, std::max(0, human->GetTroopsToMoveIn())));
  return 0;
}

int CGFX_Dialog::no_button(IStack&)
{
  CInGamePlayer* player = CurrentPlayer();
  if (!player) return 0;
  const int state = player->GetTurnState();
  // NO_ZOOM_DIALOG can be dismissed during the turn of a player who is not a local human, so human
  // may be null in the switch.
  if (!IsLocalHuman(player) && state != TURNSTATE_NO_ZOOM_DIALOG) return 0;
  CLocalHumanPlayer* human = CurrentLocalHuman();
  switch (state) {
  case TURNSTATE_TRADE:
    if (human) human->FinishStep();
    break;
  case TURNSTATE_REWARD_STARTING_MOVE:
  case TURNSTATE_MOVE:
  case TURNSTATE_REWARD_ADDITIONAL_MOVE:
    // The prepared move is cancelled before the state goes back to ATTACK, so it is not left
    // pending there.
    if (human) human->CancelPendingDecision();
    player->SetTurnState(TURNSTATE_ATTACK);
    break;
  case TURNSTATE_MOVE_AFTER_ATTACK:
    player->SetTurnState(TURNSTATE_ATTACK);
    break;
  case TURNSTATE_DEFEND:
    // Refusing to choose still defends, with 1.
    if (human) human->SubmitDefenders(1);
    break;
  case TURNSTATE_ATTACK_SELECT_ATTACKERS:
  case TURNSTATE_ATTACK_WAITING_FOR_DEFENDER:
    player->SetTurnState(TURNSTATE_ATTACK);
    LockBoardInput(false);
    break;
  case TURNSTATE_SPECIAL_ZOOM:
    Board().ClearFeatureDialog(false);
    break;
  case TURNSTATE_NO_ZOOM_DIALOG:
    // The old dialog is cleared and the state restored before the board view is asked to choose a
    // feature dialog.
    Board().ClearFeatureDialog(true);
    player->SetTurnState(TURNSTATE_ATTACK);
    m_game->GetBoardViewService().ChooseFeatureDialog();
    break;
  case TURNSTATE_FLOOD_CONTINENT:
    if (human) human->SubmitFloodContinent(false);
    break;
  case TURNSTATE_SELECT_FREEZE_TERRITORY:
    if (human) {
      human->BeginFreezeTerritory();
      // Declining is itself a decision: a fresh one with an empty country is submitted, so the
      // step does not wait for a territory. The capture case below works the same way.
      human->SetPendingFreezeCountry({});
      human->SubmitPendingDecision();
    }
    break;
  case TURNSTATE_SELECT_CAPTURE_TERRITORY:
    if (human) {
      human->BeginCaptureTerritory();
      human->SetPendingCaptureCountry({});
      human->SubmitPendingDecision();
    }
    break;
  default:
    break;
  }
  return 0;
}

int CGFX_Dialog::cancel(IStack&)
{
  if (!m_game || m_game->GetQueuedDecisionCount() > 0) return 0;
  CLocalHumanPlayer* human = CurrentLocalHuman();
  if (!IsLocalHuman(human)) return 0;
  switch (human->GetTurnState()) {
  case TURNSTATE_TRADE:
    human->FinishStep();
    break;
  case TURNSTATE_REWARD_STARTING_MOVE:
  case TURNSTATE_MOVE:
  case TURNSTATE_REWARD_ADDITIONAL_MOVE:
    // Unlike no_button, which leaves the move state for ATTACK, this just drops the selected
    // countries and the player stays in the step.
    m_game->GetBoardViewService().ResetSelection();
    break;
  case TURNSTATE_ATTACK:
  case TURNSTATE_ATTACK_SELECT_ATTACKERS:
    // The attack is not ended here; the request goes to the game as a decision like the others.
    m_game->SubmitDecision(new CGame_DecisionCancelAttack(human));
    break;
  case TURNSTATE_CHOOSE_REWARD:
    ChooseObjectiveById(-1);
    break;
  default:
    break;
  }
  return 0;
}

int CGFX_Dialog::cancel_button(IStack&)
{
  if (!m_game) return 0;
  // Neither the player nor the turn state is checked, so any game in progress has its selection
  // reset.
  m_game->GetBoardViewService().ResetSelection();
  PlayEffect(kEffectCancel);
  return 0;
}

// --- cards and objectives

int CGFX_Dialog::trade_stars(IStack& stream)
{
  int32_t stars = 0;
  stream.PopS32(stars);
  CLocalHumanPlayer* human = CurrentLocalHuman();
  // A count of 0 or less is dropped without a submission, though the argument has been consumed.
  if (IsLocalHuman(human) && stars > 0) human->SubmitStarTrade(stars);
  return 0;
}

int CGFX_Dialog::select_set(IStack& stream)
{
  int32_t cards[3] = {0, 0, 0};
  // Card ids are 1-based. An empty stack leaves them 0, and the trade is submitted with three
  // indexes of -1.
  if (stream.Size() > 0)
    for (int32_t& card : cards) stream.PopS32(card);
  if (CLocalHumanPlayer* human = CurrentLocalHuman())
    human->SubmitClassicTrade(cards[0] - 1, cards[1] - 1, cards[2] - 1);
  return 0;
}

int CGFX_Dialog::select_objective(IStack& stream)
{
  int32_t id = -1;
  stream.PopS32(id);
  ChooseObjectiveById(id);
  return 0;
}

void CGFX_Dialog::ChooseObjectiveById(int id)
{
  CInGamePlayer* player = CurrentPlayer();
  if (!player) return;
  const int position = HudMap::ObjectivePositionFromId(id);
  // The decision is begun before the choice is put in and submitted last, because both later calls
  // work on the pending one.
  player->BeginChooseObjective();
  // A negative position means no objective: board input is released and the decision goes out
  // without a choice. A position past the active objectives takes neither branch but is still
  // submitted.
  if (position < 0)
    LockBoardInput(false);
  else if (position < std::min(HudMap::kObjectiveSlots, m_game->GetObjectiveList().GetActiveCount()))
    player->ChooseObjective(position, true);
  player->SubmitPendingDecision();
}

int CGFX_Dialog::select_objective_by_index(IStack& stream)
{
  int32_t index = 0;
  stream.PopS32(index);
  CInGamePlayer* player = CurrentPlayer();
  if (!player) return 0;
  player->BeginChooseObjective();
  // Here the argument is a 1-based position, not an id, and 0 declines. With 3 active objectives,
  // 3 chooses position 2, while 4 chooses nothing and the decision is submitted all the same.
  if (index == 0)
    LockBoardInput(false);
  else if (index > 0 && index <= m_game->GetObjectiveList().GetActiveCount())
    player->ChooseObjective(index - 1, true);
  player->SubmitPendingDecision();
  return 0;
}

// --- battle

int CGFX_Dialog::continue_button(IStack& stream)
{
  // Both arguments are taken in every state; the first is not used.
  int32_t unused = 0, dice = 0;
  stream.PopS32(unused);
  stream.PopS32(dice);
  CLocalHumanPlayer* human = CurrentLocalHuman();
  if (!human) return 0;
  const int state = human->GetTurnState();
  if (state == TURNSTATE_ATTACK_SELECT_ATTACKERS)
    human->SubmitAttackers(dice, false);
  else if ((state == TURNSTATE_DEFEND || state == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER) && !m_game->IsNetworkClient())
    human->SubmitDefenders(dice);
  return 0;
}

int CGFX_Dialog::finish_declaring_attackers(IStack& stream)
{
  int32_t troops = 0;
  stream.PopS32(troops);
  // The count goes to the game and not to the player, and only while an attack exists; otherwise
  // it is consumed and dropped.
  if (m_game && m_game->GetCurrentAttack()) m_game->SelectAttackingTroops(troops);
  return 0;
}

int CGFX_Dialog::set_attack_all(IStack&)
{
  if (CGame_DecisionAttack* attack = m_game ? m_game->GetCurrentAttack() : nullptr) attack->SetAttackAll(true);
  return 0;
}

int CGFX_Dialog::start_dice_animation(IStack&)
{
  if (!m_game) return 0;
  xk_Log_Printf("HUD: the battle's dice are thrown on the board\n");
  m_game->GetBoardViewService().StartDiceAnimation();
  return 0;
}

int CGFX_Dialog::set_time_of_last_action(IStack&)
{
  if (CInGamePlayer* player = CurrentPlayer(); player && player->IsLocal()) player->ResetActionTimer();
  return 0;
}

int CGFX_Dialog::finish_battle(IStack&)
{
  CInGamePlayer* player = CurrentPlayer();
  // This goes through the player who has the attack, whereas finish_attack ends the game's attack
  // directly.
  if (player && player->GetCurrentAttack()) player->SubmitFinishBattle();
  return 0;
}

int CGFX_Dialog::finish_attack(IStack&)
{
  if (m_game && m_game->GetCurrentAttack()) m_game->EndCurrentAttack();
  return 0;
}

int CGFX_Dialog::set_rolling_all_the_time(IStack& stream)
{
  bool on = false;
  stream.PopBool(on);
  if (m_game) m_game->SetRollAll(on);
  return 0;
}

int CGFX_Dialog::set_fast_attack(IStack& stream)
{
  bool on = false;
  stream.PopBool(on);
  // This row and set_fast_attack_with_bar set one shared mode: 2 here, 1 there, 0 for off. The
  // last call wins, so switching either off also ends the other.
  if (m_game) m_game->GetBoardViewService().SetFastAttackMode(on ? 2 : 0);
  return 0;
}

int CGFX_Dialog::set_fast_attack_with_bar(IStack& stream)
{
  bool on = false;
  stream.PopBool(on);
  if (m_game) m_game->GetBoardViewService().SetFastAttackMode(on ? 1 : 0);
  return 0;
}

// --- board and objective buttons

int CGFX_Dialog::move_button(IStack&)
{
  if (!m_game) return 0;
  Board().ActOnSelectedCountry();
  // The menus are refreshed after the board has acted, so they can show the result.
  m_game->RefreshMenus();
  return 0;
}

int CGFX_Dialog::objective_button(IStack&)
{
  if (!m_game || Board().IsBoardInputLocked()) return 0;
  // The first local human is used, not the current player, so the objective can be shown during
  // another player's turn. It is held back while the camera is zooming to a country.
  CInGamePlayer* human = FirstLocalHuman();
  if (human && Board().GetCameraState() != HudRow::kCameraZoomingToCountry) human->ShowCurrentObjectiveDialog();
  return 0;
}
