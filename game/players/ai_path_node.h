#pragma once
// CLocalAIPlayer_PathNode: one node of a plan's conquest tree. The root is a country of the
// computer player; every child borders its parent, so the tree is the order in which the root's
// troops attack their way through the plan's targets. The node owns its children.

#include <vector>

class CCountry;

class CLocalAIPlayer_PathNode {
public:
  explicit CLocalAIPlayer_PathNode(CCountry* country) : m_country(country) {}
  ~CLocalAIPlayer_PathNode();
  CLocalAIPlayer_PathNode(const CLocalAIPlayer_PathNode&) = delete;
  CLocalAIPlayer_PathNode& operator=(const CLocalAIPlayer_PathNode&) = delete;

  CCountry* GetCountry() const { return m_country; }
  std::vector<CLocalAIPlayer_PathNode*>& GetChildren() { return m_children; }
  const std::vector<CLocalAIPlayer_PathNode*>& GetChildren() const { return m_children; }
  // Hands the children to the caller (the node keeps none).
  std::vector<CLocalAIPlayer_PathNode*> TakeChildren();
  float GetChance() const { return m_chance; }
  void SetChance(float chance) { m_chance = chance; }
  int GetAssignedTroops() const { return m_assignedTroops; }
  void SetAssignedTroops(int troops) { m_assignedTroops = troops; }
  bool IsReinforced() const { return m_reinforced; }
  void SetReinforced() { m_reinforced = true; }

  // The chance that `troops` troops starting in this node's country conquer the whole subtree,
  // moving on with the survivors; countries of `owner` in the tree lend their own troops.
  float SubtreeChance(int troops, int owner);
  // Troops of the descendants (not this node) whose country is not the owner's.
  int EnemyTroopsBeyond(int owner) const;
  // Appends the node under a leaf whose country borders it (anywhere: under the deepest node,
  // children first, that borders it). False, with the node still the caller's, when none does.
  bool TryAppend(CLocalAIPlayer_PathNode* node, bool anywhere);
  // Inserts the node between a node that borders it and that node's first child that borders
  // it too. False, with the node still the caller's, when there is no such place.
  bool TryInsert(CLocalAIPlayer_PathNode* node);

private:
  int m_assignedTroops = 0;
  std::vector<CLocalAIPlayer_PathNode*> m_children;
  CCountry* m_country;
  float m_chance = 0.0f;
  bool m_reinforced = false;
};
