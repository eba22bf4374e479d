// A display device for image tests: the null backend (or the headless GL one), handed to the
// image layer as the display layer does, with the render lock's thread hooks installed.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/images/image_device.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/null/null_device.h"

namespace XK::Test {

class ImageDeviceTest : public ::testing::Test {
 protected:
  // Starts the device; false when the backend cannot run here.
  bool StartDevice(GpuBackend backend) {
    int result = 0;
    m_system = backend == GpuBackend::Null ? xk_Gpu_CreateNullSystem()
                                           : xk_Gpu_CreateSystem(backend, GpuPresentation::Headless, &result);
    if (!m_system) return false;
    GpuPresentParameters params{};
    params.backBufferWidth = params.backBufferHeight = 64;
    params.backBufferFormat = GpuFormat::A8R8G8B8;
    params.windowed = true;
    params.autoDepthStencil = true;
    params.autoDepthStencilFormat = GpuFormat::D24S8;
    m_device = m_system->CreateDevice(params, &result);
    if (!m_device) return false;
    RenderLockHooks hooks;
    hooks.acquired = [](void* user) { static_cast<IGpuDevice*>(user)->EnterThread(); };
    hooks.releasing = [](void* user) { static_cast<IGpuDevice*>(user)->LeaveThread(); };
    hooks.user = m_device.get();
    xk_RenderLock_SetHooks(&hooks);
    xk_D3DDevice_Set(m_system.get(), m_device.get());
    return true;
  }
  void SetUp() override { ASSERT_TRUE(StartDevice(GpuBackend::Null)); }
  void TearDown() override {
    while (xkImage* image = xk_Images_First()) xk_Image_Destroy(image);
    xk_D3DDevice_Set(nullptr, nullptr);
    xk_RenderLock_SetHooks(nullptr);
    m_device.reset();
    m_system.reset();
  }
  // Replaces the adapter's format table and capabilities (answers are re-read).
  void Formats(const std::vector<IGpuSystem::FormatSupport>& table) {
    m_system->OverrideFormats(table);
    xk_D3DDevice_Set(m_system.get(), m_device.get());
  }
  void Caps(const GpuCaps& caps) {
    m_system->OverrideCaps(caps);
    xk_D3DDevice_Set(m_system.get(), m_device.get());
  }
  GpuCaps CurrentCaps() const {
    GpuCaps caps{};
    m_system->GetCaps(&caps);
    return caps;
  }

  std::unique_ptr<IGpuSystem> m_system;
  std::unique_ptr<IGpuDevice> m_device;
};

}  // namespace XK::Test
