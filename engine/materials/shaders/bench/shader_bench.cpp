// Generating and translating the compile-all set cold (empty disk cache) and from the disk cache
// (seconds per program), and the per-draw cost of binding a pass's programs and constants through
// the display's caches, on the headless OpenGL device.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/foundation/system/render_lock.h"
#include "engine/materials/shaders/pass_binding.h"
#include "engine/materials/shaders/pass_constants.h"
#include "engine/materials/shaders/pixel_state.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_table.h"
#include "engine/materials/shaders/tests/shader_combinations.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"

namespace XK {
namespace {

// Reports a failure through SkipWithError and returns false, so a benchmark only has to return at
// once. The device system is handed to the renderer before the display is initialised, and a
// display start that returns anything but 0 counts as failed.
bool StartDisplay(benchmark::State& state) {
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
  if (!system) {
    state.SkipWithError("no headless OpenGL device");
    return false;
  }
  xk_Render_SetSystem(std::move(system));
  if (xk_Display_Initialise(0, 256, 256, 256, 256, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr) != 0) {
    state.SkipWithError("display start failed");
    return false;
  }
  return true;
}

// Undoes StartDisplay in reverse: the display goes first, then the system beneath it.
void StopDisplay() {
  xk_Display_Release();
  xk_Render_ReleaseSystem();
}

std::string Folder(const char* name) {
  return (std::filesystem::temp_directory_path() / ("xk_shader_bench_" + std::string(name))).string();
}

// Compiles every combination with nothing in memory; returns the programs made.
uint64_t CompileAll(const Test::TestLightSets& lights) {
  // Without this shutdown a second call would find its programs in memory and measure nothing. The
  // counters are zeroed next, so the value returned covers this call alone.
  xk_ShaderCache_Shutdown();
  xk_Shader_CompileCounters() = {};
  for (const Test::ShaderCombination& c : Test::xk_ShaderCombinations_Enumerate())
    Test::xk_ShaderCombination_Compile(c, lights.Get(c.lights));
  return xk_Shader_CompileCounters().programsCreated;
}

void CompileAllCold(benchmark::State& state) {
  if (!StartDisplay(state)) return;
  {
    // The lock and the light sets live in an inner block, so both are gone before StopDisplay
    // runs.
    RenderLockScope lock;
    Test::TestLightSets lights;
    const std::string folder = Folder("cold");
    uint64_t programs = 0;
    for (auto _ : state) {
      // The folder is emptied before each iteration, outside the measured time. Left as it was,
      // the second iteration would find the first one's results on disk.
      state.PauseTiming();
      std::filesystem::remove_all(folder);
      xk_Shader_SetDiskCacheFolder(folder);
      state.ResumeTiming();
      programs += CompileAll(lights);
    }
    // kIsRate divides the programs of all iterations by the elapsed seconds and kInvert turns that
    // over: 500 programs in 10 s show as 0.02 s each.
    state.counters["s_per_program"] = benchmark::Counter(double(programs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(folder);
  }
  StopDisplay();
}
BENCHMARK(CompileAllCold)->Unit(benchmark::kMillisecond)->Iterations(2);

void CompileAllFromDiskCache(benchmark::State& state) {
  if (!StartDisplay(state)) return;
  {
    RenderLockScope lock;
    Test::TestLightSets lights;
    const std::string folder = Folder("warm");
    xk_Shader_SetDiskCacheFolder(folder);
    // An unmeasured pass fills the folder. Each measured call drops the programs in memory but
    // leaves the folder alone.
    CompileAll(lights);
    uint64_t programs = 0;
    for (auto _ : state) programs += CompileAll(lights);
    state.counters["s_per_program"] = benchmark::Counter(double(programs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(folder);
  }
  StopDisplay();
}
BENCHMARK(CompileAllFromDiskCache)->Unit(benchmark::kMillisecond)->Iterations(3);

// One draw's binding work for a per-pixel lit pass with two lights: find the binding, set both
// programs and the declaration, the light registers, the pass colours and one layer's animation.
void BindPass(benchmark::State& state) {
  if (!StartDisplay(state)) return;
  {
    RenderLockScope lock;
    Test::TestLightSets lights;
    const LightSet* set = lights.Get(Test::TestLightSets::PointAndSpot);
    xkPassProgramRequest request;
    request.key.Set(15);
    request.key.Set(43);
    request.key.SetLayerCount(1);
    // In the bits of xk_Material_RequiredVertexFormat this is 0x4 for the position, 0x80 for
    // normals and 1 << 13 for one coordinate set. The lookup in the loop must pass the same value.
    request.vertexFormat = 0x2084;
    request.lightSet = set;
    // The pixel state and output flags are global and not part of the request, so they are set
    // before the binding is created.
    xk_PixelState().header = 1u << 20 | 1u << 24;
    xk_PixelState().operations[0] = xk_PixelOp(1, 3, 0, XK_PSRC_TEXTURE, 0, XK_PSRC_DIFFUSE, 0);
    xk_PassOutputFlags() = XK_PASS_FOG_ALLOWED;
    xkPassPrograms bindings;
    // Built once ahead of the loop, so no compiling falls into the measured time.
    bindings.push_back(xk_Pass_CreateShaderBinding(request));
    const xkM34 world{};
    xkPassColours colours;
    colours.modelToWorld = &world;
    xkLayerAnimation scroll;
    scroll.flags = 4;
    scroll.scrollX = 0.1f;
    const xkLayerAnimation* layers[4] = {&scroll, nullptr, nullptr, nullptr};
    double t = 0;
    for (auto _ : state) {
      const xkPassProgram* b = xk_Pass_FindShaderBindingByKey(0, bindings, set->header, 0x2084);
      xk_Pass_ApplyShaderBinding(*b, set);
      xk_ShaderConstants_SetPassColours(b->layout, colours);
      xk_ShaderConstants_SetLayerAnimation(layers, t, t, false);
      // Moves the time on, so each draw passes a new scroll time.
      t += 0.016;
    }
  }
  StopDisplay();
}
BENCHMARK(BindPass)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace XK
