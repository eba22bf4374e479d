/*
 * Turns a plan's targets into conquest trees, rates the trees and converts the best root into the
 * next decision. CalculateCountryLists joins each cluster of targets to an own country by a
 * cheapest path and grows a tree from there. The chance methods then work out the odds by which
 * PlanAttack and PlanReinforce pick a root. These two use the trees up: a root with nothing to do
 * gives way to its children, so after a false result the lists must be rebuilt.
 */
#include "game/players/ai_plan.h"

#include <algorithm>
#include <cfloat>

#include "game/players/local_ai_player.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"

namespace {

bool HoldsDam(const CCountry& country) { return country.HasFirstDam() || country.HasSecondDam(); }

// The child of a node that a conquest goes on to: the first child, in order, whose country is
// not the owner's (children without a country end the search).
template <typename Test> bool AnyChild(const CLocalAIPlayer_PathNode& node, Test test) {
  for (const CLocalAIPlayer_PathNode* child : node.GetChildren()) {
    // Stopping here means a test is handed only children with a country, so the lambdas below
    // dereference GetCountry() unchecked.
    if (child->GetCountry() == nullptr) return false;
    if (test(*child)) return true;
  }
  return false;
}

// The strict comparison with FLT_MAX passes over countries no path has reached, so null can come
// back from a set that is not empty. The loops below stop on that.
CCountry* RemoveMinCostCountry(CLocalAIPlayer_CountrySet& set) {
  CCountry* best = nullptr;
  float lowest = FLT_MAX;
  for (CCountry* country : set)
    if (country->GetAIScore() < lowest) {
      lowest = country->GetAIScore();
      best = country;
    }
  if (best) set.erase(best);
  return best;
}

}  // namespace

CLocalAIPlayer_Plan::~CLocalAIPlayer_Plan() { ClearRoots(); }

void CLocalAIPlayer_Plan::ClearRoots() {
  for (CLocalAIPlayer_PathNode* root : m_roots) delete root;
  m_roots.clear();
  m_currentNode = nullptr;
}

// A running total, since from's work value holds the cost so far: from at 4, entering a country of
// 3 troops on another continent gives 4 + 3 + 1 = 8.
float CLocalAIPlayer_Plan::ApproachCost(const CCountry& from, const CCountry& to) {
  float cost = from.GetAIScore() + static_cast<float>(to.GetTroops());
  if (from.GetContinentIndex() != to.GetContinentIndex()) cost += 1.0f;
  return cost;
}

// Ignores troops and favours few links and a large border distance. From a start at 0, a country
// with 4 links at distance 2 costs 4 + 10 - 2 = 12, or 17 on another continent.
float CLocalAIPlayer_Plan::ConquestOrderCost(const CCountry& from, const CCountry& to) {
  float cost = static_cast<float>(to.GetNumLinks(false)) + (from.GetAIScore() + 10.0f - static_cast<float>(to.GetBorderDistance()));
  if (from.GetContinentIndex() != to.GetContinentIndex()) cost += 5.0f;
  return cost;
}

// Continents of 4, 6 and 5 countries get the first slots 0, 4 and 10, with 15 slots in all.
void CLocalAIPlayer_Plan::IndexBoard(const CBoard& board) {
  size_t slots = 0;
  m_continentSlots.clear();
  for (const CContinent& continent : board.GetContinents()) {
    m_continentSlots.push_back(slots);
    slots += static_cast<size_t>(continent.GetNumCountries());
  }
  if (m_predecessors.size() != slots) m_predecessors.assign(slots, nullptr);
}

// A continent index off the board, negative ones included because the cast makes them huge, yields
// the table's size, which GetPredecessor turns into null.
size_t CLocalAIPlayer_Plan::SlotOf(const CCountry* country) const {
  const size_t continent = static_cast<size_t>(country->GetContinentIndex());
  return continent < m_continentSlots.size() ? m_continentSlots[continent] + static_cast<size_t>(country->GetIndex()) : m_predecessors.size();
}

CCountry* CLocalAIPlayer_Plan::GetPredecessor(const CCountry* country) const {
  const size_t slot = SlotOf(country);
  return slot < m_predecessors.size() ? m_predecessors[slot] : nullptr;
}

// The start has to be in the set, because the search begins by picking it as the only country
// below FLT_MAX. Countries outside the set keep their earlier cost and predecessor.
void CLocalAIPlayer_Plan::CheapestPaths(const CLocalAIPlayer_CountrySet& set, CBoard& board, CCountry* start, StepCost stepCost) {
  IndexBoard(board);
  CLocalAIPlayer_CountrySet& open = m_open;
  open = set;
  for (CCountry* country : open) {
    country->SetAIScore(FLT_MAX);
    m_predecessors[SlotOf(country)] = nullptr;
  }
  start->SetAIScore(0.0f);
  while (CCountry* u = RemoveMinCostCountry(open)) {
    for (const CCountryRef& link : u->GetLinks()) {
      if (!u->IsLinkOpen(link)) continue;
      CCountry* v = board.FindCountry(link);
      if (v == nullptr || open.count(v) == 0) continue;
      const float cost = stepCost(*u, *v);
      if (v->GetAIScore() > cost) {
        v->SetAIScore(cost);
        m_predecessors[SlotOf(v)] = u;
      }
    }
  }
}

std::vector<CLocalAIPlayer_CountrySet> CLocalAIPlayer_Plan::GroupTargetsIntoClusters(CBoard& board, const CLocalAIPlayer& player) const {
  std::vector<CLocalAIPlayer_CountrySet> clusters;
  for (int c = 0; c < board.GetNumContinents(); ++c)
    for (CCountry& target : board.GetContinent(c).GetCountries()) {
      if (!IsTarget(target, player)) continue;
      CCountry* q = &target;
      // The cluster count stands for "not placed yet". Once the target is placed, later clusters
      // it also borders are merged into that one, so a target between two clusters joins them.
      size_t placed = clusters.size();
      for (size_t i = 0; i < clusters.size();) {
        const bool borders = std::any_of(clusters[i].begin(), clusters[i].end(), [&](const CCountry* c) { return q->IsNeighbour(*c); });
        if (!borders) {
          ++i;
        } else if (placed == clusters.size()) {
          clusters[i].insert(q);
          placed = i++;
        } else {
          clusters[placed].insert(clusters[i].begin(), clusters[i].end());
          // The erase moves the next cluster to position i, so i is not advanced.
          clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      if (placed == clusters.size()) {
        // Room for the whole board: the cluster grows by merges and by its approach path.
        clusters.emplace_back().reserve(static_cast<size_t>(board.CountCountries()));
        clusters.back().insert(q);
      }
    }
  return clusters;
}

// Searches outward from each target, leaving the other cluster members off the map, and keeps the
// best own country of all searches. Its path joins the cluster, which makes the returned start a
// member, as the next search needs.
CCountry* CLocalAIPlayer_Plan::ExtendClusterFromOwnCountry(CLocalAIPlayer_CountrySet& cluster, CBoard& board, const CLocalAIPlayer& player) {
  CLocalAIPlayer_CountrySet& others = m_others;
  others.clear();
  for (int c = 0; c < board.GetNumContinents(); ++c)
    for (CCountry& country : board.GetContinent(c).GetCountries())
      if (cluster.count(&country) == 0) others.insert(&country);
  CCountry* start = nullptr;
  std::vector<CCountry*>& path = m_path;
  path.clear();
  float lowest = FLT_MAX;
  for (CCountry* target : cluster) {
    CLocalAIPlayer_CountrySet& searched = m_searched;
    searched = others;
    searched.insert(target);
    CheapestPaths(searched, board, target, ApproachCost);
    for (CCountry* own : player.GetOwnCountries()) {
      // Entering the own country added its troops, so they come off again: reached through a
      // country of 4 troops, an own country of 6 on the same continent scores 10 - 6 = 4.
      // Unreached ones stay at FLT_MAX and are skipped.
      float score = own->GetAIScore() - static_cast<float>(own->GetTroops());
      // With no defenders and no continent border on the way, the larger army wins: 6 troops score
      // -6, 3 score -3.
      if (score == 0.0f) score = -static_cast<float>(own->GetTroops());
      if (board.CountFriendlyNeighbourTroops(own, player.GetIndex()) > 0) score -= 1.0f;
      if (score >= lowest) continue;
      lowest = score;
      start = own;
      path.clear();
      // Copied at once, because the next target's search overwrites the predecessors.
      for (CCountry* step = own; step && step != target; step = GetPredecessor(step)) path.push_back(step);
    }
  }
  cluster.insert(path.begin(), path.end());
  return start;
}

void CLocalAIPlayer_Plan::CalculateCountryLists(CBoard& board, CLocalAIPlayer& player) {
  ClearRoots();
  m_defendSet.clear();
  CalculateListOfCountriesThatNeedTaking(board, player);
  CalculateListOfCountriesThatNeedDefending(board, player);
}

void CLocalAIPlayer_Plan::CalculateListOfCountriesThatNeedDefending(CBoard& board, const CLocalAIPlayer& player) {
  for (int c = 0; c < board.GetNumContinents(); ++c)
    for (CCountry& country : board.GetContinent(c).GetCountries())
      if (IsBlockedCountry(board, country, player)) m_defendSet.insert(&country);
}

// Moves countries from cluster to tree, cheapest first. The count of added countries runs on
// across clusters, and a negative limit stops each tree before its first country.
void CLocalAIPlayer_Plan::CalculateListOfCountriesThatNeedTaking(CBoard& board, CLocalAIPlayer& player) {
  const int limit = GetTargetsMissing(player, board);
  int added = 0;
  for (CLocalAIPlayer_CountrySet& cluster : GroupTargetsIntoClusters(board, player)) {
    CCountry* start = ExtendClusterFromOwnCountry(cluster, board, player);
    if (start == nullptr) continue;
    CheapestPaths(cluster, board, start, ConquestOrderCost);
    auto* root = new CLocalAIPlayer_PathNode(start);
    cluster.erase(start);
    while (!cluster.empty()) {
      if (limit != 0 && limit < added) break;
      CCountry* u = RemoveMinCostCountry(cluster);
      if (u == nullptr) break;  // the rest is out of reach of the start
      auto* node = new CLocalAIPlayer_PathNode(u);
      // Being its own predecessor marks a country that failed to find a place once. A search
      // cannot set this, as u has left the open set before its links are followed.
      const bool retried = GetPredecessor(u) == u;
      const bool placed = retried ? (root->TryInsert(node) || root->TryAppend(node, false))
                                  : (root->TryAppend(node, false) || root->TryInsert(node));
      if (placed) {
        // The tree has changed, so earlier failures are forgotten and the marked countries get a
        // fresh first attempt.
        for (CCountry* left : cluster) m_predecessors[SlotOf(left)] = nullptr;
        ++added;
      } else if (!retried) {
        delete node;
        // The extra cost lets others go first and perhaps provide a neighbour: a country at 12
        // comes back at 15, behind one at 14. The mark ensures that a second failure in a row
        // leads to the last resort, so the loop ends.
        u->SetAIScore(u->GetAIScore() + 3.0f);
        m_predecessors[SlotOf(u)] = u;
        cluster.insert(u);
      } else if (!root->TryAppend(node, true)) {
        delete node;
      }
    }
    // A tree that took in no country (the plan's count is already met, or nothing of the
    // cluster is in reach) has nothing to conquer: kept, it would score as a certain success
    // and win the selection over plans that can act.
    if (root->GetChildren().empty()) delete root;
    else m_roots.push_back(root);
  }
  std::fill(m_predecessors.begin(), m_predecessors.end(), nullptr);
}

// All trees have to fall, so chances multiply: 0.8 and 0.5 give 0.4. One troop stays behind in
// each root's country. Without roots the result is 1.
float CLocalAIPlayer_Plan::FoolhardyChance() {
  float result = 1.0f;
  for (CLocalAIPlayer_PathNode* root : m_roots) {
    const CCountry* country = root->GetCountry();
    if (country == nullptr) continue;
    const float chance = root->SubtreeChance(country->GetTroops() - 1, country->GetOwner());
    root->SetChance(chance);
    result *= chance;
  }
  m_foolhardyChance = result;
  return result;
}

// The first pass looks for the smallest number of extra troops that lifts each root's chance above
// zero; the second hands out the rest singly, each to the root weakest at that moment. With 5
// reinforcements and one root that needs 2, the root gets 2 and then the other 3 one by one.
float CLocalAIPlayer_Plan::ReinforcedChance(int reinforcements) {
  float result = 1.0f;
  if (!m_roots.empty()) {
    for (CLocalAIPlayer_PathNode* root : m_roots) root->SetAssignedTroops(0);
    int left = reinforcements;
    for (CLocalAIPlayer_PathNode* root : m_roots) {
      const CCountry* country = root->GetCountry();
      if (country == nullptr) continue;
      const float saved = result;
      for (int i = 0; i < left; ++i) {
        result = saved * root->SubtreeChance(i + country->GetTroops() - 1, country->GetOwner());
        if (result > 0.0f) {
          root->SetAssignedTroops(i);
          left -= i;
          break;
        }
      }
      if (result <= 0.0f) break;
    }
    if (result > 0.0f) {
      while (left > 0) {
        result = 1.0f;
        CLocalAIPlayer_PathNode* weakest = nullptr;
        float weakestChance = 0.0f;
        for (CLocalAIPlayer_PathNode* root : m_roots) {
          const CCountry* country = root->GetCountry();
          if (country == nullptr) continue;
          const float chance = root->SubtreeChance(root->GetAssignedTroops() + country->GetTroops() - 1, country->GetOwner());
          result *= chance;
          if (weakest == nullptr || chance < weakestChance) {
            weakest = root;
            weakestChance = chance;
          }
        }
        if (weakest == nullptr) break;
        weakest->SetAssignedTroops(weakest->GetAssignedTroops() + 1);
        --left;
      }
    }
  }
  m_reinforcedChance = result;
  return result;
}

// A score that can exceed 1, read from the chances FoolhardyChance stored: roots at 0.9, 0.6 and 0
// give 2 * 1.5 / 3 = 1.
float CLocalAIPlayer_Plan::PartialChance() const {
  if (m_roots.empty()) return 0.0f;
  int positive = 0;
  float sum = 0.0f;
  for (const CLocalAIPlayer_PathNode* root : m_roots) {
    if (root->GetChance() > 0.0f) ++positive;
    sum += root->GetChance();
  }
  return static_cast<float>(positive) * sum / static_cast<float>(m_roots.size());
}

void CLocalAIPlayer_Plan::SortRoots() {
  std::stable_sort(m_roots.begin(), m_roots.end(), [](const CLocalAIPlayer_PathNode* a, const CLocalAIPlayer_PathNode* b) {
    return a->GetCountry() && b->GetCountry() && a->GetChance() > b->GetChance();
  });
}

void CLocalAIPlayer_Plan::PromoteFirstRoot() {
  CLocalAIPlayer_PathNode* first = m_roots.front();
  m_roots.erase(m_roots.begin());
  // Taken out before the delete, which would otherwise destroy the children with their owner.
  std::vector<CLocalAIPlayer_PathNode*> children = first->TakeChildren();
  m_roots.insert(m_roots.end(), children.begin(), children.end());
  delete first;
  m_currentNode = nullptr;
}

// Each round installs an attack or removes one node, so the loop ends. After an attack the root
// stays in m_currentNode, where PlanMove reads it.
bool CLocalAIPlayer_Plan::PlanAttack(CBoard&, CLocalAIPlayer& player) {
  const int me = player.GetIndex();
  while (!m_roots.empty()) {
    FoolhardyChance();
    SortRoots();
    m_currentNode = m_roots.front();
    const CCountry* from = m_currentNode->GetCountry();
    if (from && from->GetOwner() == me) {
      const CCountry* target = nullptr;
      AnyChild(*m_currentNode, [&](const CLocalAIPlayer_PathNode& child) {
        const CCountry& to = *child.GetCountry();
        const int spare = from->GetTroops() - 1;
        // The troops free to leave must outnumber the defenders, so 6 troops attack 4 but not 5. A
        // dam country does not attack another dam country.
        if (to.GetOwner() == me || spare <= 0 || to.GetTroops() >= spare || (HoldsDam(*from) && HoldsDam(to))) return false;
        target = &to;
        return true;
      });
      if (target) {
        auto* attack = new CGame_DecisionAttack(&player);
        attack->SetFirstCountry(from->GetRef());
        attack->SetSecondCountry(target->GetRef());
        attack->SetDefender(player.GetGame()->GetPlayerByIndex(target->GetOwner()));
        player.SetPendingDecision(attack);
        return true;
      }
    }
    PromoteFirstRoot();
  }
  return false;
}

bool CLocalAIPlayer_Plan::PlanReinforce(CBoard& board, CLocalAIPlayer& player) {
  const int me = player.GetIndex();
  while (!m_roots.empty()) {
    FoolhardyChance();
    SortRoots();
    CLocalAIPlayer_PathNode* root = m_roots.front();
    const CCountry* country = root->GetCountry();
    const bool frontline = AnyChild(*root, [&](const CLocalAIPlayer_PathNode& child) { return child.GetCountry()->GetOwner() != me; });
    if (!root->IsReinforced() && country && country->GetOwner() == me && frontline && root->GetAssignedTroops() > 0) {
      auto* reinforce = new CGame_DecisionReinforce(&player, &board);
      reinforce->SetCountry(country->GetRef());
      reinforce->SetTroops(root->GetAssignedTroops());
      // Makes the next call pass over this root, so its troops are placed once.
      root->SetReinforced();
      player.SetPendingDecision(reinforce);
      return true;
    }
    PromoteFirstRoot();
  }
  return false;
}

bool CLocalAIPlayer_Plan::PlanMove(CBoard& board, CLocalAIPlayer& player) {
  const int me = player.GetIndex();
  const CCountryRef& fromRef = player.GetLastMoveFrom();
  const CCountryRef& toRef = player.GetLastMoveTo();
  auto* move = new CGame_DecisionMove(&player, &board);
  move->SetFromCountry(fromRef);
  move->SetToCountry(toRef);
  int troops = board.GetTroopsAtRef(fromRef);
  const CCountry* source = board.FindCountry(fromRef);
  const CCountry* target = board.FindCountry(toRef);
  const bool targetInterior = board.IsInterior(target, me);
  // A source with more links than the target is treated as exposed even when it is interior.
  const bool sourceInterior = board.IsInterior(source, me) &&
                              !(source && target && source->GetNumLinks(false) > target->GetNumLinks(false));
  if (targetInterior && !sourceInterior) {
    troops = 0;
  } else {
    troops -= 1;
    if (m_currentNode) {
      int ahead = 0, beyondTarget = 0;
      for (const CLocalAIPlayer_PathNode* child : m_currentNode->GetChildren()) {
        const int beyond = child->EnemyTroopsBeyond(me);
        ahead += beyond;
        if (child->GetCountry() == target) beyondTarget = beyond;
      }
      if (!sourceInterior) {
        // Six sixteenths of the surplus over the enemies ahead are free to go. With 15 troops and
        // 7 ahead, keep is 15 - 3 = 12, so up to 5 stay, capped at one more than the strongest
        // enemy neighbour.
        const int keep = troops - (((troops - ahead) * 6) >> 4);
        if (ahead < keep) troops -= std::min(keep - ahead, board.GetStrongestEnemyNeighbour(source, me) + 1);
      }
      const float ratio = ahead >= 1 ? static_cast<float>(beyondTarget) / static_cast<float>(ahead) : 1.0f;
      // With 12 troops and 6 of 8 enemies ahead lying beyond the target, 9 move; fractions are cut
      // off.
      troops = static_cast<int>(static_cast<float>(troops) * ratio);
    }
  }
  move->SetTroops(troops);
  player.SetPendingDecision(move);
  return true;
}
