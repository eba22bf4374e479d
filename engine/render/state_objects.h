#pragma once
// Shared, immutable device state objects: blend, depth-stencil, sampler and alpha. Each is
// found by a key over its descriptor (FNV-1 32-bit, or the packed blend key) and lives until
// the program ends, so two descriptors with the same key share one object and applying it
// twice costs one pointer comparison (state_cache.h).
//
// Render lock held; any thread that holds it.

#include <cstdint>

namespace XK {

// Colour and alpha blending; blendOpAlpha -1 means "as the colour".
struct xkBlendDesc {
  uint32_t srcBlend, destBlend, blendOp;
  uint32_t srcBlendAlpha, destBlendAlpha;
  int32_t blendOpAlpha;
  uint32_t separateAlpha;
};
struct xkBlendState : xkBlendDesc {};

// Words in order: z enable, z func, z write (1 = on), stencil enable, stencil write mask,
// (unused), stencil fail, z fail, pass, func, then the counter-clockwise fail, z fail, pass, func.
struct xkDepthStencilDesc {
  uint32_t words[14];
};
struct xkDepthStencilState {
  uint8_t zEnable;
  uint32_t zFunc;
  uint8_t zWrite;
  uint8_t stencilEnable;
  uint32_t stencilWriteMask, stencilFail, stencilZFail, stencilPass, stencilFunc;
  uint32_t ccwFail, ccwZFail, ccwPass, ccwFunc;
};

struct xkSamplerDesc {
  uint32_t addressU, addressV, addressW;
  uint32_t minFilter, magFilter, mipFilter;
  float mipLodBias;
  uint32_t maxAnisotropy;
  uint32_t furtherCount;
  float border[4];  // red, green, blue, alpha
  float maxMipLevel;
  float furtherFloat;
};
struct xkSamplerState {
  uint32_t borderArgb;
  uint32_t addressU, addressV, addressW;
  uint32_t minFilter, magFilter, mipFilter;
  float mipLodBias;
  uint32_t maxAnisotropy;
  uint32_t maxMipLevel;
};

// A blend descriptor, then the alpha test and write settings.
struct xkAlphaDesc {
  xkBlendDesc blend;
  uint32_t alphaTestEnable, alphaFunc, colourWriteMask, alphaBlendEnable;
  uint32_t reserved[3];  // zero; part of the key
};
struct xkAlphaState {
  const xkBlendState* blend;
  uint8_t alphaTestEnable;
  uint32_t alphaFunc;
  uint32_t colourWriteMask;
  uint32_t colourWriteMasks123[3];  // targets 1 to 3: the program draws to one target, so all channels
  uint8_t alphaBlendEnable;
};

// Shared objects; null only when memory runs out.
const xkBlendState* xk_BlendState_Get(const xkBlendDesc& desc);
const xkDepthStencilState* xk_DepthStencilState_Get(const xkDepthStencilDesc& desc);
const xkSamplerState* xk_SamplerState_Get(const xkSamplerDesc& desc);
const xkAlphaState* xk_AlphaState_Get(const xkAlphaDesc& desc);
// The names the material and scene code use for the same shared objects.
inline const xkAlphaState* xk_StateObject_GetBlend(const xkAlphaDesc& desc) { return xk_AlphaState_Get(desc); }
inline const xkDepthStencilState* xk_StateObject_GetDepthStencil(const xkDepthStencilDesc& desc) {
  return xk_DepthStencilState_Get(desc);
}
inline const xkSamplerState* xk_StateObject_GetSamplerState(const xkSamplerDesc& desc) {
  return xk_SamplerState_Get(desc);
}
inline const xkBlendState* xk_StateObject_GetSampler(const xkBlendDesc& desc) { return xk_BlendState_Get(desc); }

// The 32-bit key of a blend descriptor (values without a code count as 0).
uint32_t xk_BlendState_Key(const xkBlendDesc& desc);
// Each component clamped to at most 1, times 255, truncated; alpha in the top byte.
uint32_t xk_FloatColour_ToARGB(const float rgba[4]);
// Wrap addressing, linear filters, bias 0, anisotropy 1, count 8, white border, no mip limit.
void xk_SamplerDesc_SetDefaults(xkSamplerDesc* desc);

// The default sampler objects, made by xk_RenderState_CreateDefaults (state_cache.h).
const xkSamplerState* xk_SamplerState_Clamp();
const xkSamplerState* xk_SamplerState_Border();

// Number of objects of each kind (tests, statistics).
struct StateObjectCounts {
  uint32_t blend, depthStencil, sampler, alpha;
};
StateObjectCounts xk_StateObjects_Count();

}  // namespace XK
