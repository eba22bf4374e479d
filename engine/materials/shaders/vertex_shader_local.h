#pragma once
// The vertex generator's working state: what one key asks for, worked out once, and the writers
// of the text's parts.

#include <cstdint>
#include <string>

#include "engine/materials/shaders/light_key.h"
#include "engine/materials/shaders/shader_key.h"

namespace XK {

struct VertexShaderJob {
  uint32_t format;
  xkShaderKey key;
  const LightSet* lights;
  xkLayerCoordSources sources;
  uint16_t renderState;
  uint8_t passFlags;
  xkVertexLights vertexLights;
  uint32_t managedRegisters;  // R: the bone list ends just below it

  bool depthPass, normalPass, fog, alphaFog, perPixel;
  bool normals, packedNormals, packedTexcoords;
  uint32_t normalKind, colours, bones, formatSets, inputSets, layers, vertexMode;
  bool needNormal;

  bool KeyHas(int bit) const { return key.Has(bit); }
  bool State(uint16_t bits) const { return (renderState & bits) != 0; }
};

// Fills the derived fields from the inputs.
void xk_VertexShaderJob_Derive(VertexShaderJob* job);
// Each light of the key that takes part in shadow or gobo projection, in key order.
bool xk_VertexShaderJob_LightProjects(const VertexShaderJob& job, uint8_t flags);
// How many shadow coordinates a projecting light writes (its split maps, or 1).
int xk_VertexShaderJob_ShadowCoordCount(const KeyLight& light);

void xk_VertexShader_WriteHeader(const VertexShaderJob& job, std::string* text);
void xk_VertexShader_WriteOutput(const VertexShaderJob& job, std::string* text);
void xk_VertexShader_WriteBody(const VertexShaderJob& job, std::string* text);

// Body blocks.
void xk_VertexShader_NormalBlock(const VertexShaderJob& job, std::string* text);
void xk_VertexShader_ParticleBlock(std::string* text);
void xk_VertexShader_SkinningBlock(const VertexShaderJob& job, std::string* text);
void xk_VertexShader_StencilBlock(const VertexShaderJob& job, std::string* text);
void xk_VertexShader_BillboardBlock(const VertexShaderJob& job, std::string* text);
void xk_VertexShader_LightingBlock(const VertexShaderJob& job, std::string* text);
void xk_VertexShader_UnlitBlock(const VertexShaderJob& job, bool alphaLines, std::string* text);
void xk_VertexShader_TexcoordBlock(const VertexShaderJob& job, int layer, std::string* text);
void xk_VertexShader_FogBlock(const VertexShaderJob& job, std::string* text);

}  // namespace XK
