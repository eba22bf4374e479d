// An idle frame loop held at 60 Hz by the frame limiter: the processor time it burns per
// wall-clock second. The limiter sleeps, so this stays a small fraction of one core.

#include "engine/startup/frame.h"
#include "engine/startup/startup.h"
#include "engine/foundation/time/clock.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double WallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_IdleFrameLoopAt60Hz(benchmark::State& state) {
  XK::EngineSettings settings;
  settings.applicationName = "Tolmaran";
  settings.frameRateMode = XK::kFrameRateFixed;
  settings.frameRate = 60.0f;
  if (XK::xk_Engine_Start(&settings) != 0) {
    state.SkipWithError("engine start-up failed");
    return;
  }
  double cpu0 = ProcessCpuSeconds();
  double wall0 = WallSeconds();
  for (auto _ : state) {
    XK::xk_Frame_PreUpdate();
    XK::xk_Frame_Render();
    XK::xk_Frame_End();
    XK::xk_Frame_Update();
  }
  double cpu = ProcessCpuSeconds() - cpu0;
  double wall = WallSeconds() - wall0;
  state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
  state.counters["frames_per_second"] = static_cast<double>(state.iterations()) / wall;
  XK::xk_Engine_Shutdown(&settings);
}
BENCHMARK(BM_IdleFrameLoopAt60Hz)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
