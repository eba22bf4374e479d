/*
 * Runs the SDL backend on SDL's offscreen driver: one test takes a window from creation to
 * destruction, the other reads the monitor's modes. The driver variable is set just around the
 * backend's creation, and a test is skipped when no display comes of it.
 */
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
  // Drains what creating, showing and placing the window queued; an event left over would end the
  // wait below before its timeout.
  while (os->PollEvent(&event)) {
  }
  EXPECT_EQ(os->WaitEvent(&event, 1), OsWait::Timeout);
  os->DestroyWindow();
  EXPECT_FALSE(os->HasWindow());
}

// The offscreen driver reports its one monitor's modes; a monitor that is not there fails.
TEST(SdlOs, DisplayModesOfTheMonitorSmallestFirst) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto os = xk_Os_CreateSdl();
  unsetenv("SDL_VIDEODRIVER");
  if (!os->HasDisplay()) {
    GTEST_SKIP() << "SDL has no offscreen video driver here";
  }
  std::vector<OsDisplayMode> modes;
  ASSERT_TRUE(os->GetDisplayModes(0, &modes));
  ASSERT_FALSE(modes.empty());
  for (size_t i = 1; i < modes.size(); ++i) {
    // Ordered by area, and equal areas may follow each other, since modes can share a size and
    // differ otherwise.
    EXPECT_LE(modes[i - 1].width * modes[i - 1].height, modes[i].width * modes[i].height);
  }
  OsDisplayMode desktop{};
  ASSERT_TRUE(os->GetDesktopMode(0, &desktop));
  EXPECT_GT(desktop.width, 0);
  EXPECT_FALSE(os->GetDisplayModes(99, &modes));
  // The list still held monitor 0's modes, so this shows that a failed call empties it.
  EXPECT_TRUE(modes.empty());
  EXPECT_FALSE(os->GetDesktopMode(99, &desktop));
}

} // namespace
} // namespace XK
