// The shipped boards drawn headless at 1280 x 720 through the PC board view, at rest after the
// opening: every country shows its own colour at its label point, recolouring one player's
// countries changes those and no other, a pick at every country's label point finds that
// country, no land lies under the turn panel, and on the map that wraps the copies beyond the
// edges show their countries once the view comes down from the overview. The shots stay beside
// the test binary ("board_gl_<map>.png") to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/foundation/core/colour.h"
#include "engine/scene/lump.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/gl/board_gl_stage.h"
#include "testsupport/temp_dir.h"

namespace BoardGl {
namespace {

// Player colours far apart in hue, and the one a recoloured player takes.
constexpr float kPalette[][3] = {{0.85f, 0.15f, 0.12f}, {0.15f, 0.65f, 0.2f}, {0.15f, 0.3f, 0.9f},
                                 {0.9f, 0.8f, 0.1f},    {0.7f, 0.2f, 0.8f},   {0.1f, 0.75f, 0.8f}};
constexpr int kPaletteSize = int(std::size(kPalette));
constexpr float kRecolour[3] = {1.0f, 0.5f, 0.0f};

// Hue-only distance: both colours scaled to unit length, so light and shade do not count.
float HueDistance(const float a[3], const float b[3])
{
  const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) + 1e-6f;
  const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]) + 1e-6f;
  float d = 0.0f;
  for (int k = 0; k < 3; ++k)
    d += (a[k] / la - b[k] / lb) * (a[k] / la - b[k] / lb);
  return d;
}

// The palette entry nearest in hue to the pixel, or kPaletteSize for the recolour.
int NearestColour(const float rgb[3], bool withRecolour)
{
  int nearest = 0;
  for (int i = 1; i < kPaletteSize; ++i)
    if (HueDistance(rgb, kPalette[i]) < HueDistance(rgb, kPalette[nearest]))
      nearest = i;
  if (withRecolour && HueDistance(rgb, kRecolour) < HueDistance(rgb, kPalette[nearest]))
    nearest = kPaletteSize;
  return nearest;
}

XK::FloatColour Colour(const float rgb[3]) { return XK::FloatColour(rgb[0], rgb[1], rgb[2], 1.0f); }

// Country n of the board (counted over the continents) is player n mod the palette.
int PlayerOf(int n) { return n % kPaletteSize; }

struct Probe {
  const CGFX_CountryRecord* record;
  int player;
  XK::xkV2 pixel;
};

class BoardGlTest : public ::testing::TestWithParam<const char*> {
protected:
  static void SetUpTestSuite() { s_stage = new Stage((s_userDir.Path() / "user").string()); }
  static void TearDownTestSuite()
  {
    delete s_stage;
    s_stage = nullptr;
  }
  void SetUp() override
  {
    if (!s_stage->Ok())
      GTEST_SKIP() << "no headless GL device or the board content is not built (" << XK_BOARD_VIEW_DATA << ")";
    m_board = s_stage->LoadBoard(GetParam());
    ASSERT_NE(m_board, nullptr) << "the board did not load or never became ready";
  }
  void TearDown() override
  {
    if (s_stage)
      s_stage->ReleaseBoard();
  }

  // Colours every country by its player and returns the label points on the picture (every
  // country's, unless the view is drawn in).
  std::vector<Probe> ColourCountries(bool allInView = true)
  {
    std::vector<Probe> probes;
    int n = 0;
    for (CGFX_ContinentRecord& continent : m_board->continents) {
      for (CGFX_CountryRecord& record : continent.countries) {
        const int player = PlayerOf(n++);
        m_board->SetCountryColour(&record, Colour(kPalette[player]));
        Probe probe{&record, player, {}};
        if (s_stage->Project(CountryPoint(record), &probe.pixel))
          probes.push_back(probe);
      }
    }
    if (allInView) {
      EXPECT_EQ(probes.size(), size_t(n)) << "countries off the picture at rest";
    }
    return probes;
  }

  std::string ShotPath(const char* kind) const
  {
    return std::string(XK_BOARD_GL_SHOTS) + "/board_gl_" + GetParam() + kind + ".png";
  }

  static XK::Test::TempDir s_userDir;
  static Stage* s_stage;
  CGFX_Board_PC* m_board = nullptr;
};

XK::Test::TempDir BoardGlTest::s_userDir;
Stage* BoardGlTest::s_stage = nullptr;

TEST_P(BoardGlTest, EveryCountryShowsItsColourAndOnlyARecolouredPlayerChanges)
{
  const std::vector<Probe> probes = ColourCountries();
  Picture before;
  ASSERT_TRUE(s_stage->Frame(&before, ShotPath("")));
  ASSERT_EQ(before.width, uint32_t(kWidth));
  ASSERT_EQ(before.height, uint32_t(kHeight));
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.record->lump->name);
    float rgb[3];
    before.At(int(probe.pixel.x), int(probe.pixel.y), rgb);
    EXPECT_EQ(NearestColour(rgb, false), probe.player) << "at " << probe.pixel.x << ", " << probe.pixel.y << " shows "
                                                        << rgb[0] << " " << rgb[1] << " " << rgb[2];
  }

  // Player 0 takes another colour: its countries change, every other stays as it was.
  for (const Probe& probe : probes)
    if (probe.player == 0)
      m_board->SetCountryColour(const_cast<CGFX_CountryRecord*>(probe.record), Colour(kRecolour));
  Picture after;
  ASSERT_TRUE(s_stage->Frame(&after, ShotPath("_recoloured")));
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.record->lump->name);
    float was[3], now[3];
    before.At(int(probe.pixel.x), int(probe.pixel.y), was);
    after.At(int(probe.pixel.x), int(probe.pixel.y), now);
    if (probe.player == 0) {
      EXPECT_EQ(NearestColour(now, true), kPaletteSize);
    } else {
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(now[k], was[k], 2.0f / 255.0f);
    }
  }
}

TEST_P(BoardGlTest, APickAtEveryCountrysLabelPointFindsIt)
{
  const std::vector<Probe> probes = ColourCountries();
  ASSERT_TRUE(s_stage->Frame());
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.record->lump->name);
    EXPECT_EQ(m_board->PickCountry(probe.pixel), probe.record);
  }
}

// At rest the overview leaves the HUD's turn panel (the top right of the 1280 x 720 picture,
// from x 948 down to y 358) over open sea: painted magenta, no country shows there. A map that
// wraps is framed on its own width and shows none of its copies beside it.
TEST_P(BoardGlTest, NoLandLiesUnderTheTurnPanel)
{
  constexpr float kMagenta[3] = {0.9f, 0.1f, 0.9f};
  for (CGFX_ContinentRecord& continent : m_board->continents)
    for (CGFX_CountryRecord& record : continent.countries)
      m_board->SetCountryColour(&record, Colour(kMagenta));
  Picture picture;
  ASSERT_TRUE(s_stage->Frame(&picture, ShotPath("_panel")));
  int land = 0, firstX = -1, firstY = -1;
  for (int y = 12; y <= 358; ++y) {
    for (int x = 948; x < kWidth; ++x) {
      float rgb[3];
      picture.At(x, y, rgb);
      if (rgb[0] + rgb[2] > 0.4f && HueDistance(rgb, kMagenta) < 0.05f && ++land == 1)
        firstX = x, firstY = y;
    }
  }
  EXPECT_EQ(land, 0) << "country pixels under the turn panel, the first at " << firstX << ", " << firstY;
  // Country pixels do show elsewhere: the colour is found where it is drawn.
  int shown = 0;
  for (int y = 0; y < kHeight; y += 4)
    for (int x = 0; x < 948; x += 4) {
      float rgb[3];
      picture.At(x, y, rgb);
      shown += rgb[0] + rgb[2] > 0.4f && HueDistance(rgb, kMagenta) < 0.05f ? 1 : 0;
    }
  EXPECT_GT(shown, 100);
}

// Come down from the overview to the map's east edge, the wrap copies beyond the edges show
// their countries' colours: every copy on the picture still at least half opaque (they fade with
// their distance from the camera's home).
TEST_P(BoardGlTest, WrapCopiesShowTheirCountriesBelowTheOverview)
{
  if (!m_board->wrapAround)
    GTEST_SKIP() << "the map does not wrap";
  float east = -1e9f;
  for (CGFX_ContinentRecord& continent : m_board->continents)
    for (CGFX_CountryRecord& record : continent.countries) {
      XK::xkBox box;
      if (m_board->GetCountryBounds(record.lump, &box))
        east = std::max(east, box.max.x);
    }
  CGFX_InGameCamera* camera = m_board->GetCamera();
  camera->ZoomAbout({east, 0.0f, 0.0f}, camera->GetZoomedInHeight());
  for (int frame = 0; frame < 1000 && !camera->UpdateTransition(1.0f, false); ++frame) {
  }
  camera->ApplyToLump();
  ASSERT_TRUE(s_stage->Frame());
  ColourCountries(false);
  Picture picture;
  ASSERT_TRUE(s_stage->Frame(&picture, ShotPath("_east")));
  int seen = 0, matching = 0;
  int n = 0;
  for (CGFX_ContinentRecord& continent : m_board->continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      const int player = PlayerOf(n++);
      for (float side : {-1.0f, 1.0f}) {
        XK::xkV3 point = CountryPoint(record);
        point.x += side * m_board->mapWidth;
        XK::xkV2 pixel;
        if (xk_Board_CopyFade(point.x, m_board->homeTargetX, m_board->mapWidth) < 0.5f ||
            !s_stage->Project(point, &pixel))
          continue;
        ++seen;
        float rgb[3];
        picture.At(int(pixel.x), int(pixel.y), rgb);
        matching += NearestColour(rgb, false) == player;
      }
    }
  }
  ASSERT_GT(seen, 0) << "no copy lies on the picture";
  EXPECT_EQ(matching, seen);
}

INSTANTIATE_TEST_SUITE_P(Maps, BoardGlTest,
                         ::testing::Values("World", "Proving_Grounds", "Twin_Keeps", "Cinder_Isles", "Frostmere", "Dunewild",
                                           "Velm_Rivers", "Sunken_Reach", "Thornwood", "Skyreach", "Qarveth", "Great_Orb"));

} // namespace
} // namespace BoardGl
