// The board's territory spreads, markers and effects on the standard fixture map (two continents
// of 2 and 3 countries in a row along X, each country a 2 x 2 tile): the conquest spread's
// constants, timing and sounds, the flood's run, the nearest wrap copy and the recentring, the
// attack icon's size and the conquest explosion.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/scene/lump.h"
#include "game/board/tests/board_input_fixture.h"
#include "game/rules/decision.h"
#include "game/rules/turn_state.h"

namespace BoardTest {
namespace {

// A PC board that keeps the effects it plays instead of sounding them.
class CEffectRecordingBoard final : public CGFX_Board_PC {
public:
  CEffectRecordingBoard() : CGFX_Board_PC(nullptr) {}
  void PlayEffect(int effect) override { played.push_back(effect); }
  std::vector<int> played;
};

class BoardEffectsTest : public CBoardInputFixture {
protected:
  void SetUp() override
  {
    CBoardInputFixture::SetUp();
    fx.SetViewport(view.viewport);
    fx.SetInput(&input);
    fx.SetCameraClock(&clock);
    ASSERT_EQ(fx.LoadMap(&game.Game(), WriteStandardMap("maps/effects_map").c_str()), BOARD_LOAD_OK);
    fx.boardReady = true;
    clock.seconds = 0.1f;
    clock.previousSeconds = 0.1f;
    // west_a and west_b to player 1, the east to player 0 (the local human at play).
    Own(0, 0, 1, 3);
    Own(0, 1, 1, 3);
    for (int j = 0; j < 3; ++j)
      Own(1, j, 0, 3);
    Play(TURNSTATE_ATTACK);
  }

  CGFX_CountryRecord& Record(int continent, int country) { return *fx.GetCountryRecord(continent, country); }
  // Player 0 takes west_b (0, 1) from player 1, attacking from east_a (1, 0).
  void ConquerWestB(bool hold = false) { fx.StartOwnerColourSpread({0, 1}, {1, 0}, 1, 0, hold); }
  // One drawn frame's spreads.
  void Draw() { fx.DrawSpreads(); }

  CEffectRecordingBoard fx;
};

// The spread runs two seconds from the side it was attacked from, in the two owners' colours,
// then lets the country's colour go again.
TEST_F(BoardEffectsTest, TheConquestSpreadRunsFromTheAttackedSideForTwoSeconds)
{
  clock.seconds = 0.25f;
  ConquerWestB();
  CGFX_CountryRecord& record = Record(0, 1);
  ASSERT_TRUE(record.colourLocked);
  // The nearest point of west_b (x 2..4) to east_a (x 4..6) lies on their shared edge.
  EXPECT_NEAR(record.attackerX, 4.0f, 1e-4f);

  Draw();
  const std::vector<float> position = Constant(record.material, "attackerPos");
  EXPECT_NEAR(position[0], 4.0f, 1e-4f);
  // The far corners of the 2 x 2 tile lie sqrt(2^2 + 2^2) from a point on that edge at most.
  EXPECT_GT(Constant(record.material, "longDist")[0], 1.25f * 2.0f);
  XK::FloatColour previous, next;
  fx.GetOwnerColour(1, &previous);
  fx.GetOwnerColour(0, &next);
  EXPECT_FLOAT_EQ(Constant(record.material, "originalColour")[0], previous.red);
  EXPECT_FLOAT_EQ(Constant(record.material, "attackersColour")[0], next.red);
  EXPECT_NE(previous.red, next.red);
  // The copies take the attacker a map width aside.
  EXPECT_NEAR(Constant(record.leftMaterial, "attackerPos")[0], 4.0f - fx.mapWidth, 1e-4f);
  EXPECT_NEAR(Constant(record.rightMaterial, "attackerPos")[0], 4.0f + fx.mapWidth, 1e-4f);

  // 0.25 s a frame: the timer reaches 2 s on the 8th frame and passes it on the 9th; the 10th
  // ends the spread.
  float last = Constant(record.material, "invadeAmount")[0];
  int frames = 1;
  while (frames < 100 && record.colourLocked) {
    Draw();
    ++frames;
    if (!record.colourLocked)
      break;
    const float amount = Constant(record.material, "invadeAmount")[0];
    EXPECT_GE(amount, last);
    last = amount;
  }
  EXPECT_FLOAT_EQ(last, 1.0f);
  EXPECT_EQ(frames, 10);
  EXPECT_FALSE(record.ownerFade);
}

TEST_F(BoardEffectsTest, AHeldSpreadWaitsAtZeroAndATradeEndsItAtOnce)
{
  ConquerWestB(true);
  CGFX_CountryRecord& record = Record(0, 1);
  for (int i = 0; i < 5; ++i)
    Draw();
  EXPECT_FLOAT_EQ(record.spreadTimer, 0.0f);
  EXPECT_FLOAT_EQ(Constant(record.material, "invadeAmount")[0], 0.0f);
  EXPECT_TRUE(fx.played.empty()) << "no sound while held";

  ConquerWestB(false);
  Draw();
  Draw();
  EXPECT_GT(record.spreadTimer, 0.0f);
  Play(TURNSTATE_TRADE);
  Draw();
  EXPECT_FALSE(record.colourLocked);
  EXPECT_FLOAT_EQ(record.spreadTimer, 0.0f);
}

// The local human's conquest plays 42 (43 for a feature country or a whole continent), then one
// of 38 to 41 for anyone, never the same one twice running.
TEST_F(BoardEffectsTest, ConquestSoundsNeverRepeatBackToBack)
{
  ConquerWestB();
  Draw();
  Draw();
  ASSERT_EQ(fx.played.size(), 2u);
  EXPECT_EQ(fx.played[0], 42) << "west_a is still player 1's: the continent is not whole";

  std::vector<int> choices{fx.played[1]};
  for (int conquest = 0; conquest < 100; ++conquest) {
    fx.played.clear();
    // Alternate owners so that the local human is the new owner only half the time.
    const int newOwner = conquest % 2;
    fx.StartOwnerColourSpread({1, 2}, {1, 1}, 1 - newOwner, newOwner, false);
    Draw();
    Draw();
    ASSERT_FALSE(fx.played.empty());
    const int choice = fx.played.back();
    ASSERT_GE(choice, 38);
    ASSERT_LE(choice, 41);
    EXPECT_NE(choice, choices.back()) << "conquest " << conquest;
    EXPECT_EQ(fx.played.size(), newOwner == 0 ? 2u : 1u);
    choices.push_back(choice);
  }
  EXPECT_EQ(std::set<int>(choices.begin(), choices.end()).size(), 4u);
}

TEST_F(BoardEffectsTest, TheFloodRunsFifteenSecondsOverTheFloodPlainsOnly)
{
  CGFX_CountryRecord& plain = Record(1, 1);
  CGFX_CountryRecord& dry = Record(1, 2);
  plain.isFloodPlain = true;
  // The fixture's map has no flood look: copies of the tile material stand in.
  ASSERT_EQ(plain.floodMat, nullptr);
  plain.floodMat = XK::xk_Material_CreateNamedCopy(TileMaterial(), "test_flood");
  plain.leftFloodMat = XK::xk_Material_CreateNamedCopy(TileMaterial(), "test_flood_left");
  plain.rightFloodMat = XK::xk_Material_CreateNamedCopy(TileMaterial(), "test_flood_right");
  // The rules' flooding signals it; the HUD reads the same flag while the flood runs.
  fx.StartFloodEffect();
  clock.previousSeconds = 0.25f;
  int frames = 0;
  for (; frames < 200 && fx.floodPending; ++frames) {
    Draw();
    if (frames == 0) {
      EXPECT_EQ(fx.played, std::vector<int>{48});
      EXPECT_EQ(plain.material->linkedObject, plain.floodMat);
    }
    if (fx.floodPending) {
      EXPECT_TRUE(plain.lump->flags & XK::XK_LUMP_FLAG_ALT_MATERIAL);
      EXPECT_FALSE(dry.lump->flags & XK::XK_LUMP_FLAG_ALT_MATERIAL);
    }
  }
  // 60 frames of 0.25 s bring the timer to 15 s; the next one ends the flood.
  EXPECT_EQ(frames, 61);
  // The last frame drawn began at 14.75 s.
  EXPECT_FLOAT_EQ(Constant(plain.floodMat, "invadeAmount")[0], 14.75f / 15.0f);
  EXPECT_FLOAT_EQ(Constant(plain.floodMat, "shortDist")[0], 0.9f);
  EXPECT_FALSE(plain.lump->flags & XK::XK_LUMP_FLAG_ALT_MATERIAL);
  EXPECT_FLOAT_EQ(fx.floodTimer, 0.0f);
}

TEST_F(BoardEffectsTest, TheSpreadsReachIsTheFarthestCornerWithAFallback)
{
  const XK::xkBox box{{0, 0, 0}, {3, 1, 4}};
  struct Case {
    float x, z, expected;
  } cases[] = {
      {0, 0, 1.25f * 5.0f},   // the far corner (3, 4)
      {3, 0, 1.25f * 5.0f},   // the far corner (0, 4)
      {1.5f, 2, 1.25f * 2.5f},
      {40, 0, 1.0f},          // beyond 20: the fallback
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(xk_Board_SpreadLongDistance(c.x, c.z, box), c.expected) << c.x << ", " << c.z;
}

// The nearest copy of a country: the map is 10 wide, so seen from x 9.5 the left edge's west_a
// (centre x 1) is nearer as its right copy (x 11). In MOVE nothing is ever shifted.
TEST_F(BoardEffectsTest, TheNearestCopyShiftsOnlyWhenAskedAndNeverInMove)
{
  XK::Lump* eastC = Record(1, 2).lump;
  XK::Lump* westA = Record(0, 0).lump;
  XK::Lump* rightCopy = XK::Lump_FindByName(westA, "rightCopy");
  ASSERT_NE(rightCopy, nullptr);
  EXPECT_EQ(fx.ChooseNearestCopy(eastC, westA, false), rightCopy);
  EXPECT_FLOAT_EQ(westA->local.t.x, 0.0f);

  Play(TURNSTATE_MOVE);
  EXPECT_EQ(fx.ChooseNearestCopy(eastC, westA, true), westA);
  EXPECT_FLOAT_EQ(westA->local.t.x, 0.0f);

  Play(TURNSTATE_ATTACK);
  EXPECT_EQ(fx.ChooseNearestCopy(eastC, westA, true), westA);
  EXPECT_FLOAT_EQ(westA->local.t.x, fx.mapWidth);
  EXPECT_EQ(fx.wrapShiftedLump, westA);
  // Back within half a map of home.
  fx.homeTargetX = 5.0f;
  fx.RecentreShiftedLump();
  EXPECT_FLOAT_EQ(westA->local.t.x, 0.0f);
  EXPECT_EQ(fx.wrapShiftedLump, nullptr);
  // A null or nameless target gives the source back.
  EXPECT_EQ(fx.ChooseNearestCopy(eastC, nullptr, true), eastC);
}

TEST_F(BoardEffectsTest, AnAttackIconPulsesOnlyOnTheHighlightedCountry)
{
  ASSERT_EQ(fx.attackIcons[0], nullptr) << "the fixture has no icon scene";
  XK::Lump* icon = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "attack_icon");
  fx.attackIcons[0] = icon;
  XK::Lump* eastA = Record(1, 0).lump;
  fx.highlightedLump = Record(1, 1).lump;
  fx.PlaceAttackIcon(eastA, 0, nullptr);
  EXPECT_FLOAT_EQ(icon->local.m[0][0], 1.0f) << "plain size away from the highlight";
  EXPECT_EQ(icon->parent, eastA);
  // It stands on the tile's top (0.2).
  EXPECT_NEAR(icon->local.t.y, 0.2f, 1e-4f);

  fx.highlightedLump = eastA;
  fx.PlaceAttackIcon(eastA, 0, nullptr);
  EXPECT_GT(icon->local.m[0][0], 1.5f);
  EXPECT_LT(icon->local.m[0][0], 2.1f);
  // The fixture's board owns it now: released with the board.
}

// A computer's conquest (or any without an attack) explodes in the new owner's faction; a
// human's only in fast-attack mode 2. The explosion sounds never repeat back to back.
TEST_F(BoardEffectsTest, TheConquestExplosionFollowsTheAttackerAndTheFastAttackMode)
{
  for (int i = 0; i < 2; ++i)
    fx.factionExplosions.push_back(new XK::Lump(XK::XK_LUMP_TYPE_NULL, "explosion"));
  fx.ShowConquestExplosion({1, 1});
  EXPECT_EQ(fx.factionExplosions[0]->parent, Record(1, 1).lump) << "player 0 owns east_b";
  EXPECT_NEAR(fx.factionExplosions[0]->local.t.y, 0.2f + 0.1f, 1e-4f);
  EXPECT_FLOAT_EQ(fx.factionExplosions[0]->local.m[1][1], 1.0f) << "at its own size";

  auto* attack = new CGame_DecisionAttack(&Human());
  attack->SetFirstCountry({1, 0});
  attack->SetSecondCountry({0, 1});
  game.Game().SetCurrentAttack(attack);
  XK::Lump_Unlink(fx.factionExplosions[1]);
  for (const int mode : {1, 2}) {
    fx.fastAttackMode = mode;
    fx.played.clear();
    fx.ShowConquestExplosion({0, 1});
    EXPECT_EQ(fx.factionExplosions[1]->parent == Record(0, 1).lump, mode == 2) << "mode " << mode;
    EXPECT_EQ(fx.played.size(), mode == 2 ? 1u : 0u);
  }

  int previous = fx.played.back();
  for (int i = 0; i < 100; ++i) {
    fx.played.clear();
    fx.ShowConquestExplosion({0, 1});
    ASSERT_EQ(fx.played.size(), 1u);
    EXPECT_GE(fx.played[0], 49);
    EXPECT_LE(fx.played[0], 54);
    EXPECT_NE(fx.played[0], previous);
    previous = fx.played[0];
  }
}

} // namespace
} // namespace BoardTest
