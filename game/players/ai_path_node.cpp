/*
 * Keeps a tree of countries in which each node owns its children and deletes them with itself. The
 * tree grows by appending a node below a neighbour or inserting it between two, and is then read
 * recursively for its chance of success and the enemy troops along it.
 */
#include "game/players/ai_path_node.h"

#include "game/rules/country.h"

CLocalAIPlayer_PathNode::~CLocalAIPlayer_PathNode() {
  for (CLocalAIPlayer_PathNode* child : m_children) delete child;
}

// The swap leaves this node childless, so its destructor no longer deletes them and the caller
// must.
std::vector<CLocalAIPlayer_PathNode*> CLocalAIPlayer_PathNode::TakeChildren() {
  std::vector<CLocalAIPlayer_PathNode*> children;
  children.swap(m_children);
  return children;
}

// Multiplies the odds of every enemy country below: 6 troops against 2 give 0.75, and 5 go on from
// there. An own country starts afresh with its own troops less one. Running out of troops with
// countries still ahead makes the chance 0.
float CLocalAIPlayer_PathNode::SubtreeChance(int troops, int owner) {
  float result = 1.0f;
  for (CLocalAIPlayer_PathNode* child : m_children) {
    if (result <= 0.0f) break;
    const CCountry* country = child->m_country;
    if (country->GetOwner() == owner) {
      result *= child->SubtreeChance(country->GetTroops() - 1, owner);
      continue;
    }
    const float odds = static_cast<float>(troops) / static_cast<float>(troops + country->GetTroops());
    m_chance = odds;
    result *= odds;
    if (troops - 1 > 0)
      result *= child->SubtreeChance(troops - 1, owner);
    else if (!child->m_children.empty())
      result = 0.0f;
  }
  return result;
}

int CLocalAIPlayer_PathNode::EnemyTroopsBeyond(int owner) const {
  int troops = 0;
  for (const CLocalAIPlayer_PathNode* child : m_children) {
    if (child->m_country->GetOwner() != owner) troops += child->m_country->GetTroops();
    troops += child->EnemyTroopsBeyond(owner);
  }
  return troops;
}

// Children are asked first, so the node lands as deep as possible. Ownership passes to the tree
// only on true.
bool CLocalAIPlayer_PathNode::TryAppend(CLocalAIPlayer_PathNode* node, bool anywhere) {
  if (node == nullptr || node->m_country == nullptr) return false;
  if (!m_children.empty()) {
    for (CLocalAIPlayer_PathNode* child : m_children)
      if (child->TryAppend(node, anywhere)) return true;
    if (!anywhere) return false;
  }
  if (!node->m_country->IsNeighbour(*m_country)) return false;
  m_children.push_back(node);
  return true;
}

bool CLocalAIPlayer_PathNode::TryInsert(CLocalAIPlayer_PathNode* node) {
  if (node->m_country == nullptr) return false;
  if (!node->m_country->IsNeighbour(*m_country)) {
    for (CLocalAIPlayer_PathNode* child : m_children)
      if (child->TryInsert(node)) return true;
    return false;
  }
  // The reference lets the new node take over the child's slot.
  for (CLocalAIPlayer_PathNode*& child : m_children) {
    if (child->m_country && child->m_country->IsNeighbour(*node->m_country)) {
      node->m_children.push_back(child);
      child = node;
      return true;
    }
  }
  return false;
}
