// Per-frame CPU of the board's camera driver with the camera at rest over a pointer-driven board,
// and while a transition is flying.
#include "game/board/board_camera_driver.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/camera_test_host.h"

#include <benchmark/benchmark.h>

namespace {

struct BenchCamera {
  BenchCamera()
  {
    camera.Init(view.viewport, nullptr, &host, &clock);
    while (!camera.UpdateTransition(1.0f, false)) {
    }
  }
  CFakeCameraBoard host;
  CManualClock clock;
  CCameraViewport view;
  CGFX_InGameCamera camera;
  CBoardCameraDriver driver{&camera, &host, &clock};
};

void BM_UpdateCameraAtRest(benchmark::State& state)
{
  BenchCamera bench;
  for (auto _ : state) {
    bench.driver.UpdateCamera();
    benchmark::DoNotOptimize(bench.camera.GetPosition());
  }
}
BENCHMARK(BM_UpdateCameraAtRest);

void BM_UpdateCameraFlying(benchmark::State& state)
{
  BenchCamera bench;
  bool zoomState = false;
  for (auto _ : state) {
    if (!bench.camera.IsMovingFlagSet()) {
      bench.camera.StepIn(&zoomState, 1, nullptr, 0.0f, true);
      bench.camera.ZoomOut(0.0f, false);
    }
    bench.driver.UpdateCamera();
    benchmark::DoNotOptimize(bench.camera.GetPosition());
  }
}
BENCHMARK(BM_UpdateCameraFlying);

} // namespace
