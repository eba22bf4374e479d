// Lightning bolts: paths replayed between re-seeds, the branch tree's depth limit and branch
// points at the end of the parent path.

#include <gtest/gtest.h>

#include "engine/foundation/random/random.h"
#include "engine/scene/particles/lightning.h"
#include "engine/scene/particles/tests/particle_fixtures.h"

#include <vector>

namespace XK::Test {
namespace {

// Each test gets its own emitter, aimed at a target 60 units below the origin. The random seed is
// fixed first, so a test draws the same bolt shapes on every run.
class Lightning : public ::testing::Test {
 protected:
  void SetUp() override {
    xk_Random_SetSeed(77);
    emitter_ = new DoItAllParticleEmitter(8);
    emitter_->flags = kEmitterLightning | kEmitterTarget;
    xk_Emitter_SetTarget(emitter_, {0.0f, -60.0f, 0.0f});
  }
  void TearDown() override { emitter_->Release(); }

  // The start point goes in by address, so it is a fixture member that outlives the bolt, not a
  // local of this function. The path takes the stop distance squared.
  Bolt* StartRoot(float now) {
    const BoltParams& p = emitter_->params.bolt;
    const BoltPathParams path{p.rootPath[0], p.rootPath[1], p.rootPath[2], p.rootPath[3],
                              p.rootStopDistance * p.rootStopDistance};
    const xkV3 down{0, -1, 0};
    Bolt* bolt = xk_Bolt_Start(&down, int32_t(p.rootCapacity), emitter_, nullptr, &start_, {0, -60, 0}, -1, 1,
                               0.0f, path, 0.0f, 0.0f, now);
    return bolt;
  }

  // Copies the positions out, because the next update may rewrite the bolt's own points. Entries
  // from count onwards are not part of the path.
  static std::vector<xkV3> Path(const Bolt* bolt) {
    std::vector<xkV3> points;
    for (int32_t i = 0; i < bolt->count; ++i) points.push_back(bolt->points[i].position);
    return points;
  }

  DoItAllParticleEmitter* emitter_ = nullptr;
  xkV3 start_{0, 0, 0};
};

// Compares floats exactly. A replay from the same seed must give identical values, and a tolerance
// could hide a small change.
bool SamePath(const std::vector<xkV3>& a, const std::vector<xkV3>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
  return true;
}

TEST_F(Lightning, ThePathRepeatsBetweenReseedsAndChangesAfterOne) {
  // The first two updates are 1 ms apart and must fall under one seed; the third comes almost a
  // second later and must fall under another. The second argument changes each time too, so the
  // equal paths also show that it does not shape them.
  Bolt* bolt = StartRoot(10.0f);
  ASSERT_TRUE(xk_Bolt_Update(bolt, 0.5f, 10.001f));
  const std::vector<xkV3> first = Path(bolt);
  ASSERT_GT(first.size(), 2u);
  ASSERT_TRUE(xk_Bolt_Update(bolt, 0.6f, 10.002f));
  EXPECT_TRUE(SamePath(first, Path(bolt)));
  ASSERT_TRUE(xk_Bolt_Update(bolt, 0.7f, 11.0f));
  EXPECT_FALSE(SamePath(first, Path(bolt)));
  xk_Bolt_Release(bolt, false);
  // The record is still read here, so a release has to leave its memory in place.
  EXPECT_FALSE(bolt->flags & kBoltInUse);
}

TEST_F(Lightning, BranchesNeverNestDeeperThanThreeOrTheMaximumDepth) {
  // The limits expected are 3, 2 and 3: a maximum depth of 9 is still held to three.
  for (uint32_t maxDepth : {3u, 2u, 9u}) {
    SCOPED_TRACE(maxDepth);
    emitter_->params.bolt.maxDepth = maxDepth;
    Bolt* root = StartRoot(0.0f);
    int32_t deepest = 0;
    // 240 frames are four seconds of bolt time, enough for random branching to reach the limit.
    // The check inside the loop catches a tree that is too deep on any frame, the one after it a
    // tree that never gets there.
    for (int frame = 1; frame <= 240; ++frame) {
      ASSERT_TRUE(xk_Bolt_Update(root, 0.5f, float(frame) / 60.0f));
      const int32_t depth = xk_Bolt_TreeDepth(root);
      ASSERT_LE(depth, std::min<int32_t>(3, int32_t(maxDepth)));
      deepest = std::max(deepest, depth);
    }
    EXPECT_EQ(deepest, std::min<int32_t>(3, int32_t(maxDepth)));
    xk_Bolt_Release(root, false);
    EXPECT_EQ(root->firstChild, nullptr);
  }
}

TEST_F(Lightning, ABranchAtOneHundredPercentStartsAtTheLastPoint) {
  // Both ends of the range are 100, which leaves the random choice a single value.
  emitter_->params.bolt.branchPosition[0] = emitter_->params.bolt.branchPosition[1] = 100;
  Bolt* root = StartRoot(0.0f);
  ASSERT_TRUE(xk_Bolt_Update(root, 0.5f, 0.001f));
  ASSERT_NE(root->firstChild, nullptr);
  EXPECT_EQ(root->firstChild->branchIndex, root->count - 1);
  // The branch holds a pointer into its parent's points, so the index has to stop at count - 1.
  EXPECT_EQ(root->firstChild->start, &root->points[root->count - 1].position);
  xk_Bolt_Release(root, false);
}

TEST_F(Lightning, ReleasingABranchKeepsItsSiblingsLinked) {
  Bolt* root = StartRoot(0.0f);
  // Runs for up to ten seconds until the root has three branches, the fewest that give a middle
  // one to remove.
  for (int frame = 1; frame <= 600 && (!root->firstChild || !root->firstChild->nextSibling ||
                                       !root->firstChild->nextSibling->nextSibling);
       ++frame)
    xk_Bolt_Update(root, 0.5f, float(frame) / 60.0f);
  Bolt* first = root->firstChild;
  ASSERT_TRUE(first && first->nextSibling && first->nextSibling->nextSibling);
  Bolt* middle = first->nextSibling;
  Bolt* third = middle->nextSibling;
  xk_Bolt_Release(middle, false);
  EXPECT_EQ(first->nextSibling, third);
  // backLink holds the address of the pointer that leads to the bolt. Left unchanged, it would
  // point into the released middle bolt, and unlinking the third would write there.
  EXPECT_EQ(third->backLink, &first->nextSibling);
  xk_Bolt_Release(root, false);
}

}  // namespace
}  // namespace XK::Test
