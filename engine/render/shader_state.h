#pragma once
// Engine-wide shader selection state that the draw layer, the render tasks and the shader
// system share: the 16-bit shader state word, the shader feature byte and the shadow-receiver
// byte. Render lock held.

#include <cstdint>

namespace XK {

enum : uint16_t {
  kShaderStateNoMaterialTint = 0x10,  // cleared before material passes
  kShaderStateSkinned = 0x20,
  kShaderStateClipPlane = 0x400,      // bit 0x4 of the high byte
};
enum : uint8_t {
  kShaderFeatureFogB = 0x10,
  kShaderFeatureFogA = 0x20,
  kShaderFeatureTargetRendering = 0x80,
};

uint16_t& xk_ShaderStateWord();
uint8_t& xk_ShaderFeatureByte();
uint8_t& xk_ShadowReceiverByte();

}  // namespace XK
