// Which lights reach a model lump (by kind, with the box tests of thin models) and the light set
// built from them.
#include <gtest/gtest.h>

#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_draw.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/model/tests/model_fixtures.h"

namespace XK::Test {
namespace {


// Makes a lump that owns its light: once the lump holds the object, the local reference is
// released. Position and direction go straight into the world matrix, whose row 2 is the forward
// axis.
Lump* LightLump(int kind, float range, float outerCone, xkV3 at, xkV3 forward) {
  auto* lump = new Lump(XK_LUMP_TYPE_LIGHT);
  auto* light = new Light();
  light->kind = kind;
  light->range = range;
  light->outerCone = outerCone;
  Lump_SetObject(lump, light);
  light->Release();
  lump->world.t = at;
  lump->world.m[2][0] = forward.x, lump->world.m[2][1] = forward.y, lump->world.m[2][2] = forward.z;
  return lump;
}

TEST(ModelLights, LightReachByKindAndThinness) {
  Model* sphere = xk_Model_CreateCube("ball", 2.0f);
  // Radius and centre are set by hand so that the cases have round numbers. The edge expected at
  // distance 5 fits 4² + 3² = 5² for range 4 and radius 3; the plain sum would be 7.
  sphere->radius = 3.0f;
  sphere->centre = {0, 0, 0};
  Lump* ball = ModelLump(sphere, {0, 0, 0});
  Model* rod = xk_Model_CreateCube("rod", 1.0f);
  rod->box = {{-0.5f, -0.5f, -5}, {0.5f, 0.5f, 5}};
  rod->radius = 5.1f;
  // The flag switches to distances from the box. With the ball's rule, 1.5² + 5.1² = 28.26, the
  // two point-light results would swap: 6² = 36 lies outside and 2.2² = 4.84 inside.
  rod->flags2 |= XK_MODEL2_THIN;
  Lump* thin = ModelLump(rod, {0, 0, 0});
  struct Case {
    Lump* model;
    int kind;
    float range, cone;
    xkV3 at, forward;
    bool lit;
  } cases[] = {
      {ball, XK_LIGHT_POINT, 4, 0, {5, 0, 0}, {0, 0, 1}, true},
      {ball, XK_LIGHT_POINT, 4, 0, {5.1f, 0, 0}, {0, 0, 1}, false},
      {ball, XK_LIGHT_DIRECTIONAL, 0, 0, {1e6f, 0, 0}, {0, 0, 1}, true},
      {ball, XK_LIGHT_FLARE, 100, 0, {0, 0, 0}, {0, 0, 1}, false},
      {ball, XK_LIGHT_SPOT, 20, 30, {0, 0, -10}, {0, 0, 1}, true},
      {ball, XK_LIGHT_SPOT, 20, 30, {0, 0, -10}, {0, 0, -1}, false},   // points away
      {thin, XK_LIGHT_POINT, 1.5f, 0, {0, 0, 6}, {0, 0, 1}, true},     // the box end is 1 away
      {thin, XK_LIGHT_POINT, 1.5f, 0, {2.2f, 0, 0}, {0, 0, 1}, false}, // the box side is 1.7 away
      {thin, XK_LIGHT_SPOT, 20, 10, {0, 0, -10}, {0, 0, -1}, false},
  };
  // A fresh light per case keeps the cases independent. The directional light has range 0 and
  // still reaches, while the flare does not even from the model's centre.
  for (const Case& c : cases) {
    Lump* light = LightLump(c.kind, c.range, c.cone, c.at, c.forward);
    EXPECT_EQ(c.model->object->IsLitBy(light, c.model), c.lit) << "kind " << c.kind << " at " << c.at.x << "," << c.at.z;
    delete light;
  }
  delete ball;
  delete thin;
}

TEST(ModelLights, LightSetKeepsTheActiveLightsThatReach) {
  Lump* lump = ModelLump(xk_Model_CreateCube("lit", 2.0f), {0, 0, 0});
  Lump* sun = LightLump(XK_LIGHT_DIRECTIONAL, 0, 0, {0, 10, 0}, {0, -1, 0});
  Lump* far = LightLump(XK_LIGHT_POINT, 1, 0, {50, 0, 0}, {0, 0, 1});
  Lump* off = LightLump(XK_LIGHT_DIRECTIONAL, 0, 0, {0, 10, 0}, {0, -1, 0});
  // This light equals the sun in all but the active flag, so the flag alone keeps it out of the
  // set.
  off->flags &= ~XK_LUMP_FLAG_ACTIVE;
  xk_Model_BuildLumpLightSet({sun, far, off}, lump);
  ASSERT_NE(lump->lightSet, nullptr);
  ASSERT_EQ(lump->lightSet->lights.size(), 1u);
  // The set stores the light object, not the lump that carries it, and header[0] matches the
  // number of lights kept.
  EXPECT_EQ(lump->lightSet->lights[0], sun->object);
  EXPECT_EQ(lump->lightSet->header[0], 1);
  for (Lump* l : {lump, sun, far, off}) delete l;
}

} // namespace
} // namespace XK::Test
