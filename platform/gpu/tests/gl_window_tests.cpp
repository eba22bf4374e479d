// The OpenGL device in a window: an X server of its own (Xvfb), Mesa's software rasteriser
// under GLX, the same scene as the headless tests, and what reaches the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <chrono>
#include <thread>

#include "platform/gpu/gpu.h"
#include "platform/gpu/tests/quad_scene.h"
#include "platform/gpu/tests/virtual_display.h"

// SDL's X11 driver starts the D-Bus library, whose lock table and locks are freed only by a
// D-Bus shutdown that SDL leaves to the program. D-Bus keeps no frame pointers, so the locks'
// allocation stacks end in garbage that the unwinder places in the sanitizer's own library.
// This binary holds only the window tests, so nothing else hides behind these lines.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libasan.so\n"; }

namespace XK {
namespace {

constexpr uint32_t kScreen = 512;

// The part of the screen a window of size x size at (left, top) shows.
std::vector<uint8_t> Crop(const std::vector<uint8_t>& screen, uint32_t left, uint32_t top, uint32_t size) {
  std::vector<uint8_t> out(size_t(size) * size * 4);
  for (uint32_t y = 0; y < size; ++y)
    std::memcpy(out.data() + size_t(y) * size * 4, screen.data() + (size_t(top + y) * kScreen + left) * 4, size_t(size) * 4);
  return out;
}

TEST(GlWindow, DrawsPresentsAndSurvivesModeChanges) {
  XK::Test::VirtualDisplay display;
  std::string why;
  if (!display.Start(kScreen, kScreen, &why)) GTEST_FAIL() << "no X server for the window path: " << why;
  setenv("SDL_VIDEODRIVER", "x11", 1);
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Window, &result);
  ASSERT_TRUE(system) << result;
  // The adapter answers with the X server's screen.
  GpuDisplayMode current;
  ASSERT_EQ(system->GetAdapterDisplayMode(0, &current), kGpuOk);
  EXPECT_EQ(current.width, kScreen);
  EXPECT_EQ(current.height, kScreen);
  EXPECT_EQ(current.format, GpuFormat::X8R8G8B8);
  const std::vector<GpuDisplayMode> listed = system->EnumerateModes(0, GpuFormat::X8R8G8B8);
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                          [](const GpuDisplayMode& m) { return m.width == kScreen && m.height == kScreen; }));

  struct Mode {
    const char* name;
    uint32_t size;
    bool windowed;
    uint32_t left, top;  // where the window shows on the screen
  };
  // A window centred on the screen, full screen at the screen's own mode (only its back buffer is
  // compared), then a smaller window where the first one was.
  const Mode modes[] = {{"windowed", 256, true, 128, 128}, {"full screen", kScreen, false, 0, 0},
                        {"smaller window", 128, true, 128, 128}};
  GpuPresentParameters params{modes[0].size, modes[0].size, GpuFormat::A8R8G8B8, 1, 0, 0, true, true,
                              GpuFormat::D24S8, false, 0, false, nullptr};
  auto device = system->CreateDevice(params, &result);
  ASSERT_TRUE(device) << "no OpenGL 4.5 window: " << result;
  XK::Test::QuadScene scene;
  scene.Create(device.get());
  // Made before the mode changes: textures survive a reset.
  const GpuTexture texture = XK::Test::CreateQuadTexture(device.get());

  for (size_t i = 0; i < std::size(modes); ++i) {
    const Mode& m = modes[i];
    SCOPED_TRACE(m.name);
    params.backBufferWidth = params.backBufferHeight = m.size;
    params.windowed = m.windowed;
    if (i > 0) {
      ASSERT_EQ(device->Reset(params), kGpuOk);
    }
    scene.SetTargetSize(m.size, m.size);
    device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, texture);
    for (GpuSamplerState s : {GpuSamplerState::MinFilter, GpuSamplerState::MagFilter})
      device->SetSamplerState(0, s, uint32_t(GpuFilter::Linear));
    for (GpuSamplerState s : {GpuSamplerState::AddressU, GpuSamplerState::AddressV})
      device->SetSamplerState(0, s, uint32_t(GpuAddress::Clamp));
    ASSERT_EQ(scene.Draw(scene.Rect(0, 0, float(m.size), float(m.size), 0.5f, 0xFFFFFFFF), scene.textured), kGpuOk);
    ASSERT_EQ(device->Present(), kGpuOk);

    std::vector<uint8_t> back;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(device->ReadRenderTarget(&back, &w, &h), kGpuOk);
    ASSERT_EQ(w, m.size);
    ASSERT_EQ(h, m.size);
    const std::vector<uint32_t> reference = XK::Test::QuadReference(m.size);
    EXPECT_LE(XK::Test::WorstChannelDifference(back.data(), reference.data(), reference.size()), 1);

    // The X server takes the window's pixels a moment after the swap.
    std::vector<uint8_t> screen;
    int worst = 256;
    for (int attempt = 0; attempt < 50 && worst > 1; ++attempt) {
      if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_TRUE(display.ReadScreen(&screen, &w, &h));
      ASSERT_EQ(w, kScreen);
      if (!m.windowed) break;  // without a window manager X leaves a full-screen window where it is
      const std::vector<uint8_t> shown = Crop(screen, m.left, m.top, m.size);
      worst = XK::Test::WorstChannelDifference(shown.data(), reference.data(), reference.size());
    }
    ASSERT_EQ(xk_Gpu_WritePng("xk_gpu_window_" + std::to_string(i) + ".png", screen.data(), w, h), kGpuOk);
    if (m.windowed) {
      EXPECT_LE(worst, 1);
    }
  }
}

TEST(GlWindow, NoDisplayIsReported) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("DISPLAY");
  int result = 0;
  EXPECT_FALSE(xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Window, &result));
  EXPECT_EQ(result, kGpuErrorNoDevice);
}

}  // namespace
}  // namespace XK
