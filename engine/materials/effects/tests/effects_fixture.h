// A display on a GPU backend (the null one unless a test asks for OpenGL) with the shared effect
// created, in a temporary working folder whose "Effects" folder is the effect folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/materials/effects/effect_material.h"
#include "engine/materials/effects/effect_shared.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"
#include "engine/render/state_cache.h"
#include "platform/gpu/gpu.h"
#include "testsupport/temp_dir.h"

namespace XK::Test {

class EffectsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSize = 64;

  // False (and the test skipped) when the backend cannot run here.
  bool StartDisplay(GpuBackend backend) {
    int result = 0;
    auto system = xk_Gpu_CreateSystem(backend, GpuPresentation::Headless, &result);
    if (!system) return false;
    xk_Render_SetSystem(std::move(system));
    EXPECT_EQ(xk_Display_Initialise(0, kSize, kSize, kSize, kSize, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
    m_display = true;
    EXPECT_TRUE(xk_Effect_CreateShared());
    return true;
  }
  void SetUp() override {
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    xk_Effect_SetFolder("Effects");
  }
  void TearDown() override {
    xk_EffectMaterials_ReleaseAll();
    if (m_display) {
      xk_StateCache_Release();
      xk_Display_Release();
      xk_Render_ReleaseSystem();
    }
    xk_Effect_SetFolder("");
    std::filesystem::current_path(m_previous);
  }
  // Copies a file of the shipped effects into the test's effect folder.
  void CopyContent(const char* name) {
    std::filesystem::create_directories(dir.Path() / "Effects");
    std::filesystem::copy_file(std::filesystem::path(XK_EFFECT_CONTENT) / name, dir.Path() / "Effects" / name,
                               std::filesystem::copy_options::overwrite_existing);
  }

  // A file beside the test binary's output, outside the temporary folder (PNGs to look at).
  std::string OutputPath(const char* name) const { return (m_previous / name).string(); }

  TempDir dir;

 private:
  std::filesystem::path m_previous;
  bool m_display = false;
};

}  // namespace XK::Test
