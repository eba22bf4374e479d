// The glow's cost per frame on the headless OpenGL device at 640 x 480 and 1280 x 720: the copy
// of the back buffer, the four blur passes and the composite. The copies download the picture,
// so each run waits for the GPU's earlier work. The processor time counts every thread of the
// process: on a software rasteriser the drawing runs on its own threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/glow_setup.h"
#include "engine/render/postfx/glow_pass.h"
#include "engine/render/render_device.h"
#include "engine/render/render_targets.h"
#include "engine/render/render_to_texture.h"
#include "platform/gpu/gpu.h"

namespace XK {
namespace {

// Starts a headless device of the size with the glow's constants set, runs the body under the
// render lock and releases the device; a device without the glow skips the benchmark.
template <typename Body>
void WithGlowDevice(benchmark::State& state, int width, int height, Body body) {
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
    body();
  }
  xk_Display_Release();
  xk_Render_ReleaseSystem();
}

void BM_GlowPass(benchmark::State& state) {
  WithGlowDevice(state, int(state.range(0)), int(state.range(1)), [&] {
    for (auto _ : state) {
      xk_ClearTarget(true, true, 0xFF202020, 0, 1.0f);
      xk_Glow_Render();
    }
  });
}
BENCHMARK(BM_GlowPass)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

// Where the glow's wall time goes at 1280 x 720: each run clears the screen, makes the glow's
// steps up to the one named (0: none, 1: the half-size copy, 2: the blur passes, 3: the
// composite, the whole glow) and reads the screen back, so that each waits for its own work.
// A step's cost is the difference from the one before.
void BM_GlowSteps(benchmark::State& state) {
  const int upTo = int(state.range(0));
  WithGlowDevice(state, 1280, 720, [&] {
    IGpuDevice* device = xk_Render_Device();
    const ScreenTargets& screen = xk_ScreenTargets();
    std::vector<uint8_t> pixels;
    uint32_t w = 0, h = 0;
    for (auto _ : state) {
      xk_ClearTarget(true, true, 0xFF202020, 0, 1.0f);
      if (upTo == 3) {
        xk_Glow_Render();
      } else if (upTo >= 1) {
        xk_CopyRenderTargetToSurface(screen.halfLevel);
        if (upTo == 2) {
          xk_RenderToTexturePass(screen.quarterLevel[1], screen.half, screen.quarter[1], true, 1, 0);
          if (xk_Glow_HasMergedVerticalPass()) {
            xk_RenderToTextureQuadPass(screen.quarterLevel[0], screen.quarter[1], screen.quarter[0], 4, 0);
          } else {
            xk_RenderToTexturePass(screen.quarterLevel[0], screen.quarter[1], screen.quarter[0], false, 0, 1);
            xk_RenderToTexturePass(screen.quarterLevel[1], screen.quarter[0], screen.quarter[1], true, 0, 1);
            xk_RenderToTexturePass(screen.quarterLevel[0], screen.quarter[1], screen.quarter[0], false, 0, 1);
          }
          xk_SetRenderTargets({}, {});
        }
      }
      device->ReadRenderTarget(&pixels, &w, &h);
      benchmark::DoNotOptimize(pixels.data());
    }
  });
}
BENCHMARK(BM_GlowSteps)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace XK
