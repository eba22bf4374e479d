#include "platform/os/sdl/sdl_os.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace XK {
namespace {

// SDL's offscreen driver gives real windows and events without a display.
TEST(SdlOs, OffscreenWindowOpensPlacesAndCloses) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto os = xk_Os_CreateSdl();
  unsetenv("SDL_VIDEODRIVER");
  if (!os->HasDisplay()) {
    GTEST_SKIP() << "SDL has no offscreen video driver here";
  }
  OsRect work;
  ASSERT_TRUE(os->GetWorkArea(0, &work));
  EXPECT_GT(work.width, 0);
  EXPECT_FALSE(os->GetWorkArea(99, &work));

  ASSERT_TRUE(os->CreateWindow({"Tolmaran", {10, 20, 320, 200}, false}));
  EXPECT_NE(os->NativeWindow(), nullptr);
  os->ShowWindow();
  os->PlaceWindow({30, 40, 640, 480}, false);
  OsEvent event;
  while (os->PollEvent(&event)) {
  }
  EXPECT_EQ(os->WaitEvent(&event, 1), OsWait::Timeout);
  os->DestroyWindow();
  EXPECT_FALSE(os->HasWindow());
}

} // namespace
} // namespace XK
