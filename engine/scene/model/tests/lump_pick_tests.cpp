/*
 * Checks picking, which finds where a segment or ray first meets the triangles of a lump tree. The
 * tests build small trees of triangles lying flat at a given height, shoot mostly straight down or
 * up, and compare the hit with values worked out by hand. They cover hit distance and texture
 * coordinates, sidedness, material and group filters, lumps that are skipped, and the per-hit
 * callback. The callback, the assert handler and the last hit's details are global, so tests that
 * set the first two put them back before they end.
 */
#include <gtest/gtest.h>

#include "engine/foundation/core/asserts.h"
#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/scene/model/lump_pick.h"
#include "engine/scene/model/tests/pick_fixtures.h"

namespace XK {
namespace {

using Test::FacingUp;
using Test::Triangle;

// The direction is the whole way from start to end and is not normalised, so t is 0 at the start
// and 1 at the end. The trailing 0 bounds the search to that length; a 1 there makes an endless
// ray.
xkRay Segment(const xkV3& from, const xkV3& to) { return {from, {to.x - from.x, to.y - from.y, to.z - from.z}, 0}; }

struct PickResult {
  bool hit;
  float t;
  Lump* lump;
  int face;
  xkV3 point;
  xkM34 toRoot;
  xkV2 uv;
};

// t starts at -1, a value no hit can give, because a miss leaves it unwritten and a test can then
// tell.
PickResult Pick(Lump* root, const xkRay& ray, const LumpPickFilter* filter = nullptr) {
  PickResult r{};
  r.t = -1.0f;
  r.hit = Lump_FindRayIntersection(root, ray, filter, &r.t, &r.lump, &r.face, &r.point, &r.toRoot, nullptr, &r.uv);
  return r;
}

TEST(LumpPick, KnownTriangleGivesTFaceAndUV) {
  Lump root;
  Triangle textured = FacingUp(0.0f);
  // The hit at (0.25, 0.5) weighs the second corner by 0.25 and the third by 0.5, so u is 0.5 +
  // 0.25 * 0.5 = 0.625 and v is 0.5 + 0.5 * 0.5 = 0.75.
  textured.uv[0] = {0.5f, 0.5f}, textured.uv[1] = {1.0f, 0.5f}, textured.uv[2] = {0.5f, 1.0f};
  Lump* lump = XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({FacingUp(-5.0f), textured}), {}, "m");
  // z runs from 1 to -1, so the plane at 0 is met at t = 0.5. The face at -5 would need t = 3 and
  // lies past the end.
  const PickResult r = Pick(&root, Segment({0.25f, 0.5f, 1.0f}, {0.25f, 0.5f, -1.0f}));
  ASSERT_TRUE(r.hit);
  EXPECT_FLOAT_EQ(r.t, 0.5f);
  EXPECT_EQ(r.lump, lump);
  EXPECT_EQ(r.face, 1) << "the nearer of the two faces";
  EXPECT_FLOAT_EQ(r.point.z, 0.0f);
  EXPECT_FLOAT_EQ(r.uv.x, 0.5f + 0.25f * 0.5f);
  EXPECT_FLOAT_EQ(r.uv.y, 0.5f + 0.5f * 0.5f);
  // These getters hold details of the last pick, and the UV here is the raw corner weights, not
  // the interpolated texture coordinates in r.uv.
  EXPECT_EQ(xk_LumpPick_GetFace(), 1);
  EXPECT_FLOAT_EQ(xk_LumpPick_GetUV().x, 0.25f);
  EXPECT_FLOAT_EQ(xk_LumpPick_GetUV().y, 0.5f);
}

TEST(LumpPick, SegmentEndCountsAndMissesKeepResetOutputs) {
  Lump root;
  XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({FacingUp(0.0f)}), {}, "m");
  const PickResult end = Pick(&root, Segment({0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.0f}));
  ASSERT_TRUE(end.hit) << "a hit exactly at t = 1";
  EXPECT_FLOAT_EQ(end.t, 1.0f);

  // Stops at z 0.01, so the plane would be met at t = 1 / 0.99, just past the end.
  const PickResult shortOf = Pick(&root, Segment({0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.01f}));
  EXPECT_FALSE(shortOf.hit);
  EXPECT_EQ(shortOf.lump, nullptr);
  EXPECT_EQ(shortOf.face, 0);
  EXPECT_FLOAT_EQ(shortOf.t, -1.0f) << "t is left alone on a miss";

  // From z 1 at 0.001 per unit of t, the plane is reached at t = 1 / 0.001 = 1000.
  const PickResult ray = Pick(&root, {{0.2f, 0.2f, 1.0f}, {0.0f, 0.0f, -0.001f}, 1});
  ASSERT_TRUE(ray.hit) << "a ray goes on past its direction's length";
  EXPECT_FLOAT_EQ(ray.t, 1000.0f);
}

TEST(LumpPick, BackFacesNeedTwoSidedness) {
  auto* plain = new Material("plain");
  auto* doubleSided = new Material("double");
  doubleSided->AddFlags(XK_MATFLAG_DOUBLE_SIDED, 0);
  const xkRay fromBelow = Segment({0.2f, 0.2f, -1.0f}, {0.2f, 0.2f, 1.0f});
  // With the sidedness bit set the filter decides and the material is ignored; the second bit says
  // which way it decides.
  const LumpPickFilter twoSided{XK_PICK_FILTER_SIDEDNESS | XK_PICK_FILTER_TWO_SIDED, 0, 0, 0, 0, 0, 0};
  const LumpPickFilter oneSided{XK_PICK_FILTER_SIDEDNESS, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    Material* material;
    const LumpPickFilter* filter;
    bool hit;
  } cases[] = {
      {"plain material", plain, nullptr, false},
      {"no material", nullptr, nullptr, false},
      {"double-sided material", doubleSided, nullptr, true},
      {"filter says two-sided", plain, &twoSided, true},
      {"filter says one-sided", doubleSided, &oneSided, false},
  };
  // A new root for every case keeps one case's triangle out of the next; the two materials are
  // shared and released after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lump root;
    XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({FacingUp(0.0f)}, c.material), {}, "m");
    const PickResult r = Pick(&root, fromBelow, c.filter);
    EXPECT_EQ(r.hit, c.hit);
    if (r.hit) {
      EXPECT_FLOAT_EQ(r.t, 0.5f);
    }
  }
  plain->Release();
  doubleSided->Release();
}

TEST(LumpPick, MaterialsFilterFaces) {
  auto* stone = new Material("stone");
  // The filter's mask 0xF0 keeps the high half of the byte: 0x12 becomes 0x10, which equals the
  // value in stoneOnly but not the 0x20 in woodOnly.
  stone->surfaceType = 0x12;
  auto* ghost = new Material("ghost");
  ghost->AddFlags(XK_MATFLAG_NO_COLLISION, 0);
  const xkRay down = Segment({0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, -1.0f});
  const LumpPickFilter stoneOnly{XK_PICK_FILTER_MATERIAL, 0xF0, 0x10, 0, 0, 0, 0};
  const LumpPickFilter woodOnly{XK_PICK_FILTER_MATERIAL, 0xF0, 0x20, 0, 0, 0, 0};
  struct Case {
    const char* name;
    Material* material;
    const LumpPickFilter* filter;
    bool hit;
  } cases[] = {
      {"no collision", ghost, nullptr, false},
      {"substance matches", stone, &stoneOnly, true},
      {"substance differs", stone, &woodOnly, false},
      {"no material passes the substance test", nullptr, &woodOnly, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lump root;
    XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({FacingUp(0.0f)}, c.material), {}, "m");
    EXPECT_EQ(Pick(&root, down, c.filter).hit, c.hit);
  }
  stone->Release();
  ghost->Release();
}

TEST(LumpPick, SkippedLumpsAndTheirChildren) {
  Lump root;
  Lump* parent = XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({FacingUp(0.0f)}), {}, "parent");
  // Placed one unit below its parent, so the downward segment meets the parent at t = 0.5 and the
  // child at t = 1.
  Lump* child = XK::Test::AddModelLump(parent, XK::Test::MakeTriangles({FacingUp(0.0f)}), {0.0f, 0.0f, -1.0f}, "child");
  const xkRay down = Segment({0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, -1.0f});

  parent->SetFlags(XK_LUMP_FLAG_NO_PICK);
  PickResult r = Pick(&root, down);
  ASSERT_TRUE(r.hit) << "the children of a NO_PICK lump are still hit";
  EXPECT_EQ(r.lump, child);
  EXPECT_FLOAT_EQ(r.t, 1.0f);
  EXPECT_FLOAT_EQ(r.point.z, -1.0f);
  EXPECT_FLOAT_EQ(r.toRoot.t.z, -1.0f) << "the child's space to the root's";

  // Each flag is cleared before the next is set, so every miss below has a single cause.
  parent->ClearFlags(XK_LUMP_FLAG_NO_PICK);
  parent->SetFlags(XK_LUMP_FLAG_NO_BOUNDS);
  EXPECT_FALSE(Pick(&root, down).hit) << "NO_BOUNDS skips the subtree";
  parent->ClearFlags(XK_LUMP_FLAG_NO_BOUNDS);
  parent->Hide();
  EXPECT_FALSE(Pick(&root, down).hit) << "an inactive lump skips the subtree";
}

TEST(LumpPick, GroupsAndBoundsGroups) {
  Lump root;
  Lump* near = XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({FacingUp(0.0f)}), {}, "near");
  Lump* far = XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({FacingUp(0.0f)}), {0.0f, 0.0f, -1.0f}, "far");
  near->pickGroup = 1;
  far->pickGroup = 2;
  const xkRay down = Segment({0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, -1.0f});

  // The mask 0xF and value 2 let only group 2 through. Without the filter near would win, being
  // met first.
  const LumpPickFilter onlyTwo{XK_PICK_FILTER_GROUP, 0, 0, 0xF, 2, 0, 0};
  EXPECT_EQ(Pick(&root, down, &onlyTwo).lump, far);

  // A point outside the triangle but inside its box hits the box of a bounds-group lump only.
  const xkRay corner = Segment({0.9f, 0.9f, 1.0f}, {0.9f, 0.9f, -1.0f});
  EXPECT_FALSE(Pick(&root, corner).hit);
  // far is in group 2 and is still tested by its triangle, which the segment misses, so the hit
  // can only be near's box.
  const LumpPickFilter boxesOfOne{XK_PICK_FILTER_BOUNDS_GROUP, 0, 0, 0, 0, 0xF, 1};
  const PickResult box = Pick(&root, corner, &boxesOfOne);
  ASSERT_TRUE(box.hit);
  EXPECT_EQ(box.lump, near);
  EXPECT_FLOAT_EQ(box.t, 0.5f);
  // A negative face number tells a box hit from a triangle hit, whose face index is 0 or more.
  EXPECT_LT(box.face, 0) << "minus the box face code";
}

TEST(LumpPick, FirstHitEndsOnlyThatLumpsSearch) {
  Lump root;
  // Listed far face first: the first accepted hit is not the nearest.
  Lump* stack = XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({FacingUp(-0.5f), FacingUp(0.5f)}), {}, "stack");
  // The faces at -0.5 and 0.5 are met at t = 0.75 and 0.25. With this bit the search of the lump
  // ends at the first in list order, hence face 0.
  const LumpPickFilter firstHit{XK_PICK_FILTER_FIRST_HIT, 0, 0, 0, 0, 0, 0};
  const xkRay down = Segment({0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, -1.0f});
  PickResult r = Pick(&root, down, &firstHit);
  ASSERT_TRUE(r.hit);
  EXPECT_EQ(r.face, 0);
  EXPECT_FLOAT_EQ(r.t, 0.75f);
  EXPECT_EQ(Pick(&root, down).face, 1) << "without the bit, the nearest face";

  // At z 0.75 this lump is met at t = 0.125. The other lumps are still searched after a first hit,
  // and the smaller t wins.
  Lump* nearer = XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({FacingUp(0.0f)}), {0.0f, 0.0f, 0.75f}, "nearer");
  r = Pick(&root, down, &firstHit);
  EXPECT_EQ(r.lump, nearer) << "a nearer hit on another lump replaces it";
  EXPECT_FLOAT_EQ(r.t, 0.125f);
  (void)stack;
}

bool g_vetoAll = false;
// Returning false rejects the hit. Callbacks are plain functions without user data, so what they
// need sits in globals.
bool VetoCallback(const xkV3&, int, const xkV2&) { return !g_vetoAll; }

int g_asserts = 0;
// Only counts, so the test can run on past the assert it provokes.
void CountAssert(const char*, const char*, int) { ++g_asserts; }
Lump* g_nestedRoot = nullptr;
// Starts a second pick while the first is still running, along the same segment as the outer one.
// No outputs are wanted, so the pointers are null.
bool NestedPickCallback(const xkV3&, int, const xkV2&) {
  Lump_FindRayIntersection(g_nestedRoot, {{0.2f, 0.2f, 1.0f}, {0.0f, 0.0f, -2.0f}, 0}, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr);
  return true;
}

TEST(LumpPick, CallbackVetoesAndPickingIsOneAtATime) {
  Lump root;
  XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({FacingUp(0.0f)}), {}, "m");
  const xkRay down = Segment({0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, -1.0f});
  xk_LumpPick_SetCallback(VetoCallback);
  g_vetoAll = true;
  EXPECT_FALSE(Pick(&root, down).hit);
  g_vetoAll = false;
  EXPECT_TRUE(Pick(&root, down).hit);

  g_nestedRoot = &root;
  xk_LumpPick_SetCallback(NestedPickCallback);
  // The counting handler is in place only around the one pick that should assert. The tree has a
  // single triangle, so the callback runs once and one assert is expected.
  const AssertHandler previous = xk_SetAssertHandler(CountAssert);
  Pick(&root, down);
  xk_SetAssertHandler(previous);
  xk_LumpPick_SetCallback(nullptr);
  EXPECT_EQ(g_asserts, 1) << "a pick started inside a pick";
}

} // namespace
} // namespace XK
