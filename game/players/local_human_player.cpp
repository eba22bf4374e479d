/*
 * Turns what the person at this machine does into decisions. The select and submit methods build a
 * decision, keep it as the pending one and, for placements, moves and trades, submit it only if
 * the game validates it. In a network session Update also runs a turn clock, which the special
 * zoom, messages and a host migration hold back. A turn that runs out is marked, repeated
 * time-outs give up the seat, and under one rules variant the remaining steps of the turn are
 * played for the absent player.
 */
#include "game/players/local_human_player.h"

#include "engine/foundation/log/log.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/game_objectives.h"

#include <algorithm>

namespace {
CCountryRef Ref(int continent, int country) { return {continent, country}; }
}  // namespace

// --- turn hooks

void CLocalHumanPlayer::StartTurn(int reserved, bool keepTurnStartTroops) {
  CInGamePlayer::StartTurn(reserved, keepTurnStartTroops);
  // No message has held the clock yet this turn; IsClockHeld puts the time of the first one here.
  m_messageHoldStart = -1;
  m_lastClockFrame = GetLastActionTime();
}

void CLocalHumanPlayer::EndTurn() {
  // A turn finished in time clears the count, so time-outs add up only over turns in a row.
  if (!HasTimedOutThisTurn()) ResetTimeOuts();
  CInGamePlayer::EndTurn();
}

void CLocalHumanPlayer::SetTurnState(int state) {
  CInGamePlayer::SetTurnState(state);
  // A decision already pending is kept; a trade is begun only when there is none. The menus are
  // refreshed last, so they see the trade just begun.
  if (state == TURNSTATE_TRADE && GetCurrentDecision() == nullptr) BeginTrade();
  if (state == TURNSTATE_TRADE_CLASSIC && GetCurrentDecision() == nullptr) BeginClassicTrade();
  m_game->GetServices().menus->Refresh();
}

void CLocalHumanPlayer::ShowStartHud(int playerIndex) {
  IBoardView& view = m_game->GetBoardViewService();
  const std::vector<CInGamePlayer*>& players = m_game->GetPlayers();
  if (playerIndex >= 0 && playerIndex < static_cast<int>(players.size()))
    m_game->GetServices().menus->SetHudBody(players[static_cast<size_t>(playerIndex)]->GetName().c_str());
  view.SetBoardAuxLock(true);
  m_game->GetServices().menus->CallLua("start_hud");
}

void CLocalHumanPlayer::ShowCurrentObjectiveDialog() {
  IBoardView& view = m_game->GetBoardViewService();
  view.SetBoardInputLocked(true);
  view.SetBoardAuxLock(true);
  m_game->GetServices().menus->OpenMenu("current_objective_dialog");
}

void CLocalHumanPlayer::ShowMoveDialog() {
  const CInGamePlayer* current = m_game->GetCurrentPlayer();
  if (current == nullptr || current->GetPlayerType() != PLAYERTYPE_LOCAL_HUMAN) return;
  const CGame_DecisionMove* move = GetPendingMove();
  const int troops = move ? m_game->GetBoard().GetTroopsAtRef(move->GetFrom()) : 0;
  // One troop has to stay behind: a source with 5 offers at most 4. Without a pending move the
  // maximum is 0.
  m_game->GetServices().menus->SetMoveMax(std::max(0, troops - 1));
  m_game->GetServices().menus->OpenMenu("move_dialog");
}

void CLocalHumanPlayer::LockBoardInput() { m_game->GetBoardViewService().SetBoardInputLocked(true); }

// --- actions

void CLocalHumanPlayer::SubmitNew(CGame_Decision* decision) {
  SetPendingDecision(decision);
  SubmitPendingDecision();
}

void CLocalHumanPlayer::SetReinforceCountry(int continent, int country) {
  // With no reinforcements left, a country can still be picked as long as the capital has not been
  // placed.
  if (GetReinforcements() == 0 && HasPlacedCapital()) return;
  if (auto* pending = static_cast<CGame_DecisionReinforce*>(GetPendingOfKind(DECISION_REINFORCE))) {
    // The country can be changed only until troops are set on the pending reinforcement.
    if (pending->GetTroops() == 0) pending->SetCountry(Ref(continent, country));
    return;
  }
  if (GetCurrentDecision()) return;
  auto* reinforce = new CGame_DecisionReinforce(this, &m_game->GetBoard());
  reinforce->SetCountry(Ref(continent, country));
  SetPendingDecision(reinforce);
}

bool CLocalHumanPlayer::SubmitReinforce(int continent, int country, int troops) {
  // Only zero or positive amounts are refused here when no reinforcements are left: 3 troops fail
  // at once, while -1 goes on to validation.
  if (GetReinforcements() == 0 && troops >= 0) return false;
  auto* reinforce = new CGame_DecisionReinforce(this, &m_game->GetBoard());
  reinforce->SetCountry(Ref(continent, country));
  reinforce->SetTroops(troops);
  SetPendingDecision(reinforce);
  if (m_game->ValidateDecision(reinforce) != RESULT_OK) return false;
  SubmitPendingDecision();
  return true;
}

int CLocalHumanPlayer::SelectMoveSource(int continent, int country) {
  const CBoard& board = m_game->GetBoard();
  const CCountryRef source = Ref(continent, country);
  if (board.GetOwnerAtRef(source) != GetIndex()) return HUMAN_NOT_OWN_COUNTRY;
  // A source needs two troops, one to move and one to stay. Both checks come before BeginMove, so
  // a refused country does not disturb a move already pending.
  if (board.GetTroopsAtRef(source) < 2) return HUMAN_TOO_FEW_TROOPS;
  BeginMove()->SetFromCountry(source);
  return HUMAN_OK;
}

int CLocalHumanPlayer::SelectMoveDestination(int continent, int country) {
  const CBoard& board = m_game->GetBoard();
  const CCountryRef destination = Ref(continent, country);
  CGame_DecisionMove* move = GetPendingMove();
  // A missing source, a foreign destination and an unreachable one all give the same code, and the
  // pending move keeps its old destination.
  if (move == nullptr || board.GetOwnerAtRef(destination) != GetIndex() ||
      !board.IsMovePossible(move->GetFrom(), destination, GetIndex()))
    return HUMAN_NO_MOVE_TO_DESTINATION;
  move->SetToCountry(destination);
  return HUMAN_OK;
}

int CLocalHumanPlayer::SubmitMove() {
  CGame_DecisionMove* move = GetPendingMove();
  if (move == nullptr) return RESULT_NOT_VALIDATED;
  const int code = m_game->ValidateDecision(move);
  // A refused move stays pending, so its destination or troops can be changed and the move
  // submitted again.
  if (code == RESULT_OK) SubmitPendingDecision();
  return code;
}

int CLocalHumanPlayer::SubmitMoveAfterAttack(int troops) {
  const CGame_DecisionAttack* attack = m_game->GetCurrentAttack();
  if (attack == nullptr) return RESULT_NOT_VALIDATED;
  auto* move = new CGame_DecisionMove(this, &m_game->GetBoard());
  // Both ends come from the current attack, so the player chooses only the number of troops.
  move->SetFromCountry(attack->GetFrom());
  move->SetToCountry(attack->GetTo());
  move->SetTroops(troops);
  SetPendingDecision(move);
  return SubmitMove();
}

void CLocalHumanPlayer::EndTradeStep() {
  ClearTradeSelection();
  // Released before the turn advances, so that a refused trade is not still pending in the next
  // state.
  ReleasePendingDecision();
  SubmitAdvanceTurnState();
}

// A trade whose validation gives any code other than 0 ends the trade step: a set that is not
// one, or cards worth nothing, are never submitted.
void CLocalHumanPlayer::SubmitClassicTrade(int a, int b, int c) {
  m_game->GetBoardViewService().SetBoardInputLocked(false);
  // Any card left at -1 means an incomplete set, which ends the step without building a trade.
  if (a == -1 || b == -1 || c == -1) return EndTradeStep();
  auto* trade = new CGame_DecisionTradeCardsClassic(this);
  trade->SelectCards(a, b, c);
  SetPendingDecision(trade);
  if (m_game->ValidateDecision(trade) != RESULT_OK) return EndTradeStep();
  SetCardsTraded(true);
  SubmitPendingDecision();
}

void CLocalHumanPlayer::SubmitStarTrade(int stars) {
  m_game->GetBoardViewService().SetBoardInputLocked(false);
  auto* trade = new CGame_DecisionTradeCards(this);
  trade->SelectCardsForStars(stars);
  SetPendingDecision(trade);
  if (m_game->ValidateDecision(trade) != RESULT_OK) return EndTradeStep();
  SetCardsTraded(true);
  SubmitPendingDecision();
}

void CLocalHumanPlayer::FinishStep() {
  m_game->GetBoardViewService().SetBoardInputLocked(false);
  SubmitAdvanceTurnState();
}

bool CLocalHumanPlayer::HasMoveDestination() const {
  const CGame_DecisionMove* move = GetPendingMove();
  return move && move->GetTo().IsValid();
}

bool CLocalHumanPlayer::HasAttackTarget() const {
  const CGame_DecisionAttack* attack = m_game->GetCurrentAttack();
  return attack && attack->GetTo().IsValid();
}

// --- the online turn clock

bool CLocalHumanPlayer::IsClockRunning() const {
  // Without a network service or an available session there is no clock, and Update stops after
  // the base class's work.
  const INetworkGame* network = m_game->GetServices().network;
  return network && network->IsSessionAvailable();
}

bool CLocalHumanPlayer::IsClockHeld(int32_t now) {
  const CGameServices& services = m_game->GetServices();
  if (m_game->GetCurrentPlayer() != this) return false;
  // The special zoom holds the clock for as long as it lasts, unlike a message, whose hold is
  // limited.
  if (GetTurnState() == TURNSTATE_SPECIAL_ZOOM) return true;
  if (!services.menus || !services.menus->IsMessageShown()) return false;
  // The start is set once a turn and not cleared when a message closes, so all messages of a turn
  // share one window. If the first is seen at 1000, one opened later is still measured from 1000.
  if (m_messageHoldStart < 0) m_messageHoldStart = now;
  return now - m_messageHoldStart <= kMessageHoldMs;
}

void CLocalHumanPlayer::HoldClock(int32_t now) {
  // Needs a network service, which Update has checked through IsClockRunning. During a host
  // migration the action time is stamped anew each frame, so no time is lost.
  if (m_game->GetServices().network->IsHostBeingMigrated())
    StampActionTime();
  else if (IsClockHeld(now))
    PostponeActionTime(std::min(now - m_lastClockFrame, now - GetLastActionTime()));
  // Recorded on frames without a hold too, or the next hold would give back all the time since the
  // previous one.
  m_lastClockFrame = now;
}

int32_t CLocalHumanPlayer::GetTurnTimeLeft() const {
  // A finished game reports the full limit, so it can never time out. Otherwise an action at 5000
  // seen at 8000 leaves the limit less 3000.
  if (m_game->IsFinished()) return kTurnLimitMs;
  return kTurnLimitMs + GetLastActionTime() - m_game->GetServices().application->GetMilliseconds();
}

void CLocalHumanPlayer::TimeOut() {
  MarkTimedOut();
  xk_Log_Printf("PLAYER: player %d's turn clock ran out in %s\n", GetIndex(), GetTurnStateName(GetTurnState()));
  // Whatever the player left open would hold the game on this machine: it closes unanswered.
  if (m_game->GetCurrentPlayer() == this) m_game->GetServices().menus->CloseMessages();
}

void CLocalHumanPlayer::Update() {
  CInGamePlayer::Update();
  if (!IsClockRunning()) return;
  const CGameServices& services = m_game->GetServices();
  HoldClock(services.application->GetMilliseconds());
  // Fires at most once a turn, and not while decisions are queued, since one of them may already
  // be the player's answer.
  if (GetTurnTimeLeft() < 0 && !HasTimedOutThisTurn() && m_game->GetQueuedDecisionCount() == 0 &&
      GetTurnState() != TURNSTATE_FINISHING_TURN)
    TimeOut();
  // A single time-out is forgiven; a count of two finishes the player and reports it to the
  // network.
  if (GetTimeOuts() > 1 && !IsTooSlow()) {
    SetFinished();
    services.network->SendTooSlow(GetNetworkId());
    // The player learns whether the others play on without it or the game ends with its seat.
    services.menus->CallLua("player_too_slow_kick", true, services.network->PlaysOnWithoutThisMachine() ? 1 : 0);
  }
  if (!HasTimedOutThisTurn() || services.application->GetLeaveReason() != kExitNone || m_game->GetRulesVariant() != 2) return;
  // Waits until the queue is empty, so each step is applied before the next is chosen; otherwise
  // the same state could be answered twice.
  if (m_game->GetQueuedDecisionCount() > 0 || m_game->IsFinished() || m_game->GetCurrentPlayer() != this) return;
  ActForTimedOutPlayer();
}

void CLocalHumanPlayer::ActForTimedOutPlayer() {
  // Takes one step for each call; Update calls again on later frames while the turn is still this
  // player's.
  switch (GetTurnState()) {
    case TURNSTATE_PLACE_CAPITAL:
    case TURNSTATE_PICK_TERRITORIES:
    case TURNSTATE_POPULATE_TERRITORIES: {
      // Places a single troop on a random country, so a state that needs several placements is
      // worked through over several calls.
      auto* reinforce = new CGame_DecisionReinforce(this, &m_game->GetBoard());
      reinforce->SetCountry(m_game->ChooseRandomPlacementCountry(this));
      reinforce->SetTroops(1);
      return SubmitNew(reinforce);
    }
    // The turn's start waits for the player's Continue: the clock gives it, and acts again in
    // the states that follow until the turn has ended. So does the objective announcement a
    // turn may open with: passed over, it would end a set-up turn before its capital stands,
    // and the game would wait for ever for the seat's capital.
    case TURNSTATE_START_FIRST_TURN:
    case TURNSTATE_START_TURN:
    case TURNSTATE_OBJECTIVE_EARNED_ANIM: return SubmitAdvanceTurnState();
    case TURNSTATE_CHOOSE_REWARD_FINISH:
    case TURNSTATE_FINISHING_TURN: return;
    case TURNSTATE_TRADE: return FinishStep();
    case TURNSTATE_ATTACK:
      // The selection and the attack being set up are dropped before the turn is forced on, so
      // neither outlives it.
      ClearCountrySelection();
      m_game->CancelCurrentAttack();
      return SubmitNew(new CGame_DecisionForceAdvanceToNextPlayer(this));
    case TURNSTATE_CHOOSE_REWARD: {
      auto* choice = new CGame_DecisionChooseObjective(this);
      const CGameObjectives& objectives = m_game->GetObjectiveList();
      for (int i = 0; i < objectives.GetActiveCount(); ++i) {
        const CGame_Objective& objective = objectives.GetActive(i);
        // Takes the first active objective that nobody has achieved and this player fulfils, and
        // no more than one. If 0 is already achieved, 1 is not fulfilled and 2 is, it chooses 2;
        // if none fits, the choice is submitted empty.
        if (objective.GetAchievedBy() == -1 && objective.Test(*this, m_game->GetBoard())) {
          choice->Choose(i, true);
          break;
        }
      }
      return SubmitNew(choice);
    }
    case TURNSTATE_MOVE_AFTER_ATTACK:
      // The decision already pending goes out as it stands; no new move is built.
      SubmitPendingDecision();
      return;
    case TURNSTATE_ATTACK_SELECT_ATTACKERS:
      // Goes straight to the game and not through SubmitNew, so the pending decision is not
      // replaced by the cancellation.
      m_game->SubmitDecision(new CGame_DecisionCancelAttack(this));
      return;
    default: return SubmitNew(new CGame_DecisionForceAdvanceToNextPlayer(this));
  }
}
