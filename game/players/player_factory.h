#pragma once
// CPlayerFactory: makes the in-game players of the seats that live above the rules: a local
// human seat gets a CLocalHumanPlayer, a local computer seat a CLocalAIPlayer whose weights come
// from the weights file (by default the game's; a seat may be given a file of its own).

#include <map>
#include <string>

#include "game/rules/game.h"

class CPlayerFactory : public IPlayerFactory {
public:
  CInGamePlayer* CreateLocalHuman(CSessionPlayer* session, CGame* game) override;
  CInGamePlayer* CreateLocalAI(CSessionPlayer* session, CGame* game) override;

  void SetWeightsFile(std::string file) { m_weightsFile = std::move(file); }
  // The weights file of the computer seat with that faction.
  void SetWeightsFileFor(int faction, std::string file) { m_seatWeights[faction] = std::move(file); }

private:
  std::string m_weightsFile;
  std::map<int, std::string> m_seatWeights;
};
