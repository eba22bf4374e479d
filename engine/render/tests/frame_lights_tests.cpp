// The frame's light list as the generated vertex programs see it: the kind number each light is
// published under.
#include <gtest/gtest.h>

#include <memory>

#include "engine/maths/matrix.h"
#include "engine/materials/shaders/shader_draw_state.h"
#include "engine/render/frame_lights.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

std::unique_ptr<Lump> LightLump(int kind)
{
  xkM34 m;
  xk_M34_SetIdentity(&m);
  std::unique_ptr<Lump> lump(Lump_CreateDirectionalLight(&m, 10.0f));
  static_cast<Light*>(lump->object)->kind = kind;
  return lump;
}

// An ambient light lit as a light along its lump's axis added its colour a second time (the
// global ambient register holds it) on every side facing that axis.
TEST(FrameLights, VertexProgramsSeeAmbientLightsApartFromDirections)
{
  const auto ambient = LightLump(XK_LIGHT_AMBIENT), point = LightLump(XK_LIGHT_POINT),
             directional = LightLump(XK_LIGHT_DIRECTIONAL);
  xkM34 m;
  xk_M34_SetIdentity(&m);
  xk_Lights_Reset();
  for (Lump* lump : {ambient.get(), point.get(), directional.get()})
    ASSERT_GE(xk_Lights_Add(m, lump), 0);
  const xkVertexLights& published = xk_VertexLights();
  EXPECT_EQ(published.count, 3);
  EXPECT_EQ(published.kinds[0], 4);
  EXPECT_EQ(published.kinds[1], 1);
  EXPECT_EQ(published.kinds[2], 0);
  xk_Lights_Reset();
}

} // namespace
} // namespace XK
