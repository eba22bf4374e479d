// A machine that stands still in a game on the local network, real programs on one machine: its
// process is stopped (SIGSTOP) past the others' silence bound, as a frame blocked on a starved
// display or a laptop asleep would hold it, and continued (SIGCONT) once the others have dropped
// it. The game stays one game: the others go on with one host, and the machine that stood still
// is told it was dropped and leaves, never playing a copy of its own with its own winner. Shots
// stay in "lan_stall_shots/" beside the test program, to be looked at.
#include "game/app/tests/lan_program_run.h"
#include "testsupport/log_capture.h"

#include <chrono>
#include <future>
#include <sstream>

namespace XK::ProgramRun {
namespace {

// What the machine that stood still is told.
const char* const kDroppedText = "This machine lost the connection for too long: the others went on without you.";

// The script lines that wait for that message over the end screen, point its text into
// `told.txt`, take `told.png`, close it, leave the end screen and quit.
std::string ToldItWasDropped(const NetworkMachine& machine)
{
  return "wait_row_text fe_dialog 1 600000 This machine\nframes 4\npoint_row fe_dialog 1 " + (machine.dir.Path() / "told.txt").string() +
         "\n" + machine.Shot("told.png") + "click_row fe_dialog 2\nwait_row game_over 2 300000\nframes 4\n" + machine.Shot("game_over.png") +
         "click_row game_over 2\nframes 10\nquit\n";
}

// The machines that name a host after a migration, and that host ("NET: member M hosts the game
// now", with " (this machine)" on the host itself).
struct HostNamed {
  int member = -1;
  bool self = false;
  int lines = 0;
};
HostNamed NamedHost(const NetworkMachine& machine)
{
  HostNamed named;
  std::istringstream lines(LogLines(machine.UserDir(), "hosts the game now"));
  for (std::string line; std::getline(lines, line); ++named.lines) {
    const size_t at = line.find("NET: member ");
    if (at != std::string::npos)
      std::sscanf(line.c_str() + at, "NET: member %d", &named.member);
    named.self = line.find("(this machine)") != std::string::npos;
  }
  return named;
}

class LanStalls : public LanMachines {};

// A duel whose client is stopped once the game runs, until the host has dropped it: the host wins
// the game it is left alone in, told the client lost the connection ("game_over.png"), and stays
// at its end screen until the client, continued, is told it was dropped ("told.png") and leaves:
// the client records no win, names no winner of its own and never hosts.
TEST_F(LanStalls, AClientStoppedPastTheSilenceBoundIsToldItWasDroppedAndOnlyTheHostWins)
{
  const std::string hostScript = HostsTheDuel(host, client) + "wait_state 11 600000\nframes 20\n" + host.Shot("in_game.png") +
                                 "play_passive on\nplay_game 13 600000\nframes 30\n" + host.Shot("game_over.png") +
                                 client.WaitForShot("told.png") + "click_row fe_dialog 2\nframes 10\nplay_game 6 300000\nframes 10\nquit\n";
  const std::string clientScript =
      ClientToLobby(client, host) + "wait_state 11 600000\nframes 20\n" + client.Shot("in_game.png") + ToldItWasDropped(client);
  std::future<RunResult> hosted = std::async(std::launch::async, [&] { return host.Run(hostScript, HostEnvironment()); });
  RunResult joined;
  bool stalled = false;
  {
    const std::unique_ptr<StartedTolmaran> running = client.Start(clientScript, SeekerEnvironment());
    int status = -2;
    const auto ended = [&] {
      return hosted.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready || running->WaitEnd(100, &status);
    };
    stalled = NetworkMachine::StallUntil(
        *running, {host.dir.Path() / "in_game.png", client.dir.Path() / "in_game.png"},
        [&] { return LogLines(host.UserDir(), "fell silent and was dropped") != ""; }, ended);
    EXPECT_TRUE(running->WaitEnd(600000, &status)) << "the continued client never ended";
    EXPECT_EQ(status, 0);
    joined.out = client.Output();
  }
  const RunResult hostRun = hosted.get();
  host.KeepShotsAndLog("lan_stall_shots/duel/host");
  client.KeepShotsAndLog("lan_stall_shots/duel/client");
  ASSERT_TRUE(stalled) << "the client was not stopped in the game until the host dropped it\n" << hostRun.out << joined.out;

  EXPECT_EQ(hostRun.status, 0) << hostRun.out;
  for (const NetworkMachine* machine : {&host, &client})
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "") << machine->persona;
  EXPECT_EQ(ReadRowReport(client.dir.Path() / "told.txt").value, kDroppedText) << joined.out;
  EXPECT_NE(LogLines(client.UserDir(), "went on without this machine"), "") << LogLines(client.UserDir(), "NET:");
  EXPECT_EQ(LogLines(client.UserDir(), "hosts the game now"), "") << "the client hosted a copy of its own";
  // One winner: the host; the client records its loss.
  ExpectOneWinner(host, client);
}

// Three programs, three human seats: the host's program is stopped once the game runs, until both
// clients have chosen a new host. They choose the same one, which only that one hosts; the old
// host, continued, is told it was dropped ("told.png") and leaves without hosting again.
TEST(LanStallOfThree, TheSurvivorsOfAStoppedHostAgreeOnOneNewHost)
{
  NetworkMachine host{"Hostess"}, ann{"Ann"}, bo{"Bo"};
  for (NetworkMachine* machine : {&host, &ann, &bo}) {
    if (machine->display.Name().empty())
      GTEST_FAIL() << "Xvfb cannot be started: " << machine->display.Why();
    machine->SmallWindow();
  }
  const int port = FreeLoopbackPort();
  ASSERT_NE(port, 0) << "no free UDP port on 127.0.0.1";
  const std::string hostScript = HostToLobby(host, "click_row mp_host 2\nframes 4\n") + kSecondSeatTaken + ann.WaitForShot("lobby.png") +
                                 "wait_row mp_lobby 3 300000\n" + bo.WaitForShot("lobby.png") + "frames 10\n" + host.Shot("lobby.png") +
                                 "seed 11\nclick_row mp_lobby 9\nwait_state 11 600000\nframes 20\n" + host.Shot("in_game.png") +
                                 ToldItWasDropped(host);
  const std::string annScript =
      ClientToLobby(ann, host) + "wait_state 11 600000\nframes 20\n" + ann.Shot("in_game.png") + host.WaitForShot("told.png") + "quit\n";
  const std::string boScript = kToNetworkMenu + ann.WaitForShot("lobby.png") + "click_row mp_lan 2\n" + kGameFound +
                               "click_row mp_search 1\nwait_row mp_lobby 3 300000\n" + bo.Shot("lobby.png") +
                               "wait_state 11 600000\nframes 20\n" + bo.Shot("in_game.png") + host.WaitForShot("told.png") + "quit\n";
  std::future<RunResult> annRun = std::async(std::launch::async, [&] { return ann.Run(annScript, LanSeeker(port)); });
  std::future<RunResult> boRun = std::async(std::launch::async, [&] { return bo.Run(boScript, LanSeeker(port)); });
  bool stalled = false;
  std::string hostOut;
  int hostStatus = -2;
  {
    const std::unique_ptr<StartedTolmaran> running = host.Start(hostScript, LanHost(port));
    const auto ended = [&] {
      return annRun.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready ||
             boRun.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready || running->WaitEnd(50, &hostStatus);
    };
    stalled = NetworkMachine::StallUntil(
        *running, {host.dir.Path() / "in_game.png", ann.dir.Path() / "in_game.png", bo.dir.Path() / "in_game.png"},
        [&] { return NamedHost(ann).lines > 0 && NamedHost(bo).lines > 0; }, ended);
    EXPECT_TRUE(running->WaitEnd(600000, &hostStatus)) << "the continued host never ended";
    hostOut = host.Output();
  }
  const RunResult a = annRun.get(), b = boRun.get();
  for (const NetworkMachine* machine : {&host, &ann, &bo})
    machine->KeepShotsAndLog(fs::path("lan_stall_shots") / "three" / machine->persona);
  ASSERT_TRUE(stalled) << "the host was not stopped in the game until both clients chose a new host\n"
                       << hostOut << a.out << b.out;

  EXPECT_EQ(hostStatus, 0) << hostOut;
  EXPECT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(b.status, 0) << b.out;
  for (const NetworkMachine* machine : {&host, &ann, &bo})
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "") << machine->persona;
  // One new host, the same on both, hosting on one of them only.
  const HostNamed byAnn = NamedHost(ann), byBo = NamedHost(bo);
  EXPECT_EQ(byAnn.lines, 1) << LogLines(ann.UserDir(), "NET:");
  EXPECT_EQ(byBo.lines, 1) << LogLines(bo.UserDir(), "NET:");
  EXPECT_EQ(byAnn.member, byBo.member);
  EXPECT_NE(byAnn.self, byBo.self) << "hosting on both or on neither";
  // The old host was told and hosts nothing of its own.
  EXPECT_EQ(ReadRowReport(host.dir.Path() / "told.txt").value, kDroppedText) << hostOut;
  EXPECT_EQ(LogLines(host.UserDir(), "hosts the game now"), "");
  EXPECT_NE(LogLines(host.UserDir(), "went on without this machine"), "") << LogLines(host.UserDir(), "NET:");
}

} // namespace
} // namespace XK::ProgramRun
