/*
 * Creates the plans for a game, picks the one to follow and passes each step of the turn to it.
 * SelectPlan rebuilds the trees of the plans it rates and leaves its choice in m_current, with a
 * runner-up in m_planB; Attack, Reinforce and MoveAfterAttack act on that choice, so it has to run
 * first. Both pointers refer into m_plans, which owns the plans.
 */
#include "game/players/ai_plan_list.h"

#include <cfloat>

#include "game/players/ai_features.h"
#include "game/players/ai_plans.h"
#include "game/players/local_ai_player.h"
#include "game/rules/board.h"
#include "game/rules/game.h"
#include "game/rules/objective.h"

CLocalAIPlayer_Plan* CLocalAIPlayer_PlanList::Add(CLocalAIPlayer_Plan* plan, float weight) {
  plan->SetWeight(weight);
  m_plans.emplace_back(plan);
  return plan;
}

void CLocalAIPlayer_PlanList::Clear() {
  m_current = nullptr;
  m_planB = nullptr;
  m_plans.clear();
}

void CLocalAIPlayer_PlanList::Build(CLocalAIPlayer& player, const CBoard& board) {
  Clear();
  CGame& game = *player.GetGame();
  const int me = player.GetIndex();
  // The plan scales this weight by the victim's cards, so 2.5 is its rating factor at three cards.
  for (const CInGamePlayer* other : game.GetPlayers())
    if (other->GetIndex() != me) Add(new CLocalAIPlayer_PlanKillPlayer(other->GetIndex()), 2.5f);
  const CLocalAIPlayer_Features features(board, nullptr);
  for (int c = 0; c < board.GetNumContinents(); ++c)
    Add(new CLocalAIPlayer_PlanObjectiveTakeContinent(c, nullptr, false), features.ContinentValue(c) + 1.5f);
  if (game.GetRulesVariant() == 2) {
    Add(new CLocalAIPlayer_PlanCaptureSpecificCapital(me), 3.5f);
    for (const CInGamePlayer* other : game.GetPlayers())
      if (other->GetIndex() != me) Add(new CLocalAIPlayer_PlanCaptureSpecificCapital(other->GetIndex()), 1.0f);
  }
  const CGameObjectives& objectives = game.GetObjectiveList();
  // Objective kinds without a matching plan yield null and are left out.
  for (int i = 0; i < objectives.GetActiveCount(); ++i)
    if (CLocalAIPlayer_Plan* plan = CreateObjectivePlan(objectives.GetActive(i))) Add(plan, 1.5f);
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries()) {
      // Tested first, so a city that also has another feature gets the city plan alone.
      if (country.IsCity())
        Add(new CLocalAIPlayer_PlanCaptureCityMapFeature(country), 1.0f);
      else if (country.HasBarracks() || country.HasTemple() || country.HasFirstDam() || country.HasSecondDam() || country.HasCrypt())
        Add(new CLocalAIPlayer_PlanCaptureGenericMapFeature(country), 1.0f);
    }
}

void CLocalAIPlayer_PlanList::SelectPlan(CLocalAIPlayer& player, CBoard& board, int reinforcements) {
  m_current = nullptr;
  m_planB = nullptr;
  for (auto& plan : m_plans) plan->SetPartial(false);
  // Has to precede the tree building, which looks for starting points among the player's own
  // countries.
  player.RefreshOwnCountries(board);
  const int me = player.GetIndex();

  CGame& game = *player.GetGame();
  // With three objectives in hand, retaking the player's own lost capital goes ahead of every
  // other plan, whatever its odds. If the capital is not lost, the normal rating follows.
  if (game.GetSession()->gameType == GAMETYPE_COMMAND_ROOM && game.GetObjectiveList().CountPlayerObjectives(player) >= 3) {
    for (auto& plan : m_plans) {
      auto* capital = dynamic_cast<CLocalAIPlayer_PlanCaptureSpecificCapital*>(plan.get());
      if (capital == nullptr || capital->GetParameter() != me) continue;
      if (capital->IsStillValid(player, board)) {
        capital->CalculateCountryLists(board, player);
        capital->ReinforcedChance(reinforcements);
        m_current = capital;
        return;
      }
      break;
    }
  }

  float best = -FLT_MAX, bestFoolhardy = -FLT_MAX, planBChance = -FLT_MAX;
  std::vector<CLocalAIPlayer_Plan*> candidates;
  for (auto& owned : m_plans) {
    CLocalAIPlayer_Plan* plan = owned.get();
    if (!plan->IsStillValid(player, board)) continue;
    plan->CalculateCountryLists(board, player);
    // A plan without roots would rate as certain, because the product over no roots is 1.
    if (plan->GetRoots().empty()) continue;
    candidates.push_back(plan);
    const float weight = plan->GetChance(player, board);
    const float foolhardy = weight * plan->FoolhardyChance();
    if (foolhardy >= kThreshold && foolhardy > planBChance) {
      m_planB = plan;
      planBChance = foolhardy;
    }
    const float reinforced = reinforcements > 0 ? weight * plan->ReinforcedChance(reinforcements) : foolhardy;
    // A plan that has just become plan B is not made current as well, which keeps the two
    // different. If it is the sole one to qualify, it is moved up after the loop.
    if (reinforced >= kThreshold && plan != m_planB && reinforced > best) {
      if (bestFoolhardy > kThreshold && bestFoolhardy > planBChance) {
        m_planB = m_current;
        planBChance = bestFoolhardy;
      }
      m_current = plan;
      best = reinforced;
      bestFoolhardy = foolhardy;
    }
  }
  if (m_current) return;
  if (m_planB) {
    m_current = m_planB;
    m_planB = nullptr;
    return;
  }
  // Last resort, when no plan is likely to succeed in full. Roots at 0.9 and 0 give a product of 0
  // but a partial score of 0.45, which a weight of 1.5 lifts to 0.675, above the threshold.
  float bestPartial = 0.0f;
  for (CLocalAIPlayer_Plan* plan : candidates) {
    const float partial = plan->GetChance(player, board) * plan->PartialChance();
    if (partial >= kThreshold && partial > bestPartial) {
      bestPartial = partial;
      m_current = plan;
    }
  }
  if (m_current) m_current->SetPartial(true);
}

bool CLocalAIPlayer_PlanList::SwitchToPlanB() {
  if (m_current == nullptr && m_planB) {
    m_current = m_planB;
    m_planB = nullptr;
  }
  return m_current != nullptr;
}

bool CLocalAIPlayer_PlanList::Attack(CLocalAIPlayer& player, CBoard& board) {
  while (m_current) {
    if (m_current->PlanAttack(board, player)) return true;
    // The failed plan has used up its trees, so it is dropped and plan B gets one try.
    m_current = nullptr;
    if (!SwitchToPlanB()) return false;
  }
  return false;
}

bool CLocalAIPlayer_PlanList::Reinforce(CLocalAIPlayer& player, CBoard& board) {
  return m_current && m_current->PlanReinforce(board, player);
}

bool CLocalAIPlayer_PlanList::MoveAfterAttack(CLocalAIPlayer& player, CBoard& board) {
  return m_current && m_current->PlanMove(board, player);
}
