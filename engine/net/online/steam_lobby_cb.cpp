#include "engine/net/online/steam_local.h"

#include "engine/net/net_local.h"
#include "platform/online/online_backend.h"

namespace XK {

xkSteam_LobbyCB::xkSteam_LobbyCB(SteamProviderState& state) : m_state(state), m_online(state.Online()) {
  if (!m_online) return;
  OnlineCallbacks& callbacks = m_online->Callbacks();
  // Connection failures are left to the session layer's time-outs.
  m_handles[0] = callbacks.RegisterCallback(OnlineEventKind::P2PSessionConnectFail, [](const OnlineEvent&) {});
  // Only a member of this machine's lobby is accepted; anyone else's packets are dropped, so a
  // stranger cannot fill the queues (a member whose packets came before the lobby named it
  // asks again with its next packet).
  m_handles[1] = callbacks.RegisterCallback(OnlineEventKind::P2PSessionRequest, [this](const OnlineEvent& e) {
    IOnlineNetworking* net = m_state.Networking();
    if (!net) return;
    if (SteamIsLobbyMember(m_state, e.userId))
      net->AcceptP2PSessionWithUser(e.userId);
    else
      net->CloseP2PSessionWithUser(e.userId);
  });
  m_handles[2] = callbacks.RegisterCallback(OnlineEventKind::GameLobbyJoinRequested,
                                            [this](const OnlineEvent& e) { SteamOnJoinRequested(m_state, e); });
  m_handles[3] = callbacks.RegisterCallback(OnlineEventKind::LobbyDataUpdate,
                                            [this](const OnlineEvent&) { NetTrace(m_state.ctx, 2, "Lobby data update!"); });
}

xkSteam_LobbyCB::~xkSteam_LobbyCB() {
  lobbyEnter.Cancel();
  lobbyMatchList.Cancel();
  lobbyCreated.Cancel();
  // Services that were replaced or stopped took their registrations with them.
  if (!m_online || (!m_state.online && xk_Online_Get() != m_online)) return;
  for (int i = 3; i >= 0; --i) m_online->Callbacks().UnregisterCallback(m_handles[i]);
}

}  // namespace XK
