#pragma once
// The local network's whole-program tests: the settings that make programs on one machine find
// each other on 127.0.0.1, and the menus' way of a host to its lobby and of a client to it.

#include "game/app/tests/network_program_run.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace XK::ProgramRun {

// A UDP port on 127.0.0.1 that was free a moment ago (0 when none could be had).
inline int FreeLoopbackPort()
{
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0)
    close(fd);
  return port;
}

// The settings that make two programs find each other on the local network on `port`.
inline std::string LanSearch(int port)
{
  return "TOLMARAN_LAN_SEARCH=127.0.0.1:" + std::to_string(port);
}

// The environments of a host whose games take `port` and of a machine that searches there.
inline std::string LanHost(int port)
{
  return LanSearch(port) + " TOLMARAN_LAN_PORT=" + std::to_string(port);
}
inline std::string LanSeeker(int port)
{
  return LanSearch(port) + " TOLMARAN_LAN_PORT=0";
}

// From the start screen to the network menu (the multiplayer screen's row 2).
inline const std::string kToNetworkMenu = std::string(kToMultiplayerMenu) + "click_row multiplayer 2\nframes 6\n";

// The host's way to its lobby: "Host a Game", the settings rows stepped as `steps` says, a shot
// of the settings, then "Create Game"; "hosted.png" once its lobby is open.
inline std::string HostToLobby(const NetworkMachine& host, const std::string& steps = "")
{
  return kToNetworkMenu + "click_row mp_lan 1\nframes 6\n" + steps + host.Shot("host.png") + "click_row mp_host 5\n" + kLobbyOpen +
         host.Shot("hosted.png");
}

// The client's way to the host's lobby: "Find Games" once the host's lobby is open, then the
// first game found; "lobby.png" once the lobby seats both.
inline std::string ClientToLobby(const NetworkMachine& client, const NetworkMachine& host)
{
  return kToNetworkMenu + host.WaitForShot("hosted.png") + "click_row mp_lan 2\n" + kGameFound + client.Shot("search.png") +
         "click_row mp_search 1\n" + kSecondSeatTaken + client.Shot("lobby.png");
}

} // namespace XK::ProgramRun
