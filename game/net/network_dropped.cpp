// A machine the others dropped learns it and leaves its game, instead of playing on alone.
//
// A machine whose process stood still past the others' silence bound (stopped, a frame blocked on
// a starved display, a laptop asleep) is dropped by them: the host takes its players away, or the
// clients choose a new host without it. On waking it hears from no one and would in turn drop
// every other machine and play a game of its own, with its own winner. Two things tell it:
// - the survivors answer its datagrams with "xkNmNalRemoved" (engine/net/session_removed.cpp);
// - when nobody is left to answer (a duel's other side ended its game and left), its own stall
//   tells: it stood still past the bound itself, and then lost every other machine without
//   having heard from it since. The others had every reason to drop it first.
// Either way its game ends as a leave by its player ("NET_DROPPED_FROM_GAME"): ranked below
// whoever stays, never the winner, its rating moved as a leave moves it.
//
// The engine's own frame time never counts as the others' silence: the frame clock takes a
// frame longer than a hitch (500 ms) as an average frame, and the update reads every waiting
// datagram (resetting its sender's silence) before the upkeep looks at silence.

#include "engine/foundation/log/log.h"
#include "engine/net/data_dist.h"
#include "engine/net/migration.h"
#include "engine/net/session.h"
#include "game/net/network_game.h"
#include "game/net/network_game_local.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

using namespace XK;

namespace {
// Datagrams a machine's peers sent while it stood still are read as it wakes: hearing from a peer
// counts only this long after the stall ended.
constexpr int32_t kWakeReadMs = 2000;
}  // namespace

void CNetworkGame::NoteOwnStall() {
  const uint32_t now = m_ctx->clock->EngineMs();
  if (m_lastUpdateMs != 0 && m_netState == NETSTATE_IN_GAME && now - m_lastUpdateMs > LostMemberSilenceMs()) {
    m_ownStallEnd = now;
    xk_Log_Printf("NET: this machine stood still for %u ms\n", now - m_lastUpdateMs);
  }
  m_lastUpdateMs = now;
}

bool CNetworkGame::LostEveryoneAfterOwnStall(bool hostOnly) const {
  if (m_ownStallEnd == 0) return false;
  bool any = false;
  for (NetMember* m = xk_DD_FirstMember(m_ctx); m; m = xk_DD_NextMember(m)) {
    if ((m->flags & NET_MEMBER_LOCAL) || (hostOnly && m != m_ctx->hostMember)) continue;
    const bool lost = (m->flags & (NET_MEMBER_SEND_FAILED | NET_MEMBER_TIMED_OUT)) || m->silence > LostMemberSilenceMs();
    // Heard from since this machine woke: that one still counts this machine in.
    const bool heardSince = static_cast<int32_t>(m->lastHeard - m_ownStallEnd) > kWakeReadMs;
    if (!lost || heardSince) return false;
    any = true;
  }
  return any;
}

bool CNetworkGame::LeaveIfDropped() {
  int by = -1;
  const bool told = xk_Nal_WasRemoved(m_ctx, &by);
  if (!told && !LostEveryoneAfterOwnStall(!IsHost())) return false;
  if (m_droppedByOthers || m_netState != NETSTATE_IN_GAME || m_host->GetLeaveReason() != kExitNone) return m_droppedByOthers;
  m_droppedByOthers = true;
  if (told)
    xk_Log_Printf("NET: member %d says the others went on without this machine; it leaves the game\n", by);
  else
    xk_Log_Printf("NET: every other machine fell silent after this one stood still; it leaves the game\n");
  // No migration is wanted any more: this machine is the one that was lost.
  if (m_hostMigrating) {
    xk_Mig_Reset(m_ctx);
    m_hostMigrating = false;
    m_hostLeftInGame = false;
  }
  if (CGame* game = m_host->GetGame()) {
    for (CSessionPlayer* seat : m_host->GetSessionPlayers())
      if (seat->IsLocalHuman() && seat->inGamePlayer && seat->inGamePlayer->GetFinishingPlace() < 0)
        game->AssignFinishingPlace(seat->inGamePlayer);
    if (const CInGamePlayer* winner = game->GetWinner(); winner && winner->GetSessionPlayer() && winner->GetSessionPlayer()->IsLocal())
      game->SetWinner(nullptr);
  }
  ApplyRatingChange();
  m_host->SetExitReason(kExitOwnPlayerRemoved);
  return true;
}
