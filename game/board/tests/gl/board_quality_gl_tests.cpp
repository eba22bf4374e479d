// The World board at each picture quality level, drawn headless: the full picture with its
// shadows and ground picture, the reduced one with the sun's shadow only over the plain ground,
// the fast one without shadows or glow, lit at the triangles' corners; everything else (the sea,
// the countries in their owners' colours, their labels and props) in place at every level.
// The shots are written beside the binary for people to look at.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game/board/gfx_board_pc.h"
#include "game/board/tests/gl/board_gl_stage.h"
#include "game/settings/picture_quality.h"
#include "testsupport/temp_dir.h"

namespace {

using BoardGl::Picture;

struct Difference {
  int brighter = 0;  // pixels whose brightest channel rose by more than kShade
  int darker = 0;    // and fell by more than kShade
  int same = 0;      // pixels whose channels all stayed within kSame
};

constexpr float kShade = 0.08f;
constexpr float kSame = 0.02f;
// The props' shadows on the World board at rest cover some 500-650 pixels.
constexpr int kShadowPixels = 300;
// How far a tile's colour may move without the ground picture under it (its wash and relief)
// and with the props' shadows gone.
constexpr float kCountryShade = 0.15f;

// How `after` differs from `before`, pixel by pixel.
Difference Compare(const Picture& before, const Picture& after)
{
  Difference d;
  for (int y = 0; y < int(before.height); ++y)
    for (int x = 0; x < int(before.width); ++x) {
      float a[3], b[3];
      before.At(x, y, a);
      after.At(x, y, b);
      float rise = 0.0f, fall = 0.0f, most = 0.0f;
      for (int c = 0; c < 3; ++c) {
        rise = std::max(rise, b[c] - a[c]);
        fall = std::max(fall, a[c] - b[c]);
        most = std::max(most, std::fabs(b[c] - a[c]));
      }
      d.brighter += rise > kShade;
      d.darker += fall > kShade;
      d.same += most <= kSame;
    }
  return d;
}

class BoardQualityGl : public ::testing::Test {
protected:
  void TearDown() override { Use(kPictureFull); }

  static void Use(PictureQuality level) { xk_PictureQuality_Apply(xk_PictureQuality_Settings(level, 3, 1)); }

  using Colours = std::vector<std::array<float, 3>>;

  // The World board at rest, loaded and drawn at a level, with the colour at each country's
  // label point that the camera sees.
  bool Draw(BoardGl::Stage& stage, PictureQuality level, Picture* picture, Colours* countries)
  {
    Use(level);
    CGFX_Board_PC* board = stage.LoadBoard("World");
    if (!board)
      return false;
    const std::string shot = std::string(XK_BOARD_GL_SHOTS) + "/board_quality_" + std::to_string(int(level)) + ".png";
    const bool drawn = stage.Frame(picture, shot);
    for (const CGFX_ContinentRecord& continent : board->continents)
      for (const CGFX_CountryRecord& record : continent.countries) {
        XK::xkV2 pixel;
        std::array<float, 3> colour{-1.0f, -1.0f, -1.0f};
        if (drawn && stage.Project(BoardGl::CountryPoint(record), &pixel))
          picture->At(int(pixel.x), int(pixel.y), colour.data());
        countries->push_back(colour);
      }
    stage.ReleaseBoard();
    return drawn;
  }

  XK::Test::TempDir m_user;
};

TEST_F(BoardQualityGl, LowerLevelsLeaveOutTheShadowsAndKeepTheRest)
{
  BoardGl::Stage stage((m_user.Path() / "user").string());
  if (!stage.Ok())
    GTEST_SKIP() << "no headless GL device or the board content is not built";
  Picture full, reduced, fast;
  Colours fullCountries, reducedCountries, fastCountries;
  ASSERT_TRUE(Draw(stage, kPictureFull, &full, &fullCountries));
  ASSERT_TRUE(Draw(stage, kPictureReduced, &reduced, &reducedCountries));
  ASSERT_TRUE(Draw(stage, kPictureFast, &fast, &fastCountries));
  const int pixels = int(full.width * full.height);

  // The sea's copies before and behind it leave no gap: no row of the picture shows the stage's
  // clear colour (60, 0, 0) across the screen. (The wrap copies' seams still let a dotted pixel
  // through here and there.)
  for (const Picture* picture : {&full, &reduced, &fast})
    for (int y = 0; y < int(picture->height); ++y) {
      int gaps = 0;
      for (int x = 0; x < int(picture->width); ++x) {
        float rgb[3];
        picture->At(x, y, rgb);
        gaps += std::fabs(rgb[0] - 60.0f / 255.0f) < 0.01f && rgb[1] < 0.01f && rgb[2] < 0.01f;
      }
      EXPECT_LT(gaps, 16) << "the clear colour shows across row " << y;
    }

  // Without shadows the ground under the props and along the coasts is lit.
  const Difference fullToFast = Compare(full, fast);
  EXPECT_GT(fullToFast.brighter, kShadowPixels) << "the full picture casts no shadows, or the fast one still does";
  // The reduced picture keeps the sun's shadows: the fast one lights them.
  EXPECT_GT(Compare(reduced, fast).brighter, kShadowPixels) << "the reduced picture lost the sun's shadows";
  // The two lower levels share the plain ground: nothing but the shadows (lit in the fast
  // picture, so their share grows with the land in view) and the light's sampling tells them apart.
  const Difference reducedToFast = Compare(reduced, fast);
  EXPECT_GT(reducedToFast.same + reducedToFast.brighter, pixels * 8 / 10);
  EXPECT_LT(reducedToFast.darker, pixels / 100);
  // Every country keeps its owner's colour without the ground picture's wash and relief.
  ASSERT_EQ(fullCountries.size(), fastCountries.size());
  int seen = 0;
  for (size_t c = 0; c < fullCountries.size(); ++c) {
    if (fullCountries[c][0] < 0.0f)
      continue;
    ++seen;
    for (const Colours* lower : {&reducedCountries, &fastCountries})
      for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR((*lower)[c][size_t(channel)], fullCountries[c][size_t(channel)], kCountryShade) << "country " << c;
  }
  EXPECT_GT(seen, 20);
}

} // namespace
