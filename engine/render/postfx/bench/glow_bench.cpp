// The glow's cost per frame on the headless OpenGL device at 640 x 480 and 1280 x 720: the copy
// of the back buffer, the four blur passes and the composite. The copies download the picture,
// so each run waits for the GPU's earlier work. The processor time counts every thread of the
// process: on a software rasteriser the drawing runs on its own threads.
#include <benchmark/benchmark.h>

#include "engine/foundation/system/render_lock.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/glow_setup.h"
#include "engine/render/postfx/glow_pass.h"
#include "engine/render/render_device.h"
#include "platform/gpu/gpu.h"

namespace XK {
namespace {

void BM_GlowPass(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
  if (!system) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  xk_Render_SetSystem(std::move(system));
  if (xk_Display_Initialise(0, width, height, width, height, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr) || !xk_Glow_Quad(0)) {
    state.SkipWithError("no glow on this device");
  } else {
    RenderLockScope lock;
    xk_SetUtilityShaderConstants();
    xk_Glow_SetParams(0xFFFFFFFF, 1.0f, 1.0f, 1.0f);
    for (auto _ : state) {
      xk_ClearTarget(true, true, 0xFF202020, 0, 1.0f);
      xk_Glow_Render();
    }
  }
  xk_Display_Release();
  xk_Render_ReleaseSystem();
}
BENCHMARK(BM_GlowPass)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace XK
