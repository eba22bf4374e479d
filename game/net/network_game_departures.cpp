// What a machine does when another machine's players leave the session: the players of a
// machine that left are handed to the host (the session's player-transferred notification) and
// their humans to the computer, and the players the host destroys when it closes the session
// are announced by name.

#include "engine/net/data_dist.h"
#include "game/net/network_game.h"
#include "game/net/network_game_local.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

using namespace netgame;

void CNetworkGame::OnSeatTransferred(int netPlayer, bool hostOwned) {
  CSessionPlayer* seat = FindSessionPlayer(netPlayer);
  if (!seat) return;
  const int screen = m_host->GetScreenMode();
  if (screen == kModeLoading) {
    seat->droppedWhileLoading = true;
    return;
  }
  const int reason = m_host->GetLeaveReason();
  const CGame* game = m_host->GetGame();
  const bool remoteHuman = seat->type == PLAYERTYPE_REMOTE_HUMAN;
  if (remoteHuman && screen != kModeFrontEnd && reason == kExitNone && !(game && game->IsFinished())) {
    if (hostOwned && reason != kExitSessionClosed)
      SaveDeparture(*seat);
    else if (!m_hostMigrating)
      m_host->ShowMessage(DepartureText(*seat), seat->name.c_str());
  }
  // A human who leaves a game being played is handed to the computer; every other seat goes with
  // its network player (a guest who leaves the lobby is gone from every lobby at once).
  const bool playing = screen == kModeInGame || screen == kModeWaitBeginPlay || screen == kModePaused;
  if (playing && reason == kExitNone && remoteHuman) {
    HandToComputer(*seat);
  } else if (!m_hostMigrating && screen != kModeGameOver) {
    DestroyNetPlayer(netPlayer);
  }
}

const char* netgame::DepartureText(const CSessionPlayer& seat) {
  return seat.disconnected ? "NET_PLAYER_DISCONNECTED" : "NET_PLAYER_LEFT";
}

void CNetworkGame::HandToComputer(CSessionPlayer& seat) {
  m_host->TransferToAI(seat);
  CGame* game = m_host->GetGame();
  if (game && seat.inGamePlayer && seat.inGamePlayer->GetFinishingPlace() < 0) game->AssignFinishingPlace(seat.inGamePlayer);
}

void CNetworkGame::TransferDroppedPlayer() {
  m_netState = NETSTATE_LOADED;
  const int screen = m_host->GetScreenMode();
  const bool playing = screen == kModeInGame || screen == kModeLoading || screen == kModeWaitBeginPlay || screen == kModePaused;
  if (!playing || m_host->GetLeaveReason() != kExitNone) return;
  for (CSessionPlayer* seat : m_host->GetSessionPlayers())
    if (seat->type == PLAYERTYPE_REMOTE_HUMAN && seat->droppedWhileLoading) HandToComputer(*seat);
}

void CNetworkGame::AnnounceDestroyedSeat(const CSessionPlayer& seat, bool hostOwned) const {
  const bool playingOn = seat.type == PLAYERTYPE_REMOTE_HUMAN && m_host->GetScreenMode() == kModeInGame && m_host->GetLeaveReason() == kExitNone;
  if (!playingOn && !seat.IsAI() && hostOwned && m_host->GetLeaveReason() == kExitSessionClosed && !seat.disconnected)
    m_host->ShowMessage("NET_PLAYER_LEFT", seat.name.c_str());
}

void CNetworkGame::PlaceHostsHumans() {
  CGame* game = m_host->GetGame();
  const int host = GetHostMemberId();
  if (!game || host < 0) return;
  for (CSessionPlayer* seat : m_host->GetSessionPlayers())
    if (seat->member == host && !seat->IsAI() && seat->inGamePlayer) game->AssignFinishingPlace(seat->inGamePlayer);
}

void CNetworkGame::DecideHostsLeave() {
  PlaceHostsHumans();
  DecideEnd(kExitSessionClosed);
  ApplyRatingChange();
}
