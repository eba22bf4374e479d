// Players who leave a game on the local network without a word, real programs on one machine: a
// client whose program dies is told as a lost connection on every machine, a client who walks
// away from a message left open is timed out, and one who lets two turns run out is removed,
// which every machine is told and its players' list shows. Shots stay in
// "lan_departure_shots/" beside the test program, to be looked at.
#include "game/app/tests/lan_program_run.h"
#include "testsupport/log_capture.h"

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

namespace XK::ProgramRun {
namespace {

// The longest a game takes here: three programs starting side by side in the sanitizer tree,
// and turns that run out after a message's hold and the turn's minute; inside the bound of the
// test's CTest entry with the time its end and checks need (entry_bound.h).
constexpr int kRunSeconds = 1000;
constexpr int kPlayMs = 900000;

// The host ("Hostess"), the client who walks away ("Ann") and the client whose program dies
// ("Bo"), each on a virtual display of its own in the small window, the host's games on a port
// of 127.0.0.1 that the clients' searches ask.
class LanDepartures : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (NetworkMachine* machine : {&host, &ann, &bo}) {
      if (machine->display.Name().empty())
        GTEST_FAIL() << "Xvfb cannot be started: " << machine->display.Why();
      machine->SmallWindow();
      machine->seconds = kRunSeconds;
    }
    port = FreeLoopbackPort();
    ASSERT_NE(port, 0) << "no free UDP port on 127.0.0.1";
  }

  // A file of a machine's folder, as a script names it.
  static std::string File(const NetworkMachine& machine, const char* name) { return (machine.dir.Path() / name).string(); }
  // The text a message's or question's row showed when the script pointed it ("point_row ...
  // FILE").
  static std::string Shown(const NetworkMachine& machine, const char* name) { return ReadRowReport(machine.dir.Path() / name).value; }
  // The players' list (the HUD's row 6) opened, each of the `seats` players' lines pointed
  // ("playerN.txt"), a shot taken and the list left.
  static std::string PlayersList(const NetworkMachine& machine, int seats)
  {
    std::string script = "click_row hud 6\nwait_row hud_players 1 60000\nframes 10\n";
    for (int line = 1; line <= seats; ++line)
      script += "point_row hud_players " + std::to_string(line) + " " + File(machine, ("player" + std::to_string(line) + ".txt").c_str()) + "\n";
    return script + machine.Shot("players.png") + "click_row hud_players 7\nframes 6\n";
  }
  // The line of the players' list that names `name` (its label, a space, its value); "" when
  // none does.
  static std::string PlayersLine(const NetworkMachine& machine, const std::string& name)
  {
    for (const char* file : {"player1.txt", "player2.txt", "player3.txt", "player4.txt"}) {
      const RowReport line = ReadRowReport(machine.dir.Path() / file);
      if (line.label.rfind(name, 0) == 0)
        return line.label + " " + line.value;
    }
    return "";
  }

  // The player a machine's log names `name` ("GAME: player P is ... named NAME"), -1 for none.
  static int PlayerNamed(const NetworkMachine& machine, const std::string& name)
  {
    std::istringstream lines(LogLines(machine.UserDir(), "GAME: player "));
    for (std::string line; std::getline(lines, line);) {
      int player = -1;
      if (line.size() > name.size() + 7 && line.compare(line.size() - name.size() - 7, std::string::npos, " named " + name) == 0 &&
          std::sscanf(line.c_str() + line.find("GAME: player "), "GAME: player %d is", &player) == 1)
        return player;
    }
    return -1;
  }
  // The first turn clock to run out on a machine after the player `lost` reached its attack step
  // (turn state 12, where its program was killed): whose clock it was, whose turn it was then, and
  // how many turns that player had begun since (-1: no such time-out).
  struct HeldTurn {
    int player = -1;
    int currentPlayer = -1;
    int turnsOfThePlayer = -1;
  };
  static HeldTurn FirstTimeOutAfter(const NetworkMachine& machine, int lost)
  {
    std::ifstream log(fs::path(machine.UserDir()) / "DUVEZA.TXT");
    bool afterLoss = false;
    int current = -1;
    std::map<int, int> turnsBegun;
    for (std::string line; std::getline(log, line);) {
      int player = -1, state = -1;
      const size_t game = line.find("GAME: player "), clock = line.find("PLAYER: player ");
      if (game != std::string::npos && std::sscanf(line.c_str() + game, "GAME: player %d turn state %d", &player, &state) == 2) {
        if (afterLoss && player != current)
          ++turnsBegun[player];
        current = player;
        afterLoss = afterLoss || (player == lost && state == 12);
      } else if (afterLoss && clock != std::string::npos && line.find("turn clock ran out") != std::string::npos &&
                 std::sscanf(line.c_str() + clock, "PLAYER: player %d's", &player) == 1) {
        return {player, current, turnsBegun[player]};
      }
    }
    return {};
  }

  NetworkMachine host{"Hostess"};
  NetworkMachine ann{"Ann"};
  NetworkMachine bo{"Bo"};
  int port = 0;
};

// A game of four seats (the seats row stepped twice): Ann and Bo join, the host adds a computer
// player and starts the seeded World Conquest game; the three play the set-up passively. Bo's
// program is killed at its first attack step ("attack.png"), so its seat is lost in its own
// turn. The host and Ann read the same word for it ("told.txt"). Ann leaves that message open
// and walks away: her turn's clock stands still for a while, then runs out, which closes the
// message ("closed.png"). Both players' lists mark Bo's seat, and only Bo's.
TEST_F(LanDepartures, TheDeadAreToldAlikeOnEveryMachine)
{
  const std::string untilBoDies = "play_passive on\nplay_to_file " + File(bo, "attack.png") + " " + std::to_string(kPlayMs) + "\n";
  const std::string host4 = HostToLobby(host, "click_row mp_host 2\nframes 4\nclick_row mp_host 2\nframes 4\n") + kSecondSeatTaken +
                            ann.WaitForShot("lobby.png") + "wait_row mp_lobby 3 300000\n" + bo.WaitForShot("lobby.png") +
                            "click_row mp_lobby 8\nwait_row mp_lobby 4 300000\nframes 10\n" + host.Shot("lobby.png") +
                            "seed 11\nclick_row mp_lobby 9\nwait_state 11 600000\n";
  const std::string hostScript = host4 + untilBoDies + "wait_row_text fe_dialog 1 300000 Bo has\npoint_row fe_dialog 1 " +
                                 File(host, "told.txt") + "\nclick_row fe_dialog 2\nframes 4\nplay_to_file " + File(ann, "closed.png") +
                                 " " + std::to_string(kPlayMs) + "\n" + PlayersList(host, 4) + ann.WaitForShot("players.png") + "quit\n";
  const std::string annScript =
      ClientToLobby(ann, host) + "wait_state 11 600000\n" + untilBoDies + "wait_row_text fe_dialog 1 300000 Bo has\npoint_row fe_dialog 1 " +
      File(ann, "told.txt") + "\n" + ann.Shot("told.png") + "wait_row hud 3 " + std::to_string(kPlayMs) + "\nframes 4\n" +
      ann.Shot("closed.png") + PlayersList(ann, 4) + host.WaitForShot("players.png") + "quit\n";
  const std::string boScript = kToNetworkMenu + ann.WaitForShot("lobby.png") + "click_row mp_lan 2\n" + kGameFound +
                               "click_row mp_search 1\nwait_row mp_lobby 3 300000\n" + bo.Shot("lobby.png") +
                               "wait_state 11 600000\nplay_passive on\nplay_to_turn_state 12 " + std::to_string(kPlayMs) + "\n" +
                               bo.Shot("attack.png") + ann.WaitForShot("players.png");

  std::future<RunResult> hosted = std::async(std::launch::async, [&] { return host.Run(hostScript, LanHost(port)); });
  std::future<RunResult> joined = std::async(std::launch::async, [&] { return ann.Run(annScript, LanSeeker(port)); });
  {
    const std::unique_ptr<StartedTolmaran> dying = bo.Start(boScript, LanSeeker(port));
    const fs::path inGame = bo.dir.Path() / "attack.png";
    while (!fs::exists(inGame) && hosted.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    }
    dying->Signal(SIGKILL);
    int status = 0;
    EXPECT_TRUE(dying->WaitEnd(10000, &status));
  }
  const RunResult hostRun = hosted.get(), annRun = joined.get();
  for (const NetworkMachine* machine : {&host, &ann, &bo})
    machine->KeepShots(fs::path("lan_departure_shots") / "dead" / machine->persona);
  ASSERT_TRUE(fs::exists(bo.dir.Path() / "attack.png")) << hostRun.out;

  EXPECT_EQ(hostRun.status, 0) << hostRun.out;
  EXPECT_EQ(annRun.status, 0) << annRun.out;
  for (const NetworkMachine* machine : {&host, &ann}) {
    SCOPED_TRACE(machine->persona);
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "");
    // The dead client, in the same words everywhere.
    EXPECT_EQ(Shown(*machine, "told.txt"), "Bo has lost the connection.");
    EXPECT_EQ(PlayersLine(*machine, "Bo").rfind("Bo (connection lost, the computer plays) ", 0), 0u) << PlayersLine(*machine, "Bo");
    for (const char* playing : {"Ann", "Hostess"})
      EXPECT_EQ(PlayersLine(*machine, playing).find('('), std::string::npos) << PlayersLine(*machine, playing);
  }
  // Ann's turn ran out with the message left open, and the time-out closed it: the first time-out
  // after Bo's loss is her own, in her first turn after it, the one the open message held.
  const HeldTurn held = FirstTimeOutAfter(ann, PlayerNamed(ann, "Bo"));
  EXPECT_EQ(held.player, ann.LocalHuman()) << LogLines(ann.UserDir(), "GAME: player") << LogLines(ann.UserDir(), "PLAYER:");
  EXPECT_EQ(held.currentPlayer, ann.LocalHuman()) << "the time-out came in another's turn";
  EXPECT_EQ(held.turnsOfThePlayer, 1) << "the time-out came in another of Ann's turns than the first after Bo's loss";
  EXPECT_TRUE(fs::exists(ann.dir.Path() / "closed.png")) << "the time-out left the message open";
}

// Three seats: the host, Ann and a computer player, the seeded World Conquest game. Ann plays
// her set-up passively, then walks away from her turns. In the first she opens the leave
// question ("question.txt", what leaving would mean for the others) and answers No; both turns
// run out, and the second puts her out ("kicked.txt"): the game goes on without her for the
// host and the computer. The host, playing on, is told who is out and why ("out.txt"); both
// players' lists mark Ann's seat.
TEST_F(LanDepartures, TheIdleAreTimedOutTwiceAndToldOutOnEveryMachine)
{
  const std::string hostScript = HostsThreeSeatsWithAComputer(host, ann) + "play_passive on\nplay_to_file " + File(ann, "kicked.png") +
                                 " " + std::to_string(kPlayMs) + "\nwait_row_text fe_dialog 1 120000 Ann ran out\npoint_row fe_dialog 1 " +
                                 File(host, "out.txt") + "\n" + host.Shot("out.png") + "click_row fe_dialog 2\nframes 4\n" +
                                 PlayersList(host, 3) + ann.WaitForShot("players.png") + "quit\n";
  const std::string annScript =
      ClientToLobby(ann, host) + "wait_state 11 600000\nplay_passive on\nplay_to_turn_state 5 " + std::to_string(kPlayMs) + "\n" +
      "click_row hud 8\nwait_state 12 60000\nframes 6\nclick_row pause_menu 6\nwait_row fe_question 3 60000\nframes 6\npoint_row fe_question 1 " +
      File(ann, "question.txt") + "\n" + ann.Shot("question.png") + "click_row fe_question 3\nframes 6\nclick_row pause_menu 1\n" +
      "wait_state 11 60000\nwait_row_text fe_dialog 1 " + std::to_string(kPlayMs) + " two turns in a row\npoint_row fe_dialog 1 " +
      File(ann, "kicked.txt") + "\n" + ann.Shot("kicked.png") + "click_row fe_dialog 2\nframes 4\n" + PlayersList(ann, 3) +
      host.WaitForShot("players.png") + "quit\n";
  std::future<RunResult> hosted = std::async(std::launch::async, [&] { return host.Run(hostScript, LanHost(port)); });
  const RunResult annRun = ann.Run(annScript, LanSeeker(port)), hostRun = hosted.get();
  for (const NetworkMachine* machine : {&host, &ann})
    machine->KeepShots(fs::path("lan_departure_shots") / "idle" / machine->persona);

  EXPECT_EQ(hostRun.status, 0) << hostRun.out;
  EXPECT_EQ(annRun.status, 0) << annRun.out;
  for (const NetworkMachine* machine : {&host, &ann}) {
    SCOPED_TRACE(machine->persona);
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "");
    EXPECT_EQ(PlayersLine(*machine, "Ann").rfind("Ann (out: time ran out twice) ", 0), 0u) << PlayersLine(*machine, "Ann");
    EXPECT_EQ(PlayersLine(*machine, "Hostess").find('('), std::string::npos) << PlayersLine(*machine, "Hostess");
  }
  EXPECT_GE(XK::Test::Occurrences(LogLines(ann.UserDir(), "PLAYER:"), "turn clock ran out"), 2u) << LogLines(ann.UserDir(), "PLAYER:");
  EXPECT_EQ(Shown(ann, "question.txt"), "Leave this game before it is decided? The computer plays your countries on for the others.");
  EXPECT_EQ(Shown(ann, "kicked.txt"), "Your time ran out two turns in a row: the game goes on without you.");
  // The host is told who is out, once, and what follows.
  EXPECT_EQ(Shown(host, "out.txt"), "Ann ran out of time two turns in a row and is out of the game: their turns are skipped from now on.");
  EXPECT_EQ(XK::Test::Occurrences(hostRun.out, "Ann ran out of time"), 1u) << hostRun.out;
}

} // namespace
} // namespace XK::ProgramRun
