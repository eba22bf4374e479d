// One front-end frame on the game's own "main" menu at 1280 x 720: the front end's input step,
// its update (both menu systems, movie events) and its drawing walk, as the main loop runs
// them each loaded pass. Reports the median and the 99th percentile of the frame times.
// The whole program's frame on Mesa llvmpipe is measured by xk_tolmaran_bench.
//
//   xk_game_frontend_bench --benchmark_min_time=2
#include "game/frontend/front_end.h"

#include "game/app/app_platform.h"
#include "game/state/app_state.h"
#include "game/app/halden.h"

#include "engine/foundation/data/data_path.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#ifndef XK_CONTENT_DIR
#error "XK_CONTENT_DIR names the content sources"
#endif

namespace {

class BenchPlatform : public IAppPlatform {
public:
  uint32_t Milliseconds() override { return now += 16; }
  void Sleep(int) override {}
  void FramePreUpdate() override {}
  void FrameRenderEndUpdate() override {}
  bool IsWindowClosing() override { return false; }
  void ReleaseRenderLock() override {}
  void TakeRenderLock() override {}
  void WriteArchiveProfile() override {}

  uint32_t now = 1000;
};

double Percentile(std::vector<double> values, double fraction)
{
  if (values.empty())
    return 0.0;
  const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
  return values[index];
}

void BM_FrontEndFrameMainMenu(benchmark::State& state)
{
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS");
  xk_DataPath_AddPath(xk_DataPath_Construct(), XK::kLuaScriptPaths, "Lube", 1, 0.0f);
  BenchPlatform platform;
  {
    auto app = std::make_unique<CHalden>(&platform, CHaldenHooks{});
    auto* frontEnd = new CFrontEnd(app.get());
    app->Attach(std::unique_ptr<IFrontEnd>(frontEnd));
    frontEnd->Start();
    app->SetAppState(kAppLoading);
    if (frontEnd->StartMenuSystem() != 0) {
      state.SkipWithError("menu_boot failed");
    } else {
      frontEnd->HideLoadingScreen();
      app->SetAppState(kAppFrontEnd);
      app->SetReturnScreen(1);
      frontEnd->ShowReturnMenu();
      std::vector<double> frames;
      for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frontEnd->HandleInput();
        frontEnd->Update();
        frontEnd->Render();
        frames.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      }
      state.counters["median_us"] = Percentile(frames, 0.5);
      state.counters["p99_us"] = Percentile(frames, 0.99);
    }
  }
  xk_DataPath_Destroy();
  std::filesystem::current_path(previous);
}
BENCHMARK(BM_FrontEndFrameMainMenu)->Unit(benchmark::kMicrosecond);

} // namespace
