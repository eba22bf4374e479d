// Every generated program of a few hundred combinations (vertex formats x key groups x light
// sets x pass flags) translates, builds and links with its pixel program on the headless OpenGL
// device, except the named cases whose text the generator cannot complete, which end as cached
// nulls. A second run reads every program from the disk cache.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/materials/shaders/tests/shader_combinations.h"
#include "engine/materials/shaders/tests/shader_test_device.h"
#include "engine/render/vertex_format.h"
#include "testsupport/disk_flushes.h"

namespace XK::Test {
namespace {

using CompileAll = ShaderDeviceTest;

// Draws one triangle of zeros with the pair, which links them.
int Link(IGpuDevice* d, const CompiledCombination& c) {
  const xkShaderRecord* record = xk_ShaderRecord_Get(c.vertexIndex);
  if (!record) return -1;
  GpuBuffer vertices;
  const uint32_t stride = xk_VertexFormat_GetVertexSize(c.combination.format);
  d->CreateVertexBuffer(stride * 3, kGpuUsageWriteOnly, &vertices);
  xk_ShaderRecord_Bind(c.vertexIndex);
  d->SetPixelProgram(c.pixel);
  d->SetStreamSource(0, vertices, 0, stride);
  const int result = d->DrawPrimitive(GpuPrimitive::TriangleList, 0, 1);
  d->ReleaseBuffer(vertices);
  return result;
}

TEST_F(CompileAll, EveryCombinationTranslatesAndLinksButTheNamedCases) {
  InstallDeclarationHooks();
  xk_ShaderCache_Reset();
  const std::vector<ShaderCombination> combinations = xk_ShaderCombinations_Enumerate();
  ASSERT_GE(combinations.size(), 300u);
  TestLightSets lights;
  std::set<std::string> failed;
  const uint64_t flushes = DiskFlushes();
  for (const ShaderCombination& c : combinations) {
    const CompiledCombination compiled = xk_ShaderCombination_Compile(c, lights.Get(c.lights));
    const std::string name = xk_ShaderCombination_Name(c);
    if (c.brokenPixel) {
      EXPECT_EQ(compiled.pixel.id, 0u) << name;
      continue;
    }
    if (!compiled.vertex.id || !compiled.pixel.id) {
      failed.insert(name);
      continue;
    }
    EXPECT_EQ(Link(Device(), compiled), kGpuOk) << name;
  }
  EXPECT_TRUE(failed.empty()) << failed.size() << " failed, first: " << *failed.begin();
  // Distinct texts, each translated once; the normal passes' pixel texts are the failures.
  const ShaderCompileCounters& n = xk_Shader_CompileCounters();
  EXPECT_GT(xk_ShaderCache_RecordCount(), 200);
  EXPECT_GT(n.programsCreated, 250u);
  EXPECT_GT(n.failures, 0u);
  EXPECT_EQ(n.translations, n.programsCreated + n.failures);
  // The empty disk cache was filled as a first start fills it, without flushing each program
  // to the disk.
  EXPECT_EQ(DiskFlushes(), flushes);

  // A second run: every program that was made comes from the disk cache; the failed texts are
  // translated again and fail again.
  const ShaderCompileCounters first = n;
  xk_ShaderCache_Shutdown();
  xk_Shader_CompileCounters() = {};
  for (const ShaderCombination& c : combinations) xk_ShaderCombination_Compile(c, lights.Get(c.lights));
  EXPECT_EQ(n.diskLoads, first.programsCreated);
  EXPECT_EQ(n.translations, first.failures);
  EXPECT_EQ(n.programsCreated, first.programsCreated);
}

}  // namespace
}  // namespace XK::Test
