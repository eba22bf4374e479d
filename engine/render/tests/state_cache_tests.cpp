/*
 * Checks that values already held by the device are not sent again, and that equal descriptions
 * share one object or program. The tests over the fixture start the display, and most take a mark
 * in the null device's call log, make changes through the cache and count the calls logged since.
 * Overrides, stage bases and the shader generator are global, so a test that sets one puts it back
 * before it ends.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "engine/render/device_helpers.h"
#include "engine/render/pixel_shader_desc.h"
#include "engine/render/state_cache.h"
#include "engine/render/state_objects.h"
#include "engine/render/tests/render_tests_fixture.h"

namespace XK::Test {
namespace {

class StateCache : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_EQ(Start(), 0);
  }
};

xkBlendDesc Blend(uint32_t source, uint32_t destination) {
  return {source, destination, uint32_t(GpuBlendOp::Add), source, destination, -1, 0};
}

TEST_F(StateCache, ARenderStateReachesTheDeviceOnceUntilTheCacheIsReleased) {
  size_t mark = CallMark();
  xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::Clockwise));
  xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::Clockwise));
  EXPECT_EQ(CountSince(mark, "SetRenderState 22 "), 1);
  // Release forgets the remembered values, so the same one has to be sent again.
  xk_StateCache_Release();
  mark = CallMark();
  xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::Clockwise));
  EXPECT_EQ(CountSince(mark, "SetRenderState 22 "), 1);
}

TEST_F(StateCache, AConstantBlockDifferingInItsLastRegisterIsSentWhole) {
  float block[16] = {};
  for (int i = 0; i < 16; ++i) block[i] = float(i);
  size_t mark = CallMark();
  xk_SetVSConstantsCached(42, block, 4);
  xk_SetVSConstantsCached(42, block, 4);
  EXPECT_EQ(CountSince(mark, "SetVertexConstants"), 1);
  // Element 15 is the last component of register 45. The comparison has to reach it, and all four
  // registers from 42 are sent again, not just the changed one.
  block[15] = 99.0f;
  mark = CallMark();
  xk_SetVSConstantsCached(42, block, 4);
  ASSERT_EQ(CountSince(mark, "SetVertexConstants 42 4"), 1);
}

TEST_F(StateCache, TheGlobalWindowAndTheShadowCompareEachAgainstItsOwnCopy) {
  const float value[4] = {1, 2, 3, 4};
  size_t mark = CallMark();
  xk_SetGlobalVSConstant(kVsFlatColour, value);
  xk_SetVSConstantsCached(kVsFlatColour, value, 1);  // the shadow has not seen it
  xk_SetGlobalVSConstant(kVsFlatColour, value);
  // The first call is sent, the second is sent because its own copy is still old, and the third
  // matches the copy the first one left: two in all.
  EXPECT_EQ(CountSince(mark, "SetVertexConstants 20 1"), 2);
  EXPECT_EQ(xk_GlobalVSConstants_Count(), 256u - 8u);
}

TEST_F(StateCache, PassesShareStateObjectsAndASecondPassCostsNothing) {
  xkAlphaDesc alpha{};
  alpha.blend = Blend(uint32_t(GpuBlend::SrcAlpha), uint32_t(GpuBlend::InvSrcAlpha));
  alpha.colourWriteMask = 0xF;
  alpha.alphaBlendEnable = 1;
  xkAlphaDesc same = alpha;
  same.blend.srcBlendAlpha = 12;  // no blend code: keyed as 0 in both
  alpha.blend.srcBlendAlpha = 16;
  PassStates first, second;
  first.alpha = xk_AlphaState_Get(alpha);
  // The two differ just in the alpha source factor, 12 against 16, and both values are keyed as 0,
  // so one blend object serves them.
  second.alpha = xk_AlphaState_Get(same);
  EXPECT_EQ(first.alpha->blend, second.alpha->blend);
  xkDepthStencilDesc depth{{1, uint32_t(GpuCompare::LessEqual), 1}};
  first.depthStencil = second.depthStencil = xk_DepthStencilState_Get(depth);
  xk_PassStates_Apply(first);
  size_t mark = CallMark();
  xk_PassStates_Apply(first);
  EXPECT_EQ(CountSince(mark, "SetRenderState"), 0);
  // Any single render state forgets the objects: the next pass applies them again, and the
  // cached words still hold every value back.
  xk_RenderState_Set(GpuRenderState::FillMode, uint32_t(GpuFill::Solid));
  mark = CallMark();
  xk_PassStates_Apply(first);
  EXPECT_EQ(CountSince(mark, "SetRenderState"), 0);
  EXPECT_EQ(xk_RenderState_Get(GpuRenderState::SrcBlend), uint32_t(GpuBlend::SrcAlpha));
}

TEST_F(StateCache, DepthOnlyOverrideForcesLessWriteAndNoBlending) {
  xk_RenderOverrides().depthOnly = 1;
  xk_RenderState_Set(GpuRenderState::ZFunc, uint32_t(GpuCompare::Always));
  xk_RenderState_Set(GpuRenderState::AlphaBlendEnable, 1);
  xk_SetDepthStates(1, 0, uint32_t(GpuCompare::Greater));
  // Cleared before reading, so the checks show what was stored while the override was on, not an
  // override applied on reading.
  xk_RenderOverrides().depthOnly = 0;
  EXPECT_EQ(xk_RenderState_Get(GpuRenderState::ZFunc), uint32_t(GpuCompare::Less));
  EXPECT_EQ(xk_RenderState_Get(GpuRenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(xk_RenderState_Get(GpuRenderState::ZWriteEnable), 1u);
}

TEST_F(StateCache, TexturesBeyondStage15AreIgnored) {
  // Base 1 plus stage 15 makes 16, one past the last stage.
  xk_StageBases().texture = 1;
  const size_t mark = CallMark();
  xk_SetDeviceTextureCached(15, GpuTexture{7});
  xk_StageBases().texture = 0;
  EXPECT_EQ(CountSince(mark, "SetTexture"), 0);
}

TEST(StateObjects, KeysAndConversions) {
  // Factors 14 and 15 are stored as 12 and 13. The fields start at bits 0, 5 and 10 for colour,
  // 13, 18 and 23 for alpha, and 31 for the last one.
  EXPECT_EQ(xk_BlendState_Key({14, 15, 3, 0, 2, 5, 1}), 12u | 13u << 5 | 3u << 10 | 0u << 13 | 2u << 18 | 5u << 23 | 1u << 31);
  // Factor 16, operation 9 and a last field of 2 are out of range and leave zero bits.
  EXPECT_EQ(xk_BlendState_Key({16, 0, 9, 0, 0, 0, 2}), 0u);
  const float colour[4] = {2.0f, 0.5f, 0.0f, 1.0f};
  // 2.0 is clamped to FF, 0.5 * 255 = 127.5 is cut to 127 = 7F, and alpha goes in the top byte.
  EXPECT_EQ(xk_FloatColour_ToARGB(colour), 0xFFFF7F00u);
  xkSamplerDesc sampler;
  xk_SamplerDesc_SetDefaults(&sampler);
  const xkSamplerState* object = xk_SamplerState_Get(sampler);
  EXPECT_EQ(object->borderArgb, 0xFFFFFFFFu);
  EXPECT_EQ(object->maxMipLevel, 0u);  // -FLT_MAX
  EXPECT_EQ(xk_SamplerState_Get(sampler), object);
  EXPECT_NE(xk_SamplerState_Clamp(), object);
  EXPECT_EQ(xk_SamplerState_Clamp(), xk_SamplerState_Clamp());
}

TEST(OldMaterialFlags, Conversion) {
  // Bit 0x8000 converts to 0x4 when 0x100000 is set with it and to 0x2 alone; 0x100 goes to the
  // second word; 0x4000 is dropped.
  struct Case {
    uint32_t old, flags, second;
  } cases[] = {{0x108000, 0x4, 0}, {0x008000, 0x2, 0}, {0x100, 0, 0x2}, {0x1 | 0x2 | 0x8000000, 0x4000081, 0},
               {0x4000, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old);
    // Least significant byte first, so 0x108000 is laid out as 00 80 10 00; the reader must step
    // over all four bytes.
    const uint8_t bytes[4] = {uint8_t(c.old), uint8_t(c.old >> 8), uint8_t(c.old >> 16), uint8_t(c.old >> 24)};
    const uint8_t* cursor = bytes;
    const OldMaterialFlags f = xk_Material_ReadOldFlags(&cursor);
    EXPECT_EQ(f.flags, c.flags);
    EXPECT_EQ(f.second, c.second);
    EXPECT_EQ(cursor, bytes + 4);
  }
}

int g_generated = 0;

TEST_F(StateCache, PixelShaderDescriptionsAreSharedByKey) {
  g_generated = 0;
  xk_PixelShaderDesc_SetGenerator([](const uint8_t*, const void*, uint64_t, const ShadowCaps&) {
    ++g_generated;
    // The number changes with the count, so getting an equal program back proves that it was
    // reused.
    return GpuProgram{uint32_t(100 + g_generated)};
  });
  auto describe = [] {
    xk_PixelShaderDesc_Reset();
    xk_PixelShaderDesc_SetTexCoordSet(0, 1, 2);
    EXPECT_TRUE(xk_PixelShaderDesc_SetStage(1, 3, 1, 4, 2, 5, 1, 6, 7, 3));
  };
  describe();
  const GpuProgram a = xk_PixelShaderDesc_FindOrCreate(nullptr, 0x1122334455667788ull);
  describe();
  EXPECT_EQ(xk_PixelShaderDesc_FindOrCreate(nullptr, 0x1122334455667788ull), a);
  EXPECT_EQ(g_generated, 1);

  uint8_t key[kPixelShaderKeySize];
  xk_PixelShaderDesc_BuildKey(nullptr, 0x1122334455667788ull, key);
  EXPECT_EQ(key[0], 0x11);  // the value byte-reversed
  EXPECT_EQ(key[77], 1);    // one set
  EXPECT_EQ(key[78], 2);    // stages 0 and 1
  EXPECT_EQ(key[72], 0x21);

  // Stage 8, and 4 as the fifth argument, are refused; a copy taken beforehand shows that a
  // refused call leaves the description unchanged.
  const PixelShaderDesc before = xk_PixelShaderDesc_Get();
  EXPECT_FALSE(xk_PixelShaderDesc_SetStage(8, 1, 1, 1, 1, 1, 1, 1, 1, 1));
  EXPECT_FALSE(xk_PixelShaderDesc_SetStage(2, 1, 1, 1, 4, 1, 1, 1, 1, 1));
  EXPECT_EQ(std::memcmp(&before, &xk_PixelShaderDesc_Get(), sizeof before), 0);

  xk_PixelShaderDesc_SetDepthOnlyShader(GpuProgram{55});
  xk_RenderOverrides().depthOnly = 1;
  EXPECT_TRUE(xk_PixelShaderDesc_Apply(nullptr, 0));
  xk_RenderOverrides().depthOnly = 0;
  EXPECT_EQ(xk_CurrentPixelShader(), GpuProgram{55});
  xk_PixelShaderDesc_SetGenerator(nullptr);
}

TEST_F(StateCache, CapabilityAnswersAreKeptAcrossAReset) {
  xk_Caps_Forget();
  fake->OverrideFormats({{GpuFormat::D16, kGpuUsageDepthStencil}});
  EXPECT_EQ(xk_ShadowDepthBits(), 16);
  // The adapter would now answer differently, but the reset must not ask it again; 16 stays until
  // xk_Caps_Forget.
  fake->OverrideFormats({{GpuFormat::D24S8, kGpuUsageDepthStencil}});
  ASSERT_EQ(xk_Display_Reset(), kGpuOk);
  EXPECT_EQ(xk_ShadowDepthBits(), 16);
  xk_Caps_Forget();
}

}  // namespace
}  // namespace XK::Test
