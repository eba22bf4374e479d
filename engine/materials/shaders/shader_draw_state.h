#pragma once
// The draw state the renderer and the material pass set before a draw, and that the shader
// generators read: the vertex render-state word, the pass output flags and the vertex lights.
//
// Render lock held.

#include <cstdint>

namespace XK {

// Bytes of a light set's light key.
inline constexpr int kShaderLightKeySize = 28;

// The lights the vertex program lights per vertex: a count (0-4) and one kind byte per light
// (bits 0-2: 0 directional, 1 point with specular, 3 point diffuse-only; bit 3 specular).
struct xkVertexLights {
  int32_t count = 0;
  uint8_t kinds[8] = {};
};

// xk_VertexRenderState bits.
enum : uint16_t {
  XK_VRS_ALPHA_FROM_VERTEX = 0x1,
  XK_VRS_ALPHA_FROM_MATERIAL = 0x2,
  XK_VRS_COLOUR_FROM_VERTEX = 0x4,
  XK_VRS_COLOUR_FROM_MATERIAL = 0x8,
  XK_VRS_BILLBOARD = 0x10,
  XK_VRS_SKINNED = 0x20,
  XK_VRS_FAR_PLANE = 0x40,
  XK_VRS_STENCIL_EXTRUDE = 0x80,
  XK_VRS_STENCIL_FROM_POINT = 0x100,
  XK_VRS_CLIP_PLANE = 0x400,
  XK_VRS_MODE_PARTICLE = 0x800,
  XK_VRS_MODE_NO_POSITION = 0x1000,
};
// xk_PassOutputFlags bits.
enum : uint8_t {
  XK_PASS_ALPHA_FOG_ALLOWED = 0x10,
  XK_PASS_FOG_ALLOWED = 0x20,
  XK_PASS_NORMAL = 0x40,
  XK_PASS_DEPTH = 0x80,
};
// Per-light flag bits of the light key.
enum : uint8_t {
  XK_LIGHTKEY_TINT_SPLITS = 0x08,
  XK_LIGHTKEY_SPLIT = 0x10,
  XK_LIGHTKEY_RANGE = 0x20,
  XK_LIGHTKEY_GOBO = 0x40,
  XK_LIGHTKEY_SHADOW = 0x80,
};

// The draw state the renderer and the material pass set before a draw.
uint16_t& xk_VertexRenderState();
uint8_t& xk_PassOutputFlags();
xkVertexLights& xk_VertexLights();

}  // namespace XK
