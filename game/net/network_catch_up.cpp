// After a successful host migration the survivors bring each other up to the same decisions.
// The old host sent each decision to every member; killed in the middle of that, it leaves some
// survivors with decisions the others never got. Every machine keeps the last messages of the old
// host's numbered run (CGame::GetRelayHistory): the new host sends its copies to every client (a
// client skips the numbers it has), each client sends its copies to the new host (which applies
// and sends on the numbers it lacks) and then an end mark. Once every client's mark is in, the
// new host sends its own mark and submits what waited here; each client, on that mark, submits
// its unconfirmed decisions again. Until then a decision made on any machine waits in its game's
// queue, so nothing new comes between the old host's decisions.

#include <cstdio>

#include "engine/net/data_dist.h"
#include "game/net/network_game.h"
#include "game/net/network_game_local.h"
#include "game/rules/game.h"

using namespace XK;
using namespace netgame;

namespace {
// A member that has not sent its copies by then is no longer waited for.
constexpr uint32_t kCatchUpWaitMs = 10000;

uint32_t MemberBit(uint32_t index) { return 1u << (index & 31); }
}  // namespace

bool CNetworkGame::TakesCatchUpFrom(int member) const {
  return member >= 0 && IsHost() && (m_catchUpMembers & MemberBit(static_cast<uint32_t>(member))) != 0;
}

void CNetworkGame::BeginCatchUp() {
  ResetCatchUp();
  CGame* game = m_host->GetGame();
  if (!game) return;
  m_catchUpStart = m_ctx->clock->RealMs();
  for (const std::vector<uint8_t>& message : game->GetRelayHistory())
    if (int e = SendDecision(message)) std::fprintf(stderr, "NET: [game] a catch-up copy was not sent (%d)\n", e);
  if (!IsHost()) {
    m_awaitingCatchUp = true;
    if (int e = SendCaughtUp()) std::fprintf(stderr, "NET: [game] the catch-up mark was not sent (%d)\n", e);
    return;
  }
  for (NetMember* m = xk_DD_FirstMember(m_ctx); m; m = xk_DD_NextMember(m))
    if (!(m->flags & NET_MEMBER_LOCAL)) m_catchUpMembers |= MemberBit(m->index);
  if (m_catchUpMembers == 0) FinishCatchUp();
}

int CNetworkGame::SendCaughtUp() {
  std::vector<uint8_t> message(kDecisionHeader, 0);
  message[4] = 0xFF;
  message[5] = CGame::kCaughtUpDecisionKind;
  const int local = GetLocalMemberId();
  message[6] = static_cast<uint8_t>(local >= 0 ? local : 0xFF);
  return SendDecision(message);
}

void CNetworkGame::OnCaughtUp(const NetMember* sender) {
  if (!sender) return;
  if (IsHost()) {
    if (!(m_catchUpMembers & MemberBit(sender->index))) return;
    m_catchUpMembers &= ~MemberBit(sender->index);
    if (m_catchUpMembers == 0) FinishCatchUp();
    return;
  }
  if (!m_awaitingCatchUp || sender != xk_DD_HostMember(m_ctx)) return;
  m_awaitingCatchUp = false;
  if (CGame* game = m_host->GetGame()) game->ResubmitQueuedDecisions();
}

void CNetworkGame::ForgetCatchUpMember(const NetMember* member) {
  if (!member || !(m_catchUpMembers & MemberBit(member->index))) return;
  m_catchUpMembers &= ~MemberBit(member->index);
  if (m_catchUpMembers == 0) FinishCatchUp();
}

void CNetworkGame::UpdateCatchUp() {
  if (m_catchUpMembers == 0 && !m_awaitingCatchUp) return;
  if (m_ctx->clock->RealMs() - m_catchUpStart <= kCatchUpWaitMs) return;
  std::fprintf(stderr, "NET: [game] the catch-up after the host migration timed out\n");
  if (IsHost()) {
    FinishCatchUp();
  } else {
    m_awaitingCatchUp = false;
    if (CGame* game = m_host->GetGame()) game->ResubmitQueuedDecisions();
  }
}

void CNetworkGame::FinishCatchUp() {
  m_catchUpMembers = 0;
  if (int e = SendCaughtUp()) std::fprintf(stderr, "NET: [game] the catch-up mark was not sent (%d)\n", e);
  if (CGame* game = m_host->GetGame()) game->ResubmitQueuedDecisions();
}

void CNetworkGame::ResetCatchUp() {
  m_catchUpMembers = 0;
  m_awaitingCatchUp = false;
}
