// The lump tree: linking, searches, walks, world matrices, clone and the per-type counters.

#include "engine/scene/lump.h"

#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/core/colour.h"
#include "engine/maths/matrix.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/polyline.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace XK {
namespace {

// Checks lump behaviour mostly on one small fixed tree: a test changes links, flags or local
// matrices and compares the parent-first string of names, or the resulting matrices, with values
// worked out by hand. Ownership follows the links, so deleting a root takes its children along,
// and a lump that a test unlinks for good must be deleted by that test. Tests of references and
// counters keep their lumps in an inner scope or delete them explicitly, so that the final counts
// are read after destruction.
std::string Names(Lump* root) {
  std::string out;
  for (Lump* l = root; l; l = Lump_NextInTree(l, root)) {
    out += l->name ? l->name : "?";
    out += ' ';
  }
  return out;
}

// Walks each matrix as twelve consecutive floats from m[0], so the element number printed on a
// failure counts straight through the rows.
void ExpectNear(const xkM34& a, const xkM34& b, float tolerance = 1e-4f) {
  const float* pa = a.m[0];
  const float* pb = b.m[0];
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(pa[i], pb[i], tolerance) << "element " << i;
  }
}

xkM34 Translation(float x, float y, float z) {
  xkM34 m;
  xk_M34_SetIdentity(&m);
  m.t = {x, y, z};
  return m;
}

// root -> a(a1, a2), b
struct SmallTree {
  // Only the root is held by a smart pointer; the other lumps go with it once the constructor has
  // attached them.
  std::unique_ptr<Lump> root{new Lump(0, "root")};
  Lump* a = new Lump(0, "a");
  Lump* a1 = new Lump(0, "a1");
  Lump* a2 = new Lump(0, "a2");
  Lump* b = new Lump(0, "b");
  SmallTree() {
    Lump_AttachAsLastChild(a, root.get());
    Lump_AttachAsLastChild(b, root.get());
    Lump_AttachAsLastChild(a1, a);
    Lump_AttachAsLastChild(a2, a);
  }
};

TEST(LumpTree, AttachOrderMoveAndRefusals) {
  SmallTree t;
  EXPECT_EQ(Names(t.root.get()), "root a a1 a2 b ");
  auto* first = new Lump(0, "first");
  // Lump_AttachToParent puts the child in front of its siblings, where Lump_AttachAsLastChild puts
  // it behind them.
  EXPECT_EQ(Lump_AttachToParent(first, t.root.get()), 0);
  EXPECT_EQ(Names(t.root.get()), "root first a a1 a2 b ");
  // Moving a lump takes its subtree with it.
  EXPECT_EQ(Lump_AttachAsLastChild(t.a, t.b), 0);
  EXPECT_EQ(Names(t.root.get()), "root first b a a1 a2 ");
  // Refusals leave the tree alone.
  EXPECT_EQ(Lump_AttachToParent(t.b, t.b), 30);
  EXPECT_EQ(Lump_AttachToParent(nullptr, t.b), 30);
  EXPECT_EQ(Lump_AttachAsLastChild(t.b, nullptr), 30);
  EXPECT_EQ(Names(t.root.get()), "root first b a a1 a2 ");
  // Unlinking the middle child keeps the back links right for the next removal.
  Lump_Unlink(t.b);
  Lump_AttachAsLastChild(t.b, t.root.get());
  Lump_Unlink(first);
  // Once unlinked, the lump is no longer reached from the root, so nothing else would free it.
  delete first;
  EXPECT_EQ(Names(t.root.get()), "root b a a1 a2 ");
  EXPECT_EQ(Lump_CountChildren(t.root.get()), 1);
}

TEST(LumpTree, SearchesAndSuccessors) {
  SmallTree t;
  // The search ignores case and includes the lump it starts from.
  EXPECT_EQ(Lump_FindByName(t.root.get(), "ROOT"), t.root.get());
  EXPECT_EQ(Lump_FindByName(t.root.get(), "A2"), t.a2);
  EXPECT_EQ(Lump_FindByName(t.a, "b"), nullptr); // outside the subtree
  EXPECT_EQ(Lump_GetChild(t.a, 1), t.a2);
  EXPECT_EQ(Lump_GetChild(t.a, 2), nullptr);
  EXPECT_EQ(Lump_NextSkippingChildren(t.a, t.root.get()), t.b);
  EXPECT_EQ(Lump_NextInTree(t.a2, t.a), nullptr); // the walk stays inside a
  EXPECT_EQ(Lump_NextInTree(t.b, t.b), nullptr);

  // A path holds the number of steps and then one zero-based child index per step. {2, 0, 1} takes
  // two steps: child 0 of the root is a, child 1 of a is a2. A step count of 0 stays on the start
  // lump.
  struct PathCase {
    std::vector<uint8_t> bytes;
    Lump* expected;
  };
  const PathCase cases[] = {
      {{0}, t.root.get()},
      {{2, 0, 1}, t.a2},
      {{1, 1}, t.b},
      {{1, 2}, nullptr},    // beyond the last child
      {{2, 0}, nullptr},    // the cursor ends first
      {{1, 0x80, 0x01}, t.b}, // a two-byte number: 0 x 128 + 1
  };
  for (const PathCase& c : cases) {
    MemReader cursor{c.bytes.data(), c.bytes.data() + c.bytes.size()};
    EXPECT_EQ(Lump_FindByIndexPath(t.root.get(), &cursor), c.expected);
  }
}

TEST(LumpTree, WalksStopAndSkip) {
  SmallTree t;
  std::string seen;
  auto record = [](Lump* l, void* user) {
    *static_cast<std::string*>(user) += l->name;
    // The std::string makes this compare characters; l->name against a bare literal would compare
    // pointers. Returning 2 skips the children but does not end the walk, whose own result stays
    // 0.
    return l->name == std::string("a") ? 2 : 0;
  };
  EXPECT_EQ(Lump_VisitTree(t.root.get(), record, &seen), 0);
  EXPECT_EQ(seen, "rootab"); // a's children skipped
  seen.clear();
  // A result of 7 ends the walk at once and is handed back to the caller, so a2 and b are not
  // seen.
  auto stopAtA1 = [](Lump* l, void* user) {
    *static_cast<std::string*>(user) += l->name;
    return l->name == std::string("a1") ? 7 : 0;
  };
  EXPECT_EQ(Lump_ForEach(t.root.get(), stopAtA1, &seen), 7);
  EXPECT_EQ(seen, "rootaa1");
  EXPECT_EQ(Lump_ForEach(nullptr, stopAtA1, &seen), 0);

  Lump_SetFlagsOnTree(t.a, XK_LUMP_FLAG_USER3);
  EXPECT_TRUE(t.a2->flags & XK_LUMP_FLAG_USER3);
  EXPECT_FALSE(t.b->flags & XK_LUMP_FLAG_USER3);
  Lump_ClearFlagsOnTree(t.root.get(), XK_LUMP_FLAG_USER3);
  EXPECT_FALSE(t.a1->flags & XK_LUMP_FLAG_USER3);
}

TEST(LumpMatrices, WorldMatrixRules) {
  SmallTree t;
  t.root->local = Translation(10, 0, 0);
  t.a->local = Translation(0, 5, 0);
  t.a1->local = Translation(1, 1, 1);
  t.a1->flags |= XK_LUMP_FLAG_ABSOLUTE_ROTATION;
  xk_M34_SetRotationZ(&t.a1->local, 90.0f);
  // Far from the expected position, so any use of a1's own translation would show in the checks
  // below.
  t.a1->local.t = {100, 100, 100};
  t.a2->local = Translation(3, 0, 0);
  t.a2->flags |= XK_LUMP_FLAG_WORLD_SPACE;

  // Parents come before children in this walk, which matters because a child's world matrix is
  // built from its parent's.
  for (Lump* l = t.root.get(); l; l = Lump_NextInTree(l, t.root.get())) {
    Lump_UpdateWorldMatrix(nullptr, l, 1);
  }
  EXPECT_NEAR(t.a->world.t.y, 5.0f, 1e-6f);
  EXPECT_NEAR(t.a->world.t.x, 10.0f, 1e-6f);
  // Absolute rotation: own rotation, the parent's translation; the own translation is ignored.
  EXPECT_NEAR(t.a1->world.t.x, 10.0f, 1e-6f);
  EXPECT_NEAR(t.a1->world.t.z, 0.0f, 1e-6f);
  EXPECT_NEAR(t.a1->world.m[0][1], 1.0f, 1e-6f);
  ExpectNear(t.a2->world, t.a2->local); // world space
  EXPECT_TRUE(t.a2->flags & XK_LUMP_FLAG_MOVED);

  // Once per stamp: a parent moved in the same frame does not move the child again.
  t.a->local = Translation(0, 50, 0);
  // Stamp 1 has already been used for a, so its world y stays 5 although the local y is now 50.
  Lump_UpdateWorldMatrix(nullptr, t.a, 1);
  EXPECT_NEAR(t.a->world.t.y, 5.0f, 1e-6f);
}

TEST(LumpMatrices, RelativeMatrixAndSpaceConversion) {
  SmallTree t;
  t.root->local = Translation(10, 0, 0);
  xk_M34_SetRotationY(&t.a->local, 30.0f);
  t.a->local.t = {1, 2, 3};
  xk_M34_SetScale(&t.a1->local, 0.001f, 0.001f, 0.001f); // small scales invert
  t.a1->local.t = {4, 5, 6};
  t.a2->local = Translation(0, 0, 7);

  xkM34 a2ToA1, a1ToA2, product;
  Lump_GetRelativeMatrix(&a2ToA1, t.a2, t.a1);
  Lump_GetRelativeMatrix(&a1ToA2, t.a1, t.a2);
  // The two conversions undo each other, so their product is the identity. The tolerance is wider
  // than the default because going into a1's space scales by 1 / 0.001 = 1000, which enlarges
  // rounding errors.
  xk_M34_Mul(&product, a2ToA1, a1ToA2);
  ExpectNear(product, *xk_M34_GetIdentity(), 1e-2f);

  const xkM34 before = t.a1->local;
  Lump_ConvertToWorldSpace(t.a1);
  EXPECT_TRUE(t.a1->flags & XK_LUMP_FLAG_WORLD_SPACE);
  xkM34 worldOfA1;
  Lump_GetRelativeMatrix(&worldOfA1, t.a1, nullptr);
  ExpectNear(worldOfA1, t.a1->local);
  // A world-space child keeps its place when the parent moves.
  t.a->local.t = {50, 50, 50};
  Lump_GetRelativeMatrix(&worldOfA1, t.a1, nullptr);
  ExpectNear(worldOfA1, t.a1->local);
  // The parent must be back in its old place first: the local matrix is worked out against the
  // parent's current placement, so otherwise it would not equal the saved one.
  t.a->local.t = {1, 2, 3};
  Lump_ConvertToLocalSpace(t.a1);
  EXPECT_FALSE(t.a1->flags & XK_LUMP_FLAG_WORLD_SPACE);
  ExpectNear(t.a1->local, before);
}

TEST(LumpMatrices, MirroringFollowsParentAndDeterminant) {
  SmallTree t;
  // A negative scale on one axis flips the sign of the determinant, and signs multiply down the
  // tree: a has -1, a1 has -1 x -1 = +1 and is not mirrored, a2 has -1 x +1 = -1.
  xk_M34_SetScale(&t.a->local, -1, 1, 1);
  xk_M34_SetScale(&t.a1->local, 1, -1, 1);
  EXPECT_TRUE(Lump_UpdateMirrored(t.a));
  EXPECT_FALSE(Lump_UpdateMirrored(t.a1)); // mirrored under a mirrored parent
  EXPECT_TRUE(Lump_UpdateMirrored(t.a2));  // plain child of a mirrored parent
}

TEST(LumpMatrices, ListWithFilterAndAccumulatedMatrices) {
  SmallTree t;
  t.root->local = Translation(10, 0, 0);
  t.a->local = Translation(1, 0, 0);
  t.a1->local = Translation(0, 2, 0);
  t.a2->local = Translation(3, 0, 0);
  t.a2->flags |= XK_LUMP_FLAG_WORLD_SPACE; // expressed in the walk root's space from world space
  // Keeps the root and b out of the list. The filter is set globally rather than passed to the
  // build, so it is removed again right after use.
  Lump_SetListFilter([](const Lump* l) { return l->name[0] == 'a'; });
  Lump* head = nullptr;
  Lump_BuildWorldMatrixList(t.root.get(), &head);
  Lump_SetListFilter(nullptr);
  std::string order;
  for (Lump* l = head; l; l = l->listLink) {
    order += l->name;
    order += ' ';
  }
  // Each lump is put at the head of the list, which therefore runs against the walk order.
  EXPECT_EQ(order, "a2 a1 a ");
  // The root's own translation of 10 is left out: a gives x = 1 and a1 adds y = 2. For a2, world x
  // 3 seen from a root at 10 is 3 - 10 = -7.
  EXPECT_NEAR(t.a1->world.t.x, 1.0f, 1e-6f);
  EXPECT_NEAR(t.a1->world.t.y, 2.0f, 1e-6f);
  EXPECT_NEAR(t.a2->world.t.x, -7.0f, 1e-5f);
}

TEST(LumpMaterials, OverrideBitsAndReferences) {
  // Count() leaves out the creator's reference: it reads 0 while only this test holds the colour
  // and 1 while the lump does too. The Release at the end drops the creator's share.
  auto* colour = new FloatColour(1, 0, 0, 1);
  {
    Lump lump;
    Lump_SetMaterial(&lump, colour);
    EXPECT_EQ(colour->Count(), 1);
    // Setting a material raises both bits of 0x600. The fallback call clears 0x400 and leaves
    // 0x200 as it was, and a null material clears both.
    EXPECT_EQ(lump.flags & 0x600u, 0x600u);
    Lump_SetFallbackMaterial(&lump, colour);
    EXPECT_EQ(lump.flags & 0x600u, 0x200u); // HAS_OVERRIDE keeps its state
    EXPECT_EQ(colour->Count(), 1);
    Lump_SetMaterial(&lump, nullptr);
    EXPECT_EQ(lump.flags & 0x600u, 0u);
    EXPECT_EQ(colour->Count(), 0);
    // Set once more so that the destructor has a reference to give back when the scope closes.
    Lump_SetMaterial(&lump, colour);
  }
  EXPECT_EQ(colour->Count(), 0); // the lump's reference went with it
  colour->Release();
}

TEST(LumpObjects, SharedObjectLivesUntilBothLumpsLetGo) {
  struct Probe : LumpObject {
    int* deaths;
    explicit Probe(int* d) : deaths(d) {}
    ~Probe() override { ++*deaths; }
    int Gather(GatherContext*, Lump*) override { return 0; }
    void Save(SaveStream*) override {}
  };
  int deaths = 0;
  auto* probe = new Probe(&deaths);
  auto* first = new Lump(XK_LUMP_TYPE_MODEL);
  auto* second = new Lump(XK_LUMP_TYPE_MODEL);
  Lump_SetObject(first, probe);
  Lump_SetObject(second, probe);
  // From here on the two lumps hold the only references, so deleting the second one must destroy
  // the probe.
  probe->Release();
  uint32_t result = 99;
  EXPECT_EQ(Lump_TestVisibility(first, &result, nullptr), XK_CLIP_NOT_TESTED);
  EXPECT_FALSE(first->flags & (XK_LUMP_FLAG_INSIDE | XK_LUMP_FLAG_CROSSING));
  delete first;
  EXPECT_EQ(deaths, 0);
  delete second;
  EXPECT_EQ(deaths, 1);
}

TEST(LumpClone, CopiesTreeAndCountersReturnToBaseline) {
  // The counters are process-wide and may not start at zero, so the test compares with the values
  // found on entry.
  std::array<int, XK_LUMP_TYPE_COUNT> baseline{};
  for (int type = 0; type < XK_LUMP_TYPE_COUNT; ++type) {
    baseline[type] = Lump_GetTypeCount(type);
  }
  const int liveBefore = Lump_GetLiveCount();
  {
    Lump source(0, "group");
    source.sceneValue = 77;
    source.flags |= XK_LUMP_FLAG_USER2 | XK_LUMP_FLAG_HAS_COLLISION;
    Lump* light = Lump_CreateDirectionalLight(nullptr, 500.0f);
    Lump* camera = Lump_CreateCamera(nullptr, 60.0f);
    auto* lineLump = new Lump(XK_LUMP_TYPE_POLYLINE, "path");
    PolyLine* line = xk_PolyLine_New();
    xk_PolyLine_AddNode({1, 2, 3}, line, 5);
    line->drawFlags = XK_POLYLINE_DIAMONDS;
    Lump_SetObject(lineLump, line);
    line->Release();
    for (Lump* child : {light, camera, lineLump}) {
      Lump_AttachAsLastChild(child, &source);
    }
    Lump copy(source);
    EXPECT_EQ(Names(&copy), "group DirLight camera path ");
    EXPECT_EQ(copy.sceneValue, 77u);
    EXPECT_TRUE(copy.flags & XK_LUMP_FLAG_USER2);
    EXPECT_FALSE(copy.flags & XK_LUMP_FLAG_HAS_COLLISION); // it holds no geometry
    Lump* lightCopy = Lump_GetChild(&copy, 0);
    ASSERT_NE(lightCopy->object, nullptr);
    EXPECT_NE(lightCopy->object, light->object); // a light of its own
    EXPECT_EQ(Lump_GetLightKind(lightCopy), XK_LIGHT_DIRECTIONAL);
    auto* lineCopy = static_cast<PolyLine*>(Lump_GetChild(&copy, 2)->object);
    ASSERT_NE(lineCopy, line);
    EXPECT_EQ(lineCopy->nodeCount, 1);
    EXPECT_EQ(lineCopy->firstNode->value, 5);
    EXPECT_EQ(lineCopy->drawFlags, XK_POLYLINE_DIAMONDS);
    // One light belongs to the source and one to the copy; both are still alive here.
    EXPECT_EQ(Lump_GetTypeCount(XK_LUMP_TYPE_LIGHT), baseline[XK_LUMP_TYPE_LIGHT] + 2);
    EXPECT_EQ(Lump_GetChild(&copy, 1)->object, nullptr); // cameras are not copied
  }
  for (int type = 0; type < XK_LUMP_TYPE_COUNT; ++type) {
    EXPECT_EQ(Lump_GetTypeCount(type), baseline[type]) << Lump_GetTypeName(type);
  }
  EXPECT_EQ(Lump_GetLiveCount(), liveBefore);
}

TEST(LumpQueries, TypeNames) {
  EXPECT_STREQ(Lump_GetTypeName(0), "XK_LUMP_TYPE_NULL");
  EXPECT_STREQ(Lump_GetTypeName(17), "XK_LUMP_TYPE_LIGHT");
  EXPECT_STREQ(Lump_GetTypeName(23), "XK_LUMP_TYPE_PARTICLE_EMITTER2");
  // Besides values outside the range, 21, 22 and 24 show that there are gaps around the named type
  // 23.
  for (int type : {-1, 21, 22, 24, 200}) {
    EXPECT_STREQ(Lump_GetTypeName(type), "XK_LUMP_TYPE_UNKNOWN");
  }
}

} // namespace
} // namespace XK
