// The map features of the Proving Grounds board drawn headless at 1280 x 720 through each
// feature's event: the sites tinted by their holders, then the missile's launch, the flood (the
// dam's sluices, then the water spread over the plains), the volcano's eruption and the temple's ring, each
// started as the board's own entry starts it, then gone again once their time has run. The shots
// stay beside the test binary ("board_gl_features_<step>.png") to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <strings.h>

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
    s_featureStage = new Stage((s_featureUserDir.Path() / "user").string());
  }
  static void TearDownTestSuite()
  {
    delete s_featureStage;
    s_featureStage = nullptr;
  }
  void SetUp() override
  {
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
  // A few frames of the board (its feature set and spreads), then a drawn one read back (and
  // written as a shot).
  Picture Draw(const char* step, int updates)
  {
    for (int i = 0; i < updates; ++i)
      s_featureStage->Step();
    Picture picture;
    EXPECT_TRUE(s_featureStage->Frame());
    EXPECT_TRUE(s_featureStage->Frame(&picture, std::string(XK_BOARD_GL_SHOTS) + "/board_gl_features_" + step + ".png"));
    return picture;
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
  // The board is shown without its game: the plains are marked as the rules would mark them.
  for (CGFX_ContinentRecord& continent : m_board->continents)
    for (CGFX_CountryRecord& record : continent.countries) {
      const auto is = [&record](const char* name) {
        return record.lump && record.lump->name && strcasecmp(record.lump->name, name) == 0;
      };
      record.isFloodPlain = is("COUNTRY_CINDERHOLT") || is("COUNTRY_SALTMARSH");
      record.isLavaPlain = is("COUNTRY_PYRECREST") || is("COUNTRY_GLOAMRIDGE");
    }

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

  // Each event as the board's own entry starts it, one shot each: the missile fired in a battle,
  // the rules' flood signal (the dam's sluices), an eruption (the volcano's lava) and a temple
  // converting its country (the ring).
  struct Event {
    const char* name;
    std::function<void()> start;
    XK::xkV3 site;
  };
  const auto over = [](XK::Lump* lump, float height) {
    XK::xkV3 point = BoardWorldPosition(lump);
    point.y += height;
    return point;
  };
  const Event events[] = {
      {"missile", [this] { Markers().FireMissile(); }, over(missile->GetLump(), 0.7f)},
      {"flood", [this] { m_board->StartFloodEffect(); }, over(dam->GetLump(), 0.04f)},
      {"eruption", [this] { m_board->eruptionPending = true; }, over(Markers().GetVolcano(), 0.5f)},
      {"temple", [temple] { temple->RestartActivation(); }, over(temple->GetLump(), 0.02f)},
  };
  for (const Event& event : events) {
    SCOPED_TRACE(event.name);
    event.start();
    const Picture shown = Draw(event.name, 2);
    XK::xkV2 pixel{};
    ASSERT_TRUE(s_featureStage->Project(event.site, &pixel));
    EXPECT_GT(ColourChange(held, shown, pixel), 0.3f) << "the event shows at (" << pixel.x << ", " << pixel.y << ")";
  }
  EXPECT_FALSE(missile->IsFireRequested()) << "without a target the missile launches at once";
  EXPECT_TRUE(m_board->floodPending);

  // Twelve of the flood's fifteen seconds on, the water has spread from the dams' site over the
  // plains beside it, about two units out.
  const Picture flooded = Draw("flood_plains", 118);
  EXPECT_TRUE(m_board->floodPending);
  XK::Lump* damSite = XK::Lump_FindByName(m_board->mapModel, "dam");
  ASSERT_NE(damSite, nullptr);
  const XK::xkV3 source = BoardWorldPosition(damSite);
  int plains = 0;
  for (const CGFX_ContinentRecord& continent : m_board->continents)
    for (const CGFX_CountryRecord& record : continent.countries) {
      if (!record.isFloodPlain)
        continue;
      SCOPED_TRACE(record.lump->name);
      ++plains;
      ASSERT_NE(record.floodMat, nullptr) << "the map's flood material is loaded";
      // A point of the plain on its way from the site to its middle, inside the water's reach.
      const XK::xkV3 centre = CountryPoint(record);
      const float dx = centre.x - source.x, dz = centre.z - source.z;
      const float distance = std::hypot(dx, dz);
      const float along = std::min(1.7f, distance - 0.3f) / distance;
      const XK::xkV3 wet{source.x + dx * along, centre.y, source.z + dz * along};
      XK::xkV2 pixel{};
      ASSERT_TRUE(s_featureStage->Project(wet, &pixel));
      float before[3], after[3];
      held.At(int(pixel.x), int(pixel.y), before);
      flooded.At(int(pixel.x), int(pixel.y), after);
      // The flood's colour is a pale blue-green: green and blue gain on red.
      EXPECT_GT((after[1] + after[2] - 2 * after[0]) - (before[1] + before[2] - 2 * before[0]), 0.1f)
          << "the plain floods at (" << pixel.x << ", " << pixel.y << ")";
    }
  EXPECT_EQ(plains, 2);

  // Past the flood's and the eruption's fifteen seconds and the effects' four, the sites look as
  // they did before.
  s_featureStage->Clock().step = 0.5f;
  const Picture after = Draw("after", 40);
  EXPECT_FALSE(m_board->floodPending);
  EXPECT_FALSE(m_board->eruptionPending);
  for (const Event& event : events) {
    SCOPED_TRACE(event.name);
    XK::xkV2 pixel{};
    ASSERT_TRUE(s_featureStage->Project(event.site, &pixel));
    EXPECT_LT(ColourChange(held, after, pixel), 0.1f) << "the event has gone out of view";
  }
}

} // namespace
} // namespace BoardGl
