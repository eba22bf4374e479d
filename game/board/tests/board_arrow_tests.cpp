// Arrows: their layout between two end points (shrinking, stretching, coincident ends) and their
// placement between countries for the turn state.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/maths/matrix.h"
#include "engine/scene/lump.h"
#include "game/board/tests/board_fixture.h"

namespace BoardTest {
namespace {

TEST(BoardArrowLayout, ShrinksShortArrowsStretchesLongTailsAndRefusesCoincidentEnds)
{
  struct Case {
    const char* name;
    XK::xkV3 from, to;
    float clearance;
    bool valid;
    float angle, headScale, tailScale, offset;
  } const cases[] = {
      // Drag arrow 1.0 apart (below 1.08): head and tail shrink by (1.0 - 0.2) / 0.88.
      {"short drag", {0, 0, 1}, {0, 0, 0}, 0.05f, true, 0.0f, 0.8f / 0.88f, 0.8f / 0.88f, 0.4f + 0.15f},
      // Turn arrow 1.2 apart (below 1.28) shrinks too.
      {"short turn", {0, 0, 0}, {1.2f, 0, 0}, 0.25f, true, 90.0f, 0.8f / 0.88f, 0.8f / 0.88f, 0.4f + 0.15f},
      // Long enough: the head keeps its size and the tail stretches over the rest.
      {"long", {3, 0, 0}, {0, 0, 0}, 0.05f, true, -90.0f, 1.0f, (2.8f - 0.44f) / 0.44f, 0.15f + 2.8f - 0.44f},
      // Ends closer than both clearances: nothing is left to draw, and nothing is mirrored.
      {"overlapping", {0.1f, 0, 0}, {0, 0, 0}, 0.05f, true, -90.0f, 0.0f, 0.0f, 0.15f},
      {"coincident", {2, 0, 2}, {2, 0, 2}, 0.05f, false, 0.0f, 1.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CArrowLayout layout = xk_Board_LayOutArrow(c.from, c.to, c.clearance);
    EXPECT_EQ(layout.valid, c.valid);
    for (float value : {layout.angle, layout.headScaleX, layout.tailScaleX, layout.offsetX})
      EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(layout.angle, c.angle, 1e-3f);
    EXPECT_NEAR(layout.headScaleX, c.headScale, 1e-4f);
    EXPECT_NEAR(layout.tailScaleX, c.tailScale, 1e-4f);
    EXPECT_NEAR(layout.offsetX, c.offset, 1e-4f);
  }
}

TEST(BoardArrowLayout, OwnTurnUndoesTheSourceTurnAndStaysFiniteWhenItLooksStraightUp)
{
  XK::xkM34 turned;
  XK::xk_M34_SetRotationY(&turned, 30.0f);
  XK::xkM34 upright;
  XK::xk_M34_SetRotationX(&upright, 90.0f);
  EXPECT_NEAR(xk_Board_OwnTurn(*XK::xk_M34_GetIdentity()), 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(xk_Board_OwnTurn(turned)), 30.0f, 1e-3f);
  EXPECT_EQ(xk_Board_OwnTurn(upright), 0.0f);
}

class TurnArrowTest : public CBoardFixture {
protected:
  void SetUp() override
  {
    CBoardFixture::SetUp();
    const XK::SceneNode arrow =
        Group("arrow", {Tile("head", {0, 0, -0.1f}, {0.44f, 0.05f, 0.1f}), Tile("tail", {-0.44f, 0, -0.05f}, {0, 0.05f, 0.05f})});
    WriteScene("Models/attack_arrow/attack_arrow", arrow);
    WriteScene("Models/man_arrow/man_arrow", arrow);
    ASSERT_EQ(board.LoadMap(nullptr, WriteStandardMap(SceneName()).c_str()), BOARD_LOAD_OK);
    from = board.GetCountryRecord(0, 0)->lump;
    to = board.GetCountryRecord(1, 2)->lump;
  }
  virtual std::string SceneName() const { return "maps/plain_map"; }
  XK::Lump* from = nullptr;
  XK::Lump* to = nullptr;
};

TEST_F(TurnArrowTest, ArrowsHangUnderTheSourceCountryOnlyWhenTheyMayBeShown)
{
  for (XK::Lump* arrow : board.attackArrows) {
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->flags & XK::XK_LUMP_FLAG_NO_PICK);
    EXPECT_TRUE(XK::Lump_FindByName(arrow, "tail")->flags & XK::XK_LUMP_FLAG_SCALED);
  }
  ASSERT_NE(board.moveArrow, nullptr);
  XK::Lump* arrow = board.attackArrows[3];

  board.arrowsHidden = true;
  board.PlaceTurnArrow(from, to, 3);
  EXPECT_EQ(arrow->parent, nullptr);
  board.arrowsHidden = false;
  board.PlaceTurnArrow(from, from, 3);
  EXPECT_EQ(arrow->parent, nullptr);
  board.highlightedLump = board.GetCountryRecord(1, 0)->lump;
  board.PlaceTurnArrow(from, to, 3);
  EXPECT_EQ(arrow->parent, nullptr);
  board.PlaceTurnArrow(from, to, 8);
  EXPECT_EQ(arrow->parent, nullptr);

  // Both country lumps stand at the origin (their tiles hold the positions): with no direction
  // the arrow is not placed rather than divided by a zero length.
  board.highlightedLump = to;
  board.PlaceTurnArrow(from, to, 3);
  EXPECT_EQ(arrow->parent, nullptr);
  // Between the troop anchors it is placed; its parts stay finite.
  XK::Lump* source = board.GetCountryRecord(0, 0)->troop;
  board.PlaceTurnArrow(source, board.GetCountryRecord(1, 2)->troop, 3);
  ASSERT_EQ(arrow->parent, source);
  EXPECT_EQ(board.moveArrow->parent, nullptr);
  for (const char* part : {"head", "tail"}) {
    const XK::Lump* lump = XK::Lump_FindByName(arrow, part);
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column)
        EXPECT_TRUE(std::isfinite(lump->local.m[row][column]));
    }
  }
}

TEST_F(TurnArrowTest, TheDragArrowPointsFromTroopToTroop)
{
  XK::Lump* source = board.GetCountryRecord(0, 0)->troop;
  XK::Lump* target = board.GetCountryRecord(1, 2)->troop;
  board.PlaceArrow(source, target, 0);
  XK::Lump* arrow = board.attackArrows[0];
  ASSERT_EQ(arrow->parent, source);
  // From x 1 to x 9 along the same z: the far end lies to +X, a turn of -90 - 90 about Y.
  const XK::xkV3 along{arrow->local.m[0][0], arrow->local.m[0][1], arrow->local.m[0][2]};
  EXPECT_NEAR(std::fabs(along.x), 1.0f, 1e-4f);
  const XK::Lump* tail = XK::Lump_FindByName(arrow, "tail");
  EXPECT_NEAR(tail->local.m[0][0], (8.0f - 0.2f - 0.44f) / 0.44f, 1e-3f);
}

TEST_F(TurnArrowTest, TheArrowHeadLiesTowardsTheTargetAcrossZToo)
{
  struct Case {
    float dx, dz;
  } const cases[] = {{8.0f, 0.0f}, {0.0f, 2.0f}, {0.0f, -2.0f}, {-0.9f, 1.1f}, {3.0f, -1.5f}};
  XK::Lump* source = board.GetCountryRecord(0, 0)->troop;
  XK::Lump* target = board.GetCountryRecord(1, 2)->troop;
  const XK::xkV3 start = target->local.t;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dz);
    XK::xkM34 sourceWorld;
    XK::Lump_GetRelativeMatrix(&sourceWorld, source, nullptr);
    target->local.t = start;
    XK::xkM34 targetWorld;
    XK::Lump_GetRelativeMatrix(&targetWorld, target, nullptr);
    target->local.t = {start.x + sourceWorld.t.x + c.dx - targetWorld.t.x, start.y, start.z + sourceWorld.t.z + c.dz - targetWorld.t.z};
    board.PlaceArrow(source, target, 0);
    XK::xkM34 head;
    XK::Lump_GetRelativeMatrix(&head, XK::Lump_FindByName(board.attackArrows[0], "head"), nullptr);
    const float hx = head.t.x - sourceWorld.t.x, hz = head.t.z - sourceWorld.t.z;
    const float length = std::hypot(hx, hz) * std::hypot(c.dx, c.dz);
    ASSERT_GT(length, 0.0f);
    EXPECT_GT((hx * c.dx + hz * c.dz) / length, 0.99f);
  }
  target->local.t = start;
}

// The same map where it wraps (10 wide): from the west's first troop (x 1) the east's last
// (x 9) lies 2 to the west across the edge, where its copy is drawn, and 8 to the east (the
// background measures a thousandth wider).
class WrappingTurnArrowTest : public TurnArrowTest {
protected:
  std::string SceneName() const override { return "maps/Earth_Modern_map"; }
};

TEST_F(WrappingTurnArrowTest, ArrowsTakeTheShortWayToTheCopyAcrossTheMapsEdge)
{
  ASSERT_TRUE(board.wrapAround);
  ASSERT_NEAR(board.mapWidth, 10.0f, 0.01f);
  XK::Lump* source = board.GetCountryRecord(0, 0)->troop;
  XK::Lump* target = board.GetCountryRecord(1, 2)->troop;
  board.highlightedLump = target;
  struct Case {
    const char* name;
    XK::Lump* arrow;
    float clearance;
    std::function<void()> place;
  } const cases[] = {
      {"drag", board.attackArrows[0], 0.05f, [&] { board.PlaceArrow(source, target, 0); }},
      {"attack", board.attackArrows[2], 0.25f, [&] { board.PlaceTurnArrow(source, target, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.place();
    ASSERT_EQ(c.arrow->parent, source);
    XK::xkM34 sourceWorld, head;
    XK::Lump_GetRelativeMatrix(&sourceWorld, source, nullptr);
    XK::Lump_GetRelativeMatrix(&head, XK::Lump_FindByName(c.arrow, "head"), nullptr);
    EXPECT_LT(head.t.x, sourceWorld.t.x);
    EXPECT_NEAR(XK::Lump_FindByName(c.arrow, "tail")->local.m[0][0], (board.mapWidth - 8.0f - 0.15f - c.clearance - 0.44f) / 0.44f, 1e-3f);
  }
}

} // namespace
} // namespace BoardTest
