#pragma once
// CLocalAIPlayer_PlanList: every plan a computer player may pursue in a game, the current plan
// and plan B (the runner-up it falls back to). Built once per game; a plan is selected at each
// reinforcement step and again when the attack step finds no plan attack. Think thread only.

#include <memory>
#include <vector>

#include "game/players/ai_plan.h"

class CBoard;
class CLocalAIPlayer;

class CLocalAIPlayer_PlanList {
public:
  // The lowest chance a plan needs to be selected.
  static constexpr float kThreshold = 0.5f;

  void Build(CLocalAIPlayer& player, const CBoard& board);
  // Adds a plan (tests and Build); the list owns it.
  CLocalAIPlayer_Plan* Add(CLocalAIPlayer_Plan* plan, float weight);
  void Clear();

  void SelectPlan(CLocalAIPlayer& player, CBoard& board, int reinforcements);
  // Makes plan B current when no plan is; true when a plan is current afterwards.
  bool SwitchToPlanB();
  bool Attack(CLocalAIPlayer& player, CBoard& board);
  bool Reinforce(CLocalAIPlayer& player, CBoard& board);
  bool MoveAfterAttack(CLocalAIPlayer& player, CBoard& board);

  CLocalAIPlayer_Plan* GetCurrentPlan() const { return m_current; }
  CLocalAIPlayer_Plan* GetPlanB() const { return m_planB; }
  const std::vector<std::unique_ptr<CLocalAIPlayer_Plan>>& GetPlans() const { return m_plans; }

private:
  std::vector<std::unique_ptr<CLocalAIPlayer_Plan>> m_plans;
  CLocalAIPlayer_Plan* m_current = nullptr;
  CLocalAIPlayer_Plan* m_planB = nullptr;
};
