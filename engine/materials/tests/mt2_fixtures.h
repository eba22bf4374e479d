/*
 * Holds one XML document that the reader test checks value by value and the mutation test cuts
 * short and alters. A changed attribute here needs its expectation in the reader test changed too.
 */
#pragma once
// An XML material that uses every kind of element, shared by the reader and mutation tests.

namespace XK::Test {

// The reader matches names as spelled here, "Seperate" included. The call to GetAmbientLight is
// what sets a need bit from code text, and the second pass has no depth state so that the
// translucent default shows.
inline constexpr const char* kFullPass = R"(<Material><Version/>
<Substance Name="ROCK"/>
<Pass>
  <Texture Alias="Base" FileName="stone"/>
  <Texture Alias="Mask" FileName="mask"/>
  <Sampler Alias="BaseSampler" Type="2D" MinFilter="POINT" MagFilter="LINEAR" MipFilter="NONE" AddressU="CLAMP" AddressV="MIRROR"/>
  <Sampler Alias="MaskSampler" AddressU="BORDER"/>
  <TextureCoordSource UVStream="1" Scrolling="TRUE" ScrollX="0.5" ScrollY="-1" FramesX="4" UsageHintTextureIndex="1"/>
  <Constant Alias="Tint" Type="float3" Value="0.25 0.5 1"/>
  <Constant Alias="Gloss" Type="float" Value="8"/>
  <BlendState>
    <BlendMode ColSrcOption="ONE" ColDestOption="ONE" ColOperation="ADD" AlphaSrcOption="ZERO" AlphaDestOption="SRC1_ALPHA" SeperateAlpha="TRUE"/>
    <WriteMask Mask="RGB"/>
    <AlphaTestInfo Enabled="TRUE" ComparisonMode="GREATER"/>
  </BlendState>
  <DepthStencilState><Depth WriteMask="ZERO" TestEnable="TRUE" TestFunction="LESS"/></DepthStencilState>
  <FogEnabled Value="FALSE"/>
  <NeedsVertexColour Value="TRUE"/>
  <NeedsSeperateObjectColour Value="TRUE"/>
  <ManualCode>float4 ps_main(PS_IN In) : COLOR { return GetAmbientLight(In); }</ManualCode>
</Pass>
<Pass><Translucent Value="TRUE"/></Pass>
</Material>)";

} // namespace XK::Test
