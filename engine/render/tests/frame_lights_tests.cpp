// The frame's light list as the generated vertex programs see it: the kind number each light is
// published under.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/materials/shaders/shader_draw_state.h"
#include "engine/render/frame_lights.h"
#include "engine/render/state_cache.h"
#include "engine/render/tests/render_tests_fixture.h"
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

class FrameLightColours : public Test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_EQ(Start(), 0);
  }
  // The values the device was last given for a vertex register, as the recording device logs
  // them ("SetVertexConstants first count x y z w").
  std::array<float, 4> LastRegister(uint32_t reg) const {
    std::array<float, 4> value{-1, -1, -1, -1};
    for (const std::string& call : Calls()) {
      unsigned first = 0, count = 0;
      std::array<float, 4> read{};
      if (std::sscanf(call.c_str(), "SetVertexConstants %u %u %f %f %f %f", &first, &count, &read[0], &read[1], &read[2],
                      &read[3]) == 6 &&
          first == reg)
        value = read;
    }
    return value;
  }
};

// The vertex programs light with each light's colour times its intensity (the colour's alpha),
// as the per-pixel programs do: a quarter-strength fill light reached them at full strength.
TEST_F(FrameLightColours, EachLightsColourRegisterCarriesItsIntensity) {
  const struct {
    float red, green, blue, intensity;
  } cases[] = {{1.0f, 0.5f, 0.25f, 0.25f}, {0.8f, 0.9f, 1.0f, 0.85f}, {0.5f, 0.5f, 0.5f, 1.0f}};
  std::vector<std::unique_ptr<Lump>> lumps;
  xkM34 m;
  xk_M34_SetIdentity(&m);
  xk_Lights_Reset();
  for (const auto& c : cases) {
    lumps.push_back(LightLump(XK_LIGHT_DIRECTIONAL));
    static_cast<Light*>(lumps.back()->object)->colour.Assign(FloatColour(c.red, c.green, c.blue, c.intensity));
    ASSERT_GE(xk_Lights_Add(m, lumps.back().get()), 0);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const std::array<float, 4> colour = LastRegister(uint32_t(kVsLights + 3 * i));
    EXPECT_NEAR(colour[0], cases[i].red * cases[i].intensity, 1e-4f);
    EXPECT_NEAR(colour[1], cases[i].green * cases[i].intensity, 1e-4f);
    EXPECT_NEAR(colour[2], cases[i].blue * cases[i].intensity, 1e-4f);
    EXPECT_NEAR(colour[3], 0.1f, 1e-4f) << "1 / range";
  }
  xk_Lights_Reset();
}

} // namespace
} // namespace XK
