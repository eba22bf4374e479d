// The gather walk of a placed subtree: world matrices from the placed root, the flag rules, and
// which lumps are gathered.
#include <gtest/gtest.h>

#include <vector>

#include "engine/maths/matrix.h"
#include "engine/render/hierarchy_update.h"
#include "engine/render/scene_view.h"
#include "engine/render/tests/scene_stand_ins.h"

namespace XK::Test {
namespace {

// Lumps in the order they were gathered, shared by all recorders so that the test can check the
// walk order as well as the selection.
std::vector<Lump*> g_hierarchyGathered;

// Records its gathers; answers with a fixed result word.
class GatherRecorder final : public LumpObject {
 public:
  explicit GatherRecorder(int result = 0) : m_result(result) {}
  int Gather(GatherContext*, Lump* lump) override {
    // Recorded before the result is returned, so a lump whose result stops the descent is still
    // listed itself while its children are not.
    g_hierarchyGathered.push_back(lump);
    return m_result;
  }
  void Save(SaveStream*) override {}

 private:
  int m_result;
};

TEST(HierarchyUpdate, PlacesTheSubtreeFromTheRootAndGathersByTheFlagRules) {
  Lump* root = AddLump(nullptr, XK_LUMP_TYPE_MODEL, new GatherRecorder());
  Lump* arm = AddLump(root, XK_LUMP_TYPE_MODEL, new GatherRecorder(), {1, 0, 0});
  Lump* hand = AddLump(arm, XK_LUMP_TYPE_MODEL, new GatherRecorder(), {0, 2, 0});
  Lump* fixed = AddLump(root, XK_LUMP_TYPE_NULL, nullptr, {7, 7, 7});
  Lump* upright = AddLump(root, XK_LUMP_TYPE_MODEL, new GatherRecorder(2), {3, 3, 3});
  AddLump(upright, XK_LUMP_TYPE_MODEL, new GatherRecorder());
  Lump* hidden = AddLump(root, XK_LUMP_TYPE_MODEL, new GatherRecorder());
  AddLump(hidden, XK_LUMP_TYPE_MODEL, new GatherRecorder());
  Lump* skipping = AddLump(root, XK_LUMP_TYPE_MODEL, new GatherRecorder());
  AddLump(skipping, XK_LUMP_TYPE_MODEL, new GatherRecorder());
  // Every lump is made active first, so the child under hidden is skipped because of its parent
  // and not its own flag.
  for (Lump* l = root; l; l = Lump_NextInTree(l, root)) l->SetFlags(XK_LUMP_FLAG_ACTIVE);
  hidden->ClearFlags(XK_LUMP_FLAG_ACTIVE);
  fixed->SetFlags(XK_LUMP_FLAG_WORLD_SPACE);
  upright->SetFlags(XK_LUMP_FLAG_ABSOLUTE_ROTATION);
  // Clears the (3, 3, 3) offset too, which leaves the lump exactly at its parent's position.
  xk_M34_SetIdentity(&upright->local);
  skipping->SetFlags(XK_LUMP_FLAG_SKIP_CHILDREN);

  xkM34 placed;
  xk_M34_SetIdentity(&placed);
  placed.m[0][0] = placed.m[1][1] = 2.0f;  // scaled by two in x and y
  placed.t = {10, 0, 0};
  // The counts are kept outside the walk, so they are zeroed just before it.
  Lump_ClearProcessedCounters();
  xk_Hierarchy_UpdatePositions(placed, nullptr, root);

  EXPECT_EQ(g_hierarchyGathered, (std::vector<Lump*>{arm, hand, upright, skipping}))
      << "the root is placed, not gathered; disabled, skip-children and result bit 2 stop the descent";
  // The offsets add up through the scaled root: x is 10 + 2 * 1 = 12 and y is 2 * 2 = 4.
  EXPECT_FLOAT_EQ(hand->world.t.x, 12.0f);
  EXPECT_FLOAT_EQ(hand->world.t.y, 4.0f);
  EXPECT_FLOAT_EQ(fixed->world.t.x, 7.0f) << "world space: its local matrix";
  EXPECT_FLOAT_EQ(upright->world.t.x, 10.0f) << "absolute rotation: at the parent's position";
  EXPECT_FLOAT_EQ(upright->world.m[0][0], 1.0f) << "with its own rotation";
  // The four gathered models; the root and the skipped lumps do not count. The null lump counts as
  // processed although it has no object to gather.
  EXPECT_EQ(Lump_GetProcessedCount(XK_LUMP_TYPE_MODEL), 4);
  EXPECT_EQ(Lump_GetProcessedCount(XK_LUMP_TYPE_NULL), 1);
  delete root;
  g_hierarchyGathered.clear();
}

}  // namespace
}  // namespace XK::Test
