// What an effect stores, read back for tests: the values its setters were given, in their
// order, and the textures bound to its texture parameters. The program never reads them back:
// the effect sends them to its stages.
#pragma once

#include <cstdint>

#include "platform/gpu/effect/effect.h"
#include "platform/gpu/effect/effect_impl_local.h"

namespace XK {

struct GpuEffectProbe {
  // The stored value as floats (ints and bools converted), in the order the setters take;
  // kGpuErrorInvalidCall for an unknown handle, a texture, sampler or string, or more values
  // than the parameter holds (fewer read the leading ones).
  static int GetFloatArray(const GpuEffect& effect, GpuEffectHandle parameter, float* values, uint32_t count) {
    const GpuEffectValue* v = effect.m->Value(parameter);
    if (!v || !xk_Effect_ValuesFit(v->desc, count)) return kGpuErrorInvalidCall;
    for (uint32_t i = 0; i < count; ++i) values[i] = v->registers[xk_Effect_ValueSlot(*v, i)];
    return kGpuOk;
  }
  static int GetTexture(const GpuEffect& effect, GpuEffectHandle parameter, GpuTexture* out) {
    const GpuEffectValue* v = effect.m->Value(parameter);
    if (!v || v->desc.type != GpuEffectParamType::Texture) return kGpuErrorInvalidCall;
    *out = v->texture;
    return kGpuOk;
  }
};

}  // namespace XK
