// Translation time per program, cold and from the disk cache, and the cost of handing the
// context between threads (the render lock's enter and leave).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/gpu/gpu.h"
#include "platform/gpu/shader/shader_cache.h"
#include "platform/gpu/tests/shader_table.h"

namespace XK {
namespace {

void TranslateCold(benchmark::State& state) {
  const Test::ShaderCase& c = Test::kShaderCases[state.range(0)];
  const char* entry = c.profile[0] == 'v' ? "vs_main" : "ps_main";
  std::string glsl, errors;
  for (auto _ : state) benchmark::DoNotOptimize(xk_Shader_TranslateHlsl(c.source, entry, c.profile, &glsl, &errors));
  state.SetLabel(c.name);
}
BENCHMARK(TranslateCold)->DenseRange(0, std::size(Test::kShaderCases) - 1)->Unit(benchmark::kMicrosecond);

void TranslateFromCache(benchmark::State& state) {
  const Test::ShaderCase& c = Test::kShaderCases[state.range(0)];
  const char* entry = c.profile[0] == 'v' ? "vs_main" : "ps_main";
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "xk_gpu_bench_cache";
  const GpuShaderCache cache(folder.string());
  std::string glsl, errors;
  xk_Shader_TranslateCached(&cache, 1000 + uint64_t(state.range(0)), c.source, entry, c.profile, &glsl, &errors);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        xk_Shader_TranslateCached(&cache, 1000 + uint64_t(state.range(0)), c.source, entry, c.profile, &glsl, &errors));
  state.SetLabel(c.name);
  std::filesystem::remove_all(folder);
}
BENCHMARK(TranslateFromCache)->DenseRange(0, std::size(Test::kShaderCases) - 1)->Unit(benchmark::kMicrosecond);

// Leave on one thread and enter again: what each render-lock hand-over costs with the context
// made current on the entering thread.
void ContextHandOver(benchmark::State& state) {
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
  GpuPresentParameters params{};
  params.backBufferWidth = params.backBufferHeight = 64;
  auto device = system->CreateDevice(params, &result);
  if (!device) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  for (auto _ : state) {
    device->LeaveThread();
    device->EnterThread();
  }
}
BENCHMARK(ContextHandOver)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace XK
