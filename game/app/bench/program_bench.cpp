// The real program under a virtual display: cold start to the first menu on 2 and on 4
// cores (the cores the program may run on, through taskset: processors 0-1 and 0-3), and the
// processor time of an idle front-end frame with the frame limiter on; the wall time of each
// frame at 1280 x 720 on the main menu, on the board at rest and during a battle, on eight
// processors and on two; the main thread's processor time during a computer player's turn and
// how long the turn takes.
//
//   xk_tolmaran_bench --benchmark_filter=FrameTimes
#include "game/app/tests/virtual_display.h"
#include "testsupport/temp_dir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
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

// The processor seconds (user and system) thread `tid` of process `pid` has used; -1 when it is
// gone.
double ThreadCpuSeconds(long pid, long tid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos)
    return -1.0;
  // Fields after the name: state (3) ... utime (14) and stime (15).
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14)
      user = std::stoull(field);
    if (index == 15) {
      system = std::stoull(field);
      break;
    }
  }
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

bool Exists(const std::string& path)
{
  struct stat info{};
  return stat(path.c_str(), &info) == 0;
}

// A seeded Classic game of one human and two computers on the default map, whose first turn is
// a computer's: the main thread's processor time from the game's start to the human's first turn
// (the computer's whole turn: its thinks, its battles and the board's frames), and that turn's
// wall time, on two processors, each the mean of the runs. While the computer thinks the main
// loop yields 4 ms a pass, so the main thread takes less of the processors the think thread
// needs. Compare with an earlier build through TOLMARAN_PROGRAM, on quiet processors: under a
// heavy load the runs of one build differ by a third.
void BM_ComputerTurnMainThread(benchmark::State& state)
{
  if (Display().Name().empty())
    return state.SkipWithError("Xvfb cannot be started");
  double totalCpu = 0.0, totalSeconds = 0.0;
  for (auto _ : state) {
    XK::Test::TempDir dir;
    const std::string start = (dir.Path() / "start").string(), end = (dir.Path() / "end").string();
    const std::string script = "seed 7\nwait_state 5\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\n"
                               "click_row quick_game 3\nframes 6\npacing 0\nclick_row classic_new 8\nwait_state 11 180000\n"
                               "report " + start + "\nwait_turn 600000\nreport " + end + "\nquit\n";
    const std::string scriptFile = dir.Write("script.txt", script).string();
    // The shell names its process and then becomes the program: the program's main thread has
    // that number.
    const std::string command = "echo $$; exec env DISPLAY=" + Display().Name() + " taskset -c 0,1 " + Program() +
                                " -window -userdir " + (dir.Path() / "user").string() + " -inputscript " + scriptFile +
                                " >/dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    long pid = 0;
    if (!pipe || std::fscanf(pipe, "%ld", &pid) != 1)
      return state.SkipWithError("the program did not start");
    double cpuAtStart = -1.0;
    std::chrono::steady_clock::time_point startTime;
    double cpu = -1.0, seconds = 0.0;
    for (;;) {
      const double now = ThreadCpuSeconds(pid, pid);
      if (now < 0.0)
        break;
      if (cpuAtStart < 0.0 && Exists(start)) {
        cpuAtStart = now;
        startTime = std::chrono::steady_clock::now();
      }
      if (cpuAtStart >= 0.0 && Exists(end)) {
        cpu = now - cpuAtStart;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const bool ok = pclose(pipe) == 0;
    if (!ok || cpu < 0.0)
      return state.SkipWithError("the program failed");
    state.SetIterationTime(seconds);
    totalCpu += cpu;
    totalSeconds += seconds;
  }
  state.counters["main_cpu_s"] = benchmark::Counter(totalCpu, benchmark::Counter::kAvgIterations);
  state.counters["turn_s"] = benchmark::Counter(totalSeconds, benchmark::Counter::kAvgIterations);
  state.counters["main_cpu_share"] = totalSeconds > 0.0 ? totalCpu / totalSeconds : 0.0;
}
BENCHMARK(BM_ComputerTurnMainThread)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
