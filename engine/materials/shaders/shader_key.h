#pragma once
// The shader key, the layer coordinate sources and the key queries the shader generators share.
//
// xkShaderKey is a 64-bit feature set as two words (low = bits 0-31, high = bits 32-63); the
// vertex and pixel generators read the same key and the material pass forms it.
//
// Render lock held for the globals.

#include <cstdint>

#include "engine/materials/shaders/shader_draw_state.h"

namespace XK {

struct xkShaderKey {
  uint32_t low = 0;
  uint32_t high = 0;

  bool Has(int bit) const { return bit < 32 ? (low >> bit & 1) != 0 : (high >> (bit - 32) & 1) != 0; }
  void Set(int bit) { bit < 32 ? low |= 1u << bit : high |= 1u << (bit - 32); }
  // Bits 56-59: the shadow sampling method 1-4.
  uint32_t ShadowMethod() const { return high >> 24 & 0xF; }
  // Bits 60-63: texture layers whose coordinates pass from the vertex to the pixel program.
  uint32_t LayerCount() const { return high >> 28; }
  void SetLayerCount(uint32_t n) { high = (high & 0x0FFFFFFFu) | n << 28; }
  bool operator==(const xkShaderKey&) const = default;
};

// Named key bits (the others are used by number where the generators read them).
enum ShaderKeyBit : int {
  XK_KEY_FOG_ACTIVE = 0,
  XK_KEY_ALPHA_FOG_ACTIVE = 1,
  XK_KEY_VERTEX_COLOUR = 3,
  XK_KEY_PIXEL_NORMAL = 4,
  XK_KEY_WORLD_POSITION = 5,
  XK_KEY_SCREEN_POSITION = 6,
  XK_KEY_REFLECTION_MAP = 8,
  XK_KEY_EYE_POSITION = 9,
  XK_KEY_SHADOW_FUNCTIONS = 11,
  XK_KEY_TIME = 12,
  XK_KEY_VERTEX_DIFFUSE = 13,
  XK_KEY_VERTEX_SPECULAR = 14,
  XK_KEY_PIXEL_DIFFUSE = 15,
  XK_KEY_PIXEL_SPECULAR = 16,
  XK_KEY_NORMALS = 20,
  XK_KEY_TANGENT_FRAME = 21,
  XK_KEY_RECEIVES_SHADOWS = 24,
  XK_KEY_NAMED_CONSTANTS = 41,
  XK_KEY_ALPHA_FOG_WANTED = 42,
  XK_KEY_FOG_WANTED = 43,
  XK_KEY_VIEW_POSITION = 45,
  XK_KEY_DEPTH_PAIR = 46,
};

// One byte per texture layer (layer i at byte i of the two words): bits 0-2 the coordinate
// source (0-3 a vertex set, 4 sphere reflection, 5 camera-space position, 6 projection by the
// animation registers, 7 camera-space normal), bit 3 texture matrix, bit 4 flipbook, bit 5
// flipbook frame from vertex colour 1, bit 6 scrolling, bit 7 coordinates from vertex colour 1.
struct xkLayerCoordSources {
  uint32_t words[2] = {};
  uint8_t Layer(int i) const { return uint8_t(words[i >> 2] >> (8 * (i & 3))); }
  void SetLayer(int i, uint8_t b) {
    uint32_t& w = words[i >> 2];
    w = (w & ~(0xFFu << (8 * (i & 3)))) | uint32_t(b) << (8 * (i & 3));
  }
};

// Key queries shared by the generators.
// Low word AND 0xFF0FE800, or high word AND 0x90.
bool xk_ShaderKey_PerPixelLighting(const xkShaderKey& key);
bool xk_ShaderKey_FogActive(const xkShaderKey& key, uint8_t passFlags);       // bit 43 and pass bit 5
bool xk_ShaderKey_AlphaFogActive(const xkShaderKey& key, uint8_t passFlags);  // bit 42 and pass bit 4

}  // namespace XK
