/*
 * Hands out each of eight rewards at most once until Init is called again, tracking them by their
 * address in m_rewards.
 */
#include "game/rules/reward.h"

#include <algorithm>

#include "engine/foundation/random/random.h"

void CRewardPool::Init() {
  // The index equals the kind, which GetReward relies on; kinds 4 to 7 are major.
  for (int kind = 0; kind < 8; ++kind) m_rewards[kind] = CReward{kind >= 4, kind};
  m_handedOut.clear();
}

const CReward* CRewardPool::DrawReward(bool major) {
  std::vector<const CReward*> left;
  for (const CReward& reward : m_rewards) {
    if (reward.major == major && std::find(m_handedOut.begin(), m_handedOut.end(), &reward) == m_handedOut.end())
      left.push_back(&reward);
  }
  if (left.empty()) return nullptr;
  const CReward* reward = left[xk_Random_Int(0, static_cast<int>(left.size()) - 1)];
  m_handedOut.push_back(reward);
  return reward;
}

const CReward* CRewardPool::GetReward(int kind) const { return (kind >= 0 && kind < 8) ? &m_rewards[kind] : nullptr; }
