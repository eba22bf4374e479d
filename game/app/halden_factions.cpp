// The lobby's faction services: the front end's faction choice and arrows, and the moves the
// host makes and tells every member of the session about.
#include "game/app/halden.h"

#include "engine/input/control_wrapper.h"

void CHalden::SetPlayerFaction(CSessionPlayerEntry* player, int direction)
{
  if (!player)
    return;
  m_sessionPlayers.CycleFaction(player, direction);
  if (IsHost())
    SendPlayerInfoTo(*player);
  RefreshMenus();
}

void CHalden::SwapPlayerFactions(CSessionPlayerEntry* player, int faction)
{
  if (!player)
    return;
  CSessionPlayerEntry* holder = m_sessionPlayers.FindPlayerByFaction(faction);
  if (holder && holder != player) {
    holder->SetFaction(player->GetLobbyFaction());
    SendPlayerInfoTo(*holder);
  }
  player->SetFaction(faction);
  SendPlayerInfoTo(*player);
  RefreshMenus();
}

void CHalden::RequestFactionSwap(int faction)
{
  CSessionPlayerEntry* player = m_sessionPlayers.GetFirstLocalHuman();
  if (!player)
    return;
  if (IsClient())
    SendPlayerInfo(*player, faction);
  else
    SwapPlayerFactions(player, faction);
}

int CHalden::GetLastInputController() const
{
  return XK::xk_ControlWrapper_GetActiveController();
}

void CHalden::RequestFactionCycle(int playerIndex, int direction)
{
  CSessionPlayerEntry* player = m_sessionPlayers.GetPlayer(playerIndex);
  if (!player)
    return;
  if (IsClient()) {
    SendPlayerValue(*player, m_sessionPlayers.NextAvailableFaction(player->GetLobbyFaction(), direction));
    return;
  }
  // Offline a controller may change only its own seat; computer seats are anyone's.
  const bool computer = player->IsAI() && player->IsLocal();
  if (!IsSessionAvailable() && !computer && player->controller != GetLastInputController())
    return;
  SetPlayerFaction(player, direction);
}
