#pragma once
// CLocalAIPlayer_Plan: one aim of a computer player (a continent, a player's countries, a capital,
// a map feature, what an objective asks for). From the brain's board copy it groups its target
// countries into clusters of neighbours, roots each cluster at the own country from which it is
// cheapest to reach, orders the cluster into a conquest tree, and estimates from troop odds the
// chance that the roots' troops conquer their trees. The brain's plan list selects plans by those
// chances; the selected plan places reinforcements, attacks and moves after a conquest.
//
// Path searches keep each country's cost in the board copy's work value (CCountry::SetAIScore)
// and its predecessor in the plan's own table. Think thread only.

#include <vector>

#include "game/players/ai_country_set.h"
#include "game/players/ai_path_node.h"

class CBoard;
class CCountry;
class CLocalAIPlayer;

class CLocalAIPlayer_Plan {
public:
  using StepCost = float (*)(const CCountry& from, const CCountry& to);

  explicit CLocalAIPlayer_Plan(int parameter = 0) : m_parameter(parameter) {}
  virtual ~CLocalAIPlayer_Plan();
  CLocalAIPlayer_Plan(const CLocalAIPlayer_Plan&) = delete;
  CLocalAIPlayer_Plan& operator=(const CLocalAIPlayer_Plan&) = delete;

  // --- what the plan aims at
  virtual bool IsTarget(const CCountry& country, const CLocalAIPlayer& player) const = 0;
  virtual bool IsStillValid(const CLocalAIPlayer& player, const CBoard& board) const = 0;
  // How many more targets the player needs; 0 for no limit.
  virtual int GetTargetsMissing(const CLocalAIPlayer&, const CBoard&) const { return 0; }
  virtual bool IsBlockedCountry(const CBoard&, const CCountry&, const CLocalAIPlayer&) const { return false; }
  // The plan's priority factor.
  virtual float GetChance(const CLocalAIPlayer&, const CBoard&) const { return m_weight; }

  // --- conquest trees
  // Rebuilds the roots and the defend set from the board.
  void CalculateCountryLists(CBoard& board, CLocalAIPlayer& player);
  void CalculateListOfCountriesThatNeedTaking(CBoard& board, CLocalAIPlayer& player);
  // Adds to the defend set the countries of the board, in order, that IsBlockedCountry marks.
  void CalculateListOfCountriesThatNeedDefending(CBoard& board, const CLocalAIPlayer& player);
  std::vector<CLocalAIPlayer_CountrySet> GroupTargetsIntoClusters(CBoard& board, const CLocalAIPlayer& player) const;
  // Adds the cheapest approach path from an own country to the cluster; returns that country,
  // null when the player has none that reaches it.
  CCountry* ExtendClusterFromOwnCountry(CLocalAIPlayer_CountrySet& cluster, CBoard& board, const CLocalAIPlayer& player);
  // Dijkstra over the set from start: costs in the countries' work values, predecessors in the
  // plan's table. Countries no path reaches keep the largest float cost.
  void CheapestPaths(const CLocalAIPlayer_CountrySet& set, CBoard& board, CCountry* start, StepCost stepCost);
  CCountry* GetPredecessor(const CCountry* country) const;

  // --- chances (stored in the plan and its roots)
  float FoolhardyChance();
  float ReinforcedChance(int reinforcements);
  float PartialChance() const;

  // --- acting: each installs at most one decision as the player's pending decision
  bool PlanAttack(CBoard& board, CLocalAIPlayer& player);
  bool PlanReinforce(CBoard& board, CLocalAIPlayer& player);
  bool PlanMove(CBoard& board, CLocalAIPlayer& player);

  float GetFoolhardyChance() const { return m_foolhardyChance; }
  float GetReinforcedChance() const { return m_reinforcedChance; }
  const std::vector<CLocalAIPlayer_PathNode*>& GetRoots() const { return m_roots; }
  // Takes over a tree (tests and the path builder).
  void AddRoot(CLocalAIPlayer_PathNode* root) { m_roots.push_back(root); }
  const CLocalAIPlayer_CountrySet& GetDefendSet() const { return m_defendSet; }
  bool IsPartial() const { return m_partial; }
  void SetPartial(bool partial) { m_partial = partial; }
  float GetWeight() const { return m_weight; }
  void SetWeight(float weight) { m_weight = weight; }
  int GetParameter() const { return m_parameter; }

  static float ApproachCost(const CCountry& from, const CCountry& to);
  static float ConquestOrderCost(const CCountry& from, const CCountry& to);

private:
  void ClearRoots();
  // Sorts the roots by the chance FoolhardyChance stored, highest first.
  void SortRoots();
  // Drops the first root and makes its children roots.
  void PromoteFirstRoot();

  float m_foolhardyChance = 0.0f;
  float m_reinforcedChance = 0.0f;
  std::vector<CLocalAIPlayer_PathNode*> m_roots;
  bool m_partial = false;
  CLocalAIPlayer_PathNode* m_currentNode = nullptr;
  CLocalAIPlayer_CountrySet m_defendSet;
  // The slot of a country in the tables below: its continent's first slot plus its index.
  size_t SlotOf(const CCountry* country) const;
  void IndexBoard(const CBoard& board);

  float m_weight = 1.0f;
  int m_parameter;
  // The predecessor of each country by slot, kept from search to search until the conquest trees
  // are built; null where no search set one.
  std::vector<CCountry*> m_predecessors;
  std::vector<size_t> m_continentSlots;
  // Scratch sets of the path searches, kept so a think reuses their room.
  CLocalAIPlayer_CountrySet m_open, m_others, m_searched;
  std::vector<CCountry*> m_path;
};
