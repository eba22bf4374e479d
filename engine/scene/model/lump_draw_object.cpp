// What the draw layer needs of a model lump: its flags, colour, bone palette and light projections.
#include <cstring>

#include "engine/foundation/core/colour.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_material_draw.h"
#include "engine/scene/model/skinned_model.h"

namespace XK {

DrawObject xk_Model_DrawObject(const Lump* lump) {
  DrawObject object;
  object.lumpFlags = lump->flags;
  if (const auto* colour = dynamic_cast<const FloatColour*>(lump->materialOverride)) object.colour = colour->GetValues();
  if (const auto* skinned = dynamic_cast<const SkinnedModel*>(lump->object); skinned && !skinned->palette.empty()) {
    // The palette is borrowed, not copied: the pointer goes stale once the skinned model is
    // destroyed or its palette is resized, so the draw object has to be used before either
    // happens.
    object.bonePalette = skinned->palette.data();
    // Eight palette elements count as one bone, so 24 elements give 3.
    object.boneCount = uint32_t(skinned->palette.size() / 8);
  }
  return object;
}

const LightSetup* xk_Model_PrepareDrawLights(const Lump* lump, const LightSet* lights, ModelDrawLights* out) {
  if (!lights) return nullptr;
  std::memcpy(out->setup.key, lights->header, sizeof out->setup.key);
  const bool receives = lump->flags & XK_LUMP_FLAG_SHADOW_RECEIVER;
  for (const Light* light : lights->lights) {
    // Counting goes on from the lightCount that out arrives with; once it reaches kMaxFrameLights,
    // the lights left in the list are dropped.
    if (out->setup.lightCount >= kMaxFrameLights) break;
    LightProjection& p = out->lights[out->setup.lightCount];
    p.matrices = light->textureMatrices.empty() ? nullptr : light->textureMatrices.data();
    p.matrixCount = uint32_t(light->textureMatrices.size());
    p.shadowsObject = receives && Light::HasShadowMaps(light);
    p.flags = (light->shadowFlags & XK_SHADOW_PROJECTED_TEXTURE) ? 0x4 : 0;
    // The setup points into out->lights, so a copy of out would still refer to the projections of
    // the original.
    out->setup.lights[out->setup.lightCount++] = &p;
  }
  return &out->setup;
}

} // namespace XK
