// Invitations: a lobby named by the online services' overlay or by "+connect_lobby" becomes a
// session record the application joins once the lobby's data has arrived (at most 5 s after the
// request for it went out).

#include "engine/net/data_dist.h"
#include "engine/net/online/steam_provider.h"
#include "engine/net/session.h"
#include "game/net/network_game.h"

using namespace XK;

namespace {
constexpr int32_t kInviteWaitMs = 5000;
// A frame longer than the wait (a slow machine loading its menus) must not end it before the
// answer that arrived meanwhile has been taken: the wait also lasts this many updates.
constexpr int kInviteWaitUpdates = 10;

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
  // The lobby's data is asked for by the updates, on the main thread: the command line's
  // lobby arrives while the data thread makes this object, before the services are pumped.
  m_inviteRequest = InviteRequest::NotTried;
  m_doingInvite = true;
}

void CNetworkGame::DeclineInvitation() {
  m_doingInvite = false;
  m_inviteReady = false;
  m_InviteSessions.reset();
  m_InviteLobby = 0;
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
  if (m_inviteRequest != InviteRequest::Sent) {
    // A request the services cannot send yet (still logging on) is tried each update; the wait
    // counts from the first try, then afresh from the request that went out.
    const bool sent = xk_Steam_RequestLobbyData(m_ctx, m_InviteLobby);
    if (sent || m_inviteRequest == InviteRequest::NotTried) {
      m_inviteRequest = sent ? InviteRequest::Sent : InviteRequest::Unsent;
      m_inviteStartTime = now;
      m_inviteUpdates = 0;
      return;
    }
  }
  if (++m_inviteUpdates <= kInviteWaitUpdates || now - m_inviteStartTime <= kInviteWaitMs) return;
  m_inviteReady = false;
  m_doingInvite = false;
  m_host->ShowMessage("MP_LOBBY_NOT_EXIST");
  m_InviteLobby = 0;
}
