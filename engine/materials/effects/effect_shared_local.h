#pragma once
// The effect module's state, shared by its setters and the draw sequence.

#include <memory>

#include "engine/materials/effects/effect_shared.h"

namespace XK {

// Derived matrices, in the order of their computed flags.
enum class Derived : int { WorldView, WorldViewProjection, WorldInverse, WorldInverseTranspose, ViewInverse,
                           ViewProjection, ProjectionInverse, Count };

struct EffectModule {
  std::unique_ptr<GpuEffectPool> pool;
  std::unique_ptr<GpuEffect> shared;
  std::unique_ptr<IGpuEffectStates> states;
  GpuEffectHandle handles[kSharedParamCount] = {};
  std::vector<GpuEffectMacro> macros;
  xkM44 world{}, view{}, projection{}, shadow{};
  xkM44 derived[int(Derived::Count)]{};
  bool computed[int(Derived::Count)] = {};
  float modelEye[3] = {};
  uint32_t lightCount = 0;
  float lightColours[16] = {}, lightDirModel[16] = {}, lightDirWorld[16] = {};
  float gamma[4] = {}, random[4] = {}, fogValues[4] = {}, fogColour[4] = {};
  uint8_t fogEnabled = 0;
  float screenWidth = 0, screenHeight = 0, frameStep = 0, overallTime = 0;
  const xkImage* shadowImage = nullptr;
};

EffectModule& xk_Effect_Module();
// The shared effect and a parameter's handle, or null when either is missing.
GpuEffect* xk_Effect_SharedFor(SharedParam p, GpuEffectHandle* handle);
// The states effects send through the engine's caches.
std::unique_ptr<IGpuEffectStates> xk_Effect_CreateEngineStates();

}  // namespace XK
