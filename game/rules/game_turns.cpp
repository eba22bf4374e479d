// The turn-state machine: how each player moves through the steps of its turn, and how the turn
// passes from player to player.

#include <algorithm>
#include <map>

#include "game/rules/card_deck.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

namespace {
// Hand-over delays in seconds, before the speed multiplier and the pacing scale.
constexpr float kHandOverDelay = 1.8f;
// Added once to a computer seat's hand-over while no round is complete and setupType is 1. It is
// not affected by the turn delay scale, only by the pacing scale.
constexpr float kFirstRoundPlacingDelay = 0.5f;
}  // namespace

// The objective check may leave an announcement pending. In that case the wanted state is parked
// as the return state and the animation state goes in between; AdvanceTurnState enters the parked
// state when the animation step is advanced.
void CGameRevised::CheckObjectivesThenEnter(CInGamePlayer* player, int state) {
  player->CheckObjectives();
  if (player->IsAnnouncementPending()) {
    player->SetReturnTurnState(state);
    player->SetTurnState(TURNSTATE_OBJECTIVE_EARNED_ANIM);
  } else {
    player->SetTurnState(state);
  }
}

// Needs three crypts and at least as many countries outside the player's hands as there are
// unfinished players. With 42 countries, 5 players and 1 finished, owning 38 passes (4 >= 4) and
// owning 39 does not (3 < 4).
bool CGameRevised::PassesFreezeTest(const CInGamePlayer* player) const {
  const int notOwned = m_board.CountCountries() - m_board.CountPlayerCountries(player->GetIndex());
  const int stillPlaying = static_cast<int>(m_players.size()) - m_finishedPlayers;
  return m_board.CountPlayerCrypts(player->GetIndex()) >= 3 && notOwned >= stillPlaying;
}

// Each call moves the player one step on from its present state, so callers never name the next
// state. Nothing happens once an end type is set or for a null player. A state without a case
// keeps its value, though the view is still reset and the menus refreshed.
void CGameRevised::AdvanceTurnState(CInGamePlayer* player) {
  if (m_endType != 0 || player == nullptr) return;
  IBoardView& view = *m_services.boardView;
  view.Reset();
  const int p = player->GetIndex();
  switch (player->GetTurnState()) {
    case TURNSTATE_NONE:
      if (IsClassic() && m_firstTurnPending) {
        player->SetTurnState(TURNSTATE_START_FIRST_TURN);
        m_firstTurnPending = false;
      } else if (m_gameState == GAMESTATE_SETTING_UP_BOARD && m_roundsCompleted >= 1) {
        // From the second set-up round on, the start-of-turn state and its objective check are
        // skipped and the next placement step is entered at once.
        BeginPlayerTurn(player);
      } else {
        player->SetTurnState(TURNSTATE_START_TURN);
      }
      break;
    case TURNSTATE_POPULATE_TERRITORIES: player->SetTurnState(TURNSTATE_REINFORCE); break;
    case TURNSTATE_START_FIRST_TURN:
    case TURNSTATE_START_TURN:
      player->CheckObjectives();
      App().ClearAISkipToggledThisTurn();
      if (player->IsAnnouncementPending()) {
        // START_TURN serves here as a marker: the animation case answers it with BeginPlayerTurn
        // instead of entering the state again, which would repeat the objective check.
        player->SetReturnTurnState(TURNSTATE_START_TURN);
        player->SetTurnState(TURNSTATE_OBJECTIVE_EARNED_ANIM);
      } else {
        BeginPlayerTurn(player);
      }
      break;
    case TURNSTATE_TRADE: player->SetTurnState(TURNSTATE_TRADE_FINISH); break;
    case TURNSTATE_TRADE_FINISH:
      // Tested while the state is still TRADE_FINISH, so any valid set opens the classic trade.
      // After that trade the state differs and only a hand of five or more leads to another.
      if (CanTradeClassic(player)) {
        player->SetTurnState(TURNSTATE_TRADE_CLASSIC);
      } else {
        player->ClearTradeSelection();
        player->SetTurnState(TURNSTATE_REINFORCE);
      }
      break;
    case TURNSTATE_TRADE_CLASSIC: player->SetTurnState(TURNSTATE_TRADE_CLASSIC_FINISH); break;
    case TURNSTATE_TRADE_CLASSIC_FINISH:
      player->SetTurnState(CanTradeClassic(player) ? TURNSTATE_TRADE_CLASSIC : TURNSTATE_REINFORCE);
      break;
    case TURNSTATE_REINFORCE:
      player->SetTurnState(player->HasReward(1) ? TURNSTATE_REWARD_STARTING_MOVE : TURNSTATE_ATTACK);
      break;
    case TURNSTATE_REWARD_STARTING_MOVE:
      view.ResetSelection();
      player->SetTurnState(TURNSTATE_ATTACK);
      break;
    case TURNSTATE_ATTACK:
    case TURNSTATE_MOVE_AFTER_ATTACK: player->SetTurnState(TURNSTATE_MOVE); break;
    // Handing over can begin the next player's turn inside this call, so after it the player
    // passed in may no longer be the current one.
    case TURNSTATE_PLACE_AIRFIELD: AdvanceToNextPlayer(); break;
    case TURNSTATE_MOVE:
      if (player->HasReward(2)) {
        player->SetTurnState(TURNSTATE_REWARD_ADDITIONAL_MOVE);
      } else if (PassesFreezeTest(player)) {
        if (view.GetCameraState() != 1) view.ResetSelection();
        player->SetTurnState(TURNSTATE_SELECT_FREEZE_TERRITORY);
      } else {
        EndTurn();
      }
      break;
    case TURNSTATE_OBJECTIVE_EARNED_ANIM:
      player->SetAnnouncementPending(false);
      if (player->GetStateAfterObjectiveAnim() == TURNSTATE_START_TURN) {
        BeginPlayerTurn(player);
      } else {
        player->SetTurnState(player->GetStateAfterObjectiveAnim());
      }
      break;
    case TURNSTATE_REWARD_ADDITIONAL_MOVE:
      if (PassesFreezeTest(player)) {
        view.ResetSelection();
        player->SetTurnState(TURNSTATE_SELECT_FREEZE_TERRITORY);
      } else {
        EndTurn();
      }
      break;
    case TURNSTATE_CHOOSE_REWARD: player->SetTurnState(TURNSTATE_CHOOSE_REWARD_FINISH); break;
    case TURNSTATE_CHOOSE_REWARD_FINISH:
      if (player->IsAirfieldOwed()) {
        view.ResetSelection();
        player->SetTurnState(TURNSTATE_PLACE_AIRFIELD);
        // Cleared as the placing state is entered, so one debt gives one airfield; advancing from
        // that state then hands over the turn.
        player->SetAirfieldOwed(false);
      } else {
        AdvanceToNextPlayer();
      }
      break;
    case TURNSTATE_SPECIAL_ZOOM: {
      // Zero means no state was stored: a local human then returns to NONE and any other seat to
      // ATTACK. The stored value is reset below so that a later zoom cannot reuse it.
      const int back = player->GetStateAfterZoom();
      if (back != 0) {
        player->SetTurnState(back);
      } else {
        player->SetTurnState(player->IsLocalHuman() ? TURNSTATE_NONE : TURNSTATE_ATTACK);
      }
      player->SetStateAfterZoom(0);
      if (!player->IsLocalHuman() || !view.HasSelectedCountry()) view.ZoomOut();
      break;
    }
    case TURNSTATE_SHOW_MINE:
      // The order sets the priority: both dams, then the single-dam step (offline, first round in
      // play, not a restored game), then the temples, then trading. The two dam states test the
      // temples again when they advance, so a player holding both dams and all temples gets both
      // steps.
      if (m_board.PlayerHoldsBothDams(p)) {
        player->SetTurnState(TURNSTATE_FLOOD_CONTINENT);
        if (player->IsLocalHuman()) view.ZoomOut();
      } else if (player->IsHuman() && m_roundsCompletedInPlay == 0 && !m_restored && !m_networkGame &&
                 (m_board.PlayerHoldsFirstDam(p) || m_board.PlayerHoldsSecondDam(p))) {
        player->SetTurnState(TURNSTATE_SHOW_DAM);
        view.ChooseFeatureDialog();
      } else if (m_board.PlayerHoldsAllTemples(p)) {
        player->SetTurnState(TURNSTATE_SELECT_CAPTURE_TERRITORY);
      } else {
        CheckObjectivesThenEnter(player, TURNSTATE_TRADE);
      }
      break;
    case TURNSTATE_ERUPT_VOLCANO:
      // BeginPlayerTurn collects the deposits itself only on a board without a volcano; with one,
      // they are collected here, after the eruption step.
      player->CollectMineDeposits();
      player->SetTurnState(TURNSTATE_SHOW_MINE);
      view.ChooseFeatureDialog();
      break;
    case TURNSTATE_SHOW_DAM:
    case TURNSTATE_FLOOD_CONTINENT:
      if (m_board.PlayerHoldsAllTemples(p)) {
        player->SetTurnState(TURNSTATE_SELECT_CAPTURE_TERRITORY);
      } else {
        CheckObjectivesThenEnter(player, TURNSTATE_TRADE);
      }
      break;
    case TURNSTATE_SELECT_FREEZE_TERRITORY:
      m_board.WakeCryptsOf(p);
      view.RaiseFreezeRequest();
      player->SetTurnState(TURNSTATE_FREEZE_TERRITORY);
      break;
    case TURNSTATE_FREEZE_TERRITORY: EndTurn(); break;
    case TURNSTATE_SELECT_CAPTURE_TERRITORY:
      view.RaiseCaptureRequest();
      player->SetTurnState(TURNSTATE_CAPTURE_TERRITORY);
      break;
    case TURNSTATE_CAPTURE_TERRITORY: CheckObjectivesThenEnter(player, TURNSTATE_TRADE); break;
    default: break;
  }
  RefreshMenus();
}

// Advancing out of the zoom state restores the stored state before the dialog is chosen. In any
// other state the turn does not move and only the dialog is chosen.
void CGame::ReturnFromSpecialZoom(CInGamePlayer* player) {
  if (player == nullptr) return;
  if (player->GetTurnState() == TURNSTATE_SPECIAL_ZOOM) AdvanceTurnState(player);
  m_services.boardView->ChooseFeatureDialog();
}

// During set-up it picks the first unfinished stage: claiming empty countries, placing troops,
// then the capital outside Classic. If none is left, the state stays as it was. In play it starts
// the volcano step or goes straight to the mines.
void CGameRevised::BeginPlayerTurn(CInGamePlayer* player) {
  IBoardView& view = *m_services.boardView;
  if (m_gameState == GAMESTATE_SETTING_UP_BOARD) {
    if (m_board.CountEmptyCountries() > 0) {
      player->SetTurnState(TURNSTATE_PICK_TERRITORIES);
    } else if (!player->HasPopulated()) {
      player->SetTurnState(TURNSTATE_POPULATE_TERRITORIES);
    } else if (!player->HasPlacedCapital() && !IsClassic()) {
      player->SetTurnState(TURNSTATE_PLACE_CAPITAL);
    }
    return;
  }
  if (m_gameState != GAMESTATE_PLAYING) return;
  view.DetachFactionExplosions();
  if (m_board.HasVolcano()) {
    player->SetTurnState(TURNSTATE_ERUPT_VOLCANO);
    // The eruption is rolled only in the first player's turn, on the machine where that seat is
    // local. Other local seats just submit their advance, and for a remote seat nothing is sent
    // from here.
    if (player == m_firstPlayer && player->IsLocal()) {
      m_rules->RollVolcanoEruption(m_board);
    } else if (player->IsLocal()) {
      player->SubmitAdvanceTurnState();
    }
  } else {
    player->CollectMineDeposits();
    player->SetTurnState(TURNSTATE_SHOW_MINE);
    view.ChooseFeatureDialog();
  }
}

void CGameRevised::BeginTurn(bool restoring) {
  CInGamePlayer* current = GetCurrentPlayer();
  if (current == nullptr) return;
  m_turnStartTime = m_gameTime;
  if (!restoring) current->TakeTurnSnapshot(m_board);
  // Must come before the reinforcement test below: if the last placement has just been made, the
  // game enters play here and this same turn already receives reinforcements.
  UpdateSetupComplete();
  m_board.UpdateDamLink();
  // A freeze therefore lasts until the next turn of the player who made it.
  m_board.ThawCountriesFrozenBy(current->GetIndex());
  current->SetAnnouncementPending(false);
  // A restored turn stops here, keeping its saved state; going on would grant its reinforcements a
  // second time and restart its steps.
  if (restoring) return;
  if (m_gameState != GAMESTATE_SETTING_UP_BOARD) current->AddReinforcements(m_rules->GetReinforcements(*current, m_board));
  current->SetTurnState(TURNSTATE_NONE);
  AdvanceTurnState(current);
  current->StartTurn(m_resuming, false);
}

// One unready seat keeps the whole game in set-up. Dropped seats of a network game are not waited
// for, and Classic asks for no capital.
void CGameRevised::UpdateSetupComplete() {
  if (m_gameState != GAMESTATE_SETTING_UP_BOARD) return;
  for (const CInGamePlayer* p : m_players) {
    if (m_networkGame && p->IsDroppedSeat()) continue;
    if (!p->HasPopulated() || (!IsClassic() && !p->HasPlacedCapital())) return;
  }
  m_gameState = GAMESTATE_PLAYING;
}

// A reward is earned by a net gain of countries, by reward 3 or by a newly met objective. Starting
// with 12 and ending with 13 earns one; taking one and losing one does not.
void CGameRevised::EndTurn() {
  if (m_gameState == GAMESTATE_SETTING_UP_BOARD) return;
  CInGamePlayer* current = GetCurrentPlayer();
  if (current == nullptr) return;
  const bool earned = m_board.CountPlayerCountries(current->GetIndex()) > current->GetCountriesAtTurnStart() ||
                      current->HasReward(3) || !m_objectives.GetNewlyMetObjectives(*current, m_board).empty();
  if (earned) {
    current->SetTurnState(TURNSTATE_CHOOSE_REWARD);
  } else {
    AdvanceToNextPlayer();
  }
}

// Works in two calls. The first sets the delay and enters FINISHING_TURN; a call made in that
// state ends the turn and seats the next player.
void CGameRevised::AdvanceToNextPlayer() {
  CInGamePlayer* current = GetCurrentPlayer();
  if (current == nullptr) return;
  const float pacing = App().GetPacingScale();
  if (current->GetTurnState() != TURNSTATE_FINISHING_TURN) {
    float delay;
    if (current->IsAI()) {
      delay = GetTurnDelayScale() * kHandOverDelay;
      // Only the base delay is scaled. With a scale of 0.5, skipping in a first set-up round with
      // setupType 1 gives 0.9 + 1.8 + 0.5 = 3.2 seconds before pacing.
      if (m_gameState == GAMESTATE_SETTING_UP_BOARD && App().IsSkippingAITurn()) delay += kHandOverDelay;
      if (m_roundsCompleted == 0 && m_session->setupType == 1) delay += kFirstRoundPlacingDelay;
    } else {
      delay = m_gameState == GAMESTATE_SETTING_UP_BOARD ? kHandOverDelay : 0.0f;
    }
    m_handOverDelay = delay * pacing;
    current->SetTurnState(TURNSTATE_FINISHING_TURN);
    return;
  }
  current->EndTurn();
  if (m_rules->CheckGameOver(*this, m_board)) return;
  if (App().GetLeaveReason() != kExitNone) return;

  const size_t n = m_players.size();
  const size_t ended = m_current;
  size_t seat = m_current;
  // A player who left an online game keeps the place it was given below those who stay, but its
  // seat, handed to the computer, still takes its turns: only defeated players and those taken
  // out as too slow are passed over. Every machine learns of a departure at its own moment, so
  // the place cannot decide the order without the machines' turns drifting apart.
  for (size_t step = 0; step < n; ++step) {
    // With four seats, seat 2 ending and seat 3 defeated, seat 3 is thawed and seat 0 plays. If
    // nobody else qualifies, the search comes back to the ended seat and stops there.
    seat = (seat + 1) % n;
    const CInGamePlayer* p = m_players[seat];
    if (seat == ended || (p->IsAlive() && !p->IsTooSlow())) break;
    // A seat out of the game has no next turn to thaw what it froze: its countries thaw when
    // its turn would have begun, or they would stay closed for the rest of the game.
    m_board.ThawCountriesFrozenBy(p->GetIndex());
  }
  m_current = seat;
  if (m_players[m_current] == m_firstPlayer) {
    ++m_roundsCompleted;
    // The state is read before BeginTurn can finish the set-up, so the round that completes the
    // placing is not counted as a round in play.
    if (m_gameState != GAMESTATE_SETTING_UP_BOARD) ++m_roundsCompletedInPlay;
  }
  BeginTurn(false);
}

// For a player not in the list, the walk goes full circle and leaves the current seat unchanged.
void CGameRevised::SetCurrentPlayer(CInGamePlayer* player) {
  const size_t n = m_players.size();
  for (size_t step = 0; step < n && m_players[m_current] != player; ++step) m_current = (m_current + 1) % n;
}

bool CGameRevised::HandHasClassicSet(const CInGamePlayer* player) const {
  const int cards = player->GetHandSize();
  if (cards < 3) return false;
  // Five cards always hold a set: without a wild or one of each type, at most two types share
  // them, so one type has three or more.
  if (cards > 4) return true;
  std::map<int, int> types;
  for (const CCard* card : player->GetHand()) ++types[card->GetClassicValue()];
  if (types[CARD_WILD] > 0) return true;
  if (types[CARD_INFANTRY] > 0 && types[CARD_CAVALRY] > 0 && types[CARD_ARTILLERY] > 0) return true;
  for (const auto& [type, count] : types)
    if (count >= 3) return true;
  return false;
}

// The answer depends on the turn state as well as the hand: three or four cards count only in
// TRADE_FINISH, while five or more count in any state.
bool CGameRevised::CanTradeClassic(const CInGamePlayer* player) const {
  if (!IsClassic()) return false;
  return (player->GetTurnState() == TURNSTATE_TRADE_FINISH && HandHasClassicSet(player)) || player->GetHandSize() >= 5;
}
