// The bits a shader key implies, and its expansion for per-pixel lighting.
#include <algorithm>
#include <initializer_list>

#include "engine/materials/shaders/light_key.h"
#include "engine/materials/shaders/pixel_state.h"
#include "engine/materials/shaders/shader_constants.h"

namespace XK {
namespace {

int Count(const LightSet* set, int kind) { return set ? xk_LightKey_Count(set->header, kind) : 0; }

void SetAll(xkShaderKey* key, std::initializer_list<int> bits) {
  for (int b : bits) key->Set(b);
}

bool UsesLayerAlpha(const xkPixelState& state) {
  // At most 15 operations are scanned; each holds three 5-bit source fields, at bits 27, 20 and
  // 13, and one match in any of them is enough.
  const uint32_t count = state.OperationCount() < 15 ? state.OperationCount() : 15;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t op = state.operations[i];
    if ((op >> 27 & 0x1F) == XK_PSRC_LAYER_ALPHA || (op >> 20 & 0x1F) == XK_PSRC_LAYER_ALPHA ||
        (op >> 13 & 0x1F) == XK_PSRC_LAYER_ALPHA)
      return true;
  }
  return false;
}

}  // namespace

void xk_ShaderKey_FromLightSet(xkShaderKey* key, const xkShadowCaps& caps, const LightSet* set) {
  // The first capability present wins: with fetch4 and depthTextures both set the method is 2. The
  // old method is cleared before the new one goes in, so expanding a key again cannot mix two
  // methods.
  const uint32_t method = caps.hardwareCompare ? 1 : caps.fetch4 ? 2 : caps.depthTextures ? 3 : 4;
  key->high = (key->high & ~0x0F000000u) | method << 24;
  const bool pixelLit = key->Has(15) || key->Has(16);
  // A point light sets these bits by itself; a spot light does so only when the key is lit per
  // pixel.
  if (Count(set, XK_LIGHT_POINT) || (Count(set, XK_LIGHT_SPOT) && pixelLit)) SetAll(key, {27, 39});
  if (key->Has(15)) SetAll(key, {29, 11});
  if (key->Has(16)) SetAll(key, {29, 26, 11});
  if (set)
    for (int b = 6; b < 26; ++b)
      if (set->header[b] & XK_LIGHTKEY_SPLIT) key->Set(45);
  // In this order, so that each implication sees the bits the earlier ones added.
  const int implications[][3] = {{26, 25, 27}, {25, 9, -1},  {27, 5, -1},  {28, 20, -1}, {20, 4, 40},
                                 {29, 10, -1}, {39, 38, -1}, {31, 21, -1}, {21, 40, -1}};
  // One pass is enough because of the row order. Bit 16 alone has set 26 above; 26 then gives 25
  // and 27, 25 gives 9, and 27 gives 5. With the row of 25 first, bit 9 would be missed.
  for (const auto& rule : implications) {
    if (!key->Has(rule[0])) continue;
    key->Set(rule[1]);
    if (rule[2] >= 0) key->Set(rule[2]);
  }
}

void xk_ShaderKey_ExpandForLightingWith(xkShaderKey* key, const LightSet* set, const xkShadowCaps& caps,
                                        const xkPixelState& state, uint8_t passFlags) {
  if (key->Has(15) || key->Has(16)) {
    // Bit 15 is in the list, so a key that came with only bit 16 leaves with both.
    SetAll(key, {29, 15, 11, 28, 19, 20, 17, 32, 30});
    if (Count(set, XK_LIGHT_POINT) || Count(set, XK_LIGHT_SPOT)) SetAll(key, {27, 39});
    if (Count(set, XK_LIGHT_SPOT) || Count(set, XK_LIGHT_DIRECTIONAL)) key->Set(29);
    if (key->Has(16)) SetAll(key, {26, 25, 9, 16, 36});
  }
  if (xk_ShaderKey_FogActive(*key, passFlags)) key->Set(XK_KEY_FOG_ACTIVE);
  if (xk_ShaderKey_AlphaFogActive(*key, passFlags)) key->Set(XK_KEY_ALPHA_FOG_ACTIVE);
  if (UsesLayerAlpha(state)) key->Set(34);
  // Runs last, so that its implications also cover the bits added above, such as 28, which leads
  // to 20 and then to 4 and 40.
  xk_ShaderKey_FromLightSet(key, caps, set);
}

void xk_ShaderKey_ExpandForLighting(xkShaderKey* key, const LightSet* set, const xkShadowCaps& caps) {
  xk_ShaderKey_ExpandForLightingWith(key, set, caps, xk_PixelState(), xk_PassOutputFlags());
}

// A spot light with split shadow maps and a gobo takes 1 + 1 + 1 + 2 + 1 = 6 registers, a plain
// directional light 2. The split flag adds nothing without the shadow flag.
int xk_ShaderConstants_CountLightRegisters(const KeyLight& light) {
  int n = 1;
  if (light.kind == XK_LIGHT_POINT || light.kind == XK_LIGHT_SPOT) ++n;
  if (light.kind == XK_LIGHT_DIRECTIONAL || light.kind == XK_LIGHT_SPOT) ++n;
  if (light.flags & XK_LIGHTKEY_SHADOW) n += (light.flags & XK_LIGHTKEY_SPLIT) ? 2 : 1;
  if (light.flags & XK_LIGHTKEY_GOBO) ++n;
  return n;
}

// Registers are handed out in the order of the calls below, so moving one renumbers the kinds
// after it. With one plain directional light and bits 40, 9 and 30, the lights start at 0, the
// matrix at 2, the eye position at 5 and the ambient colour at 6.
void xk_ShaderConstants_BuildLayout(xkPSConstantLayout* layout, const xkShaderKey& key, const LightSet* set) {
  *layout = {};
  if (set) std::copy(set->header, set->header + kShaderLightKeySize, layout->lightKey);
  layout->key = key;
  int next = 0;
  auto place = [&](PixelConstantKind kind, int registers) {
    layout->slots[kind].reg = next;
    next += registers;
  };
  if (xk_ShaderKey_PerPixelLighting(key) && set) {
    int registers = 0;
    xk_LightKey_ForEach(*set, [&](const KeyLight& l) { registers += xk_ShaderConstants_CountLightRegisters(l); });
    place(XK_PSC_LIGHTS, registers);
  }
  if (key.Has(40)) place(XK_PSC_MODEL_TO_WORLD, 3);
  if (key.Has(9)) place(XK_PSC_EYE_POS, 1);
  if (key.Has(30)) place(XK_PSC_AMBIENT, 1);
  if (key.Has(33)) place(XK_PSC_OBJECT_COLOUR, 1);
  if (key.Has(32)) place(XK_PSC_EMISSIVE, 1);
  if (key.Has(36)) place(XK_PSC_SPECULAR, 1);
  if (key.Has(34)) place(XK_PSC_LAYER_ALPHA, 1);
  if (key.Has(12)) place(XK_PSC_TIME, 1);
  // Tests the active bit, not the wanted one, so the key must already be expanded for the pass.
  if (key.Has(XK_KEY_FOG_ACTIVE)) {
    place(XK_PSC_FOG_COLOUR, 1);
    place(XK_PSC_FOG_VALUES, 1);
  }
  // Takes no registers: the slot only records the first one free after the fixed kinds, so it has
  // to be placed last.
  if (key.Has(XK_KEY_NAMED_CONSTANTS)) place(XK_PSC_NAMED, 0);
}

}  // namespace XK
