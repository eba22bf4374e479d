#pragma once
// Two real programs on one machine for the network games' whole-program tests: each in its own
// window on its own virtual display, with its own user folder, input script and shots, run side
// by side.

#include "game/app/tests/program_run.h"

#include <functional>
#include <future>

namespace XK::ProgramRun {

// A run's limit: the lobby's waits and the sanitizer build's slow frames.
inline constexpr int kNetworkPlaySeconds = 600;
// The read-only lines' ink (fe_look.lua).
inline constexpr std::array<int, 3> kReadOnlyInk = {150, 156, 176};

// One of the machines: its display, folder and program run.
struct NetworkMachine {
  XK::Test::VirtualDisplay display;
  XK::Test::TempDir dir;
  std::string UserDir() const { return (dir.Path() / "user").string(); }
  std::string Shot(const char* name) const { return "shot " + (dir.Path() / name).string() + "\n"; }
  RunResult Run(const std::string& script, const std::string& environment, const std::string& arguments = "") const
  {
    const std::string file = dir.Write("play.txt", script).string();
    return RunTolmaran(display.Name(), "-window -userdir " + UserDir() + " -inputscript " + file + arguments,
                       kNetworkPlaySeconds + 120, environment);
  }
  // Keeps the shots beside the test program, under `folder`.
  void KeepShots(const fs::path& folder) const
  {
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
      if (entry.path().extension() == ".png")
        fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
};

// From the start screen to the multiplayer screen (main menu row 4).
inline const char* const kToMultiplayerMenu = "pacing 0\nwait_state 5\nframes 10\nkey return\nframes 6\nclick_row main 4\nframes 6\n";

// Runs the first machine's script on a thread while the second's runs here; the results.
inline void RunSideBySide(const std::function<RunResult()>& first, const std::function<RunResult()>& second, RunResult* a,
                          RunResult* b)
{
  std::future<RunResult> running = std::async(std::launch::async, first);
  *b = second();
  *a = running.get();
}

// Both lobbies seat the two players: the first two seat lines show a faction at their right end
// (an open seat shows none), in the read-only lines' dim ink.
inline void ExpectTwoSeats(const fs::path& shotFile)
{
  SCOPED_TRACE(shotFile.string());
  Picture shot;
  ASSERT_TRUE(ReadPicture(shotFile, &shot));
  EXPECT_TRUE(CanvasHasInk(shot, kReadOnlyInk, 800, 150, 930, 188, 30)) << "first seat";
  EXPECT_TRUE(CanvasHasInk(shot, kReadOnlyInk, 800, 196, 930, 234, 30)) << "second seat";
  EXPECT_FALSE(CanvasHasInk(shot, kReadOnlyInk, 800, 242, 930, 280, 30)) << "third seat";
}

} // namespace XK::ProgramRun
