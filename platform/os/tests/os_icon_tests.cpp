// Window icons: the picture a backend takes, what it refuses, and that the window gets it.
#include "platform/os/null/null_os.h"
#include "platform/os/sdl/sdl_os.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace XK {
namespace {

// Opaque pixels that vary with their position, so a copy with shifted or swapped pixels does not
// compare equal. Pixel 0 is 0xFF000000; pixel 1 is 0xFF000000 | (2654435761 >> 8) = 0xFF9E3779.
std::vector<uint32_t> IconPicture(int width, int height) {
  std::vector<uint32_t> argb(size_t(width) * size_t(height));
  for (size_t i = 0; i < argb.size(); ++i) {
    argb[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  }
  return argb;
}

TEST(OsIcon, BackendsRefuseAPictureTheyCannotTake) {
  NullOs os;
  // One row, one pixel wider than allowed: the oversize case below fails for its width alone, with
  // real pixels behind every one it claims.
  const std::vector<uint32_t> argb = IconPicture(kOsIconMaxSide + 1, 1);
  struct Case {
    const uint32_t* pixels;
    int width, height;
  } const cases[] = {
      {nullptr, 32, 32}, {argb.data(), 0, 32}, {argb.data(), 32, -1}, {argb.data(), kOsIconMaxSide + 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os.CreateIcon(c.pixels, c.width, c.height), nullptr) << c.width << "x" << c.height;
  }
  // A refused picture must not leave an icon counted as live.
  EXPECT_EQ(os.LiveIconCount(), 0);
  EXPECT_FALSE(os.SetWindowIcon(nullptr));
  os.DestroyIcon(nullptr);
}

TEST(OsIcon, NullWindowKeepsTheIconsPictureAndTheIconIsFreedOnce) {
  NullOs os;
  const std::vector<uint32_t> argb = IconPicture(32, 32);
  OsIcon* icon = os.CreateIcon(argb.data(), 32, 32);
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(os.SetWindowIcon(icon));  // no window yet
  ASSERT_TRUE(os.CreateWindow({"Tolmaran", {0, 0, 320, 200}, false}));
  EXPECT_TRUE(os.SetWindowIcon(icon));
  EXPECT_EQ(os.WindowIconWidth(), 32);
  EXPECT_EQ(os.WindowIconHeight(), 32);
  // Compares every pixel, which a check of the size alone would not do; it is read while the icon
  // still exists.
  EXPECT_EQ(os.WindowIconPixels(), argb);
  os.DestroyIcon(icon);
  EXPECT_EQ(os.LiveIconCount(), 0);
}

TEST(OsIcon, SdlWindowTakesAThirtyTwoPixelIcon) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The driver is chosen from the environment during creation, so the variable is set just around
  // this call and does not leak into later tests.
  auto os = xk_Os_CreateSdl();
  unsetenv("SDL_VIDEODRIVER");
  if (!os->HasDisplay()) {
    GTEST_SKIP() << "SDL has no offscreen video driver here";
  }
  const std::vector<uint32_t> argb = IconPicture(32, 32);
  OsIcon* icon = os->CreateIcon(argb.data(), 32, 32);
  ASSERT_NE(icon, nullptr);
  // No window exists yet, so there is nothing to give the icon to; the same call succeeds once
  // CreateWindow has run.
  EXPECT_FALSE(os->SetWindowIcon(icon));
  ASSERT_TRUE(os->CreateWindow({"Tolmaran", {10, 20, 320, 200}, false}));
  EXPECT_TRUE(os->SetWindowIcon(icon));
  // The window holds its own copy: freeing ours before the window closes is safe.
  os->DestroyIcon(icon);
  os->ShowWindow();
  os->DestroyWindow();
  // An empty width is refused here as by the null backend, even after the window has gone.
  EXPECT_EQ(os->CreateIcon(argb.data(), 0, 32), nullptr);
}

} // namespace
} // namespace XK
