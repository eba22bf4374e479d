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
