// Scene benchmarks: building, walking and updating a tree of 100,000 lumps (reported as lumps
// per second: ns per lump is its inverse), and loading a 10 MB scene file against reading the
// same bytes with fread alone (bytes per second).

#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/spline.h"
#include "engine/scene/writer/scene_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace XK {
namespace {

// Measures lump tree work and scene loading with Google Benchmark. The tree benchmarks share
// BuildTree and differ in what they put inside the timed loop: construction and deletion in one,
// only a traversal in the others. The file benchmarks share SceneFile, which writes its file on
// the first call and afterwards just returns the path, so generation stays out of the timings and
// both read the same bytes.
constexpr int kLumps = 100000;
constexpr int kBranching = 8;

// A tree of kLumps lumps, each new lump under one of the earlier ones (breadth first, eight
// children each), with small translations so every world matrix differs.
Lump* BuildTree() {
  std::vector<Lump*> lumps;
  lumps.reserve(kLumps);
  lumps.push_back(new Lump(XK_LUMP_TYPE_NULL, "root"));
  for (int i = 1; i < kLumps; ++i) {
    auto* lump = new Lump(XK_LUMP_TYPE_NULL);
    lump->local.t = {float(i % 7), float(i % 11), float(i % 13)};
    // Integer division picks the parent: lumps 1 to 8 go under lump 0, lumps 9 to 16 under lump 1.
    // The parent index is below i, so the parent is already in the vector.
    Lump_AttachAsLastChild(lump, lumps[size_t((i - 1) / kBranching)]);
    lumps.push_back(lump);
  }
  return lumps[0];
}

void BM_TreeBuildAndDelete(benchmark::State& state) {
  for (auto _ : state) {
    Lump* root = BuildTree();
    benchmark::DoNotOptimize(root);
    // Inside the timed loop, so the figure covers teardown as well as construction.
    delete root;
  }
  state.SetItemsProcessed(state.iterations() * kLumps);
}
BENCHMARK(BM_TreeBuildAndDelete)->Unit(benchmark::kMillisecond);

void BM_TreeWalk(benchmark::State& state) {
  std::unique_ptr<Lump> root(BuildTree());
  for (auto _ : state) {
    int count = 0;
    for (Lump* l = root.get(); l; l = Lump_NextInTree(l, root.get())) {
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kLumps);
}
BENCHMARK(BM_TreeWalk)->Unit(benchmark::kMillisecond);

void BM_TreeUpdateWorldMatrices(benchmark::State& state) {
  std::unique_ptr<Lump> root(BuildTree());
  uint32_t stamp = 0;
  for (auto _ : state) {
    // Stamps start at 1 and grow by one per pass, so no pass repeats the stamp of the one before
    // it.
    ++stamp;
    for (Lump* l = root.get(); l; l = Lump_NextInTree(l, root.get())) {
      Lump_UpdateWorldMatrix(nullptr, l, stamp);
    }
  }
  state.SetItemsProcessed(state.iterations() * kLumps);
}
BENCHMARK(BM_TreeUpdateWorldMatrices)->Unit(benchmark::kMillisecond);

// A scene file of about 10 MB: groups of lights and splines.
const std::string& SceneFile() {
  // Initialised once, by the first caller. Google Benchmark may enter a benchmark function several
  // times to settle its iteration count, and later entries reuse the file.
  static const std::string path = [] {
    SceneNode root;
    root.hasName = true;
    root.name = "big";
    root.saveType = xk_SaveType("NULL");
    Light* light = xk_Light_Create(nullptr, FloatColour(1, 1, 1, 1), nullptr, XK_LIGHT_POINT, 100.0f, 22.5f, 45.0f,
                                   1.0f, 0, nullptr, 0, 0, 0.003f, 20.0f, 20.0f);
    // The light and the spline are each serialised once and released; the nodes below need only
    // the saved bytes.
    SaveStream lightData;
    light->Save(&lightData);
    light->Release();
    Spline* spline = xk_Spline_New();
    for (int i = 0; i < 4; ++i) {
      xk_Spline_AddPoint(spline, {float(i), 0, 0}, nullptr, nullptr);
    }
    SaveStream splineData;
    spline->Save(&splineData);
    spline->Release();
    for (int g = 0; g < 100; ++g) {
      SceneNode group;
      group.hasName = true;
      group.name = "group" + std::to_string(g);
      group.saveType = xk_SaveType("NULL");
      for (int i = 0; i < 480; ++i) {
        SceneNode child;
        child.hasName = true;
        child.name = "item" + std::to_string(i);
        // Multiples of 3 become splines, the rest lights: 160 splines and 320 lights per group of
        // 480, or 16,000 and 32,000 over the 100 groups.
        const bool isLight = i % 3 != 0;
        child.saveType = isLight ? xk_SaveType("LITg") : xk_SaveType("SPLN");
        child.objectData = isLight ? lightData.Bytes() : splineData.Bytes();
        group.children.push_back(std::move(child));
      }
      root.children.push_back(std::move(group));
    }
    SaveStream bytes;
    xk_SceneWriter_Write(root, XK_SCENE_WRITE_VERSION, &bytes);
    const std::string file = (std::filesystem::temp_directory_path() / "xk_scene_bench.CNT").string();
    FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.Bytes().data(), 1, bytes.Size(), out);
    std::fclose(out);
    return file;
  }();
  return path;
}

void BM_LoadSceneFile(benchmark::State& state) {
  const std::string& path = SceneFile();
  // Drops the four characters of ".CNT", since the loader is given the name without its extension.
  // Must change together with the suffix used in SceneFile.
  const std::string name = path.substr(0, path.size() - 4);
  for (auto _ : state) {
    // A fresh lump per iteration; its destructor runs at the end of the loop body and is timed
    // too.
    Lump lump;
    if (Lump_LoadFile(&lump, name.c_str()) != 0) {
      state.SkipWithError("scene file did not load");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond);

void BM_FreadSameBytes(benchmark::State& state) {
  const std::string& path = SceneFile();
  const size_t size = std::filesystem::file_size(path);
  for (auto _ : state) {
    // Allocating and zero-filling the buffer is part of the timed baseline, as are opening and
    // closing the file.
    std::vector<uint8_t> buffer(size);
    FILE* in = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, size, in));
    std::fclose(in);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(size));
}
BENCHMARK(BM_FreadSameBytes)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace XK
