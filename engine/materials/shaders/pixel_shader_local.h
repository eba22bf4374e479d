#pragma once
// Helpers shared by the pixel generator's sections.

#include <string>

#include "engine/materials/shaders/light_key.h"
#include "engine/materials/shaders/pixel_shader.h"

namespace XK {

// Calls fn(k, light) for each light of the job's set with its number in the set.
template <class Fn>
void xk_PixelShaderJob_ForEachLight(const PixelShaderJob& j, Fn&& fn) {
  if (!j.lights) return;
  int k = 0;
  xk_LightKey_ForEach(*j.lights, [&](const KeyLight& l) { fn(k++, l); });
}

// The number of shadow maps a light's shadow samplers and coordinates cover.
int xk_PixelShader_SplitMaps(const KeyLight& light);

// The split-map functions, SampleShadowMap, GetShadowfactor and GetLightColour (key bit 11).
void xk_PixelShader_WriteShadowFunctions(const PixelShaderJob& job, std::string* text);

}  // namespace XK
