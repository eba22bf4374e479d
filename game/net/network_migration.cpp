// The network game's side of host migration: a client that lost its host starts one when the
// session allows it, the update steps it, and its end either lets the game carry on under the
// new host (which takes over the old host's computer seats; the machines catch up with each
// other's copies of the old host's decisions, then send their unconfirmed ones again) or ends
// the game.

#include <cstdio>
#include <string>
#include <utility>

#include "engine/foundation/log/log.h"
#include "engine/net/data_dist.h"
#include "engine/net/migration.h"
#include "game/net/network_game.h"
#include "game/net/network_game_local.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

using namespace XK;

namespace {
// A member silent for longer than this is taken as lost by the game's upkeep.
constexpr uint32_t kLostMemberMs = 10000;
}  // namespace

uint32_t CNetworkGame::LostMemberSilenceMs() { return kLostMemberMs; }

bool CNetworkGame::HasHostMigrationOption() const { return xk_Mig_GetOptions(m_ctx) != 0; }

void CNetworkGame::ClearHostMigrationOptions() { xk_Mig_ClearOptions(m_ctx); }

int CNetworkGame::CountMigratingPlayers() const {
  const CGame* game = m_host->GetGame();
  if (!game) return 0;
  const int hostMember = xk_Mig_CurrentHostIndex(m_ctx);
  int count = 0;
  for (const CInGamePlayer* player : game->GetPlayers()) {
    const CSessionPlayer* seat = player->GetSessionPlayer();
    if (!netgame::IsActivePlayer(*player) || !seat) continue;
    if (seat->IsAI() || seat->member != hostMember) ++count;
  }
  return count;
}

bool CNetworkGame::StartHostMigration() {
  if (!xk_Mig_IsAllowed(m_ctx, true) || m_host->GetLeaveReason() != kExitNone || CountMigratingPlayers() <= 1) return false;
  m_hostLeftInGame = true;
  m_hostMigrating = true;
  xk_Mig_Start(m_ctx);
  return true;
}

void CNetworkGame::UpdateMigration() {
  if (int e = xk_Mig_Update(m_ctx)) std::fprintf(stderr, "NET: [game] leaving after a failed host migration gave %d\n", e);
}

void CNetworkGame::CancelHostMigration() {
  if (!m_hostMigrating) return;
  // The reason is set first: the failed migration's own reason (16) does not replace it. The
  // next update runs the failure (this machine leaves the session).
  m_host->SetExitReason(kExitMigrationCancelled);
  m_arbitrationActive = false;
  xk_Mig_Cancel(m_ctx);
}

void CNetworkGame::OnMigrationStarted() {
  if (m_host->GetLeaveReason() != kExitNone) {
    // The game is being left anyway: no migration, and nothing waits for one.
    xk_Mig_Reset(m_ctx);
    m_hostMigrating = false;
    m_hostLeftInGame = false;
    return;
  }
  m_hostMigrating = true;
  ResetCatchUp();
  if (const NetMember* oldHost = xk_DD_HostMember(m_ctx)) {
    for (const CSessionPlayer* seat : m_host->GetSessionPlayers()) {
      if (seat->member != oldHost->index || seat->IsAI()) continue;
      SaveDeparture(*seat);
      break;
    }
  }
  xk_Log_Printf("NET: the host is gone (%s); choosing a new host\n", m_SavedMessage.c_str());
  m_host->CallScript("make_migration_dialog", m_SavedMessage.c_str());
}

void CNetworkGame::SaveDeparture(const CSessionPlayer& seat) {
  m_SavedMessage = netgame::DepartureText(seat);
  m_SavedName = seat.name;
}

void CNetworkGame::TellSavedDeparture() {
  const std::string text = std::exchange(m_SavedMessage, {});
  const std::string name = std::exchange(m_SavedName, {});
  const CGame* game = m_host->GetGame();
  if (text.empty() || m_host->GetLeaveReason() != kExitNone || (game && game->IsFinished())) return;
  m_host->CallScript("close_migration_dialog", nullptr);
  m_host->ShowMessage(text.c_str(), name.c_str());
}

void CNetworkGame::OnMigrationEnded() {
  m_hostMigrating = false;
  if (xk_Mig_GetState(m_ctx) != XK_MSTATE_MIGRATION_SUCCESSFUL) {
    xk_Log_Printf("NET: no new host could be had; the game ends\n");
    m_arbitrationActive = false;
    m_host->SetExitReason(kExitMigrationEnded);
    m_host->CallScript("migration_dialog_change_text", "NET_LOST_SESSION");
    m_SavedMessage.clear();
    m_SavedName.clear();
    m_hostLeftInGame = false;
    return;
  }
  // The survivors agree on the old host's decisions before anything new is applied; the
  // unconfirmed decisions are submitted again once they do (network_catch_up.cpp).
  BeginCatchUp();
  if (IsHost())
    for (CSessionPlayer* seat : m_host->GetSessionPlayers())
      if (seat->type == PLAYERTYPE_REMOTE_AI) m_host->TakeOverComputerSeat(*seat);
  // The seats of the machine that hosted (its member is gone) now belong to the new host's.
  if (const NetMember* host = xk_DD_HostMember(m_ctx)) {
    for (CSessionPlayer* seat : m_host->GetSessionPlayers()) {
      if (seat->member < 0) continue;
      NetPlayer* player = nullptr;
      const bool known = seat->netPlayerIndex >= 0 && xk_DD_FindPlayer(m_ctx, seat->netPlayerIndex, &player) == 0 && player->member;
      const NetMember* owner = known ? player->member : xk_DD_FindMemberByIndex(m_ctx, static_cast<uint32_t>(seat->member));
      if (!owner || owner == host) seat->member = host->index;
    }
  }
  m_hostLeftInGame = false;
  xk_Log_Printf("NET: member %d hosts the game now%s\n", GetHostMemberId(), IsHost() ? " (this machine)" : "");
  xk_Mig_End(m_ctx);
  TellSavedDeparture();
}
