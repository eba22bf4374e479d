#pragma once
// CGameObjectives: the game's objectives, made from the pools and picks the objectives files
// gave (CObjectiveList), and the active objectives chosen among the picks. An objective's index
// in the active list is the index decisions, players and the HUD use. The pools own the
// objectives; the picks and the active list refer to them.

#include <functional>
#include <memory>
#include <vector>

#include "game/rules/objective.h"
#include "game/rules/reward.h"

class CBoard;
class CInGamePlayer;

class CGameObjectives {
public:
  // Makes the game's objectives from the loaded pools, picks and class counts.
  void Fill(const CObjectiveList& files);
  // Adds an objective to the pool of its class.
  void AddToPool(std::unique_ptr<CGame_Objective> objective);
  CGame_Objective* FindMinorById(int id) const;
  CGame_Objective* FindMajorById(int id) const;
  // Adds a pooled objective to the map's picks of its class.
  void AddPick(CGame_Objective* objective);
  // How many minor and major objectives a game activates.
  void SetCounts(int minor, int major) {
    m_minorCount = minor;
    m_majorCount = major;
  }
  int GetMinorCount() const { return m_minorCount; }
  int GetMajorCount() const { return m_majorCount; }

  // Chooses the active objectives for n players: the eligible picks that `excluded` (when given)
  // does not leave out, shuffled per class, taken up to the class counts.
  void SelectActiveObjectives(int players, const std::function<bool(const CGame_Objective&)>& excluded = nullptr);
  void AssignRewards(CRewardPool& pool);
  // Rebuilds the host's choice on a client: the pick with that id gets the reward of that kind.
  void ActivateObjective(int id, const CRewardPool& pool, int rewardKind);
  // The pick ActivateObjective would take for that id; null when the map has none.
  CGame_Objective* FindPick(int id) const;
  void ClearActive() { m_active.clear(); }

  int GetActiveCount() const { return static_cast<int>(m_active.size()); }
  CGame_Objective& GetActive(int index) const { return *m_active.at(index); }
  // Active objectives achieved by the player.
  int CountPlayerObjectives(const CInGamePlayer& player) const;
  // Indices of the unachieved active objectives the player meets (or that are forced).
  std::vector<int> GetNewlyMetObjectives(const CInGamePlayer& player, const CBoard& board) const;

private:
  std::vector<std::unique_ptr<CGame_Objective>> m_minorPool;
  std::vector<std::unique_ptr<CGame_Objective>> m_majorPool;
  std::vector<CGame_Objective*> m_minorPicks;
  std::vector<CGame_Objective*> m_majorPicks;
  std::vector<CGame_Objective*> m_active;
  int m_minorCount = 0;
  int m_majorCount = 0;
};
