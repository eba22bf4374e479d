// Invitations: a lobby named by the online services' overlay or by "+connect_lobby" becomes a
// session record the application joins once the lobby's data has arrived (at most 5 s).

#include "engine/net/data_dist.h"
#include "engine/net/online/steam_provider.h"
#include "engine/net/session.h"
#include "game/net/network_game.h"

using namespace XK;

namespace {
constexpr int32_t kInviteWaitMs = 5000;

// The provider's hook has no context: the invitation goes to the program's network game.
void OnInvite(uint64_t lobbyId) {
  if (CNetworkGame* game = CNetworkGame::GetInstance()) game->OnLobbyInvite(lobbyId);
}
}  // namespace

void CNetworkGame::InstallInviteHook() {
  if (xk_Steam_ProviderInstalled(m_ctx)) xk_Steam_InstallLobbyInviteHook(m_ctx, OnInvite);
}

void CNetworkGame::OnLobbyInvite(uint64_t lobbyId) {
  if (lobbyId == 0) return;
  if (lobbyId == m_InviteLobby) {
    if (!IsSessionAvailable()) m_doingInvite = true;
    return;
  }
  m_InviteSessions.reset();
  m_inviteReady = false;
  m_InviteLobby = lobbyId;
  // The lobby's data is asked for by the next update, on the main thread: the command line's
  // lobby arrives while the data thread makes this object.
  m_inviteDataAsked = false;
  m_doingInvite = true;
}

void CNetworkGame::UpdateInvite() {
  if (!m_doingInvite || IsSessionAvailable() || m_inviteReady) return;
  const int32_t now = m_host->GetMilliseconds();
  NetworkSession record{};
  if (m_InviteLobby != 0 && xk_Steam_InvitedSession(m_ctx, m_InviteLobby, &record)) {
    m_InviteSessions = std::make_unique<NetworkSession>(record);
    m_inviteReady = true;
    return;
  }
  if (!m_inviteDataAsked) {
    m_inviteDataAsked = true;
    m_inviteStartTime = now;
    if (m_InviteLobby != 0) xk_Steam_RequestLobbyData(m_ctx, m_InviteLobby);
    return;
  }
  if (now - m_inviteStartTime <= kInviteWaitMs) return;
  m_inviteReady = false;
  m_doingInvite = false;
  m_host->ShowMessage("MP_LOBBY_NOT_EXIST");
  m_InviteLobby = 0;
}
