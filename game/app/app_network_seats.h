#pragma once
// The network game's side of the session list: whether a session is on and which side this
// machine plays, the network players of the local seats, the lobby's faction and status
// messages, the session settings text and the menus' refresh. Main thread only.

#include "game/session/session_services.h"

class CNetworkGame;
class CPlayerSessionManager;

class CAppNetworkSeats final : public ISessionServices {
public:
  // Neither is owned; both outlive this object.
  CAppNetworkSeats(CNetworkGame& network, CPlayerSessionManager& seats) : m_network(network), m_seats(seats) {}

  bool IsSessionAvailable() const override;
  bool IsHost() const override;
  bool IsClient() const override;
  // Every local seat without a network player gets one.
  void SetupLocalPlayers() override;
  void DetachNetPlayer(CSessionPlayerEntry& entry) override;
  void SendStatus(const CSessionPlayerEntry& entry) override;
  void SendRealFaction(const CSessionPlayerEntry& entry) override;
  void SendPlayerInfoTo(CSessionPlayerEntry& entry) override;
  void SendPlayerInfo(const CSessionPlayerEntry& entry, int faction) override;
  void SendPlayerValue(const CSessionPlayerEntry& entry, int value) override;
  void WriteSessionSettings(const std::string& text) override;
  void RefreshMenus() override;

private:
  CNetworkGame& m_network;
  CPlayerSessionManager& m_seats;
};
