// The real program under a virtual display: cold start to the first menu on 2 and on 4
// cores (the cores the program may run on, through taskset: processors 0-1 and 0-3), and the
// processor time of an idle front-end frame with the frame limiter on; the main menu's frame
// times over its background scene at 1280 x 720 on processors 2 and 3.
//
//   taskset -c 0-3 xk_tolmaran_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include "game/app/tests/virtual_display.h"
#include "testsupport/temp_dir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#ifndef XK_TOLMARAN
#error "XK_TOLMARAN names the built program"
#endif

namespace {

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
  const std::string command = "DISPLAY=" + display + " taskset -c " + cpus + " " + XK_TOLMARAN + " -window -userdir " +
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

// The main menu over its background scene and the turning front-end map, in a 1280 x 720
// window on processors 2 and 3: the wall time of 300 frames after the map's turn has ended,
// their median and 99th percentile (the frame limiter holds 60 frames a second at most).
void BM_FrontEndFrameMainMenu1280x720(benchmark::State& state)
{
  if (Display().Name().empty())
    return state.SkipWithError("Xvfb cannot be started");
  XK::Test::TempDir out;
  const std::string times = (out.Path() / "frame_times.txt").string();
  const std::string config = "[width]\n1280\n[height]\n720\n[fullscreen]\n0\n";
  for (auto _ : state) {
    const Run run = RunProgram(Display().Name(), "2,3",
                               "wait_state 5\nframes 10\nkey return\nwait_state 6 60000\nframes 120\nframe_times 300 " +
                                   times + "\nquit\n",
                               config);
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
  }
}
BENCHMARK(BM_FrontEndFrameMainMenu1280x720)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
