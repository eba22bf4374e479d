// A game on the local network between two real programs on one machine, each in its own window
// on its own virtual display: one hosts a game for two (World Conquest, or Classic for a battle)
// through the multiplayer menus, the other searches, finds it and joins; they leave the lobby
// again, or play the game to its end (the suite "LongLanGames", over the local network and over a hub). The programs find
// each other on 127.0.0.1 (TOLMARAN_LAN_SEARCH, TOLMARAN_LAN_PORT). Shots stay in
// "lan_game_shots/" beside the test program, to be looked at.
#include "game/app/tests/battle_report.h"
#include "game/app/tests/lan_program_run.h"
#include "game/rules/turn_state.h"
#include "testsupport/log_capture.h"
#include "tools/hub/tests/hub_processes.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace XK::ProgramRun {
namespace {

// A whole game's limit, in the optimised tree.
constexpr int kDuelSeconds = 3300;

// A player who left is gone from the host's lobby (its seat line, row 2, empty) within two
// seconds of engine time, or the script fails: the leave reaches the host at once; a machine that
// vanishes without a word takes the host's silence limit, ten seconds, and would still be listed.
const char* const kGoneWithin = "wait_row_clear mp_lobby 2 2000\n";

class LanLobby : public LanMachines {};

// Games played on the board.
class LanPlay : public LanMachines {
protected:
  // The host's program runs in the background, the client's here; the host is killed (SIGKILL)
  // once the client has taken the shot `shot`, or has ended without it; then the file "killed"
  // appears in the client's folder. The client's run, its shots kept under "lan_game_shots/<test>".
  RunResult RunKillingTheHost(const std::string& hostScript, const std::string& clientScript, const char* shot)
  {
    const std::unique_ptr<StartedTolmaran> hosted = host.Start(hostScript, HostEnvironment());
    std::future<RunResult> joined = std::async(std::launch::async, [&] { return client.Run(clientScript, SeekerEnvironment()); });
    const fs::path taken = client.dir.Path() / shot;
    while (!fs::exists(taken) && joined.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    }
    hosted->Signal(SIGKILL);
    int status = 0;
    EXPECT_TRUE(hosted->WaitEnd(10000, &status));
    client.dir.Write("killed", "");
    const RunResult run = joined.get();
    client.KeepShots(fs::path("lan_game_shots") / ::testing::UnitTest::GetInstance()->current_test_info()->name());
    return run;
  }
};
class LanGame : public LanPlay {};
class LanGameEnd : public LanPlay {};

// The ink of the name on the lobby's seat line `n` (the line's left part, clear of the pointer,
// up to canvas x `right`), one flag a canvas pixel: 34 pixels about the middle of a line
// `height` tall (the lobby's lines are 34, 40 apart, the search list's 46; a text is centred in
// its line).
std::vector<bool> SeatName(const Picture& lobby, int n, int right = 320, int height = 34)
{
  const int top = 150 + (n - 1) * 40 + (height - 34) / 2;
  std::vector<bool> ink;
  for (int y = top; y < top + 34; ++y)
    for (int x = 70; x < right; ++x) {
      const std::array<int, 3> pixel = lobby.Canvas(x, y);
      ink.push_back(pixel[0] + pixel[1] + pixel[2] > 300);
    }
  return ink;
}

// How alike two lines' name inks are: the share of the pixels either inks that both ink.
double NameLikeness(const std::vector<bool>& a, const std::vector<bool>& b)
{
  int both = 0, either = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either ? double(both) / either : 0.0;
}

// The rightmost column (canvas x) of light ink on the search list's first line, -1 for none.
int FirstLineInkEnd(const Picture& search)
{
  int end = -1;
  for (int y = 150; y < 188; ++y)
    for (int x = 60; x < 900; ++x) {
      const std::array<int, 3> pixel = search.Canvas(x, y);
      if (pixel[0] + pixel[1] + pixel[2] > 300)
        end = std::max(end, x);
    }
  return end;
}

// The client finds the game listed under its name, "<host>'s Game" (the search list's first line
// begins as the lobby's first seat, the host, and not as its second, the guest, and goes on past
// the host's name). The lobby of both lists
// the two players; the client leaves first, and is gone from the host's lobby two seconds later
// ("left_alone.png"); then the host leaves: both are back at the network menu with no script
// error.
TEST_F(LanLobby, AHostedGameIsFoundJoinedAndLeft)
{
  // The seat lines' names are compared pixel by pixel, in the first start's window.
  for (const NetworkMachine* machine : {&host, &client})
    FirstStartWindow(machine->dir);
  // Each takes its lobby shot while the other still sits there: the client leaves once the
  // host has taken its own; "left_alone.png" a moment after the client is back at its menu.
  const std::string hostScript = HostToLobby(host) + kSecondSeatTaken + client.WaitForShot("lobby.png") + host.Shot("lobby.png") +
                                 client.WaitForShot("left.png") + kGoneWithin + host.Shot("left_alone.png") +
                                 "click_row mp_lobby 11\nframes 10\n" + host.Shot("left.png") + "quit\n";
  const std::string clientScript = ClientToLobby(client, host) + host.WaitForShot("lobby.png") + "click_row mp_lobby 11\nframes 10\n" +
                                   client.Shot("left.png") + "quit\n";
  RunResult hosted, joined;
  RunBoth(hostScript, clientScript, &hosted, &joined);

  EXPECT_EQ(hosted.status, 0) << hosted.out;
  EXPECT_EQ(joined.status, 0) << joined.out;
  for (const NetworkMachine* machine : {&host, &client}) {
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "");
    for (const char* shot : {"lobby.png", "left.png"})
      EXPECT_TRUE(fs::exists(machine->dir.Path() / shot)) << shot;
  }
  // Both lobbies seat the two players: the first two seat lines show a faction at their right
  // end (an open seat shows none), in the read-only lines' dim ink.
  Picture lobby[2];
  for (int n = 0; n < 2; ++n) {
    const NetworkMachine& machine = n == 0 ? host : client;
    ASSERT_TRUE(ReadPicture(machine.dir.Path() / "lobby.png", &lobby[n]));
    EXPECT_TRUE(SeatTaken(lobby[n], 1)) << "first seat";
    EXPECT_TRUE(SeatTaken(lobby[n], 2)) << "second seat";
    EXPECT_FALSE(SeatTaken(lobby[n], 3)) << "third seat";
  }
  Picture alone;
  ASSERT_TRUE(ReadPicture(host.dir.Path() / "left_alone.png", &alone));
  EXPECT_TRUE(SeatTaken(alone, 1)) << "the host's own seat";
  EXPECT_FALSE(SeatTaken(alone, 2)) << "the client who left still sits in the host's lobby";
  // Each player under its own name, in the same order on both machines.
  EXPECT_NE(SeatName(lobby[0], 1), SeatName(lobby[0], 2)) << "both seats show one name";
  EXPECT_EQ(SeatName(lobby[0], 1), SeatName(lobby[1], 1)) << "the lobbies seat the players in different orders";
  EXPECT_EQ(SeatName(lobby[0], 2), SeatName(lobby[1], 2)) << "the lobbies seat the players in different orders";
  Picture search;
  ASSERT_TRUE(ReadPicture(client.dir.Path() / "search.png", &search));
  int hostNameEnd = 0;
  const std::vector<bool> hostName = SeatName(lobby[1], 1);
  for (size_t i = 0; i < hostName.size(); ++i)
    if (hostName[i])
      hostNameEnd = std::max(hostNameEnd, 70 + int(i % 250));
  ASSERT_GT(hostNameEnd, 70) << "the host's seat shows no name";
  const int right = hostNameEnd + 2;
  const double asHost = NameLikeness(SeatName(search, 1, right, 46), SeatName(lobby[1], 1, right));
  const double asGuest = NameLikeness(SeatName(search, 1, right, 46), SeatName(lobby[1], 2, right));
  EXPECT_GT(FirstLineInkEnd(search), hostNameEnd + 40) << "the line names the host, not the host's game";
  EXPECT_GT(asHost, 0.6) << "the game found is not listed under its host's name (" << asHost << " against " << asGuest << ")";
  EXPECT_GT(asHost, asGuest + 0.3) << asHost << " against " << asGuest;
}

// The client's program ends while it sits in the host's lobby: its seat is gone from the host's
// lobby two seconds later ("after_quit.png"), as when it leaves by the menu.
TEST_F(LanLobby, AClientThatQuitsIsGoneFromTheHostsLobby)
{
  const std::string hostScript = HostToLobby(host) + kSecondSeatTaken + host.Shot("lobby.png") + client.WaitForShot("quitting.png") +
                                 kGoneWithin + host.Shot("after_quit.png") + "click_row mp_lobby 11\nframes 10\nquit\n";
  const std::string clientScript = ClientToLobby(client, host) + host.WaitForShot("lobby.png") + client.Shot("quitting.png") + "quit\n";
  RunResult hosted, joined;
  RunBoth(hostScript, clientScript, &hosted, &joined);

  EXPECT_EQ(hosted.status, 0) << hosted.out;
  EXPECT_EQ(joined.status, 0) << joined.out;
  Picture lobby, after;
  ASSERT_TRUE(ReadPicture(host.dir.Path() / "lobby.png", &lobby)) << hosted.out;
  ASSERT_TRUE(ReadPicture(host.dir.Path() / "after_quit.png", &after)) << hosted.out;
  EXPECT_TRUE(SeatTaken(lobby, 2)) << "the client never joined";
  EXPECT_TRUE(SeatTaken(after, 1)) << "the host's own seat";
  EXPECT_FALSE(SeatTaken(after, 2)) << "the client that quit still sits in the host's lobby";
}

// The host leaves its lobby first: the client's lobby closes ("told.png") and the client is back
// at the network menu, whose "Back" row it clicks; no script error on either side.
TEST_F(LanLobby, TheHostLeavingClosesTheClientsLobby)
{
  // The host leaves once the client has taken its lobby shot; the client is told and is back at
  // the network menu ("told.png").
  const std::string hostScript = HostToLobby(host) + kSecondSeatTaken + client.WaitForShot("lobby.png") + host.Shot("lobby.png") +
                                 "click_row mp_lobby 11\nframes 10\n" + host.Shot("left.png") + "quit\n";
  const std::string clientScript =
      ClientToLobby(client, host) + "wait_row mp_lan 3 300000\nframes 10\n" + client.Shot("told.png") + "click_row mp_lan 3\nframes 6\nquit\n";
  RunResult hosted, joined;
  RunBoth(hostScript, clientScript, &hosted, &joined);

  EXPECT_EQ(hosted.status, 0) << hosted.out;
  EXPECT_EQ(joined.status, 0) << joined.out;
  for (const NetworkMachine* machine : {&host, &client})
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "");
  Picture lobby;
  ASSERT_TRUE(ReadPicture(client.dir.Path() / "lobby.png", &lobby));
  EXPECT_TRUE(SeatTaken(lobby, 2)) << "the client never joined";
}

// Find Games with nothing hosted: the first line says the search is on, then, once it is over,
// that no game was found ("No games found.", shorter than "Searching for games..."), instead
// of searching for ever.
TEST_F(LanLobby, ASearchWithNothingHostedEndsWithNoGamesFound)
{
  const std::string script = kToNetworkMenu + "click_row mp_lan 2\nframes 2\n" + client.Shot("searching.png") +
                             "wait_row_text mp_search 1 120000 No games found.\nframes 4\n" +
                             client.Shot("nothing.png") + "click_row mp_search 6\nframes 6\nquit\n";
  const RunResult run = client.Run(script, SeekerEnvironment());
  client.KeepShots(fs::path("lan_game_shots") / "ASearchWithNothingHostedEndsWithNoGamesFound");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(client.UserDir()), "");
  Picture searching, nothing;
  ASSERT_TRUE(ReadPicture(client.dir.Path() / "searching.png", &searching)) << run.out;
  ASSERT_TRUE(ReadPicture(client.dir.Path() / "nothing.png", &nothing)) << run.out;
  const int whileSearching = FirstLineInkEnd(searching), after = FirstLineInkEnd(nothing);
  EXPECT_GT(after, 100) << "the first line says nothing once the search is over";
  EXPECT_LT(after, whileSearching - 30) << "the first line still says the search is on (" << after << " against " << whileSearching << ")";
}

// Host a Game after a visit to the Classic set-up (which makes the session's game type Classic,
// where every map is open): the host screen lists the maps of its own game type, World
// Conquest, with those a campaign mission has yet to open marked locked after the open ones.
// One step back from the first map is the last, a locked one ("map.txt"); Create Game refuses it
// with the mission that opens it ("refused.txt") and stays on the host screen.
TEST_F(LanLobby, TheHostScreenMarksAndRefusesItsLockedMapsAfterTheClassicSetUp)
{
  const fs::path map = host.dir.Path() / "map.txt", refused = host.dir.Path() / "refused.txt";
  const std::string script = "pacing 0\nwait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\n"
                             "click_row quick_game 3\nframes 6\nkey escape\nframes 6\nkey escape\nframes 6\nclick_row main 4\nframes 6\n"
                             "click_row multiplayer 2\nframes 6\nclick_row mp_lan 1\nframes 6\nclick_row mp_host 3\nframes 4\n"
                             "key left\nframes 4\nkey left\nframes 4\npoint_row mp_host 3 " +
                             map.string() + "\n" + host.Shot("locked.png") + "click_row mp_host 5\nwait_row fe_dialog 2 60000\nframes 4\n" +
                             "point_row fe_dialog 1 " + refused.string() + "\n" + host.Shot("refused.png") +
                             "key return\nframes 10\npoint_row mp_host 5 " + (host.dir.Path() / "still.txt").string() + "\nquit\n";
  const RunResult run = host.Run(script, HostEnvironment());
  host.KeepShots(fs::path("lan_game_shots") / "TheHostScreenMarksAndRefusesItsLockedMapsAfterTheClassicSetUp");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(host.UserDir()), "");
  EXPECT_NE(ReadRowReport(map).value.find("(locked: mission"), std::string::npos) << ReadRowReport(map).value;
  EXPECT_EQ(ReadRowReport(refused).value.rfind("This map opens once you win the campaign mission:", 0), 0u)
      << ReadRowReport(refused).value;
  EXPECT_TRUE(fs::exists(host.dir.Path() / "still.txt")) << "the host screen is gone";
}

// Once the game runs: played by clicks to its end and back to the menus, with a shot of each new
// phase ("play_SCREEN_STATE.png") and of the menu it returns to ("menu.png").
std::string PlayedToTheEnd(const NetworkMachine& machine)
{
  return "wait_state 11 600000\nplay_shots " + (machine.dir.Path() / "play").string() + "\nplay_game 6 " +
         std::to_string(kDuelSeconds * 1000) + "\nframes 10\n" + machine.Shot("menu.png") + "quit\n";
}

// The first shot whose name begins with `prefix`; "" when there is none.
fs::path ShotOf(const NetworkMachine& machine, const std::string& prefix)
{
  for (const fs::directory_entry& entry : fs::directory_iterator(machine.dir.Path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      return entry.path();
  return fs::path();
}

// The game-over panel's first line (hud.lua: a panel from canvas x 390, y 200, its rows from
// y 256, 46 high) names the winner at its right end, in the dim ink of a line that takes no
// focus; its label "Winner" stays left of x 560.
constexpr std::array<int, 3> kInfoInk = {150, 156, 176};

bool NamesAWinner(const Picture& gameOver)
{
  return CanvasHasInk(gameOver, kInfoInk, 600, 262, 874, 296, 40);
}

// The light ink of a message box's text, three rows tall (canvas), one flag a pixel.
std::vector<bool> MessageInk(const Picture& shot)
{
  std::vector<bool> ink;
  for (int y = 150; y < 300; ++y)
    for (int x = 60; x < 660; ++x) {
      const std::array<int, 3> pixel = shot.Canvas(x, y);
      ink.push_back(pixel[0] + pixel[1] + pixel[2] > 300);
    }
  return ink;
}

// The width (canvas pixels) of the winner's name on the game-over panel's first line.
int WinnerNameWidth(const Picture& gameOver)
{
  int left = 874, right = 600;
  for (int y = 262; y < 296; ++y)
    for (int x = 600; x < 874; ++x)
      if (Close(gameOver.Canvas(x, y), kInfoInk, 40)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return std::max(0, right - left);
}

// The host's program is killed in the middle of a duel. The survivor is told, one message at a
// time, that the host is gone ("left.png") and that the connection was lost ("lost.png"); each
// closes with Return, and the game-over panel names the survivor, whose short name ("Al") is
// far narrower than the host's, as the winner; so does the game, whose log, statistics and record
// count the game as the survivor's win. Over the local network on 127.0.0.1.
TEST_F(LanGameEnd, AKilledHostLeavesTheSurvivorTheWinner)
{
  host.persona = "Hostessina";
  client.persona = "Al";
  const std::string hostScript = HostsTheDuel(host, client) + "wait_state 11 600000\n" + host.StayUntilEnded();
  const std::string clientScript = ClientToLobby(client, host) + "wait_state 11 600000\nframes 20\n" + client.Shot("in_game.png") +
                                   "wait_row fe_dialog 2 300000\nframes 10\n" + client.Shot("left.png") + "key return\nframes 10\n" +
                                   client.Shot("lost.png") + "key return\nwait_row game_over 2 300000\nframes 4\n" +
                                   client.Shot("game_over.png") + "click_row game_over 2\nframes 10\n" + client.Shot("menu.png") + "quit\n";
  // The host is killed once the survivor's game runs.
  const RunResult run = RunKillingTheHost(hostScript, clientScript, "in_game.png");
  ASSERT_TRUE(fs::exists(client.dir.Path() / "in_game.png")) << run.out;

  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(client.UserDir()), "");
  EXPECT_TRUE(Follows(States(client.UserDir()), {11, 13, 5})) << StatesText(States(client.UserDir()));
  Picture left, lost, gameOver;
  ASSERT_TRUE(ReadPicture(client.dir.Path() / "left.png", &left));
  ASSERT_TRUE(ReadPicture(client.dir.Path() / "lost.png", &lost));
  EXPECT_TRUE(MessageInk(left) != MessageInk(lost)) << "the second message shows over the first with the first's text lost";
  ASSERT_TRUE(ReadPicture(client.dir.Path() / "game_over.png", &gameOver));
  EXPECT_TRUE(NamesAWinner(gameOver)) << "the end screen names no winner";
  EXPECT_LT(WinnerNameWidth(gameOver), 60) << "the end screen names the host as the winner";
  // The survivor's own player: not the one the log calls a remote human (the host's).
  const int winner = client.Winner();
  EXPECT_GE(winner, 0) << LogLines(client.UserDir(), "GAME:");
  EXPECT_EQ(LogLines(client.UserDir(), ("GAME: player " + std::to_string(winner) + " is a remote human").c_str()), "");
  EXPECT_NE(LogLines(client.UserDir(), "RECORD: profile").find(" won 1 lost 0"), std::string::npos) << LogLines(client.UserDir(), "RECORD");
}

// The (player, continent, country) of each selection the log says was sent ("sent") or shown
// ("shown") by a network game, of player `player` only.
std::set<std::array<int, 3>> Selections(const NetworkMachine& machine, const char* verb, int player)
{
  std::set<std::array<int, 3>> found;
  std::istringstream lines(LogLines(machine.UserDir(), "selection "));
  const std::string format = std::string("NET: player %d's selection ") + verb + ": %d %d";
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("NET: ");
    std::array<int, 3> s{};
    if (at != std::string::npos && std::sscanf(line.c_str() + at, format.c_str(), &s[0], &s[1], &s[2]) == 3 && s[0] == player)
      found.insert(s);
  }
  return found;
}

// The name the log gives the game's computer player at its first turn ("... is a computer
// (name record R) named NAME"), "" when none.
std::string ComputerName(const NetworkMachine& machine)
{
  const std::string line = LogLines(machine.UserDir(), "is a computer (name record");
  const size_t at = line.find(" named ");
  return at == std::string::npos ? "" : line.substr(at + 7, line.find('\n', at) - at - 7);
}

// A host alone in its lobby with a computer player starts the game and plays it: the board
// comes, the host plays a turn, and the game goes on until the host leaves it (it ended as the
// loading ended, "player -1 won", with no word). Leaving from its pause menu, the host is asked
// only whether to leave ("question.txt"): no other machine's player is there to go on under a
// new host.
TEST_F(LanGame, AHostAloneWithAComputerPlayerPlaysTheGame)
{
  const fs::path question = host.dir.Path() / "question.txt";
  const std::string script = HostToLobby(host) + "click_row mp_lobby 8\nwait_row mp_lobby 2 300000\nseed 3\nclick_row mp_lobby 9\n" +
                             "wait_state 11 600000\nplay_turns 1 240000\nframes 10\n" + host.Shot("played.png") +
                             "click_row hud 8\nwait_state 12 60000\nframes 6\nclick_row pause_menu 6\nframes 6\npoint_row fe_question 1 " +
                             question.string() + "\nclick_row fe_question 2\nwait_state 6 300000\nframes 10\nquit\n";
  const RunResult run = host.Run(script, HostEnvironment());
  host.KeepShots(fs::path("lan_game_shots") / "AHostAloneWithAComputerPlayerPlaysTheGame");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(host.UserDir()), "");
  // The game ran until the host paused it to leave.
  EXPECT_TRUE(Follows(States(host.UserDir()), {11, 12, 13, 5})) << StatesText(States(host.UserDir()));
  EXPECT_NE(LogLines(host.UserDir(), "is a computer (name record"), "") << "the computer never played";
  EXPECT_EQ(ReadRowReport(question).value.rfind("Leave this game?", 0), 0u) << ReadRowReport(question).value;
}

// The players whose turns the log traces ("GAME: player P turn state S") after its first line
// that holds `marker`; none when no line holds it.
std::set<int> PlayersWithTurnsAfter(const NetworkMachine& machine, const char* marker)
{
  std::istringstream lines(LogLines(machine.UserDir(), ""));
  std::set<int> players;
  bool after = false;
  for (std::string line; std::getline(lines, line);) {
    if (!after) {
      after = line.find(marker) != std::string::npos;
      continue;
    }
    const size_t at = line.find("GAME: player ");
    int player = -1, state = -1;
    if (at != std::string::npos && std::sscanf(line.c_str() + at, "GAME: player %d turn state %d", &player, &state) == 2)
      players.insert(player);
  }
  return players;
}

// The host's program is killed in a game of three seats, its player's (who plays on, passively,
// so that its turn clock never takes it out), the client's and a computer player's: once the
// client has played its set-up turn, as its next turn waits at its start for its player, so that
// neither the host's seat nor the computer's is the one playing. The client finds the host gone,
// becomes the new host, is told by name that the host lost the connection, and plays that turn
// and one more: between them every seat played, the computer's and the lost host's (now the
// computer's) included.
TEST_F(LanGame, AKilledHostsGameGoesOnWithEverySeatUnderTheNewHost)
{
  const std::string hostScript = HostsThreeSeatsWithAComputer(host, client) + "play_passive on\nplay_game 13 900000\n";
  const std::string clientScript = ClientToLobby(client, host) + "wait_state 11 600000\nplay_turns 1 240000\nwait_turn_state 5 240000\n" +
                                   client.Shot("turn.png") + client.WaitForShot("killed") +
                                   "wait_row_text fe_dialog 1 300000 Hostess has lost the connection.\nframes 4\nclick_row fe_dialog 2\nframes 4\n" +
                                   "play_turns 2 600000\nframes 10\n" +
                                   client.Shot("played_on.png") + "quit\n";
  const RunResult run = RunKillingTheHost(hostScript, clientScript, "turn.png");
  ASSERT_TRUE(fs::exists(client.dir.Path() / "turn.png")) << run.out;

  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(client.UserDir()), "");
  EXPECT_TRUE(fs::exists(client.dir.Path() / "played_on.png")) << "the client's turns never came again";
  EXPECT_NE(LogLines(client.UserDir(), "NET: the host is gone (NET_PLAYER_DISCONNECTED)"), "") << LogLines(client.UserDir(), "NET:");
  EXPECT_NE(LogLines(client.UserDir(), "hosts the game now (this machine)"), "") << LogLines(client.UserDir(), "NET:");
  EXPECT_EQ(PlayersWithTurnsAfter(client, "hosts the game now"), (std::set<int>{0, 1, 2})) << LogLines(client.UserDir(), "GAME: player");
}

// A game of three seats: the host's player, the client's and a computer player the host adds in
// its lobby, on World Conquest. It starts on both machines, each plays a turn of its human's (the
// computer's turn among them); then the host leaves it from its menu, asked first what becomes of
// a game it hosts ("question.txt"), and records it as lost. The client becomes the new host and,
// once the game goes on, its screen says by name that the host left ("told.txt", "told.png"), once;
// it reads the message and plays two more turns of its own, every seat playing between them (the
// host's under the computer). The computer seat carries its commander's name on both machines (not
// "[Neutral]"), and the client showed the host's selections as the host made them.
TEST_F(LanGame, AGameWithAComputerSeatIsPlayedOnBothMachinesToTheHostsLeave)
{
  const std::string aTurn = "play_turns 1 240000\n";
  const fs::path told = client.dir.Path() / "told.txt";
  const std::string hostScript =
      HostsThreeSeatsWithAComputer(host, client) + aTurn + client.WaitForShot("played.png") +
      "click_row hud 8\nwait_state 12 60000\nframes 6\nclick_row pause_menu 6\nframes 6\n" + host.Shot("question.png") +
      "point_row fe_question 1 " + (host.dir.Path() / "question.txt").string() + "\nclick_row fe_question 2\nwait_state 6 300000\nframes 10\n" +
      host.Shot("menu.png") + "quit\n";
  const std::string clientScript =
      ClientToLobby(client, host) + host.WaitForShot("lobby.png") + "frames 10\n" + client.Shot("lobby_full.png") +
      "wait_state 11 600000\n" + aTurn + client.Shot("played.png") + "wait_row_text fe_dialog 1 300000 has left the game.\nframes 4\n" +
      "point_row fe_dialog 1 " + told.string() + "\n" + client.Shot("told.png") + "click_row fe_dialog 2\nframes 4\n" +
      "play_turns 2 600000\nframes 10\n" + client.Shot("played_on.png") + "quit\n";
  RunResult hosted, joined;
  RunBothCleanly(hostScript, clientScript, &hosted, &joined);
  // The host paused the game to leave it and is back at the menus, its leave counted as a loss.
  EXPECT_TRUE(Follows(States(host.UserDir()), {11, 12, 13, 5})) << StatesText(States(host.UserDir()));
  EXPECT_NE(LogLines(host.UserDir(), "RECORD: profile").find(" won 0 lost 1"), std::string::npos) << LogLines(host.UserDir(), "RECORD");
  // The host leaving a game still undecided is told what becomes of it.
  EXPECT_EQ(ReadRowReport(host.dir.Path() / "question.txt").value.rfind("You host this game.", 0), 0u)
      << ReadRowReport(host.dir.Path() / "question.txt").value;
  // The client is told who left, once, and plays on as the new host, with every seat.
  EXPECT_NE(LogLines(client.UserDir(), "NET: the host is gone (NET_PLAYER_LEFT)"), "") << LogLines(client.UserDir(), "NET:");
  EXPECT_NE(LogLines(client.UserDir(), "hosts the game now (this machine)"), "") << LogLines(client.UserDir(), "NET:");
  EXPECT_EQ(ReadRowReport(told).value, "Hostess has left the game.") << ReadRowReport(told).value;
  EXPECT_EQ(XK::Test::Occurrences(joined.out, "has left the game."), 1u) << joined.out;
  EXPECT_TRUE(fs::exists(client.dir.Path() / "played_on.png")) << "the client's turns never came again";
  EXPECT_EQ(PlayersWithTurnsAfter(client, "hosts the game now"), (std::set<int>{0, 1, 2})) << LogLines(client.UserDir(), "GAME: player");
  // The computer seat by its commander's name, the same on both.
  const std::string named = ComputerName(host);
  EXPECT_FALSE(named.empty()) << LogLines(host.UserDir(), "GAME: player");
  EXPECT_EQ(named.find('['), std::string::npos) << named;
  EXPECT_NE(named, "Neutral");
  EXPECT_EQ(ComputerName(client), named) << LogLines(client.UserDir(), "GAME: player");
  // The host's selections are shown on the client, and only those.
  const int hostsPlayer = host.LocalHuman();
  ASSERT_GE(hostsPlayer, 0);
  const std::set<std::array<int, 3>> sent = Selections(host, "sent", hostsPlayer);
  const std::set<std::array<int, 3>> shown = Selections(client, "shown", hostsPlayer);
  EXPECT_FALSE(shown.empty()) << "the client showed none of the host's " << sent.size() << " selections";
  for (const std::array<int, 3>& s : shown)
    EXPECT_EQ(sent.count(s), 1u) << "shown but never sent: " << s[1] << " " << s[2];
}

// A Classic game for two on Frostmere: Classic has no map features, so no feature's zoom comes
// between the turns.
const char* const kClassicOnFrostmere = "click_row mp_host 1\nframes 4\nclick_row mp_host 1\nframes 4\nclick_row mp_host 3\nframes 4\n";

// A French client's battle rolled until decided. The client's player keeps its reinforcements
// through five turns, then stacks all of them on its strongest front country and attacks the
// weakest enemy country beside it: 25 troops or more against a country that the deal left with
// three at most conquer with troops left to move in, whatever the dice (which the host's clock
// mixes), but for a chance in tens of thousands. The client's occupy dialog ("occupy.png") and
// then its status line ("hint.png") sum the battle up, as a local game's do, in French; no
// decision of the client's is refused on the host (once decided, the battle asks for no more
// dice). The host's player lets the game run until the client leaves it.
TEST_F(LanGame, AClientsBattleRolledUntilDecidedIsSummedUpInItsOccupyDialogAndStatusLine)
{
  const auto file = [this](const char* name) { return (client.dir.Path() / name).string(); };
  const fs::path type = host.dir.Path() / "type";
  const std::string hostScript = HostToLobby(host, std::string(kClassicOnFrostmere) + "point_row mp_host 1 " + type.string() + "\n") +
                                 kSecondSeatTaken + client.WaitForShot("lobby.png") +
                                 "click_row mp_lobby 9\nwait_state 11 600000\nplay_passive on\nplay_game 13 900000\nquit\n";
  std::string clientScript = ClientToLobby(client, host) + "wait_state 11 600000\nplay_passive on\nplay_turns 5 900000\nplay_passive off\n"
                             "play_to_turn_state 12 600000\nframes 10\nclick_country front\nframes 10\nclick_country target\n"
                             "wait_row attack_dialog 7 300000\nreport " +
                             file("before") + "\nclick_row attack_dialog 7\nwait_turn_state 20 300000\nframes 2\nreport " + file("after") + "\n";
  for (const int row : {4, 5})
    clientScript += "point_row move_after_attack_dialog " + std::to_string(row) + " " + file(row == 4 ? "losses" : "dice") + "\n";
  clientScript += client.Shot("occupy.png") + "click_row move_after_attack_dialog 2\nwait_row_text hud 9 300000 Bataille termin\n" +
                  "point_row hud 9 " + file("hint") + "\n" + client.Shot("hint.png") + "quit\n";
  RunResult hosted, joined;
  XK::ProgramRun::RunBoth(host, hostScript, HostEnvironment(), client, clientScript, SeekerEnvironment(), &hosted, &joined, "", " -french");

  EXPECT_EQ(hosted.status, 0) << hosted.out;
  EXPECT_EQ(joined.status, 0) << joined.out;
  for (const NetworkMachine* machine : {&host, &client})
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "") << machine->persona;
  EXPECT_EQ(ReadRowReport(type).value, "Classic");
  const TroopReport start = ReadTroops(file("before"));
  ASSERT_GE(start.from.first, 0) << "no attack was under way";
  EXPECT_GE(start.troops.at(start.from), 25) << "the attack was not made from the stack";
  ExpectConquestSummedUp(start, ReadTroops(file("after")), ReadRowReport(file("hint")).value, ReadRowReport(file("losses")).label,
                         ReadRowReport(file("dice")).label, kSummaryInFrench);
  // The host refuses a decision, and the client abandons its queued ones, on the standard error.
  EXPECT_EQ(hosted.out.find("refused a decision"), std::string::npos) << hosted.out;
  EXPECT_EQ(joined.out.find("the host refused a decision"), std::string::npos) << joined.out;
}

// A report's troops left to place ("place P" of its first line) and its "land X0 Y0 X1 Y1 panel
// PX PY copies N" line: the map's land as drawn and the turn panel's left edge (all -1 without).
struct LandReport {
  int toPlace = -1;
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1, panel = -1, foot = -1, copies = -1;
};

LandReport ReadLand(const fs::path& report)
{
  LandReport land;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    const size_t place = line.find(" place ");
    if (line.rfind("state ", 0) == 0 && place != std::string::npos)
      std::sscanf(line.c_str() + place, " place %d", &land.toPlace);
    else if (line.rfind("land ", 0) == 0)
      std::sscanf(line.c_str(), "land %d %d %d %d panel %d %d copies %d", &land.x0, &land.y0, &land.x1, &land.y1, &land.panel,
                  &land.foot, &land.copies);
  }
  return land;
}

// The map features' zooms the log traces for `player` as the game's first turn in play began:
// after its start and before the first reinforcements of the game; 0 when another player's turn
// reinforced first. `trace` gets the turn states traced up to there, "player:state" each.
int ZoomsAsTheFirstTurnBegan(const NetworkMachine& machine, int player, std::string* trace)
{
  std::istringstream lines(LogLines(machine.UserDir(), "GAME: player "));
  int last = -1;
  int zooms = 0;
  for (std::string line; std::getline(lines, line);) {
    int who = -1, state = -1;
    if (std::sscanf(line.c_str() + line.find("GAME: player "), "GAME: player %d turn state %d", &who, &state) != 2)
      continue;
    *trace += std::to_string(who) + ":" + std::to_string(state) + " ";
    if (who != last || state == TURNSTATE_START_TURN || state == TURNSTATE_START_FIRST_TURN)
      zooms = 0;
    last = who;
    if (state == TURNSTATE_SPECIAL_ZOOM)
      ++zooms;
    if (state == TURNSTATE_REINFORCE)
      return who == player ? zooms : 0;
  }
  return 0;
}

// The troops on the board: the sum of a report's "troops" lines.
int TroopsOnBoard(const TroopReport& report)
{
  int sum = 0;
  for (const auto& [country, troops] : report.troops)
    sum += troops;
  return sum;
}

// A game of three seats with a computer, seeded so that the client plays first: its first turn
// begins with the volcano's zoom, then its mines' (a game dealt otherwise fails with the turn
// states it saw). The client clicks on the board twice while the zoom shows: the hint line says
// why nothing happens ("hint.txt") and the clicks place nothing: at the reinforcements every
// country holds the troops the zoom's first frame showed ("zoomed.txt", "after.txt"), or the one
// troop an eruption or a flood leaves on its plains. Once the zooms are over the turn goes on at the
// overview it began at, the one the game rests at between turns ("begun.txt", once the board's
// opening sweep is over), and not at a point the camera had reached on its way there as a zoom
// began (the client flies home from the volcano as its mines' zoom begins): the land drawn at the
// same place, inside the window and left of the turn panel. Then it clicks four times on its
// countries and places the rest: the board gains every troop it had to place, and none is left.
// No machine refused a decision of the other.
TEST_F(LanGame, ClicksDuringAndAfterAClientsTurnStartZoomAreNeverRefused)
{
  const fs::path begun = client.dir.Path() / "begun.txt", zoomed = client.dir.Path() / "zoomed.txt",
                 after = client.dir.Path() / "after.txt", placed = client.dir.Path() / "placed.txt", hint = client.dir.Path() / "hint.txt";
  const std::string hostScript = HostsThreeSeatsWithAComputer(host, client) + "play_turns 1 600000\nwait_file " +
                                 (client.dir.Path() / "played.png").string() + " 600000\nquit\n";
  std::string clientScript = ClientToLobby(client, host) + "wait_state 11 600000\nwait_camera 120000\nreport " + begun.string() + "\n" +
                             client.Shot("begun.png") + "play_to_turn_start_state 23 600000\n";
  clientScript += "report " + zoomed.string() + "\nmove 200 180\nclick\nframes 4\npoint_row hud 9 " + hint.string() + "\n" +
                  client.Shot("zoom.png") + "click\nframes 4\n";
  clientScript += "play_to_turn_state 10 600000\nwait_camera 120000\nreport " + after.string() + "\n" + client.Shot("after.png");
  for (int click = 0; click < 4; ++click)
    clientScript += "click_country own\nframes 4\n";
  clientScript += "play_to_turn_state 12 600000\nreport " + placed.string() + "\n" + client.Shot("played.png") + "quit\n";
  RunResult hosted, joined;
  RunBothCleanly(hostScript, clientScript, &hosted, &joined);

  // The host refuses a decision, and the client abandons its queued ones, on the standard error.
  EXPECT_EQ(hosted.out.find("refused a decision"), std::string::npos) << hosted.out;
  EXPECT_EQ(joined.out.find("the host refused a decision"), std::string::npos) << joined.out;
  // The client played first, and the volcano's and its mines' zooms came as its turn began: after
  // its start, before its reinforcements.
  const int player = client.LocalHuman();
  ASSERT_GE(player, 0);
  std::string trace;
  ASSERT_GE(ZoomsAsTheFirstTurnBegan(client, player, &trace), 2)
      << "player " << player << " did not play first with two zooms as its turn began: " << trace;
  const TroopReport shown = ReadTroops(zoomed), reinforcing = ReadTroops(after), done = ReadTroops(placed);
  ASSERT_EQ(shown.turn, TURNSTATE_SPECIAL_ZOOM) << "zoomed.txt was not written during the zoom";
  ASSERT_EQ(reinforcing.turn, TURNSTATE_REINFORCE) << "after.txt was not written at the reinforcements";
  // The clicks during the zoom were told why nothing happened, and placed nothing.
  EXPECT_EQ(ReadRowReport(hint).label, "The board takes no orders while the map shows its event: click again once the view returns.");
  ASSERT_FALSE(shown.troops.empty()) << "no troops reported at the zoom";
  ASSERT_EQ(reinforcing.troops.size(), shown.troops.size());
  // The seeded game is on the World map: an eruption at the turn's start leaves one troop on each
  // of the volcano's lava plains, a flood one on each of the flood plains; no other country's
  // troops change.
  const std::set<std::pair<int, int>> plains = {{0, 0}, {5, 4}, {6, 4}, {1, 2}, {3, 1}, {5, 1}};
  for (const auto& [country, held] : shown.troops) {
    const int now = reinforcing.troops.at(country);
    EXPECT_TRUE(now == held || (plains.count(country) && now == 1 && held > 1))
        << "a click during the zoom placed a troop on " << country.first << " " << country.second << ": " << held << " then " << now;
  }
  // The clicks after the zooms were taken: every troop to place is on the board.
  const LandReport overview = ReadLand(begun), back = ReadLand(after), end = ReadLand(placed);
  ASSERT_GT(back.toPlace, 0) << "nothing to place at the reinforcements";
  EXPECT_EQ(end.toPlace, 0) << "the placements never came back from the host";
  EXPECT_EQ(TroopsOnBoard(done), TroopsOnBoard(reinforcing) + back.toPlace) << "a placement after the zoom was lost";
  // The view came back to the overview the turn began at: the whole land inside the window, left
  // of the turn panel, at the same place.
  ASSERT_GT(overview.panel, 0) << "no land line at the game's opening";
  ASSERT_TRUE(overview.x0 >= 0 && overview.x1 < overview.panel) << "the opening did not rest at the overview (begun.png)";
  ASSERT_GT(back.panel, 0) << "no land line at the reinforcements";
  EXPECT_GE(back.x0, 0) << "the west coast off the window";
  EXPECT_LT(back.x1, back.panel) << "the land runs under the turn panel";
  EXPECT_NEAR(back.x0, overview.x0, 8) << "the overview came back shifted";
  EXPECT_NEAR(back.x1, overview.x1, 8) << "the overview came back shifted";
  EXPECT_NEAR(back.y0, overview.y0, 8) << "the overview came back shifted";
  EXPECT_NEAR(back.y1, overview.y1, 8) << "the overview came back shifted";
}

// The client's program is ended by SIGTERM in the middle of a duel: it ends cleanly (status
// 0) and its profile records the game it left as played and lost, as a leave by the menu does;
// the host, left alone, wins the game.
TEST_F(LanGameEnd, AClientEndedBySigtermRecordsItsLeave)
{
  const std::string hostScript = HostsTheDuel(host, client) + "wait_state 11 600000\nplay_game 13 600000\nframes 30\n" +
                                 host.Shot("game_over.png") + "click_row fe_dialog 2\nframes 10\nplay_game 6 300000\n" +
                                 client.WaitForShot("ended") + "quit\n";
  const std::string clientScript =
      ClientToLobby(client, host) + "wait_state 11 600000\nframes 20\n" + client.Shot("in_game.png") + client.StayUntilEnded();
  std::future<RunResult> hosted = std::async(std::launch::async, [&] { return host.Run(hostScript, HostEnvironment()); });
  const std::unique_ptr<StartedTolmaran> joined = client.Start(clientScript, SeekerEnvironment());
  const fs::path inGame = client.dir.Path() / "in_game.png";
  while (!fs::exists(inGame) && hosted.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
  }
  joined->Signal(SIGTERM);
  int status = -2;
  EXPECT_TRUE(joined->WaitEnd(180000, &status));
  client.dir.Write("ended", "");
  const RunResult run = hosted.get();
  host.KeepShots(fs::path("lan_game_shots") / "AClientEndedBySigtermRecordsItsLeave" / "host");
  client.KeepShots(fs::path("lan_game_shots") / "AClientEndedBySigtermRecordsItsLeave" / "client");
  ASSERT_TRUE(fs::exists(inGame)) << run.out;

  std::ifstream output(client.dir.Path() / "out.txt");
  std::stringstream said;
  said << output.rdbuf();
  EXPECT_EQ(status, 0) << said.str();
  EXPECT_NE(LogLines(client.UserDir(), "RECORD: profile").find("played 1 won 0 lost 1"), std::string::npos)
      << LogLines(client.UserDir(), "RECORD");
  EXPECT_EQ(run.status, 0) << run.out;
  // The host's player won, whether or not its first turn came before the client left.
  EXPECT_GE(host.Winner(), 0) << LogLines(host.UserDir(), "GAME:");
  EXPECT_NE(LogLines(host.UserDir(), "RECORD: profile").find(" won 1 lost 0"), std::string::npos)
      << LogLines(host.UserDir(), "RECORD");
}

// The seconds a turn clock's "m:ss" shows; -1 for another text.
int ClockSeconds(const std::string& shown)
{
  int minutes = 0, seconds = 0;
  char colon = 0;
  std::istringstream in(shown);
  return in >> minutes >> colon >> seconds && colon == ':' ? minutes * 60 + seconds : -1;
}

// A duel's first two turns, one on each machine, whichever plays first: the player whose turn it
// is sees its turn clock at the turn panel's foot ("Time left", row 10), a minute at most, and
// after six of its ticks less of it by the seconds that passed; then it plays its turn out, and
// the other player's clock runs.
TEST_F(LanGame, ThePlayerWhoseTurnItIsSeesItsTurnClockCountDown)
{
  constexpr int kTicks = 6;
  // Each machine reads its clock when its turn comes and again after its ticks, plays the turn,
  // and quits once the other has played its own.
  const auto clockAndTurn = [](const NetworkMachine& self, const NetworkMachine& other) {
    std::string ticks;
    for (int tick = 0; tick < kTicks; ++tick)
      ticks += "wait_row_change hud 10 30000\n";
    return "wait_state 11 600000\nwait_row hud 10 300000\npoint_row hud 10 " + (self.dir.Path() / "first.txt").string() + "\n" + ticks +
           "point_row hud 10 " + (self.dir.Path() / "later.txt").string() + "\n" + self.Shot("clock.png") + "play_turns 1 240000\n" +
           self.Shot("played.png") + other.WaitForShot("played.png") + "quit\n";
  };
  const std::string hostScript = HostsTheDuel(host, client) + clockAndTurn(host, client);
  const std::string clientScript = ClientToLobby(client, host) + clockAndTurn(client, host);
  RunResult hosted, joined;
  RunBoth(hostScript, clientScript, &hosted, &joined);

  EXPECT_EQ(hosted.status, 0) << hosted.out;
  EXPECT_EQ(joined.status, 0) << joined.out;
  for (const NetworkMachine* machine : {&host, &client}) {
    SCOPED_TRACE(machine->persona);
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "");
    const fs::path first = machine->dir.Path() / "first.txt", later = machine->dir.Path() / "later.txt";
    const RowReport before = ReadRowReport(first), after = ReadRowReport(later);
    EXPECT_EQ(before.label, "Time left");
    const int start = ClockSeconds(before.value), end = ClockSeconds(after.value);
    EXPECT_GE(start, 45) << before.value;
    EXPECT_LE(start, 60) << before.value;
    // The reads' files were written as the program read the clock: their times are the wall
    // time between the two.
    std::error_code firstError, laterError;
    const fs::file_time_type firstRead = fs::last_write_time(first, firstError), laterRead = fs::last_write_time(later, laterError);
    ASSERT_FALSE(firstError || laterError) << "the clock was not read twice";
    const double wall = std::chrono::duration<double>(laterRead - firstRead).count();
    EXPECT_GE(start - end, kTicks) << before.value << " then " << after.value;
    EXPECT_NEAR(start - end, wall, 3.0) << before.value << " then " << after.value << ", " << wall << " s apart";
  }
}

// A duel whose two players walk away from their machines: whoever plays first lets its turn clock
// run out at "Your turn begins", and that ends the turn, so the other's turn begins
// ("turn.png" on each machine once its own turn has begun). Each quits once both turns came.
TEST_F(LanGame, ATurnLeftAtItsStartEndsWhenItsClockRunsOut)
{
  const auto idle = [](const NetworkMachine& self, const NetworkMachine& other) {
    return "wait_state 11 600000\nplay_to_turn_state 5 600000\n" + self.Shot("turn.png") + other.WaitForShot("turn.png") + "quit\n";
  };
  const std::string hostScript = HostsTheDuel(host, client) + idle(host, client);
  const std::string clientScript = ClientToLobby(client, host) + idle(client, host);
  RunResult hosted, joined;
  RunBoth(hostScript, clientScript, &hosted, &joined);

  EXPECT_EQ(hosted.status, 0) << hosted.out;
  EXPECT_EQ(joined.status, 0) << joined.out;
  std::string ranOut;
  for (const NetworkMachine* machine : {&host, &client}) {
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "") << machine->persona;
    ranOut += LogLines(machine->UserDir(), "turn clock ran out");
  }
  EXPECT_NE(ranOut.find("turn clock ran out in TURNSTATE_START_TURN"), std::string::npos) << ranOut;
}

// The host of a four-seat Command Room game adds a computer player; a French client joins. The
// client's lobby lists the seats as the host's does (the fourth an open seat, no fifth), counts
// the computer player, and names it in French.
TEST_F(LanLobby, AClientShowsTheHostsSeatsAndComputersInItsOwnLanguage)
{
  const auto rows = [](const NetworkMachine& machine) {
    std::string script;
    for (const int row : {3, 4, 5, 8})
      script += "point_row mp_lobby " + std::to_string(row) + " " + (machine.dir.Path() / ("row" + std::to_string(row))).string() + "\n";
    return script;
  };
  const std::string hostScript = HostToLobby(host, "click_row mp_host 1\nframes 4\nclick_row mp_host 2\nframes 4\nclick_row mp_host 2\nframes 4\n") +
                                 kSecondSeatTaken + "click_row mp_lobby 8\nwait_row mp_lobby 3 300000\nframes 10\n" + rows(host) +
                                 host.Shot("computer.png") + client.WaitForShot("lobby_full.png") + "quit\n";
  const std::string clientScript = ClientToLobby(client, host) + host.WaitForShot("computer.png") + "wait_row mp_lobby 3 300000\nframes 10\n" +
                                   rows(client) + client.Shot("lobby_full.png") + "quit\n";
  RunResult hosted, joined;
  XK::ProgramRun::RunBoth(host, hostScript, HostEnvironment(), client, clientScript, SeekerEnvironment(), &hosted, &joined, "", " -french");

  EXPECT_EQ(hosted.status, 0) << hosted.out;
  EXPECT_EQ(joined.status, 0) << joined.out;
  const auto row = [](const NetworkMachine& machine, int n) { return ReadRowReport(machine.dir.Path() / ("row" + std::to_string(n))); };
  EXPECT_EQ(row(host, 3).label, "Computer");
  EXPECT_EQ(row(client, 3).label, "Ordinateur");
  EXPECT_EQ(row(host, 4).label, "Open seat");
  EXPECT_EQ(row(client, 4).label, "Place libre");
  for (const NetworkMachine* machine : {&host, &client}) {
    SCOPED_TRACE(machine->persona);
    EXPECT_EQ(ScriptProblems(machine->UserDir()), "");
    EXPECT_EQ(row(*machine, 5).label, "") << "a fifth seat in a game of four";
    EXPECT_EQ(row(*machine, 8).value, "1") << "the computer players counted";
  }
}

// Whole games of a human on each machine, minutes long even in the optimised tree.
class LongLanGames : public LanPlay {
protected:
  void SetUp() override
  {
    LanPlay::SetUp();
    for (NetworkMachine* machine : {&host, &client})
      machine->seconds = kDuelSeconds + 300;
  }

  // The host creates the duel and starts it once the client sits in its lobby; the client finds
  // and joins it; both play it to its end.
  void PlayDuel(const std::string& hostEnvironment, const std::string& clientEnvironment, const std::string& hostSwitches = "",
                const std::string& clientSwitches = "")
  {
    const std::string hostScript = HostToLobby(host, kDuelSettings) + kSecondSeatTaken + client.WaitForShot("lobby.png") +
                                   host.Shot("lobby.png") + "click_row mp_lobby 9\n" + PlayedToTheEnd(host);
    const std::string clientScript = ClientToLobby(client, host) + PlayedToTheEnd(client);
    RunResult hosted, joined;
    XK::ProgramRun::RunBoth(host, hostScript, hostEnvironment, client, clientScript, clientEnvironment, &hosted, &joined, hostSwitches,
                            clientSwitches);
    EXPECT_EQ(hosted.status, 0) << hosted.out;
    EXPECT_EQ(joined.status, 0) << joined.out;
    for (const NetworkMachine* machine : {&host, &client}) {
      SCOPED_TRACE(machine->persona);
      EXPECT_EQ(ScriptProblems(machine->UserDir()), "");
      const std::vector<int> trace = States(machine->UserDir());
      EXPECT_TRUE(Follows(trace, {11, 13, 5, 6})) << StatesText(trace);
      Picture gameOver;
      ASSERT_TRUE(ReadPicture(ShotOf(*machine, "play_game_over_"), &gameOver)) << "no end screen";
      EXPECT_TRUE(NamesAWinner(gameOver)) << "the end screen names no winner";
      EXPECT_TRUE(fs::exists(machine->dir.Path() / "menu.png"));
      Picture lobby;
      ASSERT_TRUE(ReadPicture(machine->dir.Path() / "lobby.png", &lobby));
      EXPECT_TRUE(SeatTaken(lobby, 1) && SeatTaken(lobby, 2)) << "the lobby did not seat both players";
    }
    EXPECT_GE(host.Winner(), 0) << "the host's game ended without a winner";
    EXPECT_EQ(host.Winner(), client.Winner());
  }
};

TEST_F(LongLanGames, ADuelOnTheLocalNetworkIsPlayedToItsEndOnBothMachines)
{
  PlayDuel(HostEnvironment(), SeekerEnvironment());
}

// The same through a hub on 127.0.0.1, each program logged on as its own user.
TEST_F(LongLanGames, ADuelOverTheHubIsPlayedToItsEndOnBothMachines)
{
  const fs::path dir = host.dir.Path() / "hub";
  fs::create_directories(dir);
  const std::string portFile = (dir / "port").string();
  HubTest::ChildProcess hub({XK_HUB_PROGRAM, "--port", "0", "--port-file", portFile, "--data-dir", (dir / "data").string()});
  const int hubPort = HubTest::WaitForPortFile(portFile);
  ASSERT_GT(hubPort, 0) << "the hub wrote no port file";
  const std::string online = "TOLMARAN_ONLINE=hub TOLMARAN_HUB=127.0.0.1:" + std::to_string(hubPort);
  PlayDuel(online, online, " -online_user 1", " -online_user 2");
}

} // namespace
} // namespace XK::ProgramRun
