/*
 * Turns state descriptors into shared objects, one map per kind. A getter reduces the descriptor
 * to a 32-bit key, returns the object already stored under it, or converts the descriptor into a
 * new one. Alpha objects build on blend objects, so their getter looks up the blend first. Nothing
 * is erased from the maps, which lets the state cache compare objects by pointer.
 */
#include "engine/render/state_objects.h"

#include <cfloat>
#include <map>
#include <memory>
#include <type_traits>

#include "engine/foundation/core/hash.h"

namespace XK {
namespace {

// Each object has its own allocation, so pointers handed out stay valid as the map grows.
template <class T>
using ObjectMap = std::map<uint32_t, std::unique_ptr<T>>;

ObjectMap<xkBlendState> g_blend;
ObjectMap<xkDepthStencilState> g_depthStencil;
ObjectMap<xkSamplerState> g_sampler;
ObjectMap<xkAlphaState> g_alpha;

// Hashes the raw bytes, so unused and reserved fields count too and callers must fill them
// consistently.
template <class D>
uint32_t Fnv(const D& desc) {
  static_assert(std::is_trivially_copyable_v<D>);
  return xk_Hash_Buffer(sizeof desc, &desc);
}

// Finds the object of a key or makes it with fill.
template <class T, class Fill>
const T* GetOrCreate(ObjectMap<T>& map, uint32_t key, Fill fill) {
  auto it = map.find(key);
  if (it != map.end()) return it->second.get();
  auto object = std::make_unique<T>();
  fill(*object);
  return map.emplace(key, std::move(object)).first->second.get();
}

// Packs the accepted blend values into 0 to 13, which fits the key's 5-bit fields; 14 becomes 12,
// and 12 itself becomes 0.
uint32_t BlendCode(uint32_t blend) {
  if (blend >= 1 && blend <= 11) return blend;
  if (blend == 14) return 12;
  if (blend == 15) return 13;
  return 0;
}

uint32_t OpCode(uint32_t op) { return op >= 1 && op <= 5 ? op : 0; }

}  // namespace

uint32_t xk_BlendState_Key(const xkBlendDesc& d) {
  // Source 5, destination 6 and operation 1, with the alpha fields 0 and blendOpAlpha -1, give 5 +
  // 192 + 1024 = 0x4C5; -1 has code 0.
  return BlendCode(d.srcBlend) | BlendCode(d.destBlend) << 5 | OpCode(d.blendOp) << 10 |
         BlendCode(d.srcBlendAlpha) << 13 | BlendCode(d.destBlendAlpha) << 18 |
         (OpCode(uint32_t(d.blendOpAlpha)) & 0xFF) << 23 | (d.separateAlpha & 1) << 31;
}

uint32_t xk_FloatColour_ToARGB(const float rgba[4]) {
  // Truncation turns 0.5 into 127, so red 1, green 0.5, blue 0 and alpha 1 give 0xFFFF7F00.
  auto byte = [](float c) { return uint32_t(int32_t((c > 1.0f ? 1.0f : c) * 255.0f)) & 0xFF; };
  return byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
}

void xk_SamplerDesc_SetDefaults(xkSamplerDesc* d) {
  *d = xkSamplerDesc{};
  d->addressU = d->addressV = d->addressW = 1;
  d->minFilter = d->magFilter = d->mipFilter = 2;
  d->mipLodBias = 0.0f;
  d->maxAnisotropy = 1;
  d->furtherCount = 8;
  d->border[0] = d->border[1] = d->border[2] = d->border[3] = 1.0f;
  d->maxMipLevel = -FLT_MAX;
  d->furtherFloat = FLT_MAX;
}

const xkBlendState* xk_BlendState_Get(const xkBlendDesc& desc) {
  return GetOrCreate(g_blend, xk_BlendState_Key(desc), [&](xkBlendState& o) { static_cast<xkBlendDesc&>(o) = desc; });
}

const xkDepthStencilState* xk_DepthStencilState_Get(const xkDepthStencilDesc& desc) {
  return GetOrCreate(g_depthStencil, Fnv(desc), [&](xkDepthStencilState& o) {
    // Word 5 is not copied but is still part of the key. Depth writes are on only for exactly 1.
    const uint32_t* w = desc.words;
    o = {uint8_t(w[0]), w[1], uint8_t(w[2] == 1 ? 1 : 0), uint8_t(w[3]), w[4], w[6], w[7], w[8], w[9],
         w[10], w[11], w[12], w[13]};
  });
}

const xkSamplerState* xk_SamplerState_Get(const xkSamplerDesc& desc) {
  return GetOrCreate(g_sampler, Fnv(desc), [&](xkSamplerState& o) {
    // The default of -FLT_MAX does not fit an int32_t, so values not above zero become 0 before
    // any conversion; 2.7 becomes 2.
    const int32_t maxMip = desc.maxMipLevel > 0.0f ? int32_t(desc.maxMipLevel) : 0;
    o = {xk_FloatColour_ToARGB(desc.border), desc.addressU, desc.addressV, desc.addressW, desc.minFilter,
         desc.magFilter, desc.mipFilter, desc.mipLodBias, desc.maxAnisotropy, uint32_t(maxMip)};
  });
}

const xkAlphaState* xk_AlphaState_Get(const xkAlphaDesc& desc) {
  const xkBlendState* blend = xk_BlendState_Get(desc.blend);
  return GetOrCreate(g_alpha, Fnv(desc), [&](xkAlphaState& o) {
    o = {blend, uint8_t(desc.alphaTestEnable), desc.alphaFunc, desc.colourWriteMask, {0xF, 0xF, 0xF},
         uint8_t(desc.alphaBlendEnable)};
  });
}

namespace {

xkSamplerDesc DefaultWith(uint32_t address) {
  xkSamplerDesc d;
  xk_SamplerDesc_SetDefaults(&d);
  // W keeps the default addressing.
  d.addressU = d.addressV = address;
  return d;
}

}  // namespace

const xkSamplerState* xk_SamplerState_Clamp() { return xk_SamplerState_Get(DefaultWith(3)); }

const xkSamplerState* xk_SamplerState_Border() {
  xkSamplerDesc d = DefaultWith(4);
  d.minFilter = d.magFilter = 1;
  return xk_SamplerState_Get(d);
}

StateObjectCounts xk_StateObjects_Count() {
  return {uint32_t(g_blend.size()), uint32_t(g_depthStencil.size()), uint32_t(g_sampler.size()),
          uint32_t(g_alpha.size())};
}

}  // namespace XK
