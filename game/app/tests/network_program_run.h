#pragma once
// Two real programs on one machine for the network games' whole-program tests: each in its own
// window on its own virtual display, with its own user folder, input script and shots, run side
// by side.

#include "game/app/tests/program_run.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

namespace XK::ProgramRun {

// A run's limit: the lobby's waits and the sanitizer build's slow frames.
inline constexpr int kNetworkPlaySeconds = 600;
// The longest a machine waits on the other or on its lobby (engine ms): the other's start and
// its way through the menus, in the sanitizer build on a small machine.
inline constexpr int kNetworkWaitMs = 300000;
// The host's lobby is open: its "Leave" row shows.
inline const char* const kLobbyOpen = "wait_row mp_lobby 11 300000\n";
// The search found a game: the list's first row can be chosen.
inline const char* const kGameFound = "wait_row mp_search 1 120000\n";
// The lobby seats a second player: its second seat line shows the player's faction.
inline const char* const kSecondSeatTaken = "wait_row mp_lobby 2 300000\n";
// The read-only lines' ink (fe_look.lua).
inline constexpr std::array<int, 3> kReadOnlyInk = {150, 156, 176};

// One of the machines: its display, folder, player name (none: the login's) and program run.
struct NetworkMachine {
  explicit NetworkMachine(std::string persona = "") : persona(std::move(persona)) {}
  XK::Test::VirtualDisplay display;
  XK::Test::TempDir dir;
  std::string persona;
  int seconds = kNetworkPlaySeconds + 120;
  std::string UserDir() const { return (dir.Path() / "user").string(); }
  std::string Shot(const char* name) const { return "shot " + (dir.Path() / name).string() + "\n"; }
  // A script's last line for a program the test itself ends (a signal, a kill, a closed window):
  // it waits for a file nothing writes, so the program stays until then, at most ten minutes.
  std::string StayUntilEnded() const { return "wait_file " + (dir.Path() / "never-written").string() + " 600000\n"; }
  // A script line of the other machine's that waits until this one has taken the shot `name`.
  std::string WaitForShot(const char* name) const
  {
    return "wait_file " + (dir.Path() / name).string() + " " + std::to_string(kNetworkWaitMs) + "\n";
  }
  RunResult Run(const std::string& script, const std::string& environment, const std::string& arguments = "") const
  {
    return RunTolmaran(display.Name(), Arguments(script) + arguments, seconds, Environment(environment));
  }
  // The same started in the background, its output in "out.txt": for a test that ends the
  // program from outside (the run is killed at the latest when the object goes).
  std::unique_ptr<StartedTolmaran> Start(const std::string& script, const std::string& environment, const std::string& arguments = "") const
  {
    return std::make_unique<StartedTolmaran>(display.Name(), Arguments(script) + arguments, dir.Path() / "out.txt", Environment(environment));
  }
  // What a program started so wrote, once it has ended.
  std::string Output() const
  {
    std::ifstream out(dir.Path() / "out.txt");
    return std::string(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
  }
  // Stops the program once every shot of `inGame` exists, continues it once `dropped` holds (the
  // others have dropped it): a machine that stands still past the others' silence bound. False
  // when `ended` said a run ended first.
  static bool StallUntil(StartedTolmaran& stalled, const std::vector<fs::path>& inGame, const std::function<bool()>& dropped,
                         const std::function<bool()>& ended)
  {
    const auto until = [&](const std::function<bool()>& done) {
      while (!done())
        if (ended())
          return done();
      return true;
    };
    if (!until([&] { return std::all_of(inGame.begin(), inGame.end(), [](const fs::path& shot) { return fs::exists(shot); }); }))
      return false;
    stalled.Signal(SIGSTOP);
    const bool wasDropped = until(dropped);
    stalled.Signal(SIGCONT);
    return wasDropped;
  }
  std::string Arguments(const std::string& script) const
  {
    return "-window -userdir " + UserDir() + " -inputscript " + dir.Write("play.txt", script).string();
  }
  std::string Environment(const std::string& environment) const
  {
    return persona.empty() ? environment : environment + " TOLMARAN_PERSONA=" + persona;
  }
  // A small window: the software rasteriser draws the board the faster for it.
  void SmallWindow() const { XK::ProgramRun::SmallWindow(dir); }
  // Keeps the shots beside the test program, under `folder`.
  void KeepShots(const fs::path& folder) const
  {
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
      if (entry.path().extension() == ".png")
        fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  // The shots and the program's log ("log.txt"), to be read after a run that went wrong.
  void KeepShotsAndLog(const fs::path& folder) const
  {
    KeepShots(folder);
    if (fs::exists(fs::path(UserDir()) / "DUVEZA.TXT"))
      fs::copy_file(fs::path(UserDir()) / "DUVEZA.TXT", folder / "log.txt", fs::copy_options::overwrite_existing);
  }
  // The winner the log names at the game's end ("GAME: the game ended; player P won"), -1 for none.
  int Winner() const
  {
    int winner = -1;
    std::sscanf(LogLines(UserDir(), "GAME: the game ended").c_str(), "GAME: the game ended; player %d won", &winner);
    return winner;
  }
  // This machine's human player (the log's "is a local human"), -1 for none.
  int LocalHuman() const
  {
    int player = -1;
    const std::string line = LogLines(UserDir(), "is a local human (name record");
    const size_t at = line.find("GAME: player ");
    if (at != std::string::npos)
      std::sscanf(line.c_str() + at, "GAME: player %d", &player);
    return player;
  }
};

// A duel with one result: the winner's game names a winner and its record counts the win; the
// dropped machine's game names none and its record counts a loss.
inline void ExpectOneWinner(const NetworkMachine& winner, const NetworkMachine& dropped)
{
  EXPECT_GE(winner.Winner(), 0) << LogLines(winner.UserDir(), "GAME:");
  EXPECT_NE(LogLines(dropped.UserDir(), "GAME: the game ended; player -1 won"), "") << LogLines(dropped.UserDir(), "GAME:");
  EXPECT_NE(LogLines(winner.UserDir(), "RECORD: profile").find(" won 1 lost 0"), std::string::npos) << LogLines(winner.UserDir(), "RECORD");
  EXPECT_NE(LogLines(dropped.UserDir(), "RECORD: profile").find(" won 0 lost 1"), std::string::npos) << LogLines(dropped.UserDir(), "RECORD");
}

// From the start screen to the multiplayer screen (main menu row 4). The program may take
// minutes to reach the start screen on a loaded machine.
inline const char* const kToMultiplayerMenu = "pacing 0\nwait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 4\nframes 6\n";

// Runs the first machine's script on a thread while the second's runs here; the results.
inline void RunSideBySide(const std::function<RunResult()>& first, const std::function<RunResult()>& second, RunResult* a,
                          RunResult* b)
{
  std::future<RunResult> running = std::async(std::launch::async, first);
  *b = second();
  *a = running.get();
}

// Whether the lobby's seat line `n` (from 1) shows a faction at its right end, in the
// read-only lines' dim ink (an open seat shows none).
inline bool SeatTaken(const Picture& lobby, int n)
{
  const int top = 150 + (n - 1) * 40;
  return CanvasHasInk(lobby, kReadOnlyInk, 520, top, 650, top + 34, 30);
}

// Both lobbies seat the two players: the first two seat lines are taken, the third open.
inline void ExpectTwoSeats(const fs::path& shotFile)
{
  SCOPED_TRACE(shotFile.string());
  Picture shot;
  ASSERT_TRUE(ReadPicture(shotFile, &shot));
  EXPECT_TRUE(SeatTaken(shot, 1)) << "first seat";
  EXPECT_TRUE(SeatTaken(shot, 2)) << "second seat";
  EXPECT_FALSE(SeatTaken(shot, 3)) << "third seat";
}

} // namespace XK::ProgramRun
