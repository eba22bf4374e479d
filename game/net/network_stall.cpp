// The stall watch: a running game in which no decision moves for a long time says so.
#include "game/net/network_game.h"

#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/game_session.h"

void CNetworkGame::UpdateStallWatch() {
  CGame* game = m_host->GetGame();
  const int32_t now = m_host->GetMilliseconds();
  const uint32_t count = game ? game->GetRelayCount() : 0;
  // Each of these restarts the wait: a decision relayed since the last call, a game not in play,
  // or a clock that went back, which would make the elapsed time below negative.
  if (m_netState != NETSTATE_IN_GAME || !game || game->IsFinished() || count != m_progressCount ||
      now < m_progressTime) {
    m_progressCount = count;
    m_progressTime = now;
    m_stallShown = false;
    return;
  }
  // One message per stall: the flag holds until the watch restarts above.
  if (m_stallShown || now - m_progressTime < kStalledGameMs || m_host->GetLeaveReason() != kExitNone) return;
  m_stallShown = true;
  const CInGamePlayer* current = game->GetCurrentPlayer();
  const CSessionPlayer* seat = current ? current->GetSessionPlayer() : nullptr;
  m_host->ShowMessage("NET_GAME_STALLED", seat ? seat->name.c_str() : "");
}
