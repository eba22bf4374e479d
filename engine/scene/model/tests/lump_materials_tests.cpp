// The material sets of lump subtrees: what is listed, in which order, and what preparing does.
#include <gtest/gtest.h>

#include <vector>

#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/lump_materials.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/tests/model_fixtures.h"

namespace XK::Test {
namespace {

// A cube lump whose sides use the given materials (cycled over the twelve faces).
Lump* CubeLumpWith(Lump* parent, std::vector<Material*> materials) {
  Model* model = MakeCube(true);
  // Integer division gives the materials contiguous runs of faces: with two, faces 0 to 5 take the
  // first and 6 to 11 the second. The list must not be empty, as index 0 is read in any case.
  for (size_t f = 0; f < 12; ++f) model->editData->faces[f].material = materials[f * materials.size() / 12];
  // Built after the faces have their materials, since the meshes are made from them.
  xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  Lump* lump = ModelLump(model, {0, 0, 0});
  if (parent) Lump_AttachAsLastChild(lump, parent);
  return lump;
}

// Members initialise in declaration order, so the materials must stay above the lumps that use
// them, and each parent above its child.
struct MaterialSetScene {
  Material* a = new Material("a");
  Material* b = new Material("b");
  Material* c = new Material("c");
  Material* d = new Material("d");
  Lump* root = CubeLumpWith(nullptr, {a, b});
  Lump* first = CubeLumpWith(root, {b, c});   // b again: listed once
  Lump* under = CubeLumpWith(first, {d});
  ~MaterialSetScene() {
    delete root;
    for (Material* m : {a, b, c, d}) m->Release();
  }
};

// The data is a pair of the lump to match and the answer to give for it; other lumps get 0, which
// lets them through.
int SkipNamed(Lump* lump, void* data) {
  const auto* rule = static_cast<std::pair<Lump*, int>*>(data);
  return lump == rule->first ? rule->second : 0;
}

TEST(LumpMaterials, CollectWalksPreOrderOnceEachThroughTheFilter) {
  MaterialSetScene s;
  using List = std::vector<Material*>;
  EXPECT_EQ(Lump_CollectMaterials(s.root, false, nullptr, nullptr), (List{s.a, s.b})) << "root only";
  EXPECT_EQ(Lump_CollectMaterials(s.root, true, nullptr, nullptr), (List{s.a, s.b, s.c, s.d}));
  // Only c goes missing: it is used by this lump alone, while b is already listed through the root
  // and d comes from the child.
  std::pair<Lump*, int> rule{s.first, 1};
  EXPECT_EQ(Lump_CollectMaterials(s.root, true, SkipNamed, &rule), (List{s.a, s.b, s.d})) << "1 enters children";
  rule.second = 2;
  EXPECT_EQ(Lump_CollectMaterials(s.root, true, SkipNamed, &rule), (List{s.a, s.b})) << "2 skips the subtree";
  EXPECT_TRUE(Lump_CollectMaterials(nullptr, true, nullptr, nullptr).empty());
}

// Pushes a null after the override, so the test also shows that nulls from a hook are left out of
// the list.
void TestEmitterMaterials(const Lump* lump, std::vector<Material*>* out) {
  out->push_back(static_cast<Material*>(lump->materialOverride));
  out->push_back(nullptr);
}

TEST(LumpMaterials, ListAddsFallbackOverridesExtrasAndEmitters) {
  MaterialSetScene s;
  auto* fallback = new Material("fallback");
  auto* forced = new Material("forced");
  auto* extra = new Material("extra");
  auto* sparks = new Material("sparks");
  Lump_SetFallbackMaterial(s.under, fallback);
  Lump_SetMaterial(s.first, forced);  // not a fallback: meshes never draw with it through the list
  auto* emitter = new Lump(XK_LUMP_TYPE_PARTICLE_EMITTER, "emitter");
  Lump_AttachAsLastChild(emitter, s.root);
  emitter->materialOverride = sparks;  // read back by the test hook only
  // Marks the override as no fallback, so sparks can reach the list only through the hook.
  emitter->flags |= XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK;
  xk_LumpMaterials_SetEmitterHook(TestEmitterMaterials);

  // s.a is already listed by the root's mesh, so as an extra it must not appear again.
  const std::vector<Material*> extras{extra, s.a};
  // The order is mesh materials first, then extras, fallbacks and emitter materials; forced is
  // absent.
  EXPECT_EQ(Lump_GetMaterialList(s.root, true, nullptr, nullptr, &extras),
            (std::vector<Material*>{s.a, s.b, s.c, s.d, extra, fallback, sparks}));
  EXPECT_EQ(Lump_GetMaterialList(s.under, false, nullptr, nullptr, nullptr), (std::vector<Material*>{s.d, fallback}));

  // The hook is global and would stay set for later tests.
  xk_LumpMaterials_SetEmitterHook(nullptr);
  // The pointer was stored without taking a reference, so it is cleared before the release below
  // and the lump is left with nothing to give back.
  emitter->materialOverride = nullptr;
  for (Material* m : {fallback, forced, extra, sparks}) m->Release();
}

struct Visit {
  std::vector<Material*> seen;
  Material* stopAt = nullptr;
};

// The 7 is an arbitrary non-zero value; the test looks for the same number coming back from the
// walk. With stopAt left null, no material matches and the walk runs to its end.
int Record(Material* material, void* user) {
  auto* visit = static_cast<Visit*>(user);
  visit->seen.push_back(material);
  return material == visit->stopAt ? 7 : 0;
}

TEST(LumpMaterials, ForEachVisitsBuiltMaterialsAndStopsAtTheFirstNonZero) {
  MaterialSetScene s;
  // b is left without passes on purpose: the walk has to pass over it.
  for (Material* m : {s.a, s.c, s.d}) ASSERT_EQ(xk_Material_BuildPasses(m), 0);
  Visit all;
  EXPECT_EQ(Lump_ForEachMaterial(s.root, Record, &all), 0);
  EXPECT_EQ(all.seen, (std::vector<Material*>{s.a, s.c, s.d})) << "b has no passes";
  Visit stopped{{}, s.c};
  EXPECT_EQ(Lump_ForEachMaterial(s.root, Record, &stopped), 7);
  EXPECT_EQ(stopped.seen, (std::vector<Material*>{s.a, s.c}));
}

TEST(LumpMaterials, PrepareMarksEveryMaterialNotToCastShadowsOnce) {
  MaterialSetScene s;
  // b already has the flag before the call, so it counts as done and its pass count must stay 0,
  // while a, c and d get the flag and are built.
  s.b->flags |= XK_MATFLAG_NO_CAST_SHADOWS;
  Lump_PrepareMaterials(s.root);
  for (Material* m : {s.a, s.b, s.c, s.d}) {
    SCOPED_TRACE(m->GetName());
    EXPECT_TRUE(m->flags & XK_MATFLAG_NO_CAST_SHADOWS);
    EXPECT_EQ(m->passCount > 0, m != s.b) << "only materials newly marked are rebuilt";
  }
}

} // namespace
} // namespace XK::Test
