// A small effect in the subset the effect layer reads: shared and own parameters, a sampler, an
// annotated technique of one pass and a depth technique.
#pragma once

namespace XK::Test {

inline constexpr const char kTestEffect[] = R"(// tint and texture
const shared float4x4 matWorldViewProjection : WorldViewProjection;
const shared float fOverallTime : Time;
float4 colTint <string UIName = "Tint"; float UIMin = 0.0;> = {1.0, 0.5, 0.25, 1.0};
float fScale = 2;
int iCount = 3;
bool bFlags[2] = {true, false};
float4 vecRows[3];
row_major float3x4 matRows;
texture texDiffuse;
sampler2D sampDiffuse = sampler_state { Texture = <texDiffuse>; MinFilter = Linear; MagFilter = Point; AddressU = Clamp; };
string strNote = "note";

struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };

VS_OUT vsmain(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
  VS_OUT o;
  o.pos = mul(pos, matWorldViewProjection);
  o.uv = uv;
  return o;
}

float4 psmain(float2 uv : TEXCOORD0) : COLOR0
{
  return tex2D(sampDiffuse, uv) * colTint;
}

technique PC_DX9 <string NeedsTangentFrame = "true";>
{
  pass p0
  {
    ZEnable = false;
    CullMode = None;
    AlphaBlendEnable = FALSE;
    SrcBlend = SrcAlpha;
    VertexShader = compile DEBUG_SAFE_VS_3_0 vsmain();
    PixelShader = compile ps_3_0 psmain();
  }
}

technique PC_DX9_DEPTH
{
  pass p0 { ZWriteEnable = true; VertexShader = compile vs_3_0 vsmain(); }
}
)";

}  // namespace XK::Test
