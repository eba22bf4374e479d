#pragma once
// The rendering passes of a material: the common pass record, the emulated pass of a layered
// material and the authored pass of an XML material, with the coordinate sources and constants
// they carry.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/materials/shaders/pass_binding.h"
#include "engine/maths/types.h"
#include "engine/scene/lump.h"
#include "platform/gpu/gpu_types.h"

struct xkImage;

namespace XK {

struct xkAlphaState;
struct xkDepthStencilState;
struct xkSamplerState;

// The coordinate source of one texture slot of a pass.
struct xkTextureCoordSource {
  const xkM23* transform = nullptr;
  float scrollX = 0.0f;
  float scrollY = 0.0f;
  float flipSpeed = 0.0f;
  int32_t flipFrame = 0;
  uint8_t uvStream = 0;
  uint8_t columns = 1;
  uint8_t rows = 1;
  uint8_t sourceFlags = 0; // 1 flip by time, 2 frame chosen, 4 scrolling, 8 texture matrix needed
  uint8_t textureIndex = 255; // 255: the slot's own texture
};

// One constant of an XML pass.
struct xkPassConstant {
  int32_t index = 0;
  float value[4] = {};
  std::string alias;
  std::string type; // "float" ... "float4"
};

class RenderingPass : public ClearMemory {
public:
  static constexpr int kSamplerStages = 16;
  static constexpr int kCoordSources = 4;
  RenderingPass() = default;
  virtual ~RenderingPass();
  // A new pass of the same kind with the same fields (its own image references and sources).
  virtual RenderingPass* Clone() const = 0;

  xkLayerCoordSources coordKeys;
  uint32_t needs = 0;
  uint32_t needs2 = 0;
  xkTextureCoordSource* coordSources[kCoordSources] = {};
  std::vector<xkImage*> textures;
  std::vector<std::string> textureAliases;
  // Shared state objects; null for none.
  const xkSamplerState* samplerStates[kSamplerStages] = {};
  const xkAlphaState* blendState = nullptr;
  const xkDepthStencilState* depthStencilState = nullptr;
  uint32_t word = 0;

protected:
  RenderingPass(const RenderingPass& other);
  RenderingPass& operator=(const RenderingPass&) = delete;
};

// The saved fixed-function emulation state of one emulated pass: the pixel-stage header,
// operation words and layer bytes, and the vertex render-state word.
struct EmulationShaderState {
  uint32_t header = 0;
  uint32_t operations[8] = {};
  uint8_t layers[3] = {};
  uint16_t vertexRenderState = 0;
};

// Puts `image` at texture index `index` of the pass (one reference; the one there released).
void xk_RenderingPass_SetTexture(RenderingPass* pass, int index, xkImage* image);

class EmulationMaterialRenderingPass : public RenderingPass {
public:
  EmulationMaterialRenderingPass() = default;
  RenderingPass* Clone() const override;
  EmulationShaderState state;
};

class Material2RenderingPass : public RenderingPass {
public:
  Material2RenderingPass() = default;
  RenderingPass* Clone() const override;
  std::vector<xkPassConstant> constants;
  std::vector<std::string> samplerAliases;
  std::string code;
  uint16_t stateKey = 0;
};

} // namespace XK
