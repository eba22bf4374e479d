// Worlds, cameras and lights: registration, the per-frame update, projections and frustum tests,
// light records and light-set packing.

#include "engine/scene/world.h"

#include "engine/foundation/bits/bit_pack.h"
#include "engine/maths/matrix.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/save_stream.h"
#include "engine/scene/tests/recording_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace XK {
namespace {

// Returns a lump the caller owns, either through a unique_ptr or by attaching it to a tree that
// goes with its world. The kind chooses the light; range, cones and colour are the same for each.
Lump* NewLightLump(int kind, const char* name, uint32_t shadowFlags = 0) {
  auto* lump = new Lump(XK_LUMP_TYPE_LIGHT, name);
  Light* light = xk_Light_Create(nullptr, FloatColour(1, 1, 1, 1), lump, kind, 100.0f, 22.5f, 45.0f, 1.0f,
                                 shadowFlags, nullptr, 0, 0, 0.003f, 20.0f, 20.0f);
  Lump_SetObject(lump, light);
  // Drops the creator's reference, leaving the lump to keep the light alive. Deleting the lump
  // then also ends the light.
  light->Release();
  return lump;
}

// The cast is unchecked, so pass only lumps whose object is a light.
Light* LightOf(Lump* lump) { return static_cast<Light*>(lump->object); }

// A fresh world whose root and registrations go with the test.
struct TestWorld {
  std::unique_ptr<World> world{new World("test")};
};

TEST(Worlds, DefaultAndFind) {
  World* byFind = xk_World_Find("DefaultWorld");
  EXPECT_EQ(byFind, xk_World_GetDefault());
  EXPECT_STREQ(byFind->root->name, "UniverseRoot");
  World* first = xk_World_Create("Twin");
  // A name already in use is not refused: a second, separate world is made, and a search returns
  // the one created first.
  World* second = xk_World_Create("Twin");
  EXPECT_NE(first, second);
  EXPECT_EQ(xk_World_Find("Twin"), first);
  EXPECT_EQ(xk_World_Find("twin"), nullptr); // exact names
}

TEST(Worlds, LightsChangedFirstUpdateThenCleared) {
  TestWorld t;
  World* world = t.world.get();
  Lump* point = NewLightLump(XK_LIGHT_POINT, "point");
  Lump* sun = NewLightLump(XK_LIGHT_DIRECTIONAL, "sun");
  Lump_AttachAsLastChild(point, world->root);
  Lump_AttachAsLastChild(sun, world->root);
  xk_World_AddLights(world, world->root);

  struct Step {
    const char* what;
    void (*change)(Lump* point, Lump* sun);
    uint8_t changed;
  };
  // The steps build on each other and must stay in this order: "still off" means something only
  // after "directional off". Moving the directional light reports no change, whereas moving the
  // point light does, and switching the directional light off or on counts as well.
  const Step steps[] = {
      {"first update", [](Lump*, Lump*) {}, 1},
      {"nothing moved", [](Lump*, Lump*) {}, 0},
      {"point moved", [](Lump* p, Lump*) { p->local.t.x += 1.0f; }, 1},
      {"directional moved", [](Lump*, Lump* s) { s->local.t.x += 1.0f; }, 0},
      {"directional off", [](Lump*, Lump* s) { s->Hide(); }, 1},
      {"still off", [](Lump*, Lump*) {}, 0},
      {"directional on", [](Lump*, Lump* s) { s->Show(); }, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(point, sun);
    xk_World_Update(world);
    EXPECT_EQ(world->lightsChanged, step.changed);
  }
  // Both lights are on again after the last step, so the set holds two.
  EXPECT_EQ(world->lightSet.header[0], 2);
}

TEST(Worlds, InactiveLightAddedDoesNotCountAsChange) {
  TestWorld t;
  Lump* point = NewLightLump(XK_LIGHT_POINT, "point");
  // Hidden before the first update, so the world never sees it active. The same update with a
  // visible light reports 1, as the first step of the test above shows.
  point->Hide();
  Lump_AttachAsLastChild(point, t.world->root);
  xk_World_AddLights(t.world.get(), t.world->root);
  xk_World_Update(t.world.get());
  EXPECT_EQ(t.world->lightsChanged, 0);
}

TEST(Worlds, RegistrationMovesAndDetachUnregisters) {
  TestWorld a, b;
  Lump* light = NewLightLump(XK_LIGHT_POINT, "l");
  Lump* camera = Lump_CreateCamera(nullptr, 60.0f);
  Lump_AttachAsLastChild(light, a.world->root);
  Lump_AttachAsLastChild(camera, a.world->root);
  for (int i = 0; i < 2; ++i) { // twice into the same world: still one entry each
    xk_World_AddLights(a.world.get(), a.world->root);
    xk_World_AddCameras(a.world.get(), a.world->root);
  }
  EXPECT_EQ(a.world->lights.size(), 1u);
  EXPECT_EQ(a.world->cameras.size(), 1u);
  // Registering goes by the lump passed in, not by the tree it hangs in: both lumps are still
  // children of a's root while they move to b's lists.
  xk_World_AddLights(b.world.get(), light);
  xk_World_AddCameras(b.world.get(), camera);
  EXPECT_TRUE(a.world->lights.empty());
  EXPECT_TRUE(a.world->cameras.empty());
  EXPECT_EQ(b.world->lights.size(), 1u);
  // Taking the camera object off its lump is enough to unregister it, although the lump itself
  // lives on.
  Lump_SetObject(camera, nullptr);
  EXPECT_TRUE(b.world->cameras.empty());
  // The lump is still a child of a's root, so this also relies on a deleted lump unlinking itself
  // from its parent before that world goes.
  delete light; // the light leaves b's list with its lump
  EXPECT_TRUE(b.world->lights.empty());
}

TEST(Worlds, RenderLightsHandsActiveLightsToRenderer) {
  XK::Test::RecordingRenderer renderer;
  TestWorld t;
  Lump* on = NewLightLump(XK_LIGHT_POINT, "on");
  Lump* off = NewLightLump(XK_LIGHT_POINT, "off");
  off->Hide();
  Lump_AttachAsLastChild(on, t.world->root);
  Lump_AttachAsLastChild(off, t.world->root);
  xk_World_AddLights(t.world.get(), t.world->root);
  // The update makes this world the current one, and xk_World_RenderLights clears that again, so
  // the order of the two calls matters to both checks of xk_World_Current.
  xk_World_Update(t.world.get());
  EXPECT_EQ(xk_World_Current(), t.world.get());
  xk_World_RenderLights(t.world.get());
  EXPECT_EQ(renderer.resets, 1);
  // Both lights were registered, so the single entry shows that the hidden one is filtered out on
  // the way to the renderer.
  ASSERT_EQ(renderer.frameLights.size(), 1u);
  EXPECT_EQ(renderer.frameLights[0], on);
  EXPECT_EQ(xk_World_Current(), nullptr);
}

TEST(Cameras, DefaultsAndCacheInvalidation) {
  Camera* camera = xk_Camera_Create(60.0f);
  EXPECT_EQ(camera->fieldOfView, 60.0f);
  EXPECT_EQ(camera->nearZ, 1.0f);
  EXPECT_EQ(camera->farZ, 1000.0f);
  // The default aspect is 16 / 9.
  EXPECT_FLOAT_EQ(camera->aspect, 1.7777778f);
  EXPECT_TRUE(camera->flags & XK_CAMERA_PERSPECTIVE);
  EXPECT_EQ(camera->orthoWidth, 1.0f);

  // Called for its side effect: the getter builds the matrix on demand and sets the valid flag,
  // which the setters below either keep or clear.
  xk_Camera_GetViewProjectionMatrix(camera);
  EXPECT_TRUE(camera->flags & XK_CAMERA_VIEWPROJ_VALID);
  xk_Camera_SetFieldOfView(camera, 60.0f); // the same value keeps the caches
  EXPECT_TRUE(camera->flags & XK_CAMERA_VIEWPROJ_VALID);
  xk_Camera_SetFieldOfView(camera, 50.0f);
  // A changed angle must clear both flags, because the view-projection matrix is built from the
  // projection and would otherwise stay stale.
  EXPECT_FALSE(camera->flags & (XK_CAMERA_VIEWPROJ_VALID | XK_CAMERA_PROJECTION_VALID));

  xkM44 own;
  xk_Camera_GetProjectionForAspect(camera, &own, camera->aspect);
  // The comparison is bit for bit, so both functions must do the same arithmetic in the same
  // order; results that are merely close would fail.
  EXPECT_EQ(0, std::memcmp(&own, xk_Camera_GetProjection(camera), sizeof own));

  xk_Camera_SetPerspective(camera, false);
  xk_Camera_SetAspectRatio(camera, 1.0f); // no effect in orthographic mode
  EXPECT_FLOAT_EQ(camera->aspect, 1.7777778f);
  camera->Release();
}

TEST(Cameras, FrustumCodes) {
  Camera* camera = xk_Camera_Create(45.0f);
  xk_Camera_SetClipPlanes(camera, 1.0f, 100.0f);
  xk_Camera_SetAspectRatio(camera, 1.0f);
  const Frustum* frustum = xk_Camera_GetFrustum(camera); // no lump: looking down +Z from the origin
  struct Case {
    const char* what;
    xkV3 centre;
    float radius;
    uint32_t code;
  };
  // With planes at 1 and 100, the near case spans Z 0.5 to 2.5 and the far case 98.5 to 100.5, so
  // each straddles one plane. The sphere at 102 starts at 101, past the far plane. Crossing the
  // near plane gives 9 where the far plane gives 1, so callers can tell the two apart.
  const Case cases[] = {
      {"wholly inside", {0, 0, 50}, 1.0f, 2},
      {"touching the near plane from inside", {0, 0, 1.5f}, 1.0f, 9},
      {"crossing the far plane", {0, 0, 99.5f}, 1.0f, 1},
      {"behind the far plane by more than its radius", {0, 0, 102}, 1.0f, 0},
      {"behind the camera", {0, 0, -10}, 1.0f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xk_Frustum_TestSphere(frustum, c.centre, c.radius), c.code) << c.what;
  }
  camera->Release();
}

// A wide flat box above the view: its bounding sphere crosses the top plane, the box does not
// reach it. The box test must cull what lies wholly behind one plane and nothing else.
TEST(Cameras, BoxesWhollyBehindOnePlaneAreOutside) {
  Camera* camera = xk_Camera_Create(45.0f);
  xk_Camera_SetClipPlanes(camera, 1.0f, 100.0f);
  xk_Camera_SetAspectRatio(camera, 1.0f);
  const Frustum* frustum = xk_Camera_GetFrustum(camera); // looking down +Z from the origin
  const xkBox flat{{-20, 0, -10}, {20, 0, 10}};
  // The sphere encloses the flat box: its half diagonal is sqrt(20 * 20 + 10 * 10), about 22.36.
  // The expected results put the top plane at y = z, so the centre lies (70 - 50) / sqrt(2), about
  // 14.1, beyond it, less than the radius. The sphere test therefore cannot cull this box.
  ASSERT_EQ(xk_Frustum_TestSphere(frustum, {0, 70, 50}, 22.4f), XK_CLIP_CROSSING);
  struct Case {
    const char* what;
    xkBox box;
    xkV3 at;
    bool outside;
  };
  // With side planes at 45 degrees, a box is outside when even its nearest corner is. Flat at
  // height 70 reaches Z 60, still under 70, so it is out; at height 45 it spans Z 40 to 60 and
  // crosses. The box on the right has its smallest x at 65 against a largest Z of 55. The unset
  // and inverted boxes sit far above the view yet are kept, because a box without valid bounds
  // must not be culled.
  const Case cases[] = {
      {"flat, above the top plane", flat, {0, 70, 50}, true},
      {"flat, in view", flat, {0, 10, 50}, false},
      {"flat, across the top plane", flat, {0, 45, 50}, false},
      {"beside the view, behind the right plane", {{-5, -5, -5}, {5, 5, 5}}, {70, 0, 50}, true},
      {"beyond the far plane", {{-5, -5, -5}, {5, 5, 5}}, {0, 0, 110}, true},
      {"unset box, far away", {{0, 0, 0}, {0, 0, 0}}, {0, 300, 50}, false},
      {"inverted box", {{1, 1, 1}, {-1, -1, -1}}, {0, 300, 50}, false},
  };
  for (const Case& c : cases) {
    xkM34 world;
    xk_M34_SetIdentity(&world);
    world.t = c.at;
    EXPECT_EQ(xk_Frustum_BoxOutside(frustum, c.box, world), c.outside) << c.what;
  }
  // The box turns with its lump: a long box lying across behind the camera reaches into the
  // view once turned a quarter about Y.
  const xkBox along{{-30, -2, -2}, {30, 2, 2}};
  xkM34 world;
  xk_M34_SetIdentity(&world);
  world.t = {0, 0, -20};
  // Unturned, the box covers Z -22 to -18, wholly behind the near plane at 1.
  EXPECT_TRUE(xk_Frustum_BoxOutside(frustum, along, world));
  xk_M34_SetRotationY(&world, 90.0f);
  // Set again after the rotation, so the test does not depend on whether xk_M34_SetRotationY keeps
  // the translation. The 60 long side now runs along Z from -50 to 10, past the near plane.
  world.t = {0, 0, -20};
  EXPECT_FALSE(xk_Frustum_BoxOutside(frustum, along, world));
  camera->Release();
}

TEST(Cameras, ParentedCameraCullsAndDrawsFromItsWorldMatrix) {
  TestWorld t;
  auto* rig = new Lump(0, "rig");
  rig->local.t = {0, 0, 100};
  Lump_AttachAsLastChild(rig, t.world->root);
  Lump* cameraLump = Lump_CreateCamera(nullptr, 45.0f);
  Lump_AttachAsLastChild(cameraLump, rig);
  xk_World_AddCameras(t.world.get(), t.world->root);
  // Carries the rig's offset down to the camera's world matrix, which the frustum is taken from.
  // The camera's own local matrix holds no offset, so a frustum built from that would sit at the
  // origin and fail both sphere checks.
  xk_World_Update(t.world.get());
  auto* camera = static_cast<Camera*>(cameraLump->object);
  // A sphere straight ahead of the moved camera is visible; one at the old place is not.
  EXPECT_EQ(xk_Frustum_TestSphere(xk_Camera_GetFrustum(camera), {0, 0, 150}, 1.0f), 2u);
  EXPECT_EQ(xk_Frustum_TestSphere(xk_Camera_GetFrustum(camera), {0, 0, 50}, 1.0f), 0u);
  // The drawing matrix agrees with the frustum's.
  EXPECT_EQ(0, std::memcmp(xk_Camera_GetViewProjectionMatrix(camera), &camera->frustum.matrix, sizeof(xkM44)));
}

TEST(Lights, SpotTermsFromCones) {
  std::unique_ptr<Lump> lump(NewLightLump(XK_LIGHT_SPOT, "spot"));
  xk_Light_Update(LightOf(lump.get()), lump.get(), &lump->world);
  // The light was made with cones of 22.5 and 45 degrees across, so the cosines use half of each.
  // They come to about 0.9808 and 0.9239, and the scale to about 17.57. Subtracting the outer
  // cosine and multiplying by that scale gives 0 at the outer edge and 1 at the inner one.
  const float inner = std::cos(11.25f * kDegToRad);
  const float outer = std::cos(22.5f * kDegToRad);
  EXPECT_FLOAT_EQ(LightOf(lump.get())->spotCosine, outer);
  EXPECT_NEAR(LightOf(lump.get())->spotScale, 1.0f / (inner - outer), 1e-3f);
}

TEST(Lights, ShadowSetupHonoursMinimumMapSize) {
  XK::Test::RecordingRenderer renderer;
  {
    // The inner scope destroys the lump, and its light with it, before the live maps are counted.
    // The renderer is declared outside so that it is still there to see the map freed.
    std::unique_ptr<Lump> lump(NewLightLump(XK_LIGHT_POINT, "p"));
    Light* light = LightOf(lump.get());
    EXPECT_TRUE(xk_Light_SetupShadows(light, 64, 64, 1.0f, 100.0f));
    // 64 was asked for and 128 is stored, so this call raises the size in the light itself.
    // xk_Light_SetShadowMapSize differs: it keeps the given size in the light and raises just the
    // map's.
    EXPECT_EQ(light->mapWidth, 128u);
    EXPECT_TRUE(Light::HasShadowMaps(light));
  }
  EXPECT_EQ(renderer.liveMaps, 0);
}

TEST(Lights, ShadowMapsFollowSizeChangesAndReset) {
  XK::Test::RecordingRenderer renderer;
  std::unique_ptr<Lump> lump(NewLightLump(XK_LIGHT_POINT, "p"));
  Light* light = LightOf(lump.get());
  ASSERT_FALSE(Light::CastsShadows(light));
  EXPECT_TRUE(xk_Light_EnableShadows(light));
  EXPECT_TRUE(Light::HasShadowMaps(light));
  // The light was created with a map size of 0 by 0, and enabling shadows still yields a map of
  // 512 by 512. The list gains an entry per map made, so its length tells a kept map from a new
  // one.
  EXPECT_EQ(renderer.mapSizes, (std::vector<std::pair<uint32_t, uint32_t>>{{512, 512}}));
  EXPECT_TRUE(xk_Light_RecreateShadowMaps(light)); // same size: the map is kept
  EXPECT_EQ(renderer.mapSizes.size(), 1u);
  // The size is stored as given; the map is made at least 128 on a side.
  EXPECT_TRUE(xk_Light_SetShadowMapSize(light, 256, 64));
  EXPECT_EQ(light->mapHeight, 64u);
  EXPECT_EQ(renderer.mapSizes.back(), (std::pair<uint32_t, uint32_t>{256, 128}));
  // Still one after the size change, so the 512 map was freed when its replacement was made.
  EXPECT_EQ(renderer.liveMaps, 1);
  xk_Light_UpdateShadows(light);
  EXPECT_EQ(renderer.shadowUpdates, 1);
  // Any value other than zero would do; it lets the next check show that the reset clears the
  // state.
  light->shadowPassState = 7;
  xk_Light_ResetShadows(light);
  EXPECT_EQ(light->shadowPassState, 0u);
  EXPECT_EQ(renderer.liveMaps, 0);
  xk_Light_UpdateShadows(light); // nothing left to render
  EXPECT_EQ(renderer.shadowUpdates, 1);
}

TEST(Lights, RecordRoundTripAndUnknownKind) {
  std::unique_ptr<Lump> lump(NewLightLump(XK_LIGHT_SPOT, "spot", 0));
  Light* light = LightOf(lump.get());
  light->colour.Assign(FloatColour(0.25f, 0.5f, 0.75f, 2.0f));
  // The runtime bit and the directory in the image name below are set on purpose, because neither
  // survives a read. The other fields get values unlike those from NewLightLump, so a field lost
  // on the way shows up in the byte comparison.
  light->shadowFlags = XK_SHADOW_16BIT | XK_SHADOW_RUNTIME | XK_SHADOW_PROJECTED_TEXTURE;
  light->projectedImageName = "TEXTURES\\GOBO";
  light->splitBlend = 0.25f;
  xk_Light_SetParamsCD(light, 3.0f, 4.0f);
  xk_Light_SetBlend(light, 0x80112233, false);
  SaveStream first;
  light->Save(&first);

  MemReader cursor{first.Bytes().data(), first.Bytes().data() + first.Size()};
  SceneReadState state{&cursor, 0x400, ""};
  Lump target(XK_LUMP_TYPE_LIGHT);
  LumpObject* read = xk_Light_Read(state, &target);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(cursor.at, cursor.end);
  auto* copy = static_cast<Light*>(read);
  EXPECT_EQ(copy->shadowFlags, XK_SHADOW_16BIT | XK_SHADOW_PROJECTED_TEXTURE); // bit 4 dropped
  EXPECT_EQ(copy->projectedImageName, "GOBO");
  EXPECT_EQ(copy->blendColour, 0x80112233u);
  // The blend colour is kept even though its use is switched off; the two are stored separately.
  EXPECT_EQ(copy->useBlendColour, 0);
  SaveStream second;
  copy->Save(&second);
  // The copy cannot match the first record, which still has the runtime bit and the full path.
  // Making the same two changes to the original and saving it again gives the bytes to expect.
  light->shadowFlags &= ~XK_SHADOW_RUNTIME;
  light->projectedImageName = "GOBO";
  SaveStream expected;
  light->Save(&expected);
  EXPECT_EQ(second.Bytes(), expected.Bytes());
  // The reader's result was not given to the target lump, so the test drops this reference itself.
  copy->Release();

  std::vector<uint8_t> bad = first.Bytes();
  // Byte 4 is the low byte of the record's second word, so the kind changes and the rest stays as
  // saved. A failure is thus down to the kind alone.
  bad[4] = 7; // kind 7
  MemReader badCursor{bad.data(), bad.data() + bad.size()};
  SceneReadState badState{&badCursor, 0x400, ""};
  EXPECT_EQ(xk_Light_Read(badState, &target), nullptr);
  EXPECT_NE(badState.error, 0);
}

TEST(Lights, OldRecordDirectionalRangeIs6000) {
  SaveStream record;
  // The top byte is zero, yet the light ends up with alpha 1, so alpha is not taken from this
  // word. Red comes from bits 16 to 23, where 0xFF gives 1.0.
  record.WriteU32(0x00FF8000);
  // This range is what a directional light must ignore: the result is 6000, not 12.
  record.WriteF32(12.0f);
  record.WriteF32(10.0f);
  record.WriteF32(20.0f);
  MemReader cursor{record.Bytes().data(), record.Bytes().data() + record.Size()};
  SceneReadState state{&cursor, 0x300, ""};
  Lump lump(XK_LUMP_TYPE_DIRLIGHT);
  auto* light = static_cast<Light*>(xk_Light_ReadForLump(&lump, state));
  ASSERT_NE(light, nullptr);
  // Reading also changes the lump: the old directional type becomes the common light type, and the
  // light's kind carries the difference from then on.
  EXPECT_EQ(lump.type, XK_LUMP_TYPE_LIGHT);
  EXPECT_EQ(light->kind, XK_LIGHT_DIRECTIONAL);
  EXPECT_EQ(light->range, 6000.0f);
  EXPECT_EQ(light->colour.alpha, 1.0f);
  EXPECT_FLOAT_EQ(light->colour.red, 1.0f);
  EXPECT_EQ(light->depthBias, 0.0003f);
  light->Release();
}

TEST(LightSets, FourOfSixByKeyWithSerialTieBreak) {
  XK::Test::RecordingRenderer renderer;
  // Made in this order; sort keys put kind first, then the shadow bits.
  std::unique_ptr<Lump> lumps[] = {
      std::unique_ptr<Lump>(NewLightLump(XK_LIGHT_AMBIENT, "ambient")),
      std::unique_ptr<Lump>(NewLightLump(XK_LIGHT_FLARE, "flare")),
      std::unique_ptr<Lump>(NewLightLump(XK_LIGHT_POINT, "point-shadowed", XK_SHADOW_CASTS)),
      std::unique_ptr<Lump>(NewLightLump(XK_LIGHT_SPOT, "spot")),
      std::unique_ptr<Lump>(NewLightLump(XK_LIGHT_POINT, "point-a")),
      std::unique_ptr<Lump>(NewLightLump(XK_LIGHT_POINT, "point-b")),
  };
  LightSet set;
  // This order also puts point-b ahead of point-a, so only the creation serial can bring point-a
  // back to the front when their keys are equal.
  for (int i = 5; i >= 0; --i) { // the input order must not matter
    set.lights.push_back(LightOf(lumps[i].get()));
  }
  xk_LightSet_Build(&set);
  std::string order;
  for (const Light* light : set.lights) {
    order += light->lump->name;
    order += ' ';
  }
  // Kind decides first, which keeps the shadowed point light ahead of the spot. Among the point
  // lights the shadow bits put it after the two plain ones.
  EXPECT_EQ(order, "point-a point-b point-shadowed spot flare ambient ");
  const uint8_t* h = set.header;
  // Of six lights the flare is never counted, which leaves five for four places. The three point
  // lights and the spot fill them, and the ambient light sorts last.
  EXPECT_EQ(h[0], 4);                   // the ambient light does not fit
  EXPECT_EQ(h[1], 3);                   // three point lights
  EXPECT_EQ(h[3], 1);                   // one spot
  EXPECT_EQ(h[4], 0);                   // flares never enter
  EXPECT_EQ(h[5], 0);
  // Per-light bytes start at 6 in sorted order, so index 2 is the third light, point-shadowed.
  // 0x81 is the flag 0x80 plus a count of 1.
  EXPECT_EQ(h[6 + 2], 0x81);            // the shadowed point light: one complete map
  EXPECT_EQ(h[6 + 0], 0);
  EXPECT_EQ(h[26] | h[27], 0);
}

TEST(LightSets, MapCountNeverSpillsIntoFlagBit) {
  XK::Test::RecordingRenderer renderer;
  std::unique_ptr<Lump> lump(NewLightLump(XK_LIGHT_POINT, "many", XK_SHADOW_CASTS));
  Light::SetNumShadowMaps(LightOf(lump.get()), 9);
  LightSet set;
  set.lights.push_back(LightOf(lump.get()));
  xk_LightSet_Build(&set);
  // 0x87 is the flag 0x80 plus 7. Nine maps are held at the largest count and not masked, since 9
  // & 7 would leave 1.
  EXPECT_EQ(set.header[6], 0x87);
}

} // namespace
} // namespace XK

namespace XK {
namespace {

TEST(Worlds, ShadowListsAndMovedModelLightSets) {
  XK::Test::RecordingRenderer renderer;
  // Declared after the renderer so that the world, and the shadowed light in its tree, is
  // destroyed while the renderer still exists.
  World world("shadows");
  Lump* sun = NewLightLump(XK_LIGHT_DIRECTIONAL, "sun", XK_SHADOW_CASTS);
  Lump* caster = new Lump(XK_LUMP_TYPE_NULL, "caster");
  caster->flags |= XK_LUMP_FLAG_SHADOW_CASTER;
  Lump* receiver = new Lump(XK_LUMP_TYPE_NULL, "receiver");
  receiver->flags |= XK_LUMP_FLAG_SHADOW_RECEIVER;
  Lump* hidden = new Lump(XK_LUMP_TYPE_NULL, "hidden");
  hidden->flags |= XK_LUMP_FLAG_SHADOW_CASTER;
  hidden->Hide();
  for (Lump* l : {sun, caster, receiver, hidden}) {
    Lump_AttachAsLastChild(l, world.root);
  }
  xk_World_AddLights(&world, world.root);
  xk_World_Update(&world);
  // Two lumps carry the caster flag, but the hidden one must not be listed.
  ASSERT_EQ(world.shadowCasters.size(), 1u);
  EXPECT_EQ(world.shadowCasters[0], caster);
  ASSERT_EQ(world.shadowReceivers.size(), 1u);
  // One update with one shadow-casting light asks the renderer for one shadow pass.
  EXPECT_EQ(renderer.shadowUpdates, 1);
  xk_World_Update(&world); // the lists are rebuilt, not appended to
  EXPECT_EQ(world.shadowCasters.size(), 1u);

  // A moved model lump takes the world's light set.
  struct Model : LumpObject {
    int Gather(GatherContext*, Lump*) override { return 0; }
    void Save(SaveStream*) override {}
  };
  auto* modelLump = new Lump(XK_LUMP_TYPE_MODEL, "model");
  auto* model = new Model;
  Lump_SetObject(modelLump, model);
  // Leaves the lump as the sole owner, as in NewLightLump.
  model->Release();
  Lump_AttachAsLastChild(modelLump, world.root);
  // Brings the new lump's world matrix up to date for this frame before the model is treated as
  // moved. No further world update runs here, so the test makes both calls itself, in this order.
  Lump_UpdateWorldMatrix(&world, modelLump, xk_World_FrameStamp());
  Lump_UpdateMovedModel(&world, modelLump);
  ASSERT_NE(modelLump->lightSet, nullptr);
  EXPECT_EQ(modelLump->lightSet->lights, world.lightSet.lights);
  // The set holds just the sun, the one light registered in this world.
  EXPECT_EQ(modelLump->lightSet->header[0], 1);
}

TEST(Lights, FollowLumpAndFixedPosition) {
  std::unique_ptr<Lump> root(new Lump(0, "root"));
  Lump* target = new Lump(0, "target");
  // No world updates this tree, so the target's world position is written by hand for the follow
  // code to read.
  target->world.t = {10, 0, 0};
  Lump* sun = NewLightLump(XK_LIGHT_DIRECTIONAL, "sun");
  Lump* lamp = NewLightLump(XK_LIGHT_POINT, "lamp");
  Lump_AttachAsLastChild(target, root.get());
  Lump_AttachAsLastChild(sun, root.get());
  Lump_AttachAsLastChild(lamp, root.get());
  LightOf(sun)->followLump = target;
  LightOf(sun)->followDistance = 5.0f;
  // The light's position becomes the target's minus followDistance along the light's Z axis: x
  // stays 10 and z is 0 - 5 * 1 = -5.
  xk_Light_Update(LightOf(sun), sun, &sun->world); // Z axis (0, 0, 1): 5 behind along it
  EXPECT_EQ(sun->world.t.x, 10.0f);
  EXPECT_EQ(sun->world.t.z, -5.0f);
  const xkV3 fixed{1, 2, 3};
  // The light keeps just the address, so the vector has to stay alive for as long as the light is
  // updated.
  LightOf(lamp)->fixedPosition = &fixed;
  xk_Light_Update(LightOf(lamp), lamp, &lamp->world);
  EXPECT_EQ(lamp->world.t.y, 2.0f);
}

} // namespace
} // namespace XK
