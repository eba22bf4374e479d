/*
 * Supplies the shell's blocking wait and the local application's rule for competing exit reasons.
 */
#include "game/rules/game_services.h"

#include <chrono>
#include <thread>

void IGameApplication::Wait(float seconds) {
  if (seconds > 0.0f) std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
}

void CLocalGameApplication::SetExitReason(int reason) {
  // A later quit replaces even a pending forced leave.
  if (m_leaveReason == kExitNone || reason == kExitQuit || reason == kExitForcedLeave) m_leaveReason = reason;
}
