// The materials' shader hooks on the headless OpenGL device: a layered material's pass gets a
// generated program pair, kept per vertex format and reused on the next draw.
#include <gtest/gtest.h>

#include "engine/foundation/system/render_lock.h"
#include "engine/materials/material.h"
#include "engine/materials/pass_apply.h"
#include "engine/materials/pass_program.h"
#include "engine/materials/shaders/material_programs.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"

namespace XK::Test {
namespace {

TEST(MaterialPrograms, APassGetsAGeneratedPairPerVertexFormat) {
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
  if (!system) GTEST_SKIP() << "no headless OpenGL device";
  xk_Render_SetSystem(std::move(system));
  ASSERT_EQ(xk_Display_Initialise(0, 64, 64, 64, 64, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
  {
    // The block ends the lock's scope before the display and the render system are released below.
    RenderLockScope lock;
    xk_MaterialShaders_Install();
    auto* material = new Material("grey", 0xFF808080u);
    ASSERT_GT(material->passCount, 0);
    // Failures are compared with the count read here, not with zero, so compiles that failed
    // earlier in the process do not matter.
    const uint64_t failures = xk_Shader_CompileCounters().failures;
    ASSERT_TRUE(xk_Material_ApplyPass(material, 0, 0x2084, false, nullptr));
    const xkPassProgram* first = material->lastProgram[0];
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->vertexShader.id, 0u);
    EXPECT_NE(first->pixelShader.id, 0u);
    // The same pass and format again must find the kept pair: the pointer stays equal and the list
    // stays at one entry.
    EXPECT_TRUE(xk_Material_ApplyPass(material, 0, 0x2084, false, nullptr));
    EXPECT_EQ(material->lastProgram[0], first);
    EXPECT_EQ(material->programs[0].size(), 1u);
    // 0x2004 is 0x2084 without 0x80, the normal, so the format differs and the list grows to two.
    EXPECT_TRUE(xk_Material_ApplyPass(material, 0, 0x2004, false, nullptr));
    EXPECT_EQ(material->programs[0].size(), 2u);
    EXPECT_EQ(xk_Shader_CompileCounters().failures, failures);
    EXPECT_EQ(xk_Material_RequiredVertexFormat(material) & 0x4u, 0x4u);
    ReferenceCount::Release(material);
    // Empty hooks replace the installed ones while the device still exists; otherwise they would
    // stay set for later tests in the process.
    xk_Material_SetShaderHooks({});
  }
  xk_Display_Release();
  xk_Render_ReleaseSystem();
}

}  // namespace
}  // namespace XK::Test
