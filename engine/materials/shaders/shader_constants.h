#pragma once
// Implied shader-key bits, the pixel constant layout and the light constants of a pass.
//
// Render lock held.

#include <cstdint>
#include <string>

#include "engine/materials/shaders/shader_key.h"

namespace XK {

struct KeyLight;
struct LightSet;
struct xkPixelState;

// How the device samples shadow maps; decides the shadow method of key bits 56-59.
struct xkShadowCaps {
  bool hardwareCompare = false;  // method 1
  bool fetch4 = false;           // method 2
  bool depthTextures = false;    // method 3; none of the three: method 4
};

// Constant kinds of the pixel layout.
enum PixelConstantKind : int {
  XK_PSC_LIGHTS = 0,
  XK_PSC_MODEL_TO_WORLD,
  XK_PSC_EYE_POS,
  XK_PSC_FOG_COLOUR,
  XK_PSC_FOG_VALUES,
  XK_PSC_OBJECT_COLOUR,
  XK_PSC_AMBIENT,
  XK_PSC_TIME,
  XK_PSC_NAMED,
  XK_PSC_EMISSIVE,
  XK_PSC_SPECULAR,
  XK_PSC_LAYER_ALPHA,
  XK_PSC_COUNT
};

struct xkPSConstantLayout {
  struct Slot {
    int32_t reg = -1;  // -1: the kind is absent
    int32_t spare = 0;
  } slots[XK_PSC_COUNT];
  uint8_t lightKey[kShaderLightKeySize] = {};
  xkShaderKey key;  // as expanded for the program
};

// Adds the bits a key implies with this light set and shadow method.
void xk_ShaderKey_FromLightSet(xkShaderKey* key, const xkShadowCaps& shadowCaps, const LightSet* lightSet);
// Expands a key for per-pixel lighting, fog and layer alpha (pixel state and pass flags of the
// current draw), then applies xk_ShaderKey_FromLightSet.
void xk_ShaderKey_ExpandForLighting(xkShaderKey* key, const LightSet* lightSet, const xkShadowCaps& shadowCaps);
// The same with an explicit pixel state and pass flags.
void xk_ShaderKey_ExpandForLightingWith(xkShaderKey* key, const LightSet* lightSet, const xkShadowCaps& shadowCaps,
                                        const xkPixelState& state, uint8_t passFlags);

// Registers of one light: colour; position (point, spot); direction (directional, spot); shadow
// info (a shadowed light with maps) and split planes (with split maps); gobo info.
int xk_ShaderConstants_CountLightRegisters(const KeyLight& light);
void xk_ShaderConstants_BuildLayout(xkPSConstantLayout* layout, const xkShaderKey& key, const LightSet* lightSet);

}  // namespace XK
