/*
 * Holds the per-draw state as single globals handed out by reference, so a write through an
 * accessor is seen by every later reader, and answers key queries from the caller's arguments
 * alone.
 */
#include "engine/materials/shaders/shader_key.h"

#include "engine/materials/shaders/pixel_state.h"

namespace XK {
namespace {

uint16_t g_vertexRenderState = 0;
uint8_t g_passOutputFlags = 0;
xkVertexLights g_vertexLights;
xkPixelState g_pixelState;

}  // namespace

uint16_t& xk_VertexRenderState() { return g_vertexRenderState; }
uint8_t& xk_PassOutputFlags() { return g_passOutputFlags; }
xkVertexLights& xk_VertexLights() { return g_vertexLights; }
xkPixelState& xk_PixelState() { return g_pixelState; }

bool xk_ShaderKey_PerPixelLighting(const xkShaderKey& key) {
  // Low bits 11, 13-19 and 24-31, or bits 36 and 39 of the whole key; one is enough.
  return (key.low & 0xFF0FE800u) != 0 || (key.high & 0x90u) != 0;
}

bool xk_ShaderKey_FogActive(const xkShaderKey& key, uint8_t passFlags) {
  return key.Has(XK_KEY_FOG_WANTED) && (passFlags & XK_PASS_FOG_ALLOWED);
}

bool xk_ShaderKey_AlphaFogActive(const xkShaderKey& key, uint8_t passFlags) {
  return key.Has(XK_KEY_ALPHA_FOG_WANTED) && (passFlags & XK_PASS_ALPHA_FOG_ALLOWED);
}

}  // namespace XK
