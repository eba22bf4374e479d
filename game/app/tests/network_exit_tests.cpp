// A network game's program ended from outside, over the local network between two real programs
// on one machine: a client whose window is destroyed under its running game, and a machine sent
// SIGTERM at its game's end screen. Each ends through its normal exit within a bound, with the
// status that says why, and its leave is told to the others. Shots stay in
// "lan_game_shots/<test>/" beside the test program, to be looked at.
#include "game/app/tests/lan_program_run.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>

namespace XK::ProgramRun {
namespace NetworkExit {

// What a machine started in the background printed (its "out.txt").
std::string Output(const NetworkMachine& machine)
{
  std::ifstream in(machine.dir.Path() / "out.txt");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texts by which a machine tells of another player's departure or of a lost session.
constexpr const char* kDepartureTexts[] = {"has left the game.", "has lost the connection.", "The connection to the game was lost.",
                                           "The game closed before it was decided"};

// What the sanitizers print when they find something.
constexpr const char* kSanitizerReports[] = {"AddressSanitizer", "LeakSanitizer", "runtime error:"};

class ProgramEnd : public LanMachines {
protected:
  void SetUp() override
  {
    LanMachines::SetUp();
    if (std::system("command -v xdotool > /dev/null") != 0)
      GTEST_SKIP() << "xdotool is not installed";
  }
  // Waits until `machine` has taken the shot `name`: false when `ended` (which waits a little)
  // says a run ended first, or when a run's limit passed.
  template <class Ended>
  static bool WaitForShot(const NetworkMachine& machine, const char* name, Ended ended)
  {
    const fs::path shot = machine.dir.Path() / name;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kNetworkPlaySeconds);
    while (!fs::exists(shot))
      if (ended() || std::chrono::steady_clock::now() > limit)
        return fs::exists(shot);
    return true;
  }
  void KeepShots() const
  {
    const fs::path folder = fs::path("lan_game_shots") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    host.KeepShots(folder / "host");
    client.KeepShots(folder / "client");
  }
};

// A game of three seats (the host's player, the client's and a computer player): once the client's
// game runs, its window is destroyed on its display, as a session closing it would. The client
// leaves the game as a quit does: its program ends with 1 (the display is gone), says so, records
// the game it left as played and lost, tells of no other player's departure and the sanitizers
// find nothing. The host is told by name that the client left ("told.txt") and ends cleanly.
TEST_F(ProgramEnd, AClientWhoseWindowIsDestroyedMidGameLeavesItAndEndsWithOne)
{
  const fs::path told = host.dir.Path() / "told.txt";
  const std::string hostScript = HostsThreeSeatsWithAComputer(host, client) +
                                 "wait_row_text fe_dialog 1 300000 Guest has left the game.\nframes 4\npoint_row fe_dialog 1 " +
                                 told.string() + "\n" + host.Shot("told.png") + "click_row fe_dialog 2\nframes 10\nquit\n";
  const std::string clientScript = ClientToLobby(client, host) + "wait_state 11 600000\nframes 20\n" + client.Shot("in_game.png") +
                                   client.StayUntilEnded();
  std::future<RunResult> hosted = std::async(std::launch::async, [&] { return host.Run(hostScript, HostEnvironment()); });
  const std::unique_ptr<StartedTolmaran> joined = client.Start(clientScript, SeekerEnvironment());
  int status = -2;
  const bool inGame = WaitForShot(client, "in_game.png", [&] {
    return hosted.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready || joined->WaitEnd(0, &status);
  });
  if (inGame) {
    std::string window = OnDisplay(client.display.Name(), "xdotool search --name '^Tolmaran$' | head -n 1");
    window.erase(window.find_last_not_of("\n") + 1);
    EXPECT_FALSE(window.empty()) << "no window named Tolmaran on the client's display";
    OnDisplay(client.display.Name(), "xdotool windowclose " + window);
  }
  const bool ended = joined->WaitEnd(180000, &status);
  const RunResult run = hosted.get();
  KeepShots();
  ASSERT_TRUE(inGame) << run.out << Output(client);
  ASSERT_TRUE(ended) << "the client went on without its window\n" << Output(client);

  const std::string out = Output(client);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("the display went away"), std::string::npos) << out;
  EXPECT_NE(out.find("ended with 1"), std::string::npos) << out;
  for (const char* text : kDepartureTexts)
    EXPECT_EQ(out.find(text), std::string::npos) << "the client told of a departure: " << text << "\n" << out;
  for (const char* report : kSanitizerReports)
    EXPECT_EQ(out.find(report), std::string::npos) << out;
  EXPECT_NE(LogLines(client.UserDir(), "RECORD: profile").find("played 1 won 0 lost 1"), std::string::npos)
      << LogLines(client.UserDir(), "RECORD");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadRowReport(told).value, "Guest has left the game.") << run.out;
  for (const NetworkMachine* machine : {&host, &client})
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "") << machine->persona;
}

// A duel whose client is ended by SIGTERM once the game runs: the host, left alone, is at the
// game's end screen ("game_over.png") with its session still open, and SIGTERM ends it there too.
// Both end with 0, and the host's profile records its win.
TEST_F(ProgramEnd, SigtermAtANetworkGamesEndScreenEndsTheProgram)
{
  const std::string hostScript =
      HostsTheDuel(host, client) + "wait_state 11 600000\nplay_game 13 600000\nframes 30\n" + host.Shot("game_over.png") + host.StayUntilEnded();
  const std::string clientScript =
      ClientToLobby(client, host) + "wait_state 11 600000\nframes 20\n" + client.Shot("in_game.png") + client.StayUntilEnded();
  const std::unique_ptr<StartedTolmaran> hosted = host.Start(hostScript, HostEnvironment());
  const std::unique_ptr<StartedTolmaran> joined = client.Start(clientScript, SeekerEnvironment());
  int hostStatus = -2, clientStatus = -2;
  const bool inGame =
      WaitForShot(client, "in_game.png", [&] { return hosted->WaitEnd(200, &hostStatus) || joined->WaitEnd(0, &clientStatus); });
  joined->Signal(SIGTERM);
  const bool clientEnded = joined->WaitEnd(180000, &clientStatus);
  const bool gameOver = inGame && WaitForShot(host, "game_over.png", [&] { return hosted->WaitEnd(200, &hostStatus); });
  hosted->Signal(SIGTERM);
  const bool hostEnded = hosted->WaitEnd(180000, &hostStatus);
  KeepShots();
  ASSERT_TRUE(inGame) << Output(host) << Output(client);
  ASSERT_TRUE(clientEnded) << Output(client);
  ASSERT_TRUE(gameOver) << "the host never came to the end screen\n" << Output(host);
  ASSERT_TRUE(hostEnded) << "SIGTERM did not end the host at its end screen\n" << Output(host);

  EXPECT_EQ(clientStatus, 0) << Output(client);
  EXPECT_EQ(hostStatus, 0) << Output(host);
  EXPECT_TRUE(Follows(States(host.UserDir()), {11, 13, 14})) << StatesText(States(host.UserDir()));
  EXPECT_NE(LogLines(host.UserDir(), "RECORD: profile").find(" won 1 lost 0"), std::string::npos) << LogLines(host.UserDir(), "RECORD");
  for (const NetworkMachine* machine : {&host, &client}) {
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "") << machine->persona;
    for (const char* report : kSanitizerReports)
      EXPECT_EQ(Output(*machine).find(report), std::string::npos) << Output(*machine);
  }
}

// A duel whose host leaves it from its menu once the game runs: the client, told so
// ("left.png"), is the winner at the game's end screen with its session closed ("game_over.png"),
// and SIGTERM ends it there. It ends with 0, and its profile keeps the win the screen showed.
TEST_F(ProgramEnd, SigtermAtTheEndScreenOfADuelItsHostLeftKeepsTheWin)
{
  const std::string hostScript = HostsTheDuel(host, client) + "wait_state 11 600000\n" + client.WaitForShot("in_game.png") +
                                 "click_row hud 8\nwait_state 12 60000\nframes 6\nclick_row pause_menu 6\nframes 6\n"
                                 "click_row fe_question 2\nwait_state 6 300000\nframes 10\nquit\n";
  const std::string clientScript = ClientToLobby(client, host) + "wait_state 11 600000\nframes 20\n" + client.Shot("in_game.png") +
                                   "wait_row fe_dialog 2 300000\nframes 10\n" + client.Shot("left.png") +
                                   "key return\nwait_row game_over 2 300000\nframes 10\n" + client.Shot("game_over.png") +
                                   client.StayUntilEnded();
  std::future<RunResult> hosted = std::async(std::launch::async, [&] { return host.Run(hostScript, HostEnvironment()); });
  const std::unique_ptr<StartedTolmaran> joined = client.Start(clientScript, SeekerEnvironment());
  int status = -2;
  const bool gameOver = WaitForShot(client, "game_over.png", [&] { return joined->WaitEnd(200, &status); });
  joined->Signal(SIGTERM);
  const bool ended = joined->WaitEnd(180000, &status);
  const RunResult run = hosted.get();
  KeepShots();
  ASSERT_TRUE(gameOver) << "the client never came to the end screen\n" << run.out << Output(client);
  ASSERT_TRUE(ended) << "SIGTERM did not end the client at its end screen\n" << Output(client);

  EXPECT_EQ(status, 0) << Output(client);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Follows(States(client.UserDir()), {11, 13})) << StatesText(States(client.UserDir()));
  EXPECT_NE(LogLines(client.UserDir(), "RECORD: profile").find(" won 1 lost 0"), std::string::npos) << LogLines(client.UserDir(), "RECORD");
  for (const NetworkMachine* machine : {&host, &client})
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "") << machine->persona;
  for (const char* report : kSanitizerReports)
    EXPECT_EQ(Output(client).find(report), std::string::npos) << Output(client);
}

} // namespace NetworkExit
} // namespace XK::ProgramRun
