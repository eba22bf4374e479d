/*
 * In network games, loads the shared seed into the engine's generator and stores its state back.
 */
#include "tools/headless_game/headless_services.h"

#include "engine/foundation/random/random.h"

void CHeadlessApplication::RestoreRandomSeed() {
  if (m_networkGame) xk_Random_SetSeed(m_sharedSeed);
}

void CHeadlessApplication::SaveRandomSeed() {
  if (m_networkGame) m_sharedSeed = static_cast<uint32_t>(xk_Random_GetSeed());
}
