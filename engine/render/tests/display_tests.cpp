/*
 * Checks how display settings are chosen from a fake adapter, and how the device then starts,
 * switches mode and recovers from loss. The choice tests call xk_Display_ChooseSettings, which
 * writes its result over the adapter, size and flags it was given, and then read the formats,
 * refresh rate and frame wait back through the other xk_Display functions. The device tests go
 * through the fixture's Start and count entries in its call log. The reset callback and the
 * lost-device wait outlive a test, so the tests that set them set them again before they end.
 */
#include <gtest/gtest.h>

#include "engine/foundation/core/error.h"
#include "engine/render/display.h"
#include "engine/render/tests/render_tests_fixture.h"

namespace XK::Test {
namespace {

using DisplaySettings = RenderTest;

// One row of the table below: the request as passed in, then the adapter, size and formats that
// must come back.
struct ChoiceCase {
  const char* name;
  int32_t adapter, width, height;
  uint32_t flags;
  int32_t wantAdapter, wantWidth, wantHeight;
  GpuFormat wantDisplay, wantDepth;
};

// Depth and display formats follow the flags: full screen with neither stencil nor high precision
// drops to R5G6B5 with D16, while the windowed rows keep X8R8G8B8 although they ask for neither.
// Unusable requests are replaced, not refused: 0 x 0 becomes 640 x 480 and adapter 9 becomes 0.
TEST_F(DisplaySettings, ChoiceOverAFakeAdapter) {
  const ChoiceCase cases[] = {
      {"0 x 0 windowed", 0, 0, 0, 0, 0, 640, 480, GpuFormat::X8R8G8B8, GpuFormat::D16},
      {"1366 x 768 full screen: nearest scanning down", 0, 1366, 768, XK_DISPLAY_FULLSCREEN | XK_DISPLAY_HIGH_PRECISION,
       0, 1280, 720, GpuFormat::X8R8G8B8, GpuFormat::D32},
      {"full screen without stencil or precision", 0, 800, 600, XK_DISPLAY_FULLSCREEN, 0, 800, 600,
       GpuFormat::R5G6B5, GpuFormat::D16},
      {"stencil keeps a 32-bit display", 0, 800, 600, XK_DISPLAY_FULLSCREEN | XK_DISPLAY_STENCIL, 0, 800, 600,
       GpuFormat::X8R8G8B8, GpuFormat::D24S8},
      {"adapter 9", 9, 640, 480, 0, 0, 640, 480, GpuFormat::X8R8G8B8, GpuFormat::D16},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies, because the call writes its choice back through these pointers and the table is
    // const.
    int32_t adapter = c.adapter, width = c.width, height = c.height;
    uint32_t flags = c.flags;
    ASSERT_EQ(xk_Display_ChooseSettings(&adapter, &width, &height, &flags, 0), 0);
    EXPECT_EQ(adapter, c.wantAdapter);
    EXPECT_EQ(width, c.wantWidth);
    EXPECT_EQ(height, c.wantHeight);
    EXPECT_EQ(xk_Display_Format(), c.wantDisplay);
    EXPECT_EQ(xk_Display_PresentParameters().autoDepthStencilFormat, c.wantDepth);
  }
}

TEST_F(DisplaySettings, SixteenBitDisplayTriesD16First) {
  // D32 listed before D16 would win a 32-bit choice; a 16-bit display drops to the plain list.
  fake->OverrideFormats({{GpuFormat::D32, kGpuUsageDepthStencil}, {GpuFormat::D16, kGpuUsageDepthStencil}});
  int32_t adapter = 0, width = 640, height = 480;
  // Full screen without stencil or high precision is the request that gives a 16-bit display,
  // which the D16 preference depends on.
  uint32_t flags = XK_DISPLAY_FULLSCREEN;
  ASSERT_EQ(xk_Display_ChooseSettings(&adapter, &width, &height, &flags, 0), 0);
  EXPECT_EQ(xk_Display_Format(), GpuFormat::R5G6B5);
  EXPECT_EQ(xk_Display_PresentParameters().autoDepthStencilFormat, GpuFormat::D16);
  EXPECT_FALSE(flags & (XK_DISPLAY_STENCIL | XK_DISPLAY_HIGH_PRECISION));
}

// The capability is lowered before Start because the check is part of starting; a refusal must
// also leave no device behind.
TEST_F(DisplaySettings, PixelShadersBelowTwoAreRefused) {
  fake->caps.pixelShaderVersion = 0x101;
  EXPECT_EQ(Start(), kDisplayErrorPixelShaderLevel);
  EXPECT_EQ(xk_Render_Device(), nullptr);
}

TEST_F(DisplaySettings, BestRefreshAndFrameWait) {
  int32_t adapter = 0, width = 1280, height = 720;
  uint32_t flags = XK_DISPLAY_FULLSCREEN | XK_DISPLAY_HIGH_PRECISION | XK_DISPLAY_BEST_REFRESH;
  ASSERT_EQ(xk_Display_ChooseSettings(&adapter, &width, &height, &flags, 0), 0);
  EXPECT_EQ(xk_Display_PresentParameters().fullScreenRefreshRate, 75u);
  EXPECT_TRUE(xk_Display_WaitsForGpu());
  // The request did not include this flag: the choice adds it to the caller's flags.
  EXPECT_TRUE(flags & XK_DISPLAY_LOCKABLE);
  // Flags are assigned afresh because the last choice changed them; width and height carry over
  // from it.
  flags = XK_DISPLAY_FULLSCREEN | XK_DISPLAY_ANTIALIAS;
  ASSERT_EQ(xk_Display_ChooseSettings(&adapter, &width, &height, &flags, 1), 0);
  EXPECT_EQ(xk_Display_PresentParameters().fullScreenRefreshRate, 0u);  // a requested 1 is 0
  EXPECT_FALSE(xk_Display_WaitsForGpu());
  flags = 0;
  ASSERT_EQ(xk_Display_ChooseSettings(&adapter, &width, &height, &flags, 0), 0);
  EXPECT_FALSE(xk_Display_WaitsForGpu());
}

// The same pair, 2 and 4, is named differently by vendor: 8X_CSAA with the NVIDIA identifier,
// plain 4X without one.
TEST_F(DisplaySettings, AntiAliasingNames) {
  GpuAdapterIdentifier nvidia{};
  nvidia.vendorId = 0x10DE;
  std::string name;
  EXPECT_STREQ(xk_Display_GetAAModeName(2, 4, &nvidia, &name), "XK_AA_MODE_8X_CSAA");
  EXPECT_STREQ(xk_Display_GetAAModeName(2, 4, nullptr, &name), "XK_AA_MODE_4X");
  EXPECT_STREQ(xk_Display_GetAAModeName(0, 0, nullptr, &name), "XK_AA_MODE_NONE");
  EXPECT_STREQ(xk_Display_GetAAModeName(0, 17, nullptr, &name), "XK_AA_MODE_UNKNOWN");
  xkAdapterModes modes;
  fake->multisampleLevels = {0};  // not even type 0
  xk_Display_EnumerateModes(&modes, 0, true);
  ASSERT_EQ(modes.aaModes.size(), 1u);
  EXPECT_EQ(modes.aaModes[0].name, "XK_AA_MODE_NONE");
  fake->identifier.vendorId = 0x10DE;
  // The index is the sample type and the value its number of quality levels. Type 4 has five, 0 to
  // 4, of which 0, 2 and 4 give the 4X, 8X_CSAA and 16X_CSAA entries. The list object is reused,
  // so a leftover entry from the first call would show as a second NONE.
  fake->multisampleLevels = {1, 0, 1, 0, 5};
  xk_Display_EnumerateModes(&modes, 0, true);
  std::vector<std::string> names;
  for (const auto& m : modes.aaModes) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"XK_AA_MODE_NONE", "XK_AA_MODE_2X", "XK_AA_MODE_4X",
                                             "XK_AA_MODE_8X_CSAA", "XK_AA_MODE_16X_CSAA"}));
}

// Global because the callback is a lambda without captures; holds the windowed argument of each
// call in order.
std::vector<int> g_resetCalls;

// Four starts make three resets but two callbacks: 1024 x 768 to 800 x 600 stays full screen, so
// it resets without calling back.
TEST_F(DisplaySettings, ModeSwitchesCallTheResetCallbackOnWindowedChanges) {
  g_resetCalls.clear();
  xk_Display_SetResetCallback([](int windowed, void*) { g_resetCalls.push_back(windowed); }, nullptr);
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(Start(XK_DISPLAY_FULLSCREEN | XK_DISPLAY_HIGH_PRECISION, 1024, 768), 0);
  ASSERT_EQ(Start(XK_DISPLAY_FULLSCREEN | XK_DISPLAY_HIGH_PRECISION, 800, 600), 0);
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(g_resetCalls, (std::vector<int>{0, 1}));
  EXPECT_EQ(CountSince(0, "Reset"), 3);
  xk_Display_SetResetCallback(nullptr, nullptr);
}

TEST_F(DisplaySettings, AResetThatCannotSucceedIsReported) {
  // A windowed start comes first so that the failing call is a mode switch on a live device.
  ASSERT_EQ(Start(), 0);
  fake->modes.clear();  // full screen then finds no mode: a 0 x 0 back buffer
  EXPECT_EQ(Start(XK_DISPLAY_FULLSCREEN | XK_DISPLAY_HIGH_PRECISION), ERR_UNSUPPORTED_VIDEO_MODE);
}

TEST_F(DisplaySettings, PresentWaitsOutALostDeviceAndResetsIt) {
  ASSERT_EQ(Start(), 0);
  xk_Display_SetLostDeviceWaitMs(0);
  xk_Gpu_NullLoseDevice(xk_Render_Device(), 3);
  // Marked after the loss, so the counts cover the single xk_Display_Present call, which must
  // return with the device usable again.
  const size_t mark = CallMark();
  xk_Display_Present();
  EXPECT_EQ(CountSince(mark, "Present"), 1);
  EXPECT_EQ(CountSince(mark, "Reset"), 1);
  EXPECT_EQ(xk_Render_Device()->TestCooperativeLevel(), kGpuOk);
  xk_Display_SetLostDeviceWaitMs(1000);
}

}  // namespace
}  // namespace XK::Test
