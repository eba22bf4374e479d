// The glow's copy, blur passes and composite.
#include "engine/render/postfx/glow_pass.h"

#include "engine/foundation/system/render_lock.h"
#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/materials/shaders/screen_shaders.h"
#include "engine/render/device_helpers.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw_layer.h"
#include "engine/render/fixed_programs.h"
#include "engine/render/glow_setup.h"
#include "engine/render/render_targets.h"
#include "engine/render/render_to_texture.h"
#include "engine/render/state_cache.h"
#include "engine/scene/world.h"

#include <span>

namespace XK {
namespace {

constexpr uint32_t kColourWithoutAlpha = 7;
constexpr int kCompositeDraws = 3;
constexpr uint32_t kBlitFormat = 0x2001;

// The composite's three adds in one draw: the three clamped adds of the blur in the tint reach
// the same sum (each is at most 1, and the back buffer saturates), for a third of the fill work.
constexpr const char* kTripleCompositeText =
    "sampler2D ColorTexture : register(s0);\n"
    "struct PS_IN\n{\n\tfloat4 Col : COLOR0;\n\tfloat2 UV : TEXCOORD0;\n};\n\n"
    "float4 ps_main( PS_IN In ) : COLOR\n{\n\treturn tex2D( ColorTexture, In.UV ) * In.Col * 3.0f;\n}\n";

// The tap weights (they add up to 1) and the constant of zero and ones, each in all four lanes.
constexpr float kPixelConstants[9][4] = {
    {0.0625f, 0.0625f, 0.0625f, 0.0625f}, {0.0625f, 0.0625f, 0.0625f, 0.0625f}, {0.125f, 0.125f, 0.125f, 0.125f},
    {0.25f, 0.25f, 0.25f, 0.25f},         {0.25f, 0.25f, 0.25f, 0.25f},         {0.125f, 0.125f, 0.125f, 0.125f},
    {0.0625f, 0.0625f, 0.0625f, 0.0625f}, {0.0625f, 0.0625f, 0.0625f, 0.0625f}, {0.0f, 1.0f, 1.0f, 1.0f}};

// Source to destination and the pass's switches: half-size tap quads, masked filter, vertical.
// The back buffer is scaled into the half-size texture as it is copied (each texel the mean of
// four screen pixels); every pass then draws into one of the two quarter-size textures.
struct BlurPass {
  int source, destination;
  bool halfSize;
  int shaderChoice, direction;
};
enum : int { kHalf = -1, kWorkA = 0, kWorkB = 1 };
constexpr BlurPass kPasses[4] = {
    {kHalf, kWorkB, true, 1, 0}, {kWorkB, kWorkA, false, 0, 1}, {kWorkA, kWorkB, true, 0, 1}, {kWorkB, kWorkA, false, 0, 1}};
constexpr int kBlurred = kWorkA;
constexpr int kMergedVerticalQuad = 4;

GlowKeptTargets g_kept;

void ReleaseKept() {
  RenderLockScope lock;
  g_kept = {};
}

GpuTexture Texture(const ScreenTargets& screen, int which) {
  return which == kHalf ? screen.half : screen.quarter[which];
}

}  // namespace

void xk_Glow_Render() {
  xk_RenderState_Set(GpuRenderState::ColorWriteEnable, kColourWithoutAlpha);
  g_kept = {xk_CurrentColourTarget(), xk_CurrentDepthTarget()};
  const ScreenTargets& screen = xk_ScreenTargets();
  if (!xk_CopyRenderTargetToSurface(screen.halfLevel)) {
    ReleaseKept();
    return;
  }
  xk_SetPSConstantsCached(0, &kPixelConstants[0][0], 9);
  // Each pass draws straight into its destination's top level: no copy between passes. The three
  // vertical passes are one where their merged taps hold the same blur (glow_setup.h): every pass
  // waits for the rasteriser to finish the one before, and on a software rasteriser that wait,
  // not the few pixels, is a small pass's cost.
  const bool merged = xk_Glow_HasMergedVerticalPass();
  for (const BlurPass& pass : merged ? std::span(kPasses, 1) : std::span(kPasses))
    xk_RenderToTexturePass(screen.quarterLevel[pass.destination], Texture(screen, pass.source),
                           Texture(screen, pass.destination), pass.halfSize, pass.shaderChoice, pass.direction);
  if (merged)
    xk_RenderToTextureQuadPass(screen.quarterLevel[kWorkA], screen.quarter[kWorkB], screen.quarter[kWorkA],
                               kMergedVerticalQuad, 0);
  xk_Glow_Composite(screen.quarter[kBlurred]);
  xk_SetRenderTargets(g_kept.colour, g_kept.depth);
  ReleaseKept();
  if (xk_BoundTexture(0).id) xk_SetDeviceTextureCached(0, {});
  xk_DepthTexture_FlushStage(0);
}

void xk_Glow_Composite(GpuTexture texture) {
  xk_SetRenderTargets({}, {});
  xk_TextureStage_Reset(0);
  xk_RenderState_Reset2D();
  xk_RenderState_Set(GpuRenderState::AlphaBlendEnable, xk_RenderOverrides().depthOnly ? 0 : 1);
  xk_RenderState_Set(GpuRenderState::SrcBlend, uint32_t(GpuBlend::One));
  xk_RenderState_Set(GpuRenderState::DestBlend, uint32_t(GpuBlend::One));
  xk_RenderState_Set(GpuRenderState::BlendOp, uint32_t(GpuBlendOp::Add));
  if (!(xk_BoundTexture(0) == texture)) xk_SetDeviceTextureCached(0, texture);
  xk_DepthTexture_FlushStage(0);
  xk_ScreenFade_SetColourConstant(xk_Glow_Params().tint);
  // A device that cannot make the one-draw program adds the blur three times.
  const GpuProgram triple = xk_FixedProgram_Get(kTripleCompositeText, false);
  if (triple.id) xk_SetPixelShader(triple);
  else xk_SetBuiltInPixelShader(XK_PS_TEXTURE_COLOUR);
  xk_ScreenShaders_Select(false, kBlitFormat, -1);
  const int draws = triple.id ? 1 : kCompositeDraws;
  for (int i = 0; i < draws; ++i) xk_DrawFullScreenQuad(xk_ScreenTargets().quad);
  xk_DrawList_ExecuteOnce();
}

void xk_Glow_RenderIfEnabled() {
  if (xk_Glow_Wanted() && xk_World_AnyActive() && xk_RenderMode() == 1) xk_Glow_Render();
}

const GlowKeptTargets& xk_Glow_KeptTargets() { return g_kept; }

}  // namespace XK
