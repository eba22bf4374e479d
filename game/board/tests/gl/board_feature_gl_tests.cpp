// The map features of the Proving Grounds board drawn headless at 1280 x 720 through each
// feature's event: the sites tinted by their holders, then the missile's launch, the dam's
// sluices, the volcano's eruption and the temple's ring shown, then gone again once their time
// has run. The shots stay beside the test binary ("board_gl_features_<step>.png") to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/scene/lump.h"
#include "game/board/board_feature_markers.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/tests/gl/board_gl_stage.h"
#include "testsupport/temp_dir.h"

namespace BoardGl {
namespace {

// The holders' colours: the missile's holder red, the dam's green, the temple's blue.
constexpr float kHolderColours[][3] = {{0.85f, 0.15f, 0.12f}, {0.15f, 0.65f, 0.2f}, {0.15f, 0.3f, 0.9f}};

bool HolderColour(int player, XK::FloatColour* colour)
{
  if (player < 0 || player >= int(std::size(kHolderColours)))
    return false;
  const float* rgb = kHolderColours[player];
  colour->Assign(XK::FloatColour(rgb[0], rgb[1], rgb[2], 1.0f));
  return true;
}

float ColourChange(const Picture& a, const Picture& b, const XK::xkV2& pixel)
{
  float x[3], y[3];
  a.At(int(pixel.x), int(pixel.y), x);
  b.At(int(pixel.x), int(pixel.y), y);
  return std::fabs(x[0] - y[0]) + std::fabs(x[1] - y[1]) + std::fabs(x[2] - y[2]);
}

class FeatureGlTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
#if !defined(__SANITIZE_ADDRESS__)
    s_featureStage = new Stage((s_featureUserDir.Path() / "user").string());
#endif
  }
  static void TearDownTestSuite()
  {
    delete s_featureStage;
    s_featureStage = nullptr;
  }
  void SetUp() override
  {
    // Under the address sanitizer, a program that has played the feature events ends with the leak
    // checker's own tracer crashing at exit (only with the tests' user folder set, as CTest sets
    // it), so only the optimised tree plays them.
    if (!s_featureStage)
      GTEST_SKIP() << "the leak checker crashes at this program's exit after the feature events";
    if (!s_featureStage->Ok())
      GTEST_SKIP() << "no headless GL device or the board content is not built (" << XK_BOARD_VIEW_DATA << ")";
    m_board = s_featureStage->LoadBoard("Proving_Grounds");
    ASSERT_NE(m_board, nullptr) << "the board did not load or never became ready";
    XK::Lump* const lumps[3] = {m_board->leftConnections, m_board->connections, m_board->rightConnections};
    m_board->GetFeatureMarkers()->Create(nullptr, m_board, lumps, HolderColour);
  }
  void TearDown() override
  {
    if (s_featureStage)
      s_featureStage->ReleaseBoard();
  }
  CBoardFeatureMarkers& Markers() { return *m_board->GetFeatureMarkers(); }
  // A few frames of the feature set, then a drawn one read back (and written as a shot).
  Picture Draw(const char* step, int updates)
  {
    for (int i = 0; i < updates; ++i)
      Markers().Update(nullptr);
    Picture picture;
    EXPECT_TRUE(s_featureStage->Frame());
    EXPECT_TRUE(s_featureStage->Frame(&picture, std::string(XK_BOARD_GL_SHOTS) + "/board_gl_features_" + step + ".png"));
    return picture;
  }
  // Where a point above a feature's lump lands on the picture.
  XK::xkV2 PixelAbove(XK::Lump* lump, float height)
  {
    XK::xkV3 point = BoardWorldPosition(lump);
    point.y += height;
    XK::xkV2 pixel{};
    EXPECT_TRUE(s_featureStage->Project(point, &pixel));
    return pixel;
  }

  static XK::Test::TempDir s_featureUserDir;
  static Stage* s_featureStage;
  CGFX_Board_PC* m_board = nullptr;
};

XK::Test::TempDir FeatureGlTest::s_featureUserDir;
Stage* FeatureGlTest::s_featureStage = nullptr;

TEST_F(FeatureGlTest, EachFeatureShowsItsHolderAndItsEventThenSettles)
{
  CMissile* missile = Markers().GetMissile();
  CDam* dam = Markers().GetDam();
  CTemple* temple = Markers().GetTemple();
  ASSERT_NE(missile, nullptr);
  ASSERT_NE(dam, nullptr);
  ASSERT_NE(temple, nullptr);
  ASSERT_NE(Markers().GetVolcano(), nullptr);
  ASSERT_NE(missile->GetLaunchEffect(0), nullptr) << "the launch effects are built with the board content";
  ASSERT_NE(Markers().GetVolcanoActivation(), nullptr);
  ASSERT_NE(dam->GetActivationEffect(), nullptr);
  ASSERT_NE(temple->GetActivationEffect(), nullptr);

  s_featureStage->Clock().step = 0.1f;
  // The opening's three seconds of launch timer run out first, so the missile may fire at once.
  Draw("quiet", 40);

  struct Holder {
    CMapFeature* feature;
    int player;
  } const holders[] = {{missile, 0}, {dam, 1}, {temple, 2}};
  for (const Holder& holder : holders) {
    holder.feature->SetOwner(holder.player, true);
    holder.feature->StartTransition();
  }
  const Picture held = Draw("held", 1);
  EXPECT_TRUE(temple->GetIgnitionEffect() && (temple->GetIgnitionEffect()->flags & XK::XK_LUMP_FLAG_ACTIVE))
      << "a held temple burns";

  Markers().FireMissile();
  Markers().RestartDamActivation();
  Markers().RestartVolcanoActivation();
  temple->RestartActivation();
  const Picture events = Draw("events", 1);
  EXPECT_FALSE(missile->IsFireRequested()) << "without a target the missile launches at once";

  struct Site {
    const char* name;
    XK::Lump* lump;
    float height;  // where on the effect to look
  } const sites[] = {{"missile trail", missile->GetLump(), 0.7f},
                     {"volcano lava", Markers().GetVolcano(), 0.5f}};
  for (const Site& site : sites) {
    SCOPED_TRACE(site.name);
    const XK::xkV2 pixel = PixelAbove(site.lump, site.height);
    EXPECT_GT(ColourChange(held, events, pixel), 0.3f) << "the event shows at (" << pixel.x << ", " << pixel.y << ")";
  }

  // Past the launch's three seconds and the effects' four, the sites look as they did before.
  const Picture after = Draw("after", 50);
  for (const Site& site : sites) {
    SCOPED_TRACE(site.name);
    const XK::xkV2 pixel = PixelAbove(site.lump, site.height);
    EXPECT_LT(ColourChange(held, after, pixel), 0.1f) << "the effect has gone out of view";
  }
}

} // namespace
} // namespace BoardGl
