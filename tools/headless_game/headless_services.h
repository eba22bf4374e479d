#pragma once
// The stand-ins through which a game runs without a display: an application that keeps the exit
// reason, the pacing scale, the engine clock and the shared network seed, and a board
// presentation that shows every event at once (so none is ever pending).

#include <cstdint>

#include "game/rules/game_services.h"

class CHeadlessApplication : public CLocalGameApplication {
public:
  // In a network game the shared random steps run from this seed and store the generator's
  // state back into it, so machines that take the same steps draw the same numbers.
  void SetSharedSeed(uint32_t seed, bool networkGame) {
    m_sharedSeed = seed;
    m_networkGame = networkGame;
  }
  void RestoreRandomSeed() override;
  void SaveRandomSeed() override;

private:
  uint32_t m_sharedSeed = 1;
  bool m_networkGame = false;
};
