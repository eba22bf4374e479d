// The screen fade: how far it stands at given times on a stepped clock, the colour the frame is
// multiplied by, and on the headless OpenGL device the frame it leaves after the menus' drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/draw2d/screen_fade.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/draw2d/tests/gl_shot.h"

namespace XK::Test {
namespace {

struct FadeReset {
  FadeReset() { xk_Fade_Release(); }
  ~FadeReset() { xk_Fade_Release(); }
};

TEST(ScreenFade, AmountRisesHoldsAndFallsOverItsThreeTimes) {
  FadeReset reset;
  struct Point {
    float at, amount;
  };
  // In 0.5 s, hold 1 s, out 2 s, stepped by a frame of 0.125 s.
  const Point points[] = {{0.0f, 0.0f},  {0.25f, 0.5f}, {0.5f, 1.0f},  {1.0f, 1.0f},
                          {1.5f, 1.0f},  {2.0f, 0.75f}, {3.0f, 0.25f}, {3.5f, 0.0f}};
  xk_Fade_Set(0xFF000000, 0.5f, 1.0f, 2.0f);
  float now = 0.0f;
  for (const Point& p : points) {
    for (; now < p.at; now += 0.125f) xk_Fade_Advance(0.125f);
    EXPECT_NEAR(xk_Fade_Amount(), p.amount, 1e-5f) << "at " << p.at;
  }
  xk_Fade_Advance(10.0f);
  EXPECT_EQ(xk_Fade_Amount(), 0.0f) << "a finished fade stays off";
  EXPECT_EQ(xk_Fade_Multiplier(), 0xFFFFFFFFu);
}

TEST(ScreenFade, MultiplierMovesFromWhiteTowardsTheColourByItsAlpha) {
  FadeReset reset;
  struct Case {
    const char* name;
    uint32_t colour;
    float after;  // seconds into a fade of in 1 s, hold 1 s, out 1 s
    uint32_t multiplier;
  };
  const Case cases[] = {
      {"black, half way in", 0xFF000000, 0.5f, 0xFF808080},
      {"black, held", 0xFF000000, 1.5f, 0xFF000000},
      {"half-alpha red, held", 0x80FF0000, 1.5f, 0xFFFF7F7F},
      {"white changes nothing", 0xFFFFFFFF, 1.5f, 0xFFFFFFFF},
      {"zero alpha changes nothing", 0x00000000, 1.5f, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xk_Fade_Set(c.colour, 1.0f, 1.0f, 1.0f);
    xk_Fade_Advance(c.after);
    EXPECT_EQ(xk_Fade_Multiplier(), c.multiplier);
  }
}

TEST(ScreenFade, BadTimesCountAsNoneAndANewFadeStartsAfresh) {
  FadeReset reset;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  xk_Fade_Set(0xFF000000, nan, 1.0f, -3.0f);
  EXPECT_EQ(xk_Fade_Amount(), 1.0f) << "no time in: at the colour at once";
  xk_Fade_Advance(nan);
  xk_Fade_Advance(-1.0f);
  EXPECT_EQ(xk_Fade_Amount(), 1.0f) << "a bad step advances nothing";
  xk_Fade_Advance(1.0f);
  EXPECT_EQ(xk_Fade_Amount(), 0.0f);
  xk_Fade_Set(0xFF000000, 2.0f, 0.0f, 0.0f);
  xk_Fade_Advance(1.0f);
  EXPECT_NEAR(xk_Fade_Amount(), 0.5f, 1e-6f);
  xk_Fade_Set(0xFF000000, 2.0f, 0.0f, 0.0f);
  EXPECT_EQ(xk_Fade_Amount(), 0.0f);
}

class GlScreenFade : public GlShotTest {};

TEST_F(GlScreenFade, DarkensEverythingDrawnBeforeItOverTheWholeScreen) {
  FadeReset reset;
  xk_Fade_Set(0xFF000000, 1.0f, 1.0f, 1.0f);
  xk_Fade_Advance(0.5f);
  const Shot shot = Draw(0xFF808080, [] {
    xk_Draw2D_RectInt(10, 10, 40, 40, 0xFFFFFFFF, nullptr);
    xk_Fade_Queue();
  }, "gl_screen_fade.png");
  EXPECT_NEAR(Red(shot.At(30, 30)), 128, 2) << "white under a half-way black fade";
  EXPECT_NEAR(Green(shot.At(100, 80)), 64, 2) << "the cleared screen beyond the rectangle";
  EXPECT_NEAR(Blue(shot.At(0, 0)), 64, 2) << "the corner";
}

}  // namespace
}  // namespace XK::Test
