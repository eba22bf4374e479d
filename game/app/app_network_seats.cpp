// The network game's answers to the session list.

#include "game/app/app_network_seats.h"

#include "engine/menu/menu_handle.h"
#include "game/session/player_session_manager.h"
#include "game/session/session_player.h"
#include "game/net/network_game.h"

// Passes the session list's questions and messages on to the one network game and keeps no state
// of its own. The seat list is read only when local players are set up.
bool CAppNetworkSeats::IsSessionAvailable() const { return m_network.IsSessionAvailable(); }

bool CAppNetworkSeats::IsHost() const { return m_network.IsHost(); }

bool CAppNetworkSeats::IsClient() const { return m_network.IsClient(); }

// Nothing here tests whether a seat is local or already has a network player: each entry found is
// handed on, and an index without an entry is skipped.
void CAppNetworkSeats::SetupLocalPlayers() {
  for (int i = 0; i < m_seats.GetPlayerCount(); ++i)
    if (CSessionPlayerEntry* entry = m_seats.GetPlayer(i)) m_network.SetupLocalPlayers(*entry);
}

void CAppNetworkSeats::DetachNetPlayer(CSessionPlayerEntry& entry) { m_network.DetachNetPlayer(entry); }

// The entry is dropped, so the network game is not told whose status prompted the call.
void CAppNetworkSeats::SendStatus(const CSessionPlayerEntry&) { m_network.SendStatus(); }

void CAppNetworkSeats::SendRealFaction(const CSessionPlayerEntry& entry) { m_network.SendRealFaction(entry); }

void CAppNetworkSeats::SendPlayerInfoTo(CSessionPlayerEntry& entry) { m_network.SendPlayerInfoTo(entry, nullptr); }

void CAppNetworkSeats::SendPlayerInfo(const CSessionPlayerEntry& entry, int faction) { m_network.SendPlayerInfo(entry, faction); }

void CAppNetworkSeats::SendPlayerValue(const CSessionPlayerEntry& entry, int value) { m_network.SendPlayerValue(entry, value); }

// The caller's text is dropped too.
void CAppNetworkSeats::WriteSessionSettings(const std::string&) { m_network.UpdateSessionSettings(); }

void CAppNetworkSeats::RefreshMenus() { XK::xk_MenuHandle_Refresh(XK::xk_MenuHandle_GetMain()); }
