/*
 * Turns loaded objective records into the set a game is played for, then reports which of them a
 * player has met or achieved. Filling comes first, because selection and activation look only at
 * the picks. The active list is then either selected at random and given drawn rewards, or rebuilt
 * id by id; the counting and testing methods walk that list.
 */
#include "game/rules/game_objectives.h"

#include <algorithm>
#include <utility>

#include "engine/foundation/random/random.h"
#include "game/rules/in_game_player.h"

namespace {
CGame_Objective* FindById(const std::vector<std::unique_ptr<CGame_Objective>>& pool, int id) {
  for (const auto& objective : pool)
    if (objective->GetId() == id) return objective.get();
  return nullptr;
}
}  // namespace

void CGameObjectives::Fill(const CObjectiveList& files) {
  // Pools are filled before picks, since a pick is resolved by id to an objective already pooled.
  for (const auto* pool : {&files.GetMinorPool(), &files.GetMajorPool()})
    for (const auto& record : *pool) AddToPool(CGame_Objective::Create(*record));
  for (const auto* picks : {&files.GetMinorPicks(), &files.GetMajorPicks()}) {
    for (const CObjectiveRecord* record : *picks) {
      CGame_Objective* objective = record->major ? FindMajorById(record->id) : FindMinorById(record->id);
      // The range is set on the shared pooled object, so if an id is picked twice the later
      // record's range holds for both.
      if (objective) objective->SetPlayerRange(record->minPlayers, record->maxPlayers);
      AddPick(objective);
    }
  }
  SetCounts(files.GetMinorCount(), files.GetMajorCount());
}

void CGameObjectives::AddToPool(std::unique_ptr<CGame_Objective> objective) {
  if (!objective) return;
  (objective->IsMajor() ? m_majorPool : m_minorPool).push_back(std::move(objective));
}

CGame_Objective* CGameObjectives::FindMinorById(int id) const { return FindById(m_minorPool, id); }
CGame_Objective* CGameObjectives::FindMajorById(int id) const { return FindById(m_majorPool, id); }

void CGameObjectives::AddPick(CGame_Objective* objective) {
  if (objective) (objective->IsMajor() ? m_majorPicks : m_minorPicks).push_back(objective);
}

void CGameObjectives::SelectActiveObjectives(int players, const std::function<bool(const CGame_Objective&)>& excluded) {
  const auto takes = [&](const CGame_Objective* o) { return o->IsEligible(players) && !(excluded && excluded(*o)); };
  std::vector<CGame_Objective*> work;
  for (CGame_Objective* o : m_minorPicks)
    if (takes(o)) work.push_back(o);
  const int minors = static_cast<int>(work.size());
  for (CGame_Objective* o : m_majorPicks)
    if (takes(o)) work.push_back(o);
  const int total = static_cast<int>(work.size());
  // Minors fill the front of work and majors the rest, so each shuffle stays within its class:
  // with 4 minors and 3 majors, the second loop swaps only indices 4 to 6.
  for (int m = 0; m < minors; ++m) std::swap(work[m], work[xk_Random_Int(0, minors - 1)]);
  for (int m = minors; m < total; ++m) std::swap(work[m], work[xk_Random_Int(minors, total - 1)]);

  // The stored counts themselves shrink to what is eligible: 3 wanted with 2 eligible leaves 2,
  // and a later selection starts from 2 unless SetCounts runs again.
  m_minorCount = std::min(m_minorCount, minors);
  m_majorCount = std::min(m_majorCount, total - minors);
  int takenMinor = 0;
  int takenMajor = 0;
  m_active.clear();
  for (CGame_Objective* o : work) {
    if (takenMinor >= m_minorCount && takenMajor >= m_majorCount) break;
    if (o->IsMajor() && takenMajor < m_majorCount) {
      m_active.push_back(o);
      ++takenMajor;
    } else if (!o->IsMajor() && takenMinor < m_minorCount) {
      m_active.push_back(o);
      ++takenMinor;
    }
  }
}

void CGameObjectives::AssignRewards(CRewardPool& pool) {
  for (CGame_Objective* o : m_active) o->SetReward(pool.DrawReward(o->IsMajor()));
}

CGame_Objective* CGameObjectives::FindPick(int id) const {
  for (CGame_Objective* o : m_minorPicks)
    if (o->GetId() == id) return o;
  for (CGame_Objective* o : m_majorPicks)
    if (o->GetId() == id) return o;
  return nullptr;
}

void CGameObjectives::ActivateObjective(int id, const CRewardPool& pool, int rewardKind) {
  CGame_Objective* found = FindPick(id);
  if (found == nullptr) return;
  found->SetReward(pool.GetReward(rewardKind));
  // Appends without clearing, so the order of calls sets the indices that decisions refer to.
  m_active.push_back(found);
}

int CGameObjectives::CountPlayerObjectives(const CInGamePlayer& player) const {
  int count = 0;
  for (const CGame_Objective* o : m_active)
    if (o->GetAchievedBy() == player.GetIndex()) ++count;
  return count;
}

std::vector<int> CGameObjectives::GetNewlyMetObjectives(const CInGamePlayer& player, const CBoard& board) const {
  std::vector<int> met;
  for (int i = 0; i < GetActiveCount(); ++i) {
    const CGame_Objective& o = *m_active[i];
    // Reports only: an objective keeps being returned until its achiever is set, and a forced one
    // skips the test.
    if (o.GetAchievedBy() == -1 && (o.IsForced() || o.Test(player, board))) met.push_back(i);
  }
  return met;
}
