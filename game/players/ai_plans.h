#pragma once
// The computer player's plan kinds: kill a player, take a capital, take a map feature, and the
// plans that pursue objectives (or, without an objective, a continent for its own sake).

#include "game/players/ai_plan.h"

class CGame_Objective;

class CLocalAIPlayer_PlanKillPlayer : public CLocalAIPlayer_Plan {
public:
  using CLocalAIPlayer_Plan::CLocalAIPlayer_Plan;
  bool IsTarget(const CCountry& country, const CLocalAIPlayer& player) const override;
  bool IsStillValid(const CLocalAIPlayer& player, const CBoard& board) const override;
  // Worth more the more cards the victim holds, since they pass to the conqueror.
  float GetChance(const CLocalAIPlayer& player, const CBoard& board) const override;
};

class CLocalAIPlayer_PlanCaptureSpecificCapital : public CLocalAIPlayer_Plan {
public:
  using CLocalAIPlayer_Plan::CLocalAIPlayer_Plan;
  bool IsTarget(const CCountry& country, const CLocalAIPlayer& player) const override;
  bool IsStillValid(const CLocalAIPlayer& player, const CBoard& board) const override;
};

// A single country with a map feature; the parameter is its continent.
class CLocalAIPlayer_PlanCaptureGenericMapFeature : public CLocalAIPlayer_Plan {
public:
  explicit CLocalAIPlayer_PlanCaptureGenericMapFeature(const CCountry& country);
  bool IsTarget(const CCountry& country, const CLocalAIPlayer& player) const override;
  bool IsStillValid(const CLocalAIPlayer& player, const CBoard& board) const override;

private:
  int m_country;
};

class CLocalAIPlayer_PlanCaptureCityMapFeature : public CLocalAIPlayer_PlanCaptureGenericMapFeature {
public:
  using CLocalAIPlayer_PlanCaptureGenericMapFeature::CLocalAIPlayer_PlanCaptureGenericMapFeature;
  bool IsBlockedCountry(const CBoard& board, const CCountry& country, const CLocalAIPlayer& player) const override;
};

// Plans of an objective (none for the continent plans made for their own sake). N is the
// objective's number, or the continent of the continent plan.
class CLocalAIPlayer_PlanObjectivePlan : public CLocalAIPlayer_Plan {
public:
  CLocalAIPlayer_PlanObjectivePlan(int n, const CGame_Objective* objective, bool inOneTurn)
      : CLocalAIPlayer_Plan(n), m_objective(objective), m_inOneTurn(inOneTurn) {}
  // Valid while its objective, if any, is not achieved.
  bool IsStillValid(const CLocalAIPlayer& player, const CBoard& board) const override;
  const CGame_Objective* GetObjective() const { return m_objective; }
  bool IsInOneTurn() const { return m_inOneTurn; }

protected:
  int N() const { return GetParameter(); }

private:
  const CGame_Objective* m_objective;
  bool m_inOneTurn;
};

class CLocalAIPlayer_PlanObjectiveTakeContinent : public CLocalAIPlayer_PlanObjectivePlan {
public:
  using CLocalAIPlayer_PlanObjectivePlan::CLocalAIPlayer_PlanObjectivePlan;
  bool IsTarget(const CCountry& country, const CLocalAIPlayer& player) const override;
  bool IsStillValid(const CLocalAIPlayer& player, const CBoard& board) const override;
};

class CLocalAIPlayer_PlanObjectiveTakeContinents : public CLocalAIPlayer_PlanObjectivePlan {
public:
  using CLocalAIPlayer_PlanObjectivePlan::CLocalAIPlayer_PlanObjectivePlan;
  bool IsTarget(const CCountry& country, const CLocalAIPlayer& player) const override;
};

// The counting objective plans: targets are foreign countries with a property, and the plan
// needs as many more as its count says.
#define XK_AI_COUNTING_PLAN(Name)                                                            \
  class Name : public CLocalAIPlayer_PlanObjectivePlan {                                     \
  public:                                                                                    \
    using CLocalAIPlayer_PlanObjectivePlan::CLocalAIPlayer_PlanObjectivePlan;                \
    bool IsTarget(const CCountry& country, const CLocalAIPlayer& player) const override;     \
    int GetTargetsMissing(const CLocalAIPlayer& player, const CBoard& board) const override; \
  };
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveTakeCountries)
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveTakeCities)
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveTakeCapitals)
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveControlBarracks)
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveControlRefineries)
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveControlCrypts)
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveCollectOre)
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveCollectMinerals)
#undef XK_AI_COUNTING_PLAN

// The plan that pursues an objective; null for a kind no plan serves.
CLocalAIPlayer_Plan* CreateObjectivePlan(const CGame_Objective& objective);
