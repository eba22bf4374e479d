/*
 * Draws a polyline as flat blades that radiate from it, each blade a triangle strip between the
 * line and an offset edge. The builder first measures the distance along the points, then sets up
 * a cross-section frame at each point, and finally writes one dynamic buffer per blade and passes
 * it to the draw function. Drawing is immediate, and the draw function sets its device state on
 * each call, except the colour write mask, which the builder sets beforehand.
 */
#include "engine/render/draw2d/ribbon_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/images/image.h"
#include "engine/maths/scalar.h"
#include "engine/maths/vector.h"
#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/render/draw2d/blend_presets.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/fixed_programs.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

constexpr xkVertexFormat kRibbonFormat = 10244;  // position, colour, one coordinate set

struct RibbonVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(RibbonVertex) == 24);

// The four registers are the rows of the matrix, with the translation in the last, so positions
// are multiplied as row vectors.
constexpr const char* kRibbonProgramText =
    "float4 M0 : register(c11);\nfloat4 M1 : register(c12);\nfloat4 M2 : register(c13);\nfloat4 M3 : register(c14);\n"
    "struct VS_IN\n{\n\tfloat3 Pos : POSITION;\n\tfloat4 Col : COLOR0;\n\tfloat2 UV0 : TEXCOORD0;\n};\n"
    "struct VS_OUT\n{\n\tfloat4 Pos : POSITION;\n\tfloat4 Col : COLOR0;\n\tfloat2 UV0 : TEXCOORD0;\n};\n"
    "VS_OUT vs_main( VS_IN In )\n{\n\tVS_OUT Out;\n"
    "\tOut.Pos = In.Pos.x * M0 + In.Pos.y * M1 + In.Pos.z * M2 + M3;\n"
    "\tOut.Col = In.Col;\n\tOut.UV0 = In.UV0;\n\treturn Out;\n}\n";

xkV3 At(const RibbonPoint& p) { return {p.x, p.y, p.z}; }

// Coincident points give a zero vector instead of a failed normalisation; at inner points the
// averaging of directions then falls back on the other segment.
xkV3 Direction(const RibbonPoint& from, const RibbonPoint& to) {
  xkV3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  if (xk_V3_LengthSquared(d) > 0.0f) xk_V3_Normalise(&d);
  return d;
}

// One point of the line with its blades' offset points.
struct RibbonFrame {
  std::array<xkV3, kRibbonMaxBlades> offsets;
  float v;
};

}  // namespace

// Points beyond kRibbonMaxPoints are cut off, and fewer than two points draw nothing and return 0.
// A failed buffer returns -1, with the blades before it already drawn.
int xk_BuildRibbonMesh(const xkM44& matrix, const RibbonPoint* points, int32_t count, float radius, xkImage* texture,
                       int32_t blend, int32_t blades, float vOffset, float startAngle, float twist) {
  count = std::min(count, kRibbonMaxPoints);
  if (!points || count < 2) return 0;
  // -1 selects 8 blades and 0 selects 3; other values are clamped, so -5 gives 1. The 8 bypasses
  // the clamp, so kRibbonMaxBlades must not fall below it.
  blades = blades == -1 ? 8 : (blades == 0 ? 3 : std::clamp(blades, 1, kRibbonMaxBlades));
  // A negative radius means that each point's own width is used, with this factor of 1. Otherwise
  // the radius applies to all points and their widths are ignored.
  const float crossRadius = radius < 0.0f ? 1.0f : radius;

  // Running length up to each point. For (0,0,0), (3,4,0) and (3,4,5) it holds 0, 5 and 10, which
  // later gives v offsets of 0, 0.5 and 1.
  std::vector<float> travelled(size_t(count), 0.0f);
  for (int32_t i = 1; i < count; ++i) {
    const xkV3 a = At(points[i - 1]), b = At(points[i]);
    travelled[size_t(i)] = travelled[size_t(i - 1)] + xk_V3_Length({b.x - a.x, b.y - a.y, b.z - a.z});
  }
  const float total = travelled.back();

  std::vector<RibbonFrame> frames(static_cast<size_t>(count));
  xkV3 previous{1, 0, 0};
  float turn = startAngle;
  for (int32_t i = 0; i < count; ++i) {
    // The last point has no outgoing segment and reuses the incoming direction.
    const xkV3 outgoing = i + 1 < count ? Direction(points[i], points[i + 1]) : previous;
    xkV3 tangent = outgoing;
    if (i > 0) {
      // Averaging both directions mitres the joint, so neighbouring segments share one
      // cross-section. When the line doubles straight back the sum is zero, and the x axis stands
      // in.
      tangent = {previous.x + outgoing.x, previous.y + outgoing.y, previous.z + outgoing.z};
      if (xk_V3_LengthSquared(tangent) > 0.0f) xk_V3_Normalise(&tangent);
      else tangent = {1, 0, 0};
      // The twist is in degrees per unit of length: a twist of 18 over a segment of 5 turns the
      // blades by 90.
      turn += twist * (travelled[size_t(i)] - travelled[size_t(i - 1)]);
    }
    previous = outgoing;
    // The reference axis is switched before it can become parallel to the tangent, where the cross
    // product would vanish. Its signs keep the side vector the same for every direction in the xy
    // plane, so the blades do not flip as such a line turns.
    const xkV3 reference = tangent.x > 0.707f    ? xkV3{0, -1, 0}
                           : tangent.x < -0.707f ? xkV3{0, 1, 0}
                                                 : xkV3{tangent.y >= 0.0f ? 1.0f : -1.0f, 0, 0};
    xkV3 side, up;
    xk_V3_Cross(&side, tangent, reference);
    xk_V3_Normalise(&side);
    // Needs no normalising, as side and tangent are perpendicular unit vectors.
    xk_V3_Cross(&up, side, tangent);
    const float scale = crossRadius * (radius < 0.0f ? points[i].width : 1.0f);
    RibbonFrame& f = frames[size_t(i)];
    for (int32_t b = 0; b < blades; ++b) {
      // Spaces the blades evenly over the full circle: three blades stand at 0, 120 and 240
      // degrees from the current turn.
      const float a = turn + float(b) * 360.0f / float(blades);
      const float c = xk_CosDeg(a) * scale, s = xk_SinDeg(a) * scale;
      f.offsets[size_t(b)] = {points[i].x + side.x * c + up.x * s, points[i].y + side.y * c + up.y * s,
                              points[i].z + side.z * c + up.z * s};
    }
    f.v = texture && total > 0.0f ? vOffset + travelled[size_t(i)] / total : vOffset;
  }

  xk_RenderState_Set(GpuRenderState::ColorWriteEnable, blend ? 0xF : 0x7);
  // Blades are flat and seen from both sides, so culling is off. Blended blades skip depth writes,
  // so that they don't hide one another where they meet along the line.
  const uint32_t flags = kRibbonTwoSided | (blend ? kRibbonNoDepthWrite : 0);
  for (int32_t b = 0; b < blades; ++b) {
    int32_t first = 0;
    xkDynamicVB* buffer = xk_DynamicVB_Acquire(kRibbonFormat, 2 * count, &first);
    if (!buffer) return -1;
    if (auto* out = static_cast<RibbonVertex*>(buffer->data)) {
      for (int32_t i = 0; i < count; ++i) {
        const RibbonFrame& f = frames[size_t(i)];
        const xkV3& o = f.offsets[size_t(b)];
        // Vertices alternate between the line (u 0) and the blade's outer edge (u 1), the order a
        // strip needs. Five points give 10 vertices and 8 triangles.
        out[2 * i] = {points[i].x, points[i].y, points[i].z, points[i].colour, 0.0f, f.v};
        out[2 * i + 1] = {o.x, o.y, o.z, points[i].colour, 1.0f, f.v};
      }
    }
    xk_DynamicVB_Unlock(buffer);
    xk_DrawRibbonMesh(matrix, buffer, uint32_t(2 * count - 2), texture, blend, flags);
  }
  return 0;
}

// The buffer must be unlocked before this call, and the matrix must take the points' space all the
// way to clip space.
void xk_DrawRibbonMesh(const xkM44& matrix, xkDynamicVB* buffer, uint32_t triangles, xkImage* texture,
                       int32_t blendMode, uint32_t flags) {
  xk_SetSamplerState(0, GpuSamplerState::AddressU, uint32_t(GpuAddress::Wrap));
  // Wrapping lets v run past 1, so a changing vOffset can slide the texture along the line.
  xk_SetSamplerState(0, GpuSamplerState::AddressV, uint32_t(GpuAddress::Wrap));
  xk_SetSamplerState(0, GpuSamplerState::MinFilter, uint32_t(GpuFilter::Linear));
  xk_SetSamplerState(0, GpuSamplerState::MagFilter, uint32_t(GpuFilter::Linear));
  xk_RenderState_Set(GpuRenderState::AlphaBlendEnable, xk_RenderOverrides().depthOnly ? 0 : 1);
  xk_RenderState_Set(GpuRenderState::AlphaTestEnable, 1);
  xk_RenderState_Set(GpuRenderState::AlphaFunc, uint32_t(GpuCompare::Greater));
  xk_RenderState_Set(GpuRenderState::AlphaRef, 1);
  xk_RenderState_Set(GpuRenderState::FillMode, uint32_t(GpuFill::Solid));
  xk_SetDepthStates(1, (flags & kRibbonNoDepthWrite) ? 0 : 1, uint32_t(GpuCompare::LessEqual));
  xk_RenderState_Set(GpuRenderState::CullMode,
                     uint32_t((flags & kRibbonTwoSided) ? GpuCull::None : GpuCull::CounterClockwise));
  xk_SetVertexShaderCached(xk_FixedProgram_Get(kRibbonProgramText, true));
  const BlendPreset& preset = xk_RenderState_Preset(blendMode);
  xk_SetBlendFunction(preset.source, preset.op, preset.destination);
  xk_SetTextureCached(0, texture);
  xk_SetVSConstantsCached(kVsWorldViewProjection, &matrix.m[0][0], 4);
  xk_SetBuiltInPixelShader(texture ? XK_PS_TEXTURE_COLOUR : XK_PS_COLOUR);
  xk_DynamicVB_Draw(buffer, GpuPrimitive::TriangleStrip, triangles, xk_CurrentPixelShader());
  xk_SetTextureCached(0, nullptr);
}

}  // namespace XK
