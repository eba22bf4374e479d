// Reading a 64 MB compressed archive entry beside plain zlib inflation of the same data.

#include "tools/wad_pack/wad_pack.h"

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/wad.h"

#include "testsupport/temp_dir.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr size_t kBytes = 64u << 20;
constexpr size_t kPiece = 1u << 20;

struct Fixture {
  XK::Test::TempDir dir;
  std::vector<uint8_t> packed; // the entry's zlib stream

  Fixture() {
    std::string text;
    text.reserve(kBytes);
    // A fixed seed gives the same text, and so the same compression work, on each run.
    std::mt19937 rng(5);
    static const char* kWords[] = {"country ", "links ", "north ", "troops ", "12, 7\n", "[MAP]\n", "<NAME>\n"};
    while (text.size() < kBytes) text += kWords[rng() % 7];
    // The last word may overshoot, so the text is cut to the exact size that the read loop checks
    // for.
    text.resize(kBytes);
    // Local to the constructor, while the archive goes into the member folder, which has to last
    // as long as the reads.
    XK::Test::TempDir source;
    source.Write("DATA_CORE/BIG.TXT", text);
    const fs::path key = dir.Path() / "key.pem";
    std::string error;
    std::vector<uint8_t> archive, modulus;
    // The key must exist before signing and before its modulus is taken, and the archive must be
    // built before it is signed in place.
    xk_WadPack_GenerateKey(key, &error);
    xk_WadPack_Build(source.Path() / "DATA_CORE", WadPackOptions{}, &archive, &error);
    xk_WadPack_Sign(&archive, key, &error);
    xk_WadPack_PublicModulus(key, &modulus, &error);
    std::ofstream(dir.Path() / "DATA_CORE.WAD", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    xk_WAD_SetPublicKey(modulus.data(), static_cast<int>(modulus.size()));
    // compressBound gives the worst case for the buffer; compress2 then sets size to the bytes it
    // wrote, and the buffer is cut to that.
    uLongf size = compressBound(kBytes);
    packed.resize(size);
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), kBytes, Z_BEST_COMPRESSION);
    packed.resize(size);
    // The archive is mounted by name and found in the current folder, so this must come before the
    // mount, as must setting the public key.
    fs::current_path(dir.Path());
    xk_WAD_Init("DATA_CORE", nullptr, false, true, false);
  }
};

Fixture& Shared() {
  // Built on the first call and then shared; both benchmarks call it ahead of their timed loops,
  // so packing is not measured.
  static Fixture fixture;
  return fixture;
}

void BM_WadEntry_Read(benchmark::State& state) {
  Shared();
  std::vector<uint8_t> piece(kPiece);
  for (auto _ : state) {
    XK::FileHandle* h = xk_File_Open("DATA_CORE\\BIG.TXT", "rb");
    size_t total = 0;
    while (size_t got = xk_FileIO_Functions().Fread(piece.data(), 1, kPiece, h)) total += got;
    xk_fclose(h);
    // A read that ends early would look fast, so a wrong total marks the run as an error.
    if (total != kBytes) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_WadEntry_Read)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Zlib_Inflate(benchmark::State& state) {
  const std::vector<uint8_t>& packed = Shared().packed;
  std::vector<uint8_t> out(kBytes);
  for (auto _ : state) {
    // uncompress takes the buffer's capacity here and overwrites it with the size produced, so it
    // is set anew each time.
    uLongf size = kBytes;
    if (uncompress(out.data(), &size, packed.data(), packed.size()) != Z_OK) state.SkipWithError("inflate");
    // Keeps the optimizer from treating the output as unused.
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Zlib_Inflate)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
