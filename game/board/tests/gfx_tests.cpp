// The graphics root's choices that need no display: start mode, fonts by kind, the texture list.
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"

#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(GFX, WindowSwitchBeatsFullScreenAndTheSettings)
{
  struct Case {
    bool window, fullScreen, settingsWindowed, expectFullScreen;
  } const cases[] = {
      {true, true, false, false}, {false, false, false, true}, {false, false, true, false},
      {false, true, true, true},  {true, false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CGFX::ChooseFullScreen(c.window, c.fullScreen, c.settingsWindowed), c.expectFullScreen);
  EXPECT_EQ(CGFX::DisplayFlags(false), 0x0Bu);
  EXPECT_EQ(CGFX::DisplayFlags(true), 0x448Fu);
}

TEST(GFX, LetterboxBarsOnlyWhenTheWindowIsTallerThanThePicture)
{
  struct Case {
    int width, height;
    float aspect, viewportHeight, barHeight;
  } const cases[] = {
      {1280, 1024, 16.0f / 9.0f, 720.0f, 152.0f}, // 5:4 window, 16:9 picture: bars of 152
      {1280, 1024, 0.0f, 1024.0f, 0.0f},          // no picture aspect: the picture fills the window
      {1920, 1080, 16.0f / 9.0f, 1080.0f, 0.0f},  // same aspect: no bars
      {2560, 1080, 16.0f / 9.0f, 1080.0f, 0.0f},  // wider window: no bars, picture whole
      {1000, 1000, 16.0f / 9.0f, 563.0f, 218.0f}, // odd remainder: the bar height is truncated
      {640, 0, 16.0f / 9.0f, 0.0f, 0.0f},         // a zero-height window divides by nothing
  };
  for (const Case& c : cases) {
    const CGFX::Band band = CGFX::LetterboxBand(c.width, c.height, c.aspect);
    EXPECT_EQ(band.viewportHeight, c.viewportHeight) << c.width << "x" << c.height;
    EXPECT_EQ(band.barHeight, c.barHeight) << c.width << "x" << c.height;
  }
}

TEST(GFX, TextureListKeepsEachImageOnce)
{
  CGFX gfx(nullptr, nullptr);
  auto* a = reinterpret_cast<xkImage*>(0x10);
  auto* b = reinterpret_cast<xkImage*>(0x20);
  gfx.AddTexture(b, 5);
  ASSERT_EQ(gfx.GetTextures().size(), 6u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(gfx.GetTextures()[size_t(i)], nullptr);
  gfx.AddTexture(a, -1);
  gfx.AddTexture(a, -1);
  gfx.AddTexture(b, 2);
  EXPECT_EQ(gfx.GetTextures().size(), 7u);
  EXPECT_EQ(gfx.GetTextures()[6], a);
  EXPECT_EQ(gfx.GetTextures()[2], nullptr);
  // No font is loaded before LoadFonts: every kind answers null (0 and 7 mean the small one).
  for (uint8_t kind : {0, 1, 2, 3, 7})
    EXPECT_EQ(gfx.GetFont(kind), nullptr);
}

// A missing image, a continent's too, is logged in the words the whole-program plays look for,
// once however often the boards of a session ask for it.
TEST(GFX, AMissingImageIsLoggedOnceByName)
{
  const XK::Test::TempDir user;
  const XK::Test::LogCapture capture(user.Path().string());
  {
    CGFX gfx(nullptr, nullptr);
    CGFX_Board_PC view(nullptr);
    view.gfx = &gfx;
    for (int board = 0; board < 3; ++board) {
      EXPECT_EQ(gfx.LoadTexture("Lube\\HUD\\no_such_badge"), nullptr);
      EXPECT_EQ(gfx.LoadTexture("no_such_plate"), nullptr);
      view.AddContinentImage("CONTINENT_NOWHERE");
    }
    EXPECT_TRUE(gfx.GetTextures().empty());
    EXPECT_TRUE(view.continentImages.empty());
  }
  const std::string log = capture.Read();
  EXPECT_EQ(XK::Test::Occurrences(log, "[Lube\\HUD\\no_such_badge] the image could not be loaded"), 1u) << log;
  EXPECT_EQ(XK::Test::Occurrences(log, "[no_such_plate] the image could not be loaded"), 1u) << log;
  EXPECT_EQ(XK::Test::Occurrences(log, "[CONTINENT_NOWHERE] the image could not be loaded"), 1u) << log;
}

} // namespace
