#pragma once
// The generated vertex programs: one HLSL text per combination of vertex format, shader key,
// light set, layer coordinate sources and the draw state (xk_VertexRenderState,
// xk_PassOutputFlags, xk_VertexLights), compiled through the source-hash cache.
//
// Render lock held.

#include <cstdint>
#include <string>

#include "engine/materials/shaders/shader_key.h"
#include "platform/gpu/gpu_types.h"

namespace XK {

struct LightSet;

// R: the device's vertex constants (255 without vertex programs) less 8, never below 0.
uint32_t xk_Shader_ManagedRegisterCount();

// The text of the program for the current draw state; the profile name goes into its header.
void xk_VertexShader_GenerateText(uint32_t format, const xkShaderKey& key, const LightSet* lightSet,
                                  const xkLayerCoordSources& sources, std::string* text);
// The compiled program, or none when the text does not compile.
GpuProgram xk_VertexShader_Generate(uint32_t format, const xkShaderKey& key, const LightSet* lightSet,
                                    const xkLayerCoordSources& sources);

// c0 = (0, 0.5, 2, 1), c1 = (0.7, 0, 1, 1/32767), c2 = (255.0001, 1, 1/2048, 5),
// c3 = (2 / width, 2 / height, -0.5, 1) of the render size, through the managed-register setter.
void xk_SetUtilityShaderConstants();

}  // namespace XK
