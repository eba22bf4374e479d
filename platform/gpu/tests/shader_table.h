// Programs in the style the engine generates, shared by the translator and device tests.
#pragma once

#include <algorithm>
#include <cmath>

namespace XK::Test {

// One program for the translator. The members are plain pointers to string literals, which lets
// the whole table be constexpr.
struct ShaderCase {
  const char* name;
  // Must agree with the source's entry point: the vs_3_0 rows define vs_main and the ps_3_0 rows
  // ps_main.
  const char* profile;
  const char* source;
};

// The textured quad: a vertex program with register constants and mul, a pixel program with
// sampler2D and tex2D.
inline constexpr const char* kQuadVertex = R"(
float4x4 WorldViewProj : register(c11);
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
VS_OUT vs_main(float4 pos : POSITION, float2 uv : TEXCOORD0, float4 col : COLOR0)
{
  VS_OUT o;
  o.pos = mul(pos, WorldViewProj);
  o.uv = uv;
  o.col = col;
  return o;
}
)";

// Multiplying by the vertex colour means that opaque white, 0xFFFFFFFF, returns the texture
// unchanged. Inputs are matched to kQuadVertex's outputs by semantic, so their different order
// here does not matter.
inline constexpr const char* kQuadPixel = R"(
sampler2D Diffuse : register(s0);
float4 ps_main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
  return tex2D(Diffuse, uv) * col;
}
)";

// Rows differ in the language features they use. In skinning_quaternions a bone takes two
// registers, rotation then translation, so an index input of 1/255 gives int(1.5) * 2 = 2, and the
// 120 registers from c74 end at c193. In shadow_sampling s1 is declared before s0, so declaration
// order does not give the sampler number. In overlapping_registers two variables share c11, World
// fills c8 to c10 just below them, and one constant is named ps, like a profile prefix.
inline constexpr ShaderCase kShaderCases[] = {
    {"vertex_lighting", "vs_3_0", R"(
float4x4 WorldViewProj : register(c11);
float4 Ambient : register(c18);
float4 LightColour[4] : register(c30);
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; float4 spec : COLOR1; };
VS_OUT vs_main(float4 pos : POSITION, float3 n : NORMAL)
{
  VS_OUT o;
  o.pos = mul(pos, WorldViewProj);
  half4 sum = Ambient;
  for (int i = 0; i < 4; ++i) {
    float4 l = lit(dot(n, LightColour[i].xyz), dot(n, normalize(LightColour[i].xyz + float3(0, 0, 1))), 16.0);
    sum += l.y * LightColour[i] ;
    o.spec = l.z;
  }
  o.col = sum;
  return o;
}
)"},
    {"skinning_quaternions", "vs_3_0", R"(
float4x4 WorldViewProj : register(c11);
float4 BonePalette[120] : register(c74);
float3 Rotate(float4 q, float3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VS_OUT vs_main(float4 pos : POSITION, float4 idx : BLENDINDICES, float2 uv : TEXCOORD0)
{
  VS_OUT o;
  int b = int(idx.x * 255.0 + 0.5) * 2;
  float3 p = Rotate(BonePalette[b], pos.xyz) + BonePalette[b + 1].xyz;
  o.pos = mul(float4(p, 1.0), WorldViewProj);
  o.uv = uv;
  return o;
}
)"},
    {"fog", "vs_3_0", R"(
float4x4 WorldViewProj : register(c11);
const float4 FogParams : register(c24);
struct VS_OUT { float4 pos : POSITION; float fog : FOG; float4 col : COLOR0; };
VS_OUT vs_main(float4 pos : POSITION, float4 col : COLOR0)
{
  VS_OUT o;
  o.pos = mul(pos, WorldViewProj);
  o.fog = saturate((FogParams.y - o.pos.w) * FogParams.z);
  o.col = col;
  return o;
}
)"},
    {"fog_pixel", "ps_3_0", R"(
float4 FogColour : register(c0);
float4 ps_main(float fog : FOG, float4 col : COLOR0) : COLOR0
{
  return lerp(FogColour, col, fog);
}
)"},
    {"shadow_sampling", "ps_3_0", R"(
sampler2D ShadowMap : register(s1);
sampler2D Diffuse : register(s0);
float4 ShadowParams : register(c3);
float4 ps_main(float2 uv : TEXCOORD0, float4 shadowPos : TEXCOORD1) : COLOR0
{
  float depth = tex2D(ShadowMap, shadowPos.xy / shadowPos.w).r;
  float lightness = depth + ShadowParams.x < shadowPos.z / shadowPos.w ? ShadowParams.y : 1.0;
  return tex2D(Diffuse, uv) * lightness;
}
)"},
    {"point_sprites", "vs_3_0", R"(
float4x4 WorldViewProj : register(c11);
float4 SpriteSize : register(c20);
struct VS_OUT { float4 pos : POSITION; float size : PSIZE; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VS_OUT vs_main(float4 pos : POSITION, float4 col : COLOR0)
{
  VS_OUT o;
  o.pos = mul(pos, WorldViewProj);
  o.size = SpriteSize.x;
  o.col = col;
  o.uv = float2(0, 0);
  return o;
}
)"},
    {"vpos", "ps_3_0", R"(
float4 ScreenScale : register(c1);
float4 ps_main(float2 vpos : VPOS) : COLOR0
{
  return float4(vpos * ScreenScale.xy, 0, 1);
}
)"},
    {"overlapping_registers", "vs_3_0", R"(
row_major float4x4 WorldViewProj : register(c11);
float4 FirstRow : register(c11);
float4x3 World : register(c8);
float4 ps : register(c19);
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
VS_OUT vs_main(float4 pos : POSITION)
{
  VS_OUT o;
  o.pos = mul(pos, WorldViewProj);
  o.col = FirstRow + float4(mul(pos, World), 0) + ps;
  return o;
}
)"},
};

// CPU reference of the replaced lit(): (1, max(n.l, 0), n.l < 0 or n.h < 0 ? 0 : n.h^m, 1).
inline void LitReference(float nDotL, float nDotH, float m, float out[4]) {
  // The caller must supply room for four floats, as the compiler does not enforce an array
  // parameter's size. Only out[1] and out[2] depend on the input.
  out[0] = 1.0f;
  out[1] = std::max(nDotL, 0.0f);
  // Either negative cosine removes the highlight. A zero nDotH is settled without std::pow, which
  // would give infinity for a negative m; here m above 0 gives 0 and any other m gives 1.
  // Otherwise it is the plain power: nDotL = 0.5, nDotH = 0.5 and m = 2 give 0.25.
  out[2] = (nDotL < 0.0f || nDotH < 0.0f) ? 0.0f : (nDotH == 0.0f ? (m > 0.0f ? 0.0f : 1.0f) : std::pow(nDotH, m));
  out[3] = 1.0f;
}

}  // namespace XK::Test
