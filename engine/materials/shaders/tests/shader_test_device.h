// A headless OpenGL device handed to the shader area the way the display hands it over, with
// the disk cache in a temporary folder. Tests skip when the machine has no headless OpenGL.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/images/image_device.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/pixel_state.h"
#include "engine/materials/shaders/shader_key.h"
#include "engine/materials/shaders/shader_profile.h"
#include "engine/materials/shaders/shader_table.h"
#include "platform/gpu/gpu.h"
#include "testsupport/temp_dir.h"

namespace XK::Test {

class ShaderDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int result = 0;
    m_system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
    if (!m_system) GTEST_SKIP() << "no headless OpenGL device";
    GpuPresentParameters params{};
    params.backBufferWidth = params.backBufferHeight = 64;
    params.backBufferFormat = GpuFormat::A8R8G8B8;
    params.backBufferCount = 1;
    params.windowed = true;
    params.autoDepthStencil = true;
    params.autoDepthStencilFormat = GpuFormat::D24S8;
    m_device = m_system->CreateDevice(params, &result);
    ASSERT_TRUE(m_device) << result;
    m_device->EnterThread();
    xk_D3DDevice_Set(m_system.get(), m_device.get());
    xk_Shader_SetDiskCacheFolder((m_dir.Path() / "cache").string());
    xk_Shader_CompileCounters() = {};
    xk_Shader_DetectVertexProfile();
    xk_PixelShader_DetectProfile();
  }
  void TearDown() override {
    xk_ShaderCache_Shutdown();
    xk_VertexRenderState() = 0;
    xk_PassOutputFlags() = 0;
    xk_VertexLights() = {};
    xk_PixelState() = {};
    xk_Shaders_SetDeviceHooks(nullptr);
    xk_D3DDevice_Set(nullptr, nullptr);
    if (m_device) m_device->LeaveThread();
    m_device.reset();
    m_system.reset();
  }
  IGpuDevice* Device() { return m_device.get(); }
  // Declarations made from vertex format words, as the display's registry makes them.
  void InstallDeclarationHooks();
  const TempDir& Dir() const { return m_dir; }

 private:
  TempDir m_dir;
  std::unique_ptr<IGpuSystem> m_system;
  std::unique_ptr<IGpuDevice> m_device;
};

}  // namespace XK::Test
