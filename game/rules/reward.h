#pragma once
// Rewards: the lasting ability an objective gives the player who claims it. Eight kinds, one of
// each per game: 0 airfield, 1 move before attacking, 2 second move, 3 a card every turn (minor);
// 4 airfield, 5 extra attack die, 6 extra defence die, 7 two more troops a turn (major).

#include <vector>

struct CReward {
  bool major = false;
  int kind = 0;
};

class CRewardPool {
public:
  // Makes the eight rewards and forgets those handed out.
  void Init();
  // A reward of the class not yet handed out, drawn at random (none when all are out).
  const CReward* DrawReward(bool major);
  const CReward* GetReward(int kind) const;
  const std::vector<const CReward*>& GetHandedOut() const { return m_handedOut; }

private:
  CReward m_rewards[8];
  std::vector<const CReward*> m_handedOut;
};
