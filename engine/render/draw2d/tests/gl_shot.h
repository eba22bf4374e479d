// A headless OpenGL display for picture tests of 2D drawing: clear, queue, execute, read back
// and write the frame as a PNG beside the test's output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/frame_state.h"
#include "engine/render/render_device.h"

namespace XK::Test {

struct Shot {
  std::vector<uint8_t> argb;
  uint32_t width = 0, height = 0;
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= int(width) || y >= int(height)) return 0;
    const uint8_t* p = &argb[(size_t(y) * width + size_t(x)) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
};

inline int Red(uint32_t c) { return int(c >> 16 & 0xFF); }
inline int Green(uint32_t c) { return int(c >> 8 & 0xFF); }
inline int Blue(uint32_t c) { return int(c & 0xFF); }

class GlShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int result = 0;
    auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
    if (!system) GTEST_SKIP() << "no headless OpenGL device";
    xk_Render_SetSystem(std::move(system));
    ASSERT_EQ(xk_Display_Initialise(0, kWidth, kHeight, kWidth, kHeight, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
    xk_Draw2D_ResetState();
    m_started = true;
  }
  void TearDown() override {
    if (!m_started) return;
    xk_DrawList_FreePool();
    xk_Display_Release();
    xk_Render_ReleaseSystem();
  }
  // Clears to a colour, lets queue() fill the frame's list, executes it and reads the frame.
  Shot Draw(uint32_t clear, const std::function<void()>& queue, const std::string& png) {
    RenderLockScope lock;
    xk_SetFullScreenViewport();
    xk_ClearTarget(true, true, clear, 0, 1.0f);
    queue();
    xk_DrawList_Execute();
    Shot shot;
    EXPECT_EQ(xk_Render_Device()->ReadRenderTarget(&shot.argb, &shot.width, &shot.height), kGpuOk);
    xk_Gpu_WritePng(png, shot.argb.data(), shot.width, shot.height);
    return shot;
  }
  static constexpr int kWidth = 256, kHeight = 128;

 private:
  bool m_started = false;
};

}  // namespace XK::Test
