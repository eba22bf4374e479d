// The compile-all set: vertex formats x key groups x light sets x pass flags, each with the draw
// state and pixel state a pass of that kind sets. Shared by the compile-all test and benchmark.
#pragma once

#include <string>
#include <vector>

#include "engine/materials/shaders/pixel_state.h"
#include "engine/materials/shaders/shader_key.h"
#include "engine/materials/shaders/tests/shader_test_lights.h"
#include "platform/gpu/gpu_types.h"

namespace XK::Test {

struct ShaderCombination {
  uint32_t format;
  const char* group;
  xkShaderKey key;  // before the expansion for lighting
  xkLayerCoordSources sources;
  int lights;  // TestLightSets::Which
  uint8_t passFlags;
  uint16_t renderState;
  xkPixelState pixel;
  bool brokenPixel;  // a normal pass: the pixel text names an output no structure declares
};

struct CompiledCombination {
  ShaderCombination combination;
  int vertexIndex;
  GpuProgram vertex;
  GpuProgram pixel;
};

std::vector<ShaderCombination> xk_ShaderCombinations_Enumerate();
std::string xk_ShaderCombination_Name(const ShaderCombination& c);
// Sets the draw state, expands the key and makes both programs through the table and caches.
CompiledCombination xk_ShaderCombination_Compile(const ShaderCombination& c, const LightSet* lights);

}  // namespace XK::Test
