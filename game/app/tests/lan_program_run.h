#pragma once
// Real programs on one machine in a game on the local network: each in its own window on its own
// virtual display, finding each other on 127.0.0.1 (TOLMARAN_LAN_SEARCH, TOLMARAN_LAN_PORT); the
// host's and the client's ways into a lobby and into a game.

#include "game/app/tests/network_program_run.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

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

// The two programs run their scripts side by side with their environments and switches; the
// shots are kept under the test's name.
inline void RunBoth(NetworkMachine& host, const std::string& hostScript, const std::string& hostEnvironment, NetworkMachine& client,
             const std::string& clientScript, const std::string& clientEnvironment, RunResult* hosted, RunResult* joined,
             const std::string& hostSwitches = "", const std::string& clientSwitches = "")
{
  RunSideBySide([&] { return host.Run(hostScript, hostEnvironment, hostSwitches); },
                [&] { return client.Run(clientScript, clientEnvironment, clientSwitches); }, hosted, joined);
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  host.KeepShots(fs::path("lan_game_shots") / test / "host");
  client.KeepShots(fs::path("lan_game_shots") / test / "client");
}

// The same on the local network, the host on `port`.
inline void RunBoth(NetworkMachine& host, const std::string& hostScript, NetworkMachine& client, const std::string& clientScript, int port,
             RunResult* hosted, RunResult* joined)
{
  RunBoth(host, hostScript, LanHost(port), client, clientScript, LanSeeker(port), hosted, joined);
}

// Two machines on the local network, as every test here sets them up: the host ("Hostess") and
// the client ("Guest"), each on a virtual display of its own in the small window (the software
// rasteriser draws it the faster), and a port on 127.0.0.1 that the host's games take and the
// client's search asks. A test of one machine leaves the other idle; a test may rename a persona
// before the programs start.
class LanMachines : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (host.display.Name().empty() || client.display.Name().empty())
      GTEST_FAIL() << "Xvfb cannot be started: " << host.display.Why() << " " << client.display.Why();
    // A port another test took between the check and the host's bind shows as a failed search;
    // none free at all is a failure here, never a skip.
    port = FreeLoopbackPort();
    ASSERT_NE(port, 0) << "no free UDP port on 127.0.0.1";
    for (NetworkMachine* machine : {&host, &client})
      machine->SmallWindow();
  }
  // The environments of the host (its games on the port) and of a searching machine.
  std::string HostEnvironment() const { return LanHost(port); }
  std::string SeekerEnvironment() const { return LanSeeker(port); }
  // The two programs side by side on the port.
  void RunBoth(const std::string& hostScript, const std::string& clientScript, RunResult* hosted, RunResult* joined)
  {
    XK::ProgramRun::RunBoth(host, hostScript, client, clientScript, port, hosted, joined);
  }
  // The same, each program ending cleanly (status 0) with no script error.
  void RunBothCleanly(const std::string& hostScript, const std::string& clientScript, RunResult* hosted, RunResult* joined)
  {
    RunBoth(hostScript, clientScript, hosted, joined);
    EXPECT_EQ(hosted->status, 0) << hosted->out;
    EXPECT_EQ(joined->status, 0) << joined->out;
    for (const NetworkMachine* machine : {&host, &client})
      EXPECT_EQ(ScriptProblems(machine->UserDir()), "") << machine->persona;
  }

  NetworkMachine host{"Hostess"};
  NetworkMachine client{"Guest"};
  int port = 0;
};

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

// The duel: two seats, the duel map (the third of the maps for two) and the quick length.
inline const char* const kDuelSettings = "click_row mp_host 3\nframes 4\nclick_row mp_host 3\nframes 4\n"
                                  "click_row mp_host 4\nframes 4\nclick_row mp_host 4\nframes 4\n";

// The host's way into a duel: its lobby, the client seated there and its lobby shot taken, then
// "Start game".
inline std::string HostsTheDuel(const NetworkMachine& host, const NetworkMachine& client)
{
  return HostToLobby(host, kDuelSettings) + kSecondSeatTaken + client.WaitForShot("lobby.png") + "click_row mp_lobby 9\n";
}

// The host's way through a lobby of three seats (the second step of the seats row) with a
// computer player added once the client sits there, and the seeded start.
inline std::string HostsThreeSeatsWithAComputer(const NetworkMachine& host, const NetworkMachine& client)
{
  return HostToLobby(host, "click_row mp_host 2\nframes 4\n") + kSecondSeatTaken + client.WaitForShot("lobby.png") +
         "click_row mp_lobby 8\nwait_row mp_lobby 3 300000\nframes 10\n" + host.Shot("lobby.png") + "seed 11\nclick_row mp_lobby 9\n" +
         "wait_state 11 600000\n";
}

} // namespace XK::ProgramRun
