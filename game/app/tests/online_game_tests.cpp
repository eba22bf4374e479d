// Online games between two real programs on one machine over a hub of their own (the `hub`
// backend on 127.0.0.1), each in its own small window on its own virtual display. One hosts through
// the multiplayer screen's online row; the other finds the game through the same screens, or is
// started with the host's lobby on its command line ("+connect_lobby", an invitation) and is
// taken to the lobby at once. Shots of the lobbies stay in "online_game_shots/" beside the test
// program, to be looked at.
#include "game/app/tests/network_program_run.h"
#include "game/app/tests/program_hub.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace XK::ProgramRun {
namespace {

// From the start screen to the online menu (the multiplayer screen's row 3).
const std::string kToOnlineMenu = std::string(kToMultiplayerMenu) + "click_row multiplayer 3\nframes 6\n";

class OnlineGame : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (host.display.Name().empty() || client.display.Name().empty())
      GTEST_FAIL() << "Xvfb cannot be started: " << host.display.Why() << " " << client.display.Why();
    hub = std::make_unique<TestHub>(hubDir.Path());
    ASSERT_GT(hub->Port(), 0) << "the hub wrote no port file";
    for (const NetworkMachine* machine : {&host, &client})
      machine->SmallWindow();
  }
  // The program as online user `user` of the hub.
  RunResult Run(const NetworkMachine& machine, int user, const std::string& script, const std::string& arguments = "") const
  {
    return machine.Run(script, hub->Environment(),
                       " -online_user " + std::to_string(user) + arguments);
  }
  // The id (decimal) of the first lobby the hub lists, once one has game data; "" when none came
  // before `hostEnded` or within the host's own run limit (the host may take minutes to reach
  // its lobby on a loaded machine).
  std::string WaitForLobby(const std::atomic<bool>& hostEnded) const
  {
    const fs::path dir = hubDir.Path();
    const std::string command = std::string(XK_HUB_PROGRAM) + " control lobbies --port-file '" + (dir / "port").string() +
                                "' --data-dir '" + (dir / "data").string() + "' 2>&1";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(host.seconds);
    while (!hostEnded && std::chrono::steady_clock::now() < end) {
      std::string out;
      if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
          out += buffer;
        pclose(pipe);
      }
      unsigned long long id = 0;
      if (std::sscanf(out.c_str(), "lobby %llx", &id) == 1 && out.find("GAME_VARIANT=") != std::string::npos)
        return std::to_string(id);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return {};
  }
  void KeepShots() const
  {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    host.KeepShots(fs::path("online_game_shots") / test / "host");
    client.KeepShots(fs::path("online_game_shots") / test / "client");
  }
  void ExpectBothInTheLobby(const RunResult& hosted, const RunResult& joined) const
  {
    for (const auto& [machine, run] : {std::pair{&host, &hosted}, std::pair{&client, &joined}}) {
      ExpectRanOnTheHub(*run, machine->UserDir());
      ExpectTwoSeats(machine->dir.Path() / "lobby.png");
    }
  }

  XK::Test::TempDir hubDir;
  std::unique_ptr<TestHub> hub;
  NetworkMachine host, client;
};

// The host's way to its lobby: the online menu's "Host a Game", then "Create Game" with the
// default settings (a player match), "hosted.png" once the lobby is open; once the other program
// sits there and has taken its own lobby shot, the host takes "lobby.png" and quits.
std::string OnlineHostToLobby(const NetworkMachine& host, const NetworkMachine& client)
{
  return kToOnlineMenu + host.Shot("online.png") + "click_row mp_online 1\nframes 6\nclick_row mp_host_online 6\n" + kLobbyOpen +
         host.Shot("hosted.png") + kSecondSeatTaken + client.WaitForShot("lobby.png") + host.Shot("lobby.png") + "quit\n";
}

// The online menu's "Find Games" lists the hosted game; the first one found is joined.
TEST_F(OnlineGame, AGameHostedOnlineIsFoundAndJoined)
{
  const std::string clientScript = kToOnlineMenu + host.WaitForShot("hosted.png") + "click_row mp_online 2\n" + kGameFound +
                                   client.Shot("search.png") + "click_row mp_search 1\n" + kSecondSeatTaken + client.Shot("lobby.png") +
                                   host.WaitForShot("lobby.png") + "quit\n";
  RunResult hosted, joined;
  RunSideBySide([&] { return Run(host, 1, OnlineHostToLobby(host, client)); }, [&] { return Run(client, 2, clientScript); }, &hosted,
                &joined);
  KeepShots();
  ExpectBothInTheLobby(hosted, joined);
  EXPECT_TRUE(fs::exists(client.dir.Path() / "search.png"));
}

// A program started with the hosted lobby on its command line signs in, shows the joining screen
// over the online menu and reaches the lobby without a key pressed.
TEST_F(OnlineGame, AProgramStartedWithTheLobbyOnItsCommandLineJoinsIt)
{
  RunResult hosted, joined;
  std::atomic<bool> hostEnded = false;
  std::string lobby;
  // The other program starts once the hub lists the lobby, and only then; each stays until the
  // other has taken its lobby shot.
  RunSideBySide(
      [&] {
        const RunResult run = Run(host, 1, OnlineHostToLobby(host, client));
        hostEnded = true;
        return run;
      },
      [&] {
        lobby = WaitForLobby(hostEnded);
        if (lobby.empty())
          return RunResult{};
        const std::string script = std::string("pacing 0\nwait_state 5 300000\n") + kSecondSeatTaken + client.Shot("lobby.png") +
                                   host.WaitForShot("lobby.png") + "quit\n";
        return Run(client, 2, script, " +connect_lobby " + lobby);
      },
      &hosted, &joined);
  KeepShots();
  ASSERT_NE(lobby, "") << "the hub listed no lobby of the host's while the host ran\n" << hosted.out;
  ExpectBothInTheLobby(hosted, joined);
}

} // namespace
} // namespace XK::ProgramRun
