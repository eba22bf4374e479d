#include "game/rules/game_services.h"

void CLocalGameApplication::SetExitReason(int reason) {
  if (m_leaveReason == 0 || reason == 5 || reason == 10) m_leaveReason = reason;
}
