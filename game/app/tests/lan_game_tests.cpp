// A game on the local network between two real programs on one machine, each in its own window
// on its own virtual display: one hosts a World Conquest game for two through the multiplayer
// menus, the other searches, finds it and joins, and both leave the lobby again. The programs
// find each other on 127.0.0.1 (TOLMARAN_LAN_SEARCH, TOLMARAN_LAN_PORT). Shots of the lobbies
// stay in "lan_game_shots/" beside the test program, to be looked at.
#include "game/app/tests/network_program_run.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace XK::ProgramRun {
namespace {

// A UDP port on 127.0.0.1 that was free a moment ago (0 when none could be had).
int FreeLoopbackPort()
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

// From the start screen to the network menu (the multiplayer screen's row 2).
const std::string kToNetworkMenu = std::string(kToMultiplayerMenu) + "click_row multiplayer 2\nframes 6\n";

// The two programs run their scripts side by side, the host on `port`; the shots are kept under
// the test's name.
void RunBoth(NetworkMachine& host, const std::string& hostScript, NetworkMachine& client, const std::string& clientScript,
             int port, RunResult* hosted, RunResult* joined)
{
  const std::string search = "TOLMARAN_LAN_SEARCH=127.0.0.1:" + std::to_string(port);
  RunSideBySide([&] { return host.Run(hostScript, search + " TOLMARAN_LAN_PORT=" + std::to_string(port)); },
                [&] { return client.Run(clientScript, search + " TOLMARAN_LAN_PORT=0"); }, hosted, joined);
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  host.KeepShots(fs::path("lan_game_shots") / test / "host");
  client.KeepShots(fs::path("lan_game_shots") / test / "client");
}

// The host's way to its lobby: "Host a Game", then "Create Game" with the default settings.
std::string HostToLobby(const NetworkMachine& host)
{
  return kToNetworkMenu + "click_row mp_lan 1\nframes 6\n" + host.Shot("host.png") + "click_row mp_host 5\nframes 10\n";
}

// The client's way to the host's lobby: "Find Games" once the host has had time to create its
// game, then the first game found.
std::string ClientToLobby(const NetworkMachine& client)
{
  return kToNetworkMenu + "wait 15000\nclick_row mp_lan 2\nwait 8000\n" + client.Shot("search.png") +
         "click_row mp_search 1\nwait 8000\n" + client.Shot("lobby.png");
}

// The lobby of both lists the two players; the client leaves first, then the host: both are
// back at the network menu with no script error.
TEST(LanLobby, AHostedGameIsFoundJoinedAndLeft)
{
  NetworkMachine host, client;
  if (host.display.Name().empty() || client.display.Name().empty())
    GTEST_SKIP() << "Xvfb cannot be started";
  const int port = FreeLoopbackPort();
  ASSERT_NE(port, 0);
  const std::string hostScript = HostToLobby(host) + "wait 30000\n" + host.Shot("lobby.png") + "wait 10000\n" +
                                 host.Shot("left_alone.png") + "click_row mp_lobby 11\nframes 10\n" + host.Shot("left.png") + "quit\n";
  const std::string clientScript = ClientToLobby(client) + "click_row mp_lobby 11\nframes 10\n" + client.Shot("left.png") + "quit\n";
  RunResult hosted, joined;
  RunBoth(host, hostScript, client, clientScript, port, &hosted, &joined);

  EXPECT_EQ(hosted.status, 0) << hosted.out;
  EXPECT_EQ(joined.status, 0) << joined.out;
  for (const NetworkMachine* machine : {&host, &client}) {
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "");
    for (const char* shot : {"lobby.png", "left.png"})
      EXPECT_TRUE(fs::exists(machine->dir.Path() / shot)) << shot;
  }
  for (const NetworkMachine* machine : {&host, &client})
    ExpectTwoSeats(machine->dir.Path() / "lobby.png");
}

} // namespace
} // namespace XK::ProgramRun
