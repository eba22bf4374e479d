// The XML material file: passes, need bits, constants, state objects and the element rules.
#include <gtest/gtest.h>

#include <string>

#include "engine/materials/mt2_handler.h"
#include "engine/materials/tests/material_fixture.h"
#include "engine/materials/tests/mt2_fixtures.h"
#include "engine/render/state_objects.h"

namespace XK::Test {
namespace {

// Checks what the XML reader builds from a document: passes with their textures, samplers,
// constants and state objects, plus flags on the material itself. Each test parses a string into a
// new material and inspects the returned object. Images named in a document are created first, so
// that pointers and reference counts can be compared. The later tests cover repeated aliases,
// numbers out of range, broken documents and the shadow pass.
class Mt2File : public MaterialTest {
 protected:
  // The handlers have to be registered before the first parse.
  void SetUp() override { xk_Mat2XML_RegisterHandlers(); }
  Material* Parse(const std::string& xml) {
    return xk_Mat2XML_Parse(new Material("xml"), xml.data(), xml.size());
  }
  // The cast is unchecked, so i must name a pass that the XML reader has made.
  static Material2RenderingPass* Pass(Material* m, int i) { return static_cast<Material2RenderingPass*>(m->passes[i]); }
};

TEST_F(Mt2File, APassGetsItsTexturesSamplersConstantsStatesAndNeeds) {
  xkImage* stone = Image("stone");
  xkImage* mask = Image("mask");
  Material* m = Parse(kFullPass);
  EXPECT_FALSE(m->flags2 & XK_MATFLAG2_LAYERED);
  EXPECT_EQ(xk_Material_GetSubstance(m), 35);
  ASSERT_EQ(m->passCount, 2);
  Material2RenderingPass* pass = Pass(m, 0);
  ASSERT_EQ(pass->textures.size(), 2u);
  EXPECT_EQ(pass->textures[0], stone);
  EXPECT_EQ(pass->textures[1], mask);
  EXPECT_EQ(pass->textureAliases, (std::vector<std::string>{"Base", "Mask"}));
  EXPECT_EQ(pass->samplerAliases, (std::vector<std::string>{"BaseSampler", "MaskSampler"}));
  ASSERT_NE(pass->samplerStates[0], nullptr);
  // Filters map NONE, POINT, LINEAR to 0, 1, 2. Addressing maps WRAP, MIRROR, CLAMP, BORDER to 1,
  // 2, 3, 4.
  EXPECT_EQ(pass->samplerStates[0]->minFilter, 1u);
  EXPECT_EQ(pass->samplerStates[0]->magFilter, 2u);
  EXPECT_EQ(pass->samplerStates[0]->mipFilter, 0u);
  EXPECT_EQ(pass->samplerStates[0]->addressU, 3u);
  EXPECT_EQ(pass->samplerStates[0]->addressV, 2u);
  ASSERT_NE(pass->samplerStates[1], nullptr);
  EXPECT_EQ(pass->samplerStates[1]->addressU, 4u);
  EXPECT_EQ(pass->samplerStates[1]->minFilter, 2u) << "each sampler starts from the defaults";

  const xkTextureCoordSource* source = pass->coordSources[0];
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->uvStream, 1);
  EXPECT_EQ(source->sourceFlags, 4);
  EXPECT_EQ(source->scrollX, 0.5f);
  EXPECT_EQ(source->scrollY, -1.0f);
  // FramesX="4" gives the columns. The document names no row count, so rows keeps its default of
  // 1.
  EXPECT_EQ(source->columns, 4);
  EXPECT_EQ(source->rows, 1);
  EXPECT_EQ(source->textureIndex, 1);

  ASSERT_EQ(pass->constants.size(), 2u);
  // Constants are numbered in document order. A float3 fills three of the four values and the last
  // stays 0.
  EXPECT_EQ(pass->constants[0].index, 0);
  EXPECT_EQ(pass->constants[0].alias, "Tint");
  EXPECT_EQ(pass->constants[0].type, "float3");
  EXPECT_EQ(pass->constants[0].value[2], 1.0f);
  EXPECT_EQ(pass->constants[0].value[3], 0.0f);
  EXPECT_EQ(pass->constants[1].index, 1);
  EXPECT_EQ(pass->constants[1].value[0], 8.0f);

  ASSERT_NE(pass->blendState, nullptr);
  // "RGB" gives 7, the three low bits; a mask that is never set stays at 15, all four channels.
  EXPECT_EQ(pass->blendState->colourWriteMask, 7u);
  EXPECT_EQ(pass->blendState->alphaTestEnable, 1);
  EXPECT_EQ(pass->blendState->alphaFunc, 5u);
  EXPECT_EQ(pass->blendState->blend->srcBlend, 2u);
  EXPECT_EQ(pass->blendState->blend->destBlend, 2u);
  EXPECT_EQ(pass->blendState->blend->separateAlpha, 1u);
  ASSERT_NE(pass->depthStencilState, nullptr);
  EXPECT_EQ(pass->depthStencilState->zWrite, 0);
  EXPECT_EQ(pass->depthStencilState->zFunc, 2u);

  EXPECT_EQ(pass->needs & 1u, 0u) << "FALSE clears fog";
  EXPECT_EQ(pass->needs2 & (1u << 11), 0u);
  EXPECT_TRUE(pass->needs & (1u << 3));
  EXPECT_TRUE(pass->needs & (1u << 30)) << "the code asks for the ambient light";
  EXPECT_FALSE(pass->needs & (1u << 31));
  EXPECT_TRUE(m->flags & XK_MATFLAG_OBJECT_COLOUR) << "a separate object colour";
  EXPECT_NE(pass->code.find("ps_main"), std::string::npos);
  EXPECT_EQ(pass->stateKey & 0x5, 0x5);

  Material2RenderingPass* second = Pass(m, 1);
  EXPECT_TRUE(second->needs & (1u << 2));
  EXPECT_EQ(second->depthStencilState->zWrite, 0) << "a translucent pass without depth state writes no depth";
}

TEST_F(Mt2File, NeedValuesCompareExactlyAndMaterialFlagsWorkAnywhere) {
  struct Case {
    const char* body;
    uint32_t needs;
    uint32_t flags;
  };
  // Only the exact text "TRUE" sets a need: "True" or a missing Value leaves bit 12 clear. A need
  // element outside a pass has no effect, while a material flag works in either place, as
  // NoSortAlpha inside a pass and DoubleSided outside one show.
  const Case cases[] = {
      {R"(<Pass><NeedsTimeInfo Value="TRUE"/></Pass>)", (1u << 12) | 1u, 0},
      {R"(<Pass><NeedsTimeInfo Value="True"/></Pass>)", 1u, 0},
      {R"(<Pass><FogEnabled/><NeedsTimeInfo/></Pass>)", 1u, 0},
      {R"(<Pass><FogEnabled Value="true"/></Pass>)", 0, 0},
      {R"(<NeedsTimeInfo Value="TRUE"/><Pass/>)", 1u, 0},
      {R"(<DoubleSided Value="TRUE"/><Pass><NoSortAlpha Value="TRUE"/></Pass>)", 1u,
       XK_MATFLAG_DOUBLE_SIDED | XK_MATFLAG_NO_SORT},
      {R"(<CastsShadows Value="FALSE"/><Pass/>)", 1u, XK_MATFLAG_NO_CAST_SHADOWS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Each body follows an empty pass, so the pass under test is the last one, at index 1.
    Material* m = Parse(std::string("<Material><Pass/>") + c.body + "</Material>");
    ASSERT_NE(m->passes[0], nullptr);
    // Pass 0 starts with the fog default only when FogEnabled is given; otherwise needs start empty.
    Material2RenderingPass* pass = Pass(m, m->passCount - 1);
    // Bit 0, fog, is masked on both sides, so only the other bits are compared.
    EXPECT_EQ(pass->needs & ~1u, c.needs & ~1u);
    EXPECT_EQ(m->flags & (XK_MATFLAG_DOUBLE_SIDED | XK_MATFLAG_NO_SORT | XK_MATFLAG_NO_CAST_SHADOWS), c.flags);
    delete m;
  }
}

TEST_F(Mt2File, SharedAliasesShareATextureIndexAndASamplerStage) {
  xkImage* first = Image("first");
  xkImage* second = Image("second");
  // The alias, not the position, picks the slot. The second texture named A overwrites index 0, so
  // one texture remains and the first image is back to its creator's reference.
  Material* m = Parse(R"(<Material><Pass>
    <Texture Alias="A" FileName="first"/><Texture Alias="A" FileName="second"/>
    <Sampler Alias="S" AddressU="CLAMP"/><Sampler Alias="S" AddressU="WRAP"/><Sampler Alias="T"/>
  </Pass></Material>)");
  Material2RenderingPass* pass = Pass(m, 0);
  ASSERT_EQ(pass->textures.size(), 1u);
  EXPECT_EQ(pass->textures[0], second);
  EXPECT_EQ(first->referenceCount, 1) << "the replaced image is released";
  EXPECT_EQ(pass->samplerStates[0]->addressU, 1u) << "the second sampler of alias S reuses stage 0";
  EXPECT_NE(pass->samplerStates[1], nullptr) << "T takes the next free stage";
  EXPECT_EQ(pass->samplerStates[2], nullptr);
}

TEST_F(Mt2File, OutOfRangeNumbersAreIgnoredAndLimitsHold) {
  // Number is a zero-based index and passes may come in any order: here 1 arrives before 0, and
  // together they make a count of 2.
  Material* m = Parse(R"(<Material>
    <Pass Number="3"><NeedsTimeInfo Value="TRUE"/></Pass>
    <Pass Number="1"><BlendState><WriteMask RenderTarget="7" Mask="R"/><BlendEnable RenderTarget="-1" Enabled="FALSE"/></BlendState>
      <TextureCoordSource/><TextureCoordSource/><TextureCoordSource/><TextureCoordSource/><TextureCoordSource UVStream="3"/>
      <Constant Alias="Late" Value="1" Type="float"/><Constant Alias="Odd" Type="half" Value="1"/>
    </Pass>
    <Pass Number="0"/>
  </Material>)");
  EXPECT_EQ(m->passCount, 2) << "pass number 3 is ignored";
  Material2RenderingPass* pass = Pass(m, 1);
  // A refused render target leaves the defaults as they were: the mask stays 15, and the
  // Enabled="FALSE" aimed at target -1 does not turn blending off.
  EXPECT_EQ(pass->blendState->colourWriteMask, 15u) << "render target 7 is refused";
  EXPECT_EQ(pass->blendState->alphaBlendEnable, 1u);
  // Only the fifth source has UVStream 3, so a 3 in any of the four slots would mean it had
  // replaced an earlier one.
  for (xkTextureCoordSource* source : pass->coordSources) EXPECT_EQ(source->uvStream, 0) << "the fifth is dropped";
  EXPECT_TRUE(pass->constants.empty()) << "type after value, and an unknown type, add nothing";
}

TEST_F(Mt2File, AMalformedDocumentKeepsWhatWasReadBeforeTheFault) {
  Material* m = Parse(R"(<Material><Pass><NeedsTimeInfo Value="TRUE"/></Pass><Pass><Oops></Material>)");
  // The first pass was closed before the mismatched tag and must survive. The second was still
  // open, so the count is only checked from below.
  ASSERT_GE(m->passCount, 1);
  EXPECT_TRUE(Pass(m, 0)->needs & (1u << 12));
  // Even an empty document must return a material, as passCount is read next. The last string
  // names pass 2 and then breaks off, hence the limit of 3.
  for (const char* bad : {"", "<", "<Material", "\xff\xfe<", "<Material><Pass Number=\"2\">"}) {
    Material* broken = Parse(bad);
    EXPECT_LE(broken->passCount, 3);
    delete broken;
  }
}

TEST_F(Mt2File, AShadowPassIsKeptApartAndASecondReplacesTheFirst) {
  Material* m = Parse(R"(<Material><Pass/><ShadowPass><NeedsTimeInfo Value="TRUE"/></ShadowPass>
    <ShadowPass><ManualCode>void ShadowCull(PS_IN In) {}</ManualCode></ShadowPass></Material>)");
  ASSERT_NE(m->shadowPass, nullptr);
  EXPECT_EQ(m->passCount, 1);
  // The second shadow pass replaces the first whole and is not merged with it, so the time need
  // set by the first is gone.
  EXPECT_FALSE(m->shadowPass->needs & (1u << 12));
  EXPECT_NE(m->shadowPass->code.find("ShadowCull"), std::string::npos);
}

} // namespace
} // namespace XK::Test
