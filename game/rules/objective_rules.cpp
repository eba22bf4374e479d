// Applying a player's choice among the objectives it met this turn.

#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

// A choice that is not accepted, or an index outside the active objectives, claims nothing, yet it
// still advances the turn and clears the player's available objectives and star flags.
void CGame_RulesRevised::ApplyChooseObjective(CGame_DecisionChooseObjective& choice, CBoard& board) {
  CInGamePlayer* player = choice.GetIssuingPlayer();
  if (player == nullptr) return;
  CGameObjectives& objectives = m_game.GetObjectiveList();
  const int index = choice.GetValue();
  const bool valid = index >= 0 && index < objectives.GetActiveCount();
  if (choice.IsAccepted() && valid) {
    CGame_Objective& objective = objectives.GetActive(index);
    CheckFirstObjectiveAchievement(m_game, *player);
    RecordObjectiveClaimed(*player);
    objective.SetAchievedBy(player->GetIndex());
    player->ClaimObjective(index);
    // -1 stands for no reward, because 0 is a real kind (airfield).
    const int reward = objective.GetReward() ? objective.GetReward()->kind : -1;
    if (reward >= 0) player->GrantReward(reward);
    player->AwardStarIfDue(true);
    // Asked after the claim, as in a command-room game the number of objectives held can end the
    // game; an airfield reward is then not marked as owed.
    if (CheckGameOver(m_game, board)) {
      m_game.AdvanceTurnState(player);
    } else if (reward == 0 || reward == 4) {
      player->SetAirfieldOwed(true);
      m_game.AdvanceTurnState(player);
      m_game.GetBoardViewService().SetBoardInputLocked(false);
    } else {
      m_game.AdvanceTurnState(player);
    }
  } else {
    player->AwardStarIfDue(false);
    m_game.AdvanceTurnState(player);
  }
  player->ClearAvailableObjectives();
  player->SetStarEarned(false);
  player->SetStarAwardDeferred(false);
}
