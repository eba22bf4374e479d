// SHA-256 of a 64 MB file: the engine's hash through the file layer beside sha256sum.

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/sha256.h"

#include "testsupport/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

// 67,108,864 bytes. The size must stay a multiple of 4, since the fill loop writes four bytes a
// step.
constexpr size_t kBytes = 64u << 20;

const std::string& File() {
  // Both statics are set up on the first call, so the two benchmarks share one file. The folder
  // comes first because the path's initialiser writes into it.
  static XK::Test::TempDir dir;
  static std::string path = [] {
    std::string bytes(kBytes, 0);
    // The fixed seed gives the same bytes on every run.
    std::mt19937 rng(1);
    for (size_t i = 0; i < kBytes; i += 4) {
      const uint32_t v = rng();
      bytes[i] = static_cast<char>(v);
      bytes[i + 1] = static_cast<char>(v >> 8);
      bytes[i + 2] = static_cast<char>(v >> 16);
      bytes[i + 3] = static_cast<char>(v >> 24);
    }
    return dir.Write("hash.bin", bytes).string();
  }();
  return path;
}

void BM_Sha256_Engine(benchmark::State& state) {
  const std::string& path = File();
  for (auto _ : state) {
    XK::FileHandle* h = xk_File_Open(path.c_str(), "rb");
    uint8_t digest[32];
    benchmark::DoNotOptimize(xk_Sha256_HashFile(-1, h, digest));
    xk_fclose(h);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Sha256_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration also pays for starting a shell and the tool.
void BM_Sha256_Sha256sum(benchmark::State& state) {
  const std::string command = "sha256sum '" + File() + "' > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
// Wall time is needed because the hashing runs in a child process, outside this process's own CPU
// time.
BENCHMARK(BM_Sha256_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
