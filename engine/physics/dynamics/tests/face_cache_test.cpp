/*
 * Checks how collision triangles are gathered from a lump tree into a list of faces, and how one
 * such face is tested against segments, spheres and forms. Most tests build a small mesh, hang it
 * on a lump, gather through the Cache fixture and read the list's entries as an array of
 * xkDynFace. Reading a mesh depends on accessors installed globally, so they must be in place
 * before a gather; the Cache constructor installs them, and the fixed-list test does so itself.
 * The last two tests need no mesh: they fill in a face by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/physics/coll_model.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/substance.h"
#include "engine/physics/tests/coll_test_mesh.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// One floor triangle facing up at height y.
TestTriangle Up(float y, uint32_t materialFlags = 0) {
  // Covers the half of the 8 x 8 square where x + z <= 0, so its long edge runs under the origin.
  // The corner order makes the gathered normal +y; swapping two corners would turn the face over.
  TestTriangle t{{{4, y, -4}, {-4, y, 4}, {-4, y, -4}}};
  t.materialFlags = materialFlags;
  // Zero flags also mean no material at all, which lets a lump's override apply. A test that wants
  // a plain material sets hasMaterial itself.
  t.hasMaterial = materialFlags != 0;
  return t;
}

// Owns a face cache and the store its list draws faces from. The list points at the store, so the
// cache is freed first.
struct Cache {
  Cache() {
    xk_TestMesh_InstallAccess();
    store = xk_DynFaceList_Create(1000);
    cache = xk_DynFaceCache_Create(nullptr);
    cache->list->store = store;
    cache->margins = {{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}};
  }
  ~Cache() {
    xk_DynFaceCache_Free(cache);
    xk_DynFaceList_Free(store);
  }
  int Gather(Lump* root, const xkBox& box, const xkV3* velocity = nullptr) {
    cache->rootLump = root;
    // Forces a new gather. Otherwise a second call with the same box could keep the old faces and
    // miss a change to flags, masks or accessors.
    cache->valid = 0;
    return xk_DynFaceCache_Update(cache, box, *xk_M34_GetIdentity(), nullptr, velocity, nullptr);
  }
  xkDynFaceList* store;
  xkDynFaceCache* cache;
};

constexpr xkBox kUnitBox = {{-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}};

TEST(FaceCache, KeepsItsFacesWhileTheBoxStaysInsideTheGatherBox) {
  TestMesh mesh;
  mesh.triangles = {Up(0.0f)};
  std::unique_ptr<Lump> lump(xk_TestMesh_MakeLump(&mesh, "floor"));
  Cache c;
  // Taken as a whole displacement: max.x becomes 0.5 + 0.24 + 0.1 = 0.84, while min.x gets its
  // margin only.
  const xkV3 velocity = {0.24f, 0, 0};
  ASSERT_EQ(c.Gather(lump.get(), kUnitBox, &velocity), 0);
  EXPECT_EQ(c.cache->list->count, 1);
  // Velocity (2, 0, 0) leads the box by 0.24 along +x, before the margins.
  EXPECT_FLOAT_EQ(c.cache->gatherBox.max.x, 0.5f + 0.24f + 0.1f);
  EXPECT_FLOAT_EQ(c.cache->gatherBox.min.x, -0.5f - 0.1f);
  // The store's count grows when faces are handed out, so an unchanged count shows that no new
  // gather took place.
  const int handedOut = c.store->count;
  xkM34 moved = *xk_M34_GetIdentity();
  // The box now spans x -0.45 to 0.55 and y 0.02 to 1.02, inside the gather box of x -0.6 to 0.84
  // and y -0.1 to 1.1.
  moved.t = {0.05f, 0.02f, 0.0f};
  EXPECT_EQ(xk_DynFaceCache_Update(c.cache, kUnitBox, moved, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(c.store->count, handedOut);
  // At x -2.5 to -1.5 the box has left the gather box. The new gather takes one more face from the
  // store, yet the list holds just that one.
  moved.t = {-2.0f, 0.0f, 0.0f};
  EXPECT_EQ(xk_DynFaceCache_Update(c.cache, kUnitBox, moved, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(c.store->count, handedOut + 1);
  EXPECT_EQ(c.cache->list->count, 1);
}

TEST(FaceCache, MaterialsDecideWhichFacesEnterAndHowTheyAreMarked) {
  TestMesh mesh;
  mesh.triangles = {Up(0.0f), Up(0.1f, COLL_MATERIAL_NO_COLLISION), Up(0.2f, COLL_MATERIAL_NO_CONTACTS),
                    Up(0.3f, COLL_MATERIAL_TWO_SIDED)};
  Material rock("rock");
  mesh.triangles[3].material = &rock;
  std::unique_ptr<Lump> lump(xk_TestMesh_MakeLump(&mesh, "floor"));
  Cache c;
  ASSERT_EQ(c.Gather(lump.get(), kUnitBox), 0);
  ASSERT_EQ(c.cache->list->count, 3);
  const xkDynFace* faces = static_cast<const xkDynFace*>(c.cache->list->entries);
  EXPECT_EQ(faces[0].flags, 0u);
  EXPECT_FLOAT_EQ(faces[0].plane.n.y, 1.0f);
  EXPECT_FLOAT_EQ(faces[0].plane.d, 0.0f);
  EXPECT_EQ(faces[1].flags, DYNFACE_NO_CONTACTS);
  EXPECT_EQ(faces[2].flags, DYNFACE_TWO_SIDED);
  // The index is the triangle's place in the mesh, not in the list: the NO_COLLISION triangle was
  // dropped, so list entry 2 is mesh triangle 3.
  EXPECT_EQ(faces[2].faceIndex, 3);
  EXPECT_EQ(faces[2].material, &rock);  // the world side's substance is read through it
  EXPECT_EQ(faces[0].material, nullptr);
}

TEST(FaceCache, TheWalkCarriesChildMatricesMirrorsAndSkipsHiddenSubtrees) {
  TestMesh mesh;
  mesh.triangles = {Up(0.0f)};
  Lump root;
  Lump* shifted = xk_TestMesh_MakeLump(&mesh, "shifted");
  shifted->local = *xk_M34_GetIdentity();
  shifted->local.t = {0, 0.5f, 0};
  Lump_AttachToParent(shifted, &root);
  Cache c;
  ASSERT_EQ(c.Gather(&root, kUnitBox), 0);
  ASSERT_EQ(c.cache->list->count, 1);
  const xkDynFace* face = static_cast<const xkDynFace*>(c.cache->list->entries);
  EXPECT_FLOAT_EQ(face->corners[0].y, 0.5f);
  // The plane satisfies dot(n, p) = d, so a floor raised to y = 0.5 has d = 0.5.
  EXPECT_FLOAT_EQ(face->plane.d, 0.5f);

  shifted->flags |= XK_LUMP_FLAG_MIRRORED;
  ASSERT_EQ(c.Gather(&root, kUnitBox), 0);
  // Fetched again, since a new gather takes new faces from the store.
  face = static_cast<const xkDynFace*>(c.cache->list->entries);
  // Mirroring turns the normal over and negates d with it, which leaves the plane where it was: -1
  // x 0.5 = -0.5.
  EXPECT_FLOAT_EQ(face->plane.n.y, -1.0f);
  EXPECT_FLOAT_EQ(face->plane.d, -0.5f);

  // Set on the root alone, the flag also hides the child below it. Finding nothing still returns
  // 0.
  root.flags |= XK_LUMP_FLAG_NO_BOUNDS;
  ASSERT_EQ(c.Gather(&root, kUnitBox), 0);
  EXPECT_EQ(c.cache->list->count, 0);
}

// Triangle reads through the accessors, counted around the installed reader.
int g_triangleReads = 0;
// Must hold the real reader before CountedTriangle is installed, because that calls through it
// unconditionally.
void (*g_readTriangle)(const Model*, int, CollModelFace*) = nullptr;
void CountedTriangle(const Model* model, int face, CollModelFace* out) {
  ++g_triangleReads;
  g_readTriangle(model, face, out);
}

// The faces a gather keeps, and how many triangles it read.
std::pair<std::vector<xkDynFace>, int> GatherCounted(Cache& c, Lump* root, const xkBox& box) {
  g_triangleReads = 0;
  // EXPECT rather than ASSERT, which would need a function returning void.
  EXPECT_EQ(c.Gather(root, box), 0);
  const auto* faces = static_cast<const xkDynFace*>(c.cache->list->entries);
  // Copied out so that the result outlives the next gather on the same cache.
  return {std::vector<xkDynFace>(faces, faces + c.cache->list->count), g_triangleReads};
}

TEST(FaceCache, AModelWhoseBoxMissesTheQueryIsNotReadAndTheFacesAreTheSame) {
  // A fixed seed gives the same triangles on every run.
  std::mt19937 random(3);
  TestMesh soup = xk_TestMesh_Soup(200, 2.0f, random);
  Lump root;
  const struct {
    xkV3 at;
    float turn;
  } placements[] = {{{0, 0, 0}, 0}, {{2.2f, 0, 0}, 45}, {{1.2f, 2.5f, 0.5f}, 30}, {{30, 0, 0}, 0}};
  for (const auto& p : placements) {
    Lump* part = xk_TestMesh_MakeLump(&soup, "part");
    part->local = *xk_M34_GetIdentity();
    // Turned while the translation is still zero, then placed, so each part turns about its own
    // origin.
    xk_M34_PostRotateY(&part->local, p.turn);
    part->local.t = p.at;
    Lump_AttachToParent(part, &root);
  }
  Cache c;
  // Read after the Cache is built, as its constructor installs the accessors that are copied and
  // altered here.
  CollModelAccess access = xk_CollModel_GetAccess();
  g_readTriangle = access.triangle;
  access.triangle = CountedTriangle;
  xk_CollModel_SetAccess(access);
  const xkBox box = {{-0.5f, -0.5f, -0.5f}, {1.5f, 0.5f, 0.5f}};
  const auto [culled, culledReads] = GatherCounted(c, &root, box);
  // Without a bounds accessor no model can be passed by, so all four are read. This gather is the
  // reference for the culled one.
  access.bounds = nullptr;
  xk_CollModel_SetAccess(access);
  const auto [all, allReads] = GatherCounted(c, &root, box);
  EXPECT_EQ(allReads, 4 * 200);
  EXPECT_EQ(culledReads, 2 * 200);  // the raised and the distant copies are passed by
  ASSERT_EQ(culled.size(), all.size());
  // Guards against a comparison of two empty lists, which would pass without checking a face.
  ASSERT_FALSE(all.empty());
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(culled[i].lump, all[i].lump);
    EXPECT_EQ(culled[i].faceIndex, all[i].faceIndex);
    // Compares bytes, not nearly equal floats: culling may skip models but must not alter or
    // reorder the faces kept.
    EXPECT_EQ(std::memcmp(culled[i].corners, all[i].corners, sizeof all[i].corners), 0);
  }
  // The accessors are global, so the counting reader and the null bounds would otherwise stay in
  // force after the test.
  xk_TestMesh_InstallAccess();
}

TEST(FaceCache, ALumpTakesPartWhenItsCollisionBitsPassTheLumpMask) {
  TestMesh mesh;
  mesh.triangles = {Up(0.0f)};
  std::unique_ptr<Lump> lump(xk_TestMesh_MakeLump(&mesh, "floor"));
  // Bit 0 is set here on purpose: a filter that read this word instead of collisionBits would let
  // the lump in.
  lump->dynamicsWord = 0x00010001u;  // a pool kind and pool flags: not collision bits
  Cache c;
  c.cache->lumpMask = 0x1u;
  c.cache->lumpValue = 0x1u;
  ASSERT_EQ(c.Gather(lump.get(), kUnitBox), 0);
  EXPECT_EQ(c.cache->list->count, 0);
  // 0x3 & 0x1 equals the wanted 0x1, so the lump passes; bits outside the mask don't matter.
  lump->collisionBits = 0x3u;
  ASSERT_EQ(c.Gather(lump.get(), kUnitBox), 0);
  EXPECT_EQ(c.cache->list->count, 1);
}

TEST(FaceCache, AFaceWithoutMaterialTakesTheLumpsOverrideAndSubstancesCanRefuseContacts) {
  // Seeds the substance table only if it is empty, and the end of the test frees it only in that
  // case, so a table that was already there survives.
  const bool seeded = xk_Substance_Record(0) == nullptr;
  if (seeded) xk_Substance_SeedDefaults();
  xkSubstanceSource row{};
  row.faceMask = SUBSTANCE_FACE_NO_CONTACTS;
  const int32_t slippery = xk_Substance_Register(&row);
  ASSERT_GT(slippery, 0);
  TestMesh mesh;
  mesh.triangles = {Up(0.0f), Up(0.1f), Up(0.2f)};
  // A material with no flags, so that having one is all that keeps the override off this face.
  mesh.triangles[1].hasMaterial = true;
  mesh.triangles[2].hasMaterial = true;
  mesh.triangles[2].substance = slippery;
  std::unique_ptr<Lump> lump(xk_TestMesh_MakeLump(&mesh, "floor"));
  auto* override = new TestMaterial;
  override->flags = COLL_MATERIAL_TWO_SIDED;
  override->bits = 0x4u;
  override->substance = slippery;
  Lump_SetFallbackMaterial(lump.get(), override);
  override->Release();  // the lump holds it now

  Cache c;
  // Gathers under a material filter and returns the flags of the kept faces in mesh order. A
  // rejected face leaves no entry, so the vector's length is part of the check.
  const auto flagsOf = [&](uint32_t materialMask, uint32_t materialValue) {
    c.cache->materialMask = materialMask;
    c.cache->materialValue = materialValue;
    EXPECT_EQ(c.Gather(lump.get(), kUnitBox), 0);
    const auto* faces = static_cast<const xkDynFace*>(c.cache->list->entries);
    std::vector<uint32_t> flags;
    for (int f = 0; f < c.cache->list->count; ++f) flags.push_back(faces[f].flags);
    return flags;
  };
  // The override stands in only where the model face has no material of its own.
  EXPECT_EQ(flagsOf(0, 0), (std::vector<uint32_t>{DYNFACE_TWO_SIDED | DYNFACE_NO_CONTACTS, 0u, DYNFACE_NO_CONTACTS}));
  // Its collision bits pass the material filter that the model's own materials fail.
  EXPECT_EQ(flagsOf(0x4u, 0x4u), (std::vector<uint32_t>{DYNFACE_TWO_SIDED | DYNFACE_NO_CONTACTS}));
  // A lump that keeps its override from faces without material (0x400) leaves them bare.
  lump->flags |= XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK;
  // Face 0 still enters but loses both marks, since the two-sided flag and the refusing substance
  // came from the override.
  EXPECT_EQ(flagsOf(0, 0), (std::vector<uint32_t>{0u, 0u, DYNFACE_NO_CONTACTS}));
  xk_Substance_Free(slippery);
  if (seeded) xk_Substance_FreeAll();
}

TEST(FaceCache, AFixedListThatFillsUpKeepsWhatItGathered) {
  xk_TestMesh_InstallAccess();
  TestMesh mesh;
  mesh.triangles = {Up(0.0f), Up(0.2f), Up(0.4f)};
  std::unique_ptr<Lump> lump(xk_TestMesh_MakeLump(&mesh, "floor"));
  // Room for two faces and no store behind it, while all three triangles lie in the box.
  xkDynFaceList* list = xk_DynFaceList_Create(2);
  const xkBox box = {{-1, -1, -1}, {1, 1, 1}};
  EXPECT_EQ(xk_DynFaceList_Collect(box, *xk_M34_GetIdentity(), list, nullptr, lump.get(), 0, 0, 0, 0), DYNFACE_LIST_FULL);
  EXPECT_EQ(list->count, 2);
  // A model lump without a model gathers nothing and counts as full.
  Lump empty(XK_LUMP_TYPE_MODEL, "empty");
  EXPECT_EQ(xk_DynFaceList_GatherModel(&empty, list, nullptr, 0, 0), DYNFACE_NO_OBJECT);
  EXPECT_EQ(xk_DynFaceList_GatherLump(&empty, list, nullptr, 0, 0, 0, 0, nullptr), DYNFACE_LIST_FULL);
  xk_DynFaceList_Free(list);
}

TEST(FaceCache, SingleFaceTestsAgainstFormsSegmentsAndSpheres) {
  xkDynFace face{};
  face.corners[0] = {1, 0, -1};
  face.corners[1] = {-1, 0, 1};
  face.corners[2] = {-1, 0, -1};
  face.plane = {{0, 1, 0}, 0};
  float fraction = 0.0f;
  // The third argument is the displacement: from y = 1, moving -2 reaches the plane y = 0 halfway.
  EXPECT_TRUE(xk_DynFace_SegmentHits(face, {-0.5f, 1, -0.5f}, {0, -2, 0}, 1.0f, false, &fraction));
  EXPECT_FLOAT_EQ(fraction, 0.5f);
  // Leaving through the front of a one-sided face misses unless sides are ignored.
  EXPECT_FALSE(xk_DynFace_SegmentHits(face, {-0.5f, -1, -0.5f}, {0, 2, 0}, 1.0f, false, &fraction));
  EXPECT_TRUE(xk_DynFace_SegmentHits(face, {-0.5f, -1, -0.5f}, {0, 2, 0}, 1.0f, true, &fraction));
  // Here x + z = 1.2, beyond the long edge at x + z = 0, so the segment crosses the plane but
  // misses the triangle.
  EXPECT_FALSE(xk_DynFace_SegmentHits(face, {0.6f, 1, 0.6f}, {0, -2, 0}, 1.0f, false, &fraction));
  // The centre is past the long edge by 0.4 / sqrt(2) = 0.28 and 0.1 above it, about 0.3 away and
  // within the radius.
  EXPECT_TRUE(xk_DynFace_SphereTouches(face, {0.2f, 0.1f, 0.2f}, 0.5f));
  EXPECT_FALSE(xk_DynFace_SphereTouches(face, {-0.5f, 0.6f, -0.5f}, 0.5f));

  struct Case {
    xkFormKind kind;
    float y;
    bool touches;
  };
  for (const Case& c : {Case{xkFormKind::AlignedCuboid, 0.3f, true}, Case{xkFormKind::AlignedCuboid, 0.6f, false},
                        Case{xkFormKind::Sphere, 0.45f, true}, Case{xkFormKind::Sphere, 0.55f, false}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    xkShape* shape = xk_Shape_Create(nullptr, c.kind);
    if (c.kind == xkFormKind::Sphere) xk_Form_As<xkSphereForm>(shape->forms)->radius = 0.5f;
    else xk_Form_As<xkPolyForm>(shape->forms)->poly.bounds = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    xkM34 pose = *xk_M34_GetIdentity();
    // Over the inside of the triangle, so height alone decides: the cuboid's underside is at -0.2
    // for y = 0.3 and at 0.1 for y = 0.6.
    pose.t = {-0.4f, c.y, -0.4f};
    EXPECT_EQ(xk_DynFace_IntersectsForm(&pose, *shape->forms, face), c.touches);
    xk_Shape_Free(shape);
  }
}

TEST(FaceCache, AnUprightCapsuleBesideAFaceTouchesItThroughTheEdgeNearIt) {
  xkDynFace face{};
  face.corners[0] = {1, 0, -1};
  face.corners[1] = {-1, 0, 1};
  face.corners[2] = {-1, 0, -1};
  face.plane = {{0, 1, 0}, 0};
  xkTicTacForm capsule{};
  capsule.kind = xkFormKind::TicTac;
  // Both ends lie 1 from the plane, more than the radius, so testing the end spheres alone would
  // miss the touch; only the middle of the axis comes near the edge.
  capsule.a = {0, -1, 0};
  capsule.b = {0, 1, 0};
  capsule.radius = 0.3f;
  // The axis crosses the plane beside the edge from corner 0 to corner 1, 0.28 and 0.42 away.
  for (const auto& [offset, touches] : {std::pair{0.2f, true}, std::pair{0.3f, false}}) {
    xkM34 pose = *xk_M34_GetIdentity();
    pose.t = {offset, 0, offset};
    EXPECT_EQ(xk_DynFace_IntersectsForm(&pose, capsule, face), touches) << offset;
  }
}

}  // namespace
}  // namespace XK
