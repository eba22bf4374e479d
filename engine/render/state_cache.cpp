/*
 * Filters device state at two levels. Whole state objects are compared by pointer first; when one
 * differs, its fields go through word-by-word setters, which compare each value with the last one
 * recorded and call the device on a change. Shader constants take a similar path, but as blocks of
 * registers. The two levels must agree: a setter that changes single render states drops the
 * current object pointers, while the object appliers keep them. Everything lives in one global
 * Cache, which has to be released when the device loses its state.
 */
#include "engine/render/state_cache.h"

#include <array>
#include <cfloat>
#include <cstring>
#include <vector>

#include "engine/foundation/core/asserts.h"
#include "engine/images/image.h"
#include "engine/materials/shaders/shader_draw_state.h"
#include "engine/render/device_helpers.h"
#include "engine/render/pixel_shader_desc.h"
#include "engine/render/render_device.h"
#include "engine/render/render_targets.h"
#include "engine/render/shader_state.h"
#include "engine/render/state_objects.h"

namespace XK {
namespace {

// The value of a GpuSamplerState indexes the inner array directly, so this must stay above the
// largest one used.
constexpr uint32_t kSamplerWords = 15;
constexpr uint32_t kMinimumBones = 30;

// textures and samplerObjects are indexed by device stage, that is, after the stage base has been
// added. The three float vectors start empty, and an empty vector means that its shadow or window
// has not been made yet.
struct Cache {
  std::array<uint32_t, kGpuRenderStateCount> renderStates;
  std::array<std::array<uint32_t, kSamplerWords>, kStageCount> samplers;
  std::array<GpuTexture, kStageCount> textures{};
  std::array<const xkSamplerState*, kStageCount> samplerObjects{};
  const xkAlphaState* alpha = nullptr;
  const xkBlendState* blend = nullptr;
  const xkDepthStencilState* depthStencil = nullptr;
  GpuProgram pixelShader, vertexShader;
  int32_t declaration = -1;
  uint32_t fetch4 = 0;
  std::vector<float> vsShadow, psShadow;  // 4 floats per register
  std::vector<float> window;              // the global constant window
  Cache() {
    renderStates.fill(kStateUnknown);
    for (auto& s : samplers) s.fill(kStateUnknown);
  }
};

Cache g;
RenderOverrides g_overrides;
int32_t g_renderMode = 1;
StageBases g_bases;
StateCacheCounters g_counters;
uint8_t g_shadowReceiver = 0;

// FLT_MAX marks a register as unknown: ordinary constants differ from it, so their first upload is
// sent.
void FillUnknown(std::vector<float>& v) { std::fill(v.begin(), v.end(), FLT_MAX); }

// A current pointer claims that the device still holds all of that object's states. Once a single
// state is set directly the claim is void, and without this the next pass using the same object
// would skip it and keep the stray value. Sampler objects are tracked per stage and are not
// affected.
void ForgetObjects() { g.alpha = nullptr, g.blend = nullptr, g.depthStencil = nullptr; }

// The cached set without forgetting the state objects: the object appliers use it.
void SetState(GpuRenderState state, uint32_t value) {
  // The forcing comes before the comparison, so the cache records what the device was given, not
  // what was asked for. For example, a request for AlphaBlendEnable 1 is stored as 0, and
  // xk_RenderState_Get then returns 0. The requested value is not remembered for later.
  if (g_overrides.depthOnly) {
    if (state == GpuRenderState::AlphaBlendEnable) value = 0;
    if (state == GpuRenderState::ZWriteEnable) value = 1;
    if (state == GpuRenderState::ZFunc) value = uint32_t(GpuCompare::Less);
  }
  uint32_t& cached = g.renderStates[uint32_t(state)];
  if (cached == value) {
    ++g_counters.skipped;
    return;
  }
  cached = value;
  ++g_counters.sent;
  if (IGpuDevice* d = xk_Render_Device()) d->SetRenderState(state, value);
}

// Neither index is checked here; callers must keep sampler below kStageCount.
void SetSampler(uint32_t sampler, GpuSamplerState type, uint32_t value) {
  uint32_t& cached = g.samplers[sampler][uint32_t(type)];
  if (cached == value) {
    ++g_counters.skipped;
    return;
  }
  cached = value;
  ++g_counters.sent;
  if (IGpuDevice* d = xk_Render_Device()) d->SetSamplerState(sampler, type, value);
}

// Compares count registers with the shadow; sends all of them when any differs.
template <class Send>
void SetCached(std::vector<float>& shadow, uint32_t first, const float* data, uint32_t count, Send send) {
  const size_t registers = shadow.size() / 4;
  // This also covers an empty shadow, and it keeps the subtraction below from wrapping around.
  if (first >= registers) return;
  // Registers past the end are dropped: with 256 registers, first 254 and count 4, only 254 and
  // 255 are compared and sent.
  if (count > registers - first) count = uint32_t(registers - first);
  float* at = shadow.data() + size_t(first) * 4;
  // The comparison is on bytes, 16 per register, so 0.0 and -0.0 count as different. A whole block
  // adds one to a counter, whatever its length.
  if (std::memcmp(at, data, size_t(count) * 16) == 0) {
    ++g_counters.skipped;
    return;
  }
  std::memcpy(at, data, size_t(count) * 16);
  ++g_counters.sent;
  if (IGpuDevice* d = xk_Render_Device()) send(d, first, data, count);
}

void EnsureShadow(std::vector<float>& shadow, uint32_t registers) {
  // The size is fixed by the first call. A different register limit takes effect only after the
  // vector has been cleared, as xk_Device_ReleaseStateObjects does.
  if (!shadow.empty()) return;
  shadow.resize(size_t(registers) * 4);
  FillUnknown(shadow);
}

}  // namespace

RenderOverrides& xk_RenderOverrides() { return g_overrides; }

int32_t& xk_RenderMode() { return g_renderMode; }
StageBases& xk_StageBases() { return g_bases; }
StateCacheCounters& xk_StateCache_Counters() { return g_counters; }
// The shader generators read these as the vertex render state and the pass output flags.
uint16_t& xk_ShaderStateWord() { return xk_VertexRenderState(); }
uint8_t& xk_ShaderFeatureByte() { return xk_PassOutputFlags(); }
uint8_t& xk_ShadowReceiverByte() { return g_shadowReceiver; }
uint32_t& xk_Fetch4Mask() { return g.fetch4; }
int32_t& xk_CurrentDeclarationIndex() { return g.declaration; }

void xk_RenderState_Set(GpuRenderState state, uint32_t value) {
  ForgetObjects();
  SetState(state, value);
}

uint32_t xk_RenderState_Get(GpuRenderState state) { return g.renderStates[uint32_t(state)]; }

void xk_SetDepthStates(uint32_t zEnable, uint32_t zWrite, uint32_t zFunc) {
  ForgetObjects();
  SetState(GpuRenderState::ZEnable, zEnable);
  SetState(GpuRenderState::ZWriteEnable, zWrite);
  SetState(GpuRenderState::ZFunc, zFunc);
}

void xk_SetBlendFunction(uint32_t source, uint32_t op, uint32_t destination) {
  // Leaving before ForgetObjects matters: nothing changes on the device, so the current objects
  // still describe it.
  if (op == 0x7FFFFFFF) return;
  ForgetObjects();
  SetState(GpuRenderState::SrcBlend, source);
  SetState(GpuRenderState::BlendOp, op);
  SetState(GpuRenderState::DestBlend, destination);
}

// Neither this nor the two appliers below record the object as current; xk_PassStates_Apply does
// that before calling them. The blend object that an alpha object points to is applied separately.
void xk_RenderState_ApplyAlphaTest(const xkAlphaState* a) {
  SetState(GpuRenderState::AlphaTestEnable, a->alphaTestEnable);
  SetState(GpuRenderState::AlphaFunc, a->alphaFunc);
  SetState(GpuRenderState::ColorWriteEnable, a->colourWriteMask);
  SetState(GpuRenderState::ColorWriteEnable1, a->colourWriteMasks123[0]);
  SetState(GpuRenderState::ColorWriteEnable2, a->colourWriteMasks123[1]);
  SetState(GpuRenderState::ColorWriteEnable3, a->colourWriteMasks123[2]);
  SetState(GpuRenderState::AlphaBlendEnable, a->alphaBlendEnable);
}

void xk_RenderState_ApplyBlend(const xkBlendState* b) {
  SetState(GpuRenderState::SrcBlend, b->srcBlend);
  SetState(GpuRenderState::BlendOp, b->blendOp);
  SetState(GpuRenderState::DestBlend, b->destBlend);
  SetState(GpuRenderState::SeparateAlphaBlendEnable, b->separateAlpha);
  // With blendOpAlpha -1 the alpha states copy the colour ones: source 5, operation 1 and
  // destination 6 give alpha 5, 1 and 6, whatever the alpha fields hold. They are set even when
  // separateAlpha is 0.
  const bool same = b->blendOpAlpha == -1;
  SetState(GpuRenderState::SrcBlendAlpha, same ? b->srcBlend : b->srcBlendAlpha);
  SetState(GpuRenderState::BlendOpAlpha, same ? b->blendOp : uint32_t(b->blendOpAlpha));
  SetState(GpuRenderState::DestBlendAlpha, same ? b->destBlend : b->destBlendAlpha);
}

void xk_RenderState_ApplyDepthStencil(const xkDepthStencilState* s) {
  SetState(GpuRenderState::ZEnable, s->zEnable);
  SetState(GpuRenderState::ZWriteEnable, s->zWrite);
  SetState(GpuRenderState::ZFunc, s->zFunc);
  SetState(GpuRenderState::StencilEnable, s->stencilEnable);
  SetState(GpuRenderState::StencilWriteMask, s->stencilWriteMask);
  SetState(GpuRenderState::StencilFail, s->stencilFail);
  SetState(GpuRenderState::StencilZFail, s->stencilZFail);
  SetState(GpuRenderState::StencilPass, s->stencilPass);
  SetState(GpuRenderState::StencilFunc, s->stencilFunc);
  SetState(GpuRenderState::CcwStencilFail, s->ccwFail);
  SetState(GpuRenderState::CcwStencilZFail, s->ccwZFail);
  SetState(GpuRenderState::CcwStencilPass, s->ccwPass);
  SetState(GpuRenderState::CcwStencilFunc, s->ccwFunc);
}

void xk_SamplerState_Apply(uint32_t sampler, const xkSamplerState* o) {
  // The sampler is a device index here; no stage base is added.
  XK_ASSERT(sampler < kStageCount);
  using S = GpuSamplerState;
  SetSampler(sampler, S::AddressU, o->addressU);
  SetSampler(sampler, S::AddressV, o->addressV);
  SetSampler(sampler, S::AddressW, o->addressW);
  SetSampler(sampler, S::BorderColor, o->borderArgb);
  SetSampler(sampler, S::MagFilter, o->magFilter);
  SetSampler(sampler, S::MinFilter, o->minFilter);
  SetSampler(sampler, S::MipFilter, o->mipFilter);
  uint32_t bias;
  // The device takes the float's bit pattern in a 32-bit word. A bias of 0.5 must arrive as
  // 0x3F000000, while a plain conversion to integer would make it 0.
  std::memcpy(&bias, &o->mipLodBias, 4);
  SetSampler(sampler, S::MipMapLodBias, bias);
  SetSampler(sampler, S::MaxMipLevel, o->maxMipLevel);
  SetSampler(sampler, S::MaxAnisotropy, o->maxAnisotropy);
}

void xk_SetSamplerState(uint32_t sampler, GpuSamplerState type, uint32_t value) {
  if (sampler + g_bases.sampler < kStageCount) g.samplerObjects[sampler + g_bases.sampler] = nullptr;
  if (sampler < kStageCount) SetSampler(sampler, type, value);
}

void xk_SetDeviceTextureCached(uint32_t stage, GpuTexture texture) {
  const uint32_t device = stage + g_bases.texture;
  // The limit applies to the sum: stage 3 with a base of 14 gives 17 and binds nothing.
  if (device >= kStageCount) return;
  if (!(g.textures[device] == texture)) {
    g.textures[device] = texture;
    ++g_counters.sent;
    if (IGpuDevice* d = xk_Render_Device()) d->SetTexture(device, texture);
  } else {
    ++g_counters.skipped;
  }
  // Runs even when the texture was already bound and the device call was skipped.
  xk_DepthTexture_FlushStage(device);
}

void xk_SetTextureCached(uint32_t stage, const xkImage* image) {
  xk_SetDeviceTextureCached(stage, image ? image->texture : GpuTexture{});
}

GpuTexture xk_BoundTexture(uint32_t deviceStage) {
  return deviceStage < kStageCount ? g.textures[deviceStage] : GpuTexture{};
}

// Applies a pass by comparing object pointers, then lets the word cache filter the fields of those
// that changed. A missing alpha or depth-stencil object leaves the device states as they are and
// only forgets the pointer, so the next pass that has one applies it again.
void xk_PassStates_Apply(const PassStates& pass) {
  for (uint32_t i = 0; i < pass.samplerCount && i < kStageCount; ++i) {
    const uint32_t sampler = i + g_bases.sampler;
    // A null entry leaves that stage's sampler as the previous pass set it.
    if (sampler >= kStageCount || !pass.samplers[i]) continue;
    if (g.samplerObjects[sampler] != pass.samplers[i]) {
      g.samplerObjects[sampler] = pass.samplers[i];
      xk_SamplerState_Apply(sampler, pass.samplers[i]);
    }
    xk_DepthTexture_FlushStage(sampler);
  }
  if (pass.alpha) {
    if (g.alpha != pass.alpha) {
      g.alpha = pass.alpha;
      xk_RenderState_ApplyAlphaTest(pass.alpha);
    }
    // Different alpha objects can share one blend object, so blend is compared on its own. An
    // alpha object must carry a blend, because the applier dereferences it.
    if (g.blend != pass.alpha->blend) {
      g.blend = pass.alpha->blend;
      xk_RenderState_ApplyBlend(pass.alpha->blend);
    }
    // The reference value belongs to the pass, not to the shared alpha object, so it must be set
    // even when the pointer has not changed.
    SetState(GpuRenderState::AlphaRef, pass.alphaRef);
  } else {
    g.alpha = nullptr;
  }
  if (pass.depthStencil) {
    if (g.depthStencil != pass.depthStencil) {
      g.depthStencil = pass.depthStencil;
      xk_RenderState_ApplyDepthStencil(pass.depthStencil);
    }
    SetState(GpuRenderState::StencilRef, 0);
  } else {
    g.depthStencil = nullptr;
  }
}

void xk_SetVertexShaderCached(GpuProgram program) {
  // Program changes are compared like the other states but appear in neither counter.
  if (g.vertexShader == program) return;
  g.vertexShader = program;
  if (IGpuDevice* d = xk_Render_Device()) d->SetVertexProgram(program);
}

void xk_SetPixelShader(GpuProgram program) {
  if (g.pixelShader == program) return;
  g.pixelShader = program;
  if (IGpuDevice* d = xk_Render_Device()) d->SetPixelProgram(program);
}

GpuProgram xk_CurrentPixelShader() { return g.pixelShader; }
GpuProgram xk_CurrentVertexShader() { return g.vertexShader; }

void xk_SetVSConstantsCached(uint32_t first, const float* data, uint32_t count) {
  EnsureShadow(g.vsShadow, xk_GetMaxVSConstants());
  SetCached(g.vsShadow, first, data, count,
            [](IGpuDevice* d, uint32_t f, const float* v, uint32_t n) { d->SetVertexConstants(f, v, n); });
}

void xk_SetPSConstantsCached(uint32_t first, const float* data, uint32_t count) {
  EnsureShadow(g.psShadow, xk_GetMaxPSConstants());
  SetCached(g.psShadow, first, data, count,
            [](IGpuDevice* d, uint32_t f, const float* v, uint32_t n) { d->SetPixelConstants(f, v, n); });
}

void xk_SetVSConstantsCopied(uint32_t first, const float* data, uint32_t count) {
  alignas(16) float copy[16];
  // The copy holds 16 floats, so the clamp keeps memcpy within it: a count of 6 copies 4
  // registers, and the last two are not sent.
  count = count > 4 ? 4 : count;
  std::memcpy(copy, data, size_t(count) * 16);
  xk_SetVSConstantsCached(first, copy, count);
}

void xk_SetGlobalVSConstant(uint32_t slot, const float value[4]) {
  if (g.window.empty()) return;
  SetCached(g.window, slot, value, 1,
            [](IGpuDevice* d, uint32_t f, const float* v, uint32_t n) { d->SetVertexConstants(f, v, n); });
}

// Makes the global window on the first call; a later call zeroes the existing one without resizing
// it. On failure the window stays empty, which turns xk_SetGlobalVSConstant into a no-op.
int xk_GlobalVSConstants_Init() {
  xk_ShaderFeatureByte() = 0;
  EnsureShadow(g.vsShadow, xk_GetMaxVSConstants());
  if (!g.window.empty()) {
    xk_GlobalVSConstants_Clear();
    return 0;
  }
  const int32_t maximum = xk_Render_Device() && (xk_DeviceCaps().vertexShaderVersion >> 8) ? int32_t(xk_GetMaxVSConstants()) : 255;
  const int32_t count = maximum - 8;
  // Each bone takes two registers. A maximum of 144 gives count 136 and (136 - 76) / 2 = 30 bones,
  // which just passes; 143 gives 29 and fails. The sums are signed, so a small maximum goes
  // negative instead of wrapping.
  if (count <= 0 || (count - 76) / 2 < int32_t(kMinimumBones)) return 21;
  xk_ShaderStateWord() = 0;
  g.window.assign(size_t(count) * 4, FLT_MAX);
  return 0;
}

void xk_GlobalVSConstants_Clear() { std::fill(g.window.begin(), g.window.end(), 0.0f); }
uint32_t xk_GlobalVSConstants_Count() { return uint32_t(g.window.size() / 4); }

void xk_RenderState_InvalidateCache() {
  for (auto& s : g.samplers) s.fill(kStateUnknown);
  g.renderStates.fill(kStateUnknown);
  FillUnknown(g.vsShadow);
  FillUnknown(g.psShadow);
  xk_DepthSurfaceCache_Release();
}

// Pointers, programs and textures have to go along with the words. If an object pointer survived a
// reset, xk_PassStates_Apply would take its states as still set and skip them.
void xk_StateCache_Release() {
  ForgetObjects();
  g.pixelShader = {};
  g.vertexShader = {};
  g.declaration = -1;
  g.textures.fill(GpuTexture{});
  g.samplerObjects.fill(nullptr);
  xk_RenderState_InvalidateCache();
  xk_Device_ReleaseBackBufferSurfaces();
}

void xk_Device_ReleaseStateObjects() {
  xk_PixelShaderDesc_ClearMaps();
  xk_StateCache_Release();
  // Clearing, unlike the refill just done by the release, empties the vectors, so the next use
  // allocates them again with the register limits of that time.
  g.window.clear();
  g.vsShadow.clear();
  g.psShadow.clear();
}

void xk_RenderState_CreateDefaults() {
  EnsureShadow(g.psShadow, xk_GetMaxPSConstants());
  // The results are dropped on purpose: the calls put both objects into the shared maps, where
  // later lookups find them.
  xk_SamplerState_Clamp();
  xk_SamplerState_Border();
}

}  // namespace XK
