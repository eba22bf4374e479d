/*
 * Checks which box a lump subtree reports, in the root's own space and in world space, and which
 * error comes back when nothing in it has a model. Expected boxes are worked out by hand from
 * small triangles placed with plain translations.
 */
#include <gtest/gtest.h>

#include "engine/scene/model/lump_bounds.h"
#include "engine/scene/model/tests/pick_fixtures.h"

namespace XK {
namespace {

void ExpectBox(const xkBox& box, const xkV3& min, const xkV3& max) {
  EXPECT_FLOAT_EQ(box.min.x, min.x);
  EXPECT_FLOAT_EQ(box.min.y, min.y);
  EXPECT_FLOAT_EQ(box.min.z, min.z);
  EXPECT_FLOAT_EQ(box.max.x, max.x);
  EXPECT_FLOAT_EQ(box.max.y, max.y);
  EXPECT_FLOAT_EQ(box.max.z, max.z);
}

TEST(LumpBounds, SubtreeWithoutModelsIsTheEmptyBox) {
  Lump root;
  Lump* child = new Lump();
  Lump_AttachToParent(child, &root);
  xkBox box{};
  EXPECT_EQ(Lump_GetBoundingBox(&box, &root), ERR_LUMP_NO_BOUNDS);
  const xkBox empty = xk_Box_Empty();
  ExpectBox(box, empty.min, empty.max);
  // Minimum above maximum marks the box as empty; a zero box would instead claim a point at the
  // origin.
  EXPECT_GT(box.min.x, box.max.x) << "the empty box, not zero";
  EXPECT_EQ(Lump_GetWorldBoundingBox(nullptr, &root, &box), ERR_LUMP_NO_BOUNDS);
  ExpectBox(box, empty.min, empty.max);
}

TEST(LumpBounds, ChildrenAreCarriedIntoTheRootAndFilteredWithTheirSubtrees) {
  Lump root;
  root.local.t = {0.0f, 0.0f, 10.0f};
  XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({XK::Test::FacingUp(0.0f)}), {0.0f, 0.0f, 0.0f}, "a");
  Lump* moved = XK::Test::AddModelLump(&root, XK::Test::MakeTriangles({XK::Test::FacingUp(0.0f)}), {5.0f, 0.0f, 2.0f}, "b");
  XK::Test::AddModelLump(moved, XK::Test::MakeTriangles({XK::Test::FacingUp(0.0f)}), {0.0f, -3.0f, 0.0f}, "under b");

  // By hand: "a" spans x 0..1, "b" x 5..6 at z 2, "under b" y -3..-2, which gives (0,-3,0) to
  // (6,1,2). The root's own z offset of 10 counts only in the world box.
  xkBox box;
  ASSERT_EQ(Lump_GetBoundingBox(&box, &root), 0);
  ExpectBox(box, {0.0f, -3.0f, 0.0f}, {6.0f, 1.0f, 2.0f});
  ASSERT_EQ(Lump_GetWorldBoundingBox(nullptr, &root, &box), 0);
  ExpectBox(box, {0.0f, -3.0f, 10.0f}, {6.0f, 1.0f, 12.0f});

  // The flag drops "b" and its child together, so only "a" is left.
  moved->SetFlags(XK_LUMP_FLAG_NO_BOUNDS);
  ASSERT_EQ(Lump_GetIncludedBoundingBox(&root, &box), 0);
  ExpectBox(box, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f});
}

} // namespace
} // namespace XK
