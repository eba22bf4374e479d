// The real program under a virtual display: cold start to the first menu on 2 and on 4
// cores (the cores the program may run on, through taskset: processors 0-1 and 0-3), and the
// processor time of an idle front-end frame with the frame limiter on; the wall time of each
// frame at 1280 x 720 on the main menu, on the board at rest and during a battle, on eight
// processors and on two.
//
//   xk_tolmaran_bench --benchmark_filter=FrameTimes
#include "game/app/tests/virtual_display.h"
#include "testsupport/temp_dir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#ifndef XK_TOLMARAN
#error "XK_TOLMARAN names the built program"
#endif

namespace {

// The program to run: XK_TOLMARAN, or the one TOLMARAN_PROGRAM names (a copy of an earlier
// build's install folder, to compare before and after a change on the same machine).
std::string Program()
{
  const char* other = std::getenv("TOLMARAN_PROGRAM");
  return other && *other ? other : XK_TOLMARAN;
}

struct Run {
  bool ok = false;
  double cpuSeconds = 0.0;  // user and system time of the program
  long frames = 0;
};

double ChildrenCpuSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the program to the end of the script on the processors `cpus` (a taskset list); the
// user folder holds `config` as its display settings when given.
Run RunProgram(const std::string& display, const std::string& cpus, const std::string& script,
               const std::string& config = "")
{
  XK::Test::TempDir dir;
  const std::string scriptFile = dir.Write("script.txt", script).string();
  if (!config.empty())
    dir.Write("user/config.cfg", config);
  const std::string command = "DISPLAY=" + display + " taskset -c " + cpus + " " + Program() + " -window -userdir " +
                              (dir.Path() / "user").string() + " -inputscript " + scriptFile + " 2>&1";
  const double before = ChildrenCpuSeconds();
  Run run;
  FILE* pipe = popen(command.c_str(), "r");
  char line[512];
  while (pipe && fgets(line, sizeof line, pipe))
    std::sscanf(line, "tolmaran: frames %ld", &run.frames);
  run.ok = pipe && pclose(pipe) == 0;
  run.cpuSeconds = ChildrenCpuSeconds() - before;
  return run;
}

std::string FirstCores(int cores)
{
  return "0-" + std::to_string(cores - 1);
}

XK::Test::VirtualDisplay& Display()
{
  static XK::Test::VirtualDisplay display;
  return display;
}

void BM_ColdStartToFirstMenu(benchmark::State& state)
{
  if (Display().Name().empty())
    return state.SkipWithError("Xvfb cannot be started");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const Run run = RunProgram(Display().Name(), FirstCores(int(state.range(0))), "wait_state 5\nquit\n");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!run.ok)
      return state.SkipWithError("the program failed");
    state.SetIterationTime(took.count());
  }
}
BENCHMARK(BM_ColdStartToFirstMenu)->Arg(2)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The difference between a run that idles in the front end for four seconds and one that
// quits at once, per frame of the difference.
void BM_IdleFrontEndFrameCpu(benchmark::State& state)
{
  if (Display().Name().empty())
    return state.SkipWithError("Xvfb cannot be started");
  for (auto _ : state) {
    const Run quick = RunProgram(Display().Name(), FirstCores(2), "wait_state 5\nquit\n");
    const Run idle = RunProgram(Display().Name(), FirstCores(2), "wait_state 5\nwait 4000\nquit\n");
    if (!quick.ok || !idle.ok || idle.frames <= quick.frames)
      return state.SkipWithError("the program failed");
    const double perFrame = (idle.cpuSeconds - quick.cpuSeconds) / double(idle.frames - quick.frames);
    state.SetIterationTime(perFrame);
    state.counters["frames_per_s"] = double(idle.frames - quick.frames) / 4.0;
  }
}
BENCHMARK(BM_IdleFrontEndFrameCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

double FramePercentile(std::vector<double> values, double fraction)
{
  const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
  return values[index];
}

// Where a frame-time benchmark measures, each reached from the start screen by the input
// script: the main menu over its background scene and the turning front-end map once the map's
// turn has ended; the board of a World Conquest game on the world map (one human, two computer
// players) at rest on the human's first turn; and the same board during the human's first
// battle, its dice rolled until the battle is decided.
enum FrameScene { kMainMenu, kBoardAtRest, kBattle };

std::string FrameScript(FrameScene scene, int frames, const std::string& times)
{
  const std::string measure = "frame_times " + std::to_string(frames) + " " + times + "\n";
  // Seeded, so that runs to compare see the same game.
  const std::string menu = "seed 7\nwait_state 5\nframes 10\nkey return\nwait_state 6 60000\nframes 120\n";
  if (scene == kMainMenu)
    return menu + measure + "quit\n";
  // The board's opening flight takes its time, not a count of frames: a faster program would
  // otherwise be measured before the board is at rest.
  const std::string board = menu + "click_row main 2\nframes 6\nclick_row quick_game 1\nframes 6\n"
                                   "click_row conquest_new 8\nwait_state 11 180000\nwait_turn 600000\nwait 6000\n";
  if (scene == kBoardAtRest)
    return board + measure + "quit\n";
  return board + "play_to_turn_state 12 600000\nclick_country front\nframes 10\nclick_country target\n"
                 "click_row attack_dialog 7\nframes 2\n" + measure + "quit\n";
}

// The wall time of each frame at 1280 x 720 on all eight processors (0-7) or pinned to two
// (0 and 1): median and 99th percentile, the frames a second of the median, and the machine's
// one-minute load when the run ended (the rasteriser's threads compete with whatever else runs).
// The frame limiter holds 60 frames a second at most. The picture quality is the one the program
// picks for the renderer (quality:-1; the fastest level on a software rasteriser) or the full
// picture (quality:0).
void BM_FrameTimes1280x720(benchmark::State& state)
{
  if (Display().Name().empty())
    return state.SkipWithError("Xvfb cannot be started");
  const auto scene = FrameScene(state.range(0));
  const std::string cpus = state.range(1) == 2 ? "0,1" : FirstCores(int(state.range(1)));
  XK::Test::TempDir out;
  const std::string times = (out.Path() / "frame_times.txt").string();
  std::string config = "[width]\n1280\n[height]\n720\n[fullscreen]\n0\n";
  if (state.range(2) >= 0)
    config += "[quality]\n" + std::to_string(state.range(2)) + "\n";
  for (auto _ : state) {
    // The battle's 60 frames end about when the dice have decided it.
    const int count = scene == kMainMenu ? 300 : scene == kBoardAtRest ? 120 : 60;
    const Run run = RunProgram(Display().Name(), cpus, FrameScript(scene, count, times), config);
    std::vector<double> frames;
    std::ifstream in(times);
    for (double micros = 0; in >> micros;)
      frames.push_back(micros / 1000.0);
    if (!run.ok || frames.empty())
      return state.SkipWithError("the program failed");
    const double median = FramePercentile(frames, 0.5);
    state.SetIterationTime(median / 1000.0);
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = FramePercentile(frames, 0.99);
    state.counters["fps"] = 1000.0 / median;
    double load[1] = {0.0};
    if (getloadavg(load, 1) == 1)
      state.counters["load"] = load[0];
  }
}
BENCHMARK(BM_FrameTimes1280x720)
    ->ArgNames({"scene", "cores", "quality"})
    ->ArgsProduct({{kMainMenu, kBoardAtRest, kBattle}, {8, 2}, {-1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
