// Implied key bits, the lighting expansion, the pixel constant layout, the light registers, the
// layer animation registers, the authored pass declarations and the pass binding lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "engine/images/image.h"
#include "engine/materials/shaders/pass_binding.h"
#include "engine/materials/shaders/pass_constants.h"
#include "engine/materials/shaders/pixel_state.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/tests/shader_test_lights.h"

namespace XK::Test {
namespace {

xkShaderKey Key(std::initializer_list<int> bits) {
  xkShaderKey key;
  for (int b : bits) key.Set(b);
  return key;
}

// Lists the set bits from 0 to 55 in ascending order, so expected lists must be written in
// ascending order too.
std::vector<int> Bits(const xkShaderKey& key) {
  std::vector<int> out;
  for (int b = 0; b < 56; ++b)
    if (key.Has(b)) out.push_back(b);
  return out;
}

// The expected lists are complete: an extra implied bit fails a case just as a missing one does.
TEST(ShaderKeyBits, ImpliedBitsAndShadowMethod) {
  TestLightSets sets;
  const struct {
    const char* name;
    xkShaderKey key;
    int lights;
    std::vector<int> bits;
  } cases[] = {
      {"specular without lights", Key({16}), TestLightSets::None, {5, 9, 10, 11, 16, 25, 26, 27, 29}},
      {"point lights", Key({}), TestLightSets::PointAndSpot, {5, 27, 38, 39}},
      {"split maps", Key({}), TestLightSets::ShadowedSplit, {45}},
      {"tangent frame", Key({31}), TestLightSets::None, {21, 31, 40}},
      {"normal", Key({28}), TestLightSets::None, {4, 20, 28, 40}},
  };
  for (const auto& c : cases) {
    xkShaderKey key = c.key;
    xk_ShaderKey_FromLightSet(&key, {}, sets.Get(c.lights));
    EXPECT_EQ(Bits(key), c.bits) << c.name;
  }
  const struct {
    xkShadowCaps caps;
    uint32_t method;
  } methods[] = {{{true, true, true}, 1}, {{false, true, true}, 2}, {{false, false, true}, 3}, {{}, 4}};
  // The first capability that is present decides the method: with the first one false and the
  // other two true the result is 2, and with none it is 4. The method is read through its own
  // accessor because the bit lists above do not show it.
  for (const auto& m : methods) {
    xkShaderKey key;
    xk_ShaderKey_FromLightSet(&key, m.caps, nullptr);
    EXPECT_EQ(key.ShadowMethod(), m.method);
  }
}

TEST(ShaderKeyBits, LightingExpansionFogAndLayerAlpha) {
  TestLightSets sets;
  xkShaderKey key = Key({15, 42, 43});
  xkPixelState state;
  state.header = 1u << 24;
  state.operations[0] = xk_PixelOp(2, 5, 0, XK_PSRC_LAYER_ALPHA, 0);
  xk_ShaderKey_ExpandForLightingWith(&key, sets.Get(TestLightSets::Directional), {}, state, XK_PASS_FOG_ALLOWED);
  // Unlike the test above, this one checks chosen bits only; a bit in neither list may have either
  // value.
  for (int b : {0, 4, 10, 11, 15, 17, 19, 20, 28, 29, 30, 32, 34, 40}) EXPECT_TRUE(key.Has(b)) << b;
  for (int b : {1, 16, 27, 36}) EXPECT_FALSE(key.Has(b)) << b;  // alpha fog not allowed by the pass
}

TEST(ShaderConstantLayout, RegistersInOrderAndNamedConstantsLast) {
  TestLightSets sets;
  xkShaderKey key = Key({15, 33, 41, 43, 0});
  xk_ShaderKey_FromLightSet(&key, {}, sets.Get(TestLightSets::PointAndSpot));
  xkPSConstantLayout layout;
  xk_ShaderConstants_BuildLayout(&layout, key, sets.Get(TestLightSets::PointAndSpot));
  // Point: colour, position; spot: colour, position, direction.
  EXPECT_EQ(layout.slots[XK_PSC_LIGHTS].reg, 0);
  // A register of -1 marks a constant this key does not use; it takes no space, so the next slot
  // follows the lights directly.
  EXPECT_EQ(layout.slots[XK_PSC_MODEL_TO_WORLD].reg, -1);
  // The point light takes two registers and the spot light three, filling c0 to c4. The object
  // colour therefore lands in c5, the two fog constants in c6 and c7, and the named constants
  // start at c8.
  EXPECT_EQ(layout.slots[XK_PSC_OBJECT_COLOUR].reg, 5);
  EXPECT_EQ(layout.slots[XK_PSC_FOG_COLOUR].reg, 6);
  EXPECT_EQ(layout.slots[XK_PSC_FOG_VALUES].reg, 7);
  EXPECT_EQ(layout.slots[XK_PSC_NAMED].reg, 8);
  std::string text;
  // The number in each entry is an offset from the named slot: Glow has offset 1, so 8 + 1 gives
  // c9.
  xk_XMLPass_EmitConstants(&text, {{"float4", "Tint", 0}, {"float", "Glow", 1}}, layout);
  EXPECT_EQ(text, "float4 Tint: register(c8);\nfloat Glow: register(c9);\n");
  // With this key and no lights the layout has no named slot, and the same declaration must then
  // produce no text at all.
  xk_ShaderConstants_BuildLayout(&layout, Key({33}), nullptr);
  text.clear();
  xk_XMLPass_EmitConstants(&text, {{"float4", "Tint", 0}}, layout);
  EXPECT_EQ(layout.slots[XK_PSC_NAMED].reg, -1);
  EXPECT_EQ(text, "");
  const LightSet* split = sets.Get(TestLightSets::ShadowedSplit);
  const int base = xk_CountLightShadowMaps(split->lights);
  EXPECT_GT(base, 0);
  // The light shadow maps take the first samplers, so the layers start at base. The empty middle
  // name emits nothing but still uses up its index, which is why Bump lands on base + 2 and not
  // base + 1.
  xk_XMLPass_EmitSamplers(&text, {"Diffuse", "", "Bump"}, split, Key({15}));
  EXPECT_EQ(text, "sampler Diffuse: register(s" + std::to_string(base) + ");\nsampler Bump: register(s" +
                      std::to_string(base + 2) + ");\n");
}

// Lives at namespace scope so that the capturing hooks can reach it without a lambda capture; the
// tests read it after the constants are set.
std::map<uint32_t, std::array<float, 4>> g_registers;

// Starts from an empty map and records either vertex or pixel writes, never both. The hooks stay
// installed afterwards, so each test passes nullptr to xk_Shaders_SetDeviceHooks once it has its
// values.
void CaptureRegisters(bool vertex) {
  ShaderDeviceHooks hooks;
  g_registers.clear();
  auto set = [](uint32_t first, const float* data, uint32_t count) {
    // One call can cover several registers: data holds four floats for each, so register first + i
    // starts at float 4 * i.
    for (uint32_t i = 0; i < count; ++i) g_registers[first + i] = {data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]};
  };
  if (vertex) hooks.setGlobalVertexConstant = [](uint32_t reg, const float* v) { g_registers[reg] = {v[0], v[1], v[2], v[3]}; };
  else hooks.setPixelConstants = set;
  xk_Shaders_SetDeviceHooks(&hooks);
}

TEST(LightConstants, InverseRangeAndTheFirstFourLightsOnly) {
  // Six point lights, the key counting four of them.
  std::vector<std::unique_ptr<Light>> lights;
  LightSet set;
  set.header[0] = 4;
  set.header[1] = 4;
  for (int i = 0; i < 6; ++i) {
    lights.push_back(std::make_unique<Light>());
    FloatColour& c = lights.back()->colour;
    c.red = 0.5f, c.green = 0.25f, c.blue = 1.0f, c.alpha = 2.0f;
    lights.back()->range = i == 0 ? 0.0f : 10.0f;
    // The set keeps raw pointers into the lights vector. The unique_ptrs keep each light's address
    // fixed while the vector grows, and the vector is declared first, so it outlives the set.
    set.lights.push_back(lights.back().get());
  }
  xkShaderKey key = Key({15});
  xk_ShaderKey_FromLightSet(&key, {}, &set);
  xkPSConstantLayout layout;
  xk_ShaderConstants_BuildLayout(&layout, key, &set);
  CaptureRegisters(false);
  xk_ShaderConstants_SetLights(&set, layout);
  xk_Shaders_SetDeviceHooks(nullptr);
  ASSERT_EQ(g_registers.size(), 8u);  // colour and position of four lights
  // The colour is scaled by its alpha of 2, so 0.5, 0.25 and 1 become 1, 0.5 and 2. The fourth
  // component is the inverse range; the first light's range of 0 has no inverse and is expected to
  // give 0.001.
  EXPECT_EQ(g_registers[0], (std::array<float, 4>{1.0f, 0.5f, 2.0f, 0.001f}));
  // Each light takes two registers, so the second light's colour is in register 2, and its range
  // of 10 gives 0.1.
  EXPECT_FLOAT_EQ(g_registers[2][3], 0.1f);
}

TEST(LayerAnimation, FlipbooksScrollingAndPadding) {
  xkLayerAnimation flip;
  flip.flags = 1;
  flip.columns = 4;
  flip.rows = 2;
  flip.flipSpeed = 2.0f;
  // 5.5 s at 2 frames a second: frame 11, which wraps to 3 of 8.
  xkLayerAnimationRegisters r = xk_ShaderConstants_LayerAnimation(flip, 5.5, 0.0, false);
  EXPECT_TRUE(r.hasInfo);
  EXPECT_FALSE(r.hasMatrix);
  // The first two values are the size of one frame, 1/4 by 1/2 of the texture. The other two are
  // the wrapped frame number 3 divided by the columns and by the rows; the second is expected as
  // 1.5, neither wrapped nor rounded.
  EXPECT_FLOAT_EQ(r.info[0], 0.25f);
  EXPECT_FLOAT_EQ(r.info[1], 0.5f);
  EXPECT_FLOAT_EQ(r.info[2], 3.0f / 4.0f);
  EXPECT_FLOAT_EQ(r.info[3], 3.0f / 2.0f);
  // The same layer at the same time gives no info once the last argument is true.
  EXPECT_FALSE(xk_ShaderConstants_LayerAnimation(flip, 5.5, 0.0, true).hasInfo);

  xkLayerAnimation scroll;
  scroll.flags = 4;
  scroll.scrollX = 0.5f;
  scroll.scrollY = -1.0f;
  // Scrolling reads the second time argument, where the flipbook above read the first: 3 s at 0.5
  // and -1 gives 1.5 and -3.
  r = xk_ShaderConstants_LayerAnimation(scroll, 0.0, 3.0, false);
  EXPECT_FLOAT_EQ(r.info[0], 1.5f);
  EXPECT_FLOAT_EQ(r.info[1], -3.0f);

  // A 48 x 20 image padded to 64 x 32 uses 3/4 by 5/8 of its texture.
  ::xkImage image{};
  image.width = 48;
  image.height = 20;
  image.stateFlags = XK_IMAGE_STATE_PADDED;
  xkLayerAnimation padded;
  padded.flags = 8;
  padded.texture = &image;
  CaptureRegisters(true);
  // The padded layer sits at index 1, and the null entries are layers without animation.
  const xkLayerAnimation* layers[4] = {nullptr, &padded, nullptr, nullptr};
  xk_ShaderConstants_SetLayerAnimation(layers, 0.0, 0.0, false);
  xk_Shaders_SetDeviceHooks(nullptr);
  // The two matrix rows hold the used fraction on their diagonal, 48/64 across and 20/32 down.
  // Register 27 must stay unwritten, as padding alone supplies a matrix and no info.
  EXPECT_EQ(g_registers[78], (std::array<float, 4>{0.75f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(g_registers[79], (std::array<float, 4>{0.0f, 0.625f, 0.0f, 0.0f}));
  EXPECT_EQ(g_registers.count(27), 0u);
}

TEST(PassBindings, FoundByPassFlagsFormatAndLightKey) {
  TestLightSets sets;
  xkPassPrograms bindings;
  for (int i = 0; i < 2; ++i) bindings.push_back(std::make_unique<xkPassProgram>());
  // Both bindings share one format, so the format alone cannot tell them apart; the pass flags and
  // the light key have to.
  bindings[0]->vertexFormat = bindings[1]->vertexFormat = 0x2084;
  bindings[1]->outputFlags = XK_PASS_DEPTH;
  std::memcpy(bindings[0]->lightKey, sets.Get(TestLightSets::Directional)->header, kShaderLightKeySize);
  xk_PassOutputFlags() = 0;
  EXPECT_EQ(xk_Pass_FindShaderBindingByKey(0, bindings, sets.Get(TestLightSets::Directional)->header, 0x2084), bindings[0].get());
  // This lookup and the next each change one input of the successful one, first the light key and
  // then the format, and either change must be enough to miss.
  EXPECT_EQ(xk_Pass_FindShaderBindingByKey(0, bindings, sets.Get(TestLightSets::PointAndSpot)->header, 0x2084), nullptr);
  EXPECT_EQ(xk_Pass_FindShaderBindingByKey(0, bindings, sets.Get(TestLightSets::Directional)->header, 0x2004), nullptr);
  xk_PassOutputFlags() = XK_PASS_DEPTH;
  // The depth binding never had a light key copied in, and it is found both by the lookup that
  // takes no key and by the one given a null key.
  EXPECT_EQ(xk_Pass_FindShaderBinding(bindings, 0x2084), bindings[1].get());
  EXPECT_EQ(xk_Pass_FindShaderBindingByKey(0, bindings, nullptr, 0x2084), bindings[1].get());
  // The output flags are shared state that outlives the test, so they are put back to 0.
  xk_PassOutputFlags() = 0;
}

}  // namespace
}  // namespace XK::Test
