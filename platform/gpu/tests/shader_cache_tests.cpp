#include "platform/gpu/shader/shader_cache.h"

#include <gtest/gtest.h>

#include "platform/gpu/gpu_types.h"
#include "platform/gpu/tests/shader_table.h"
#include "testsupport/planted_file.h"
#include "testsupport/temp_dir.h"

namespace XK {
namespace {

TEST(ShaderCache, SecondTranslationComesFromTheFile) {
  XK::Test::TempDir dir;
  const GpuShaderCache cache((dir.Path() / "shaders").string());
  std::string glsl, errors;
  ASSERT_EQ(xk_Shader_TranslateCached(&cache, 0x1234, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &glsl, &errors), kGpuOk);
  std::string stored;
  ASSERT_TRUE(cache.Load(GpuStage::Vertex, 0x1234, &stored));
  EXPECT_EQ(stored, glsl);
  // The cache answers by hash: different source text under the same hash returns the stored program.
  std::string again;
  EXPECT_EQ(xk_Shader_TranslateCached(&cache, 0x1234, "not hlsl", "vs_main", "vs_3_0", &again, &errors), kGpuOk);
  EXPECT_EQ(again, glsl);
  EXPECT_FALSE(cache.Load(GpuStage::Pixel, 0x1234, &stored));
}

TEST(ShaderCache, FailuresAndDamagedFilesAreNotServed) {
  XK::Test::TempDir dir;
  const GpuShaderCache cache(dir.Path().string());
  std::string glsl, errors;
  EXPECT_EQ(xk_Shader_TranslateCached(&cache, 7, "broken(", "vs_main", "vs_3_0", &glsl, &errors), kGpuErrorCompile);
  EXPECT_FALSE(errors.empty());
  std::string stored;
  EXPECT_FALSE(cache.Load(GpuStage::Vertex, 7, &stored));
  // A file from another translator version or for another hash is ignored and replaced.
  dir.Write("vs0000000000000009.glsl", "// xk translated program 0 0000000000000009\nold");
  EXPECT_FALSE(cache.Load(GpuStage::Vertex, 9, &stored));
  ASSERT_EQ(xk_Shader_TranslateCached(&cache, 9, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &glsl, &errors), kGpuOk);
  EXPECT_TRUE(cache.Load(GpuStage::Vertex, 9, &stored));
  EXPECT_EQ(stored, glsl);
}

TEST(ShaderCache, UnwritableFolderStillTranslates) {
  XK::Test::TempDir dir;
  dir.Write("file", "x");
  const GpuShaderCache cache((dir.Path() / "file" / "sub").string());
  std::string glsl, errors;
  EXPECT_EQ(cache.Store(GpuStage::Vertex, 1, "text"), kGpuErrorIo);
  EXPECT_EQ(xk_Shader_TranslateCached(&cache, 1, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &glsl, &errors), kGpuOk);
  EXPECT_FALSE(glsl.empty());
}

// An entry's old temporary name holding a FIFO (which held the start) or a link to another file:
// the entry is stored all the same, and nothing is written into or through what stands there.
TEST(ShaderCache, WhatStandsUnderAnEntrysTemporaryNameIsLeftAlone) {
  for (const XK::Test::Planted kind : {XK::Test::Planted::Fifo, XK::Test::Planted::Link}) {
    SCOPED_TRACE(XK::Test::PlantedName(kind));
    XK::Test::TempDir dir;
    const GpuShaderCache cache(dir.Path().string());
    const std::filesystem::path victim = dir.Write("victim.txt", "precious");
    const XK::Test::PlantedFile planted(cache.PathOf(GpuStage::Vertex, 5) + ".tmp", kind, victim);
    std::string glsl, errors, stored;
    ASSERT_EQ(xk_Shader_TranslateCached(&cache, 5, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &glsl, &errors), kGpuOk);
    EXPECT_TRUE(XK::Test::IsPlainFile(cache.PathOf(GpuStage::Vertex, 5)));
    ASSERT_TRUE(cache.Load(GpuStage::Vertex, 5, &stored));
    EXPECT_EQ(stored, glsl);
    EXPECT_EQ(dir.Read("victim.txt"), "precious");
    EXPECT_FALSE(planted.WrittenInto());
  }
}

}  // namespace
}  // namespace XK
