/*
 * Turns light, colour and layer animation values into shader registers and texture bindings for a
 * draw. Pixel constants go where the pass's layout puts them, and a slot of -1 means the program
 * does not have that constant. Light registers are packed one light after another, with a length
 * that depends on the light's kind and flags, so the packing order here has to equal the order in
 * which the pixel program declares them. Layer animation instead goes to fixed vertex registers,
 * computed first into a plain record and then uploaded.
 */
#include "engine/materials/shaders/light_key.h"
#include "engine/materials/shaders/pass_constants.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// Appends exactly one register, which is why the light code can take size / 4 as its register
// count.
void Set4(std::vector<float>* out, float x, float y, float z, float w) { out->insert(out->end(), {x, y, z, w}); }

// Binds a map at the next stage with clamped, filtered sampling; a missing texture leaves the
// stage as it was but still takes its number.
void BindMap(uint32_t* stage, const ::xkImage* image) {
  const uint32_t s = (*stage)++;
  // The stage number is already spent here, so later maps keep the sampler registers they were
  // declared with.
  if (!image || !image->texture.id) return;
  xk_Shaders_SetTexture(s, image->texture);
  xk_Shaders_SetSamplerState(s, GpuSamplerState::AddressU, uint32_t(GpuAddress::Clamp));
  xk_Shaders_SetSamplerState(s, GpuSamplerState::AddressV, uint32_t(GpuAddress::Clamp));
  xk_Shaders_SetSamplerState(s, GpuSamplerState::MinFilter, uint32_t(GpuFilter::Linear));
  xk_Shaders_SetSamplerState(s, GpuSamplerState::MagFilter, uint32_t(GpuFilter::Linear));
  xk_Shaders_SetSamplerState(s, GpuSamplerState::MipFilter, uint32_t(GpuFilter::None));  // maps have one level
}

// The scene names its light images XK::xkImage, a declaration only; they are the images layer's
// records.
const ::xkImage* AsImage(const XK::xkImage* image) { return reinterpret_cast<const ::xkImage*>(image); }

// Gives 128 for 100, leaves 128 as it is, and gives 1 for 0.
uint32_t NextPowerOfTwo(uint32_t v) { return v <= 1 ? 1 : std::bit_ceil(v); }

void Upload(int reg, const float* values) {
  if (reg >= 0) xk_Shaders_SetPSConstants(uint32_t(reg), values, 1);
}

}  // namespace

uint32_t xk_ShaderConstants_SetLights(const LightSet* set, const xkPSConstantLayout& layout) {
  int reg = layout.slots[XK_PSC_LIGHTS].reg;
  uint32_t stage = 0;
  if (reg < 0 || !set) return 0;
  // Counts uploaded lights; entries without a light are passed over and do not use up one of the
  // four.
  int done = 0;
  xk_LightKey_ForEach(*set, [&](const KeyLight& l) {
    if (done >= 4 || !l.light) return;
    ++done;
    const Light& light = *l.light;
    std::vector<float> r;
    // A range of zero or less would break the division, so a fixed small inverse is sent instead.
    const float inverseRange = light.range > 0.0f ? 1.0f / light.range : 0.001f;
    const FloatColour lit = Light::LitColour(&light);
    Set4(&r, lit.red, lit.green, lit.blue, inverseRange);
    const xkM34* world = light.lump ? &light.lump->world : nullptr;
    // A spot light passes both this test and the next, giving it a position and a direction
    // register. A light without a lump sits at the origin and points along +z.
    if (l.kind == XK_LIGHT_POINT || l.kind == XK_LIGHT_SPOT)
      Set4(&r, world ? world->t.x : 0, world ? world->t.y : 0, world ? world->t.z : 0, light.spotCosine);
    if (l.kind == XK_LIGHT_DIRECTIONAL || l.kind == XK_LIGHT_SPOT)
      Set4(&r, world ? world->m[2][0] : 0, world ? world->m[2][1] : 0, world ? world->m[2][2] : 1, light.spotScale);
    if (l.flags & XK_LIGHTKEY_SHADOW) {
      // The first two values are the size of one texel: a 512 wide map gives 1/512. A zero
      // dimension gives 0 rather than a division by zero.
      Set4(&r, light.mapWidth ? 1.0f / float(light.mapWidth) : 0.0f, light.mapHeight ? 1.0f / float(light.mapHeight) : 0.0f,
           light.depthBias, light.shadowStrength);
      if (l.flags & XK_LIGHTKEY_SPLIT) {
        for (const XK::xkImage* map : light.shadowMaps) BindMap(&stage, AsImage(map));
        float d[4] = {};
        // Unused distances stay 0, so two splits send (d0, d1, 0, 0); distances past the fourth
        // are dropped.
        for (size_t k = 0; k < 4 && k < light.splitDistances.size(); ++k) d[k] = light.splitDistances[k];
        Set4(&r, d[0], d[1], d[2], d[3]);
      } else {
        BindMap(&stage, light.shadowMaps.empty() ? nullptr : AsImage(light.shadowMaps[0]));
      }
    }
    if (l.flags & XK_LIGHTKEY_GOBO) {
      Set4(&r, light.params[0], light.params[1], light.params[2], light.params[3]);
      BindMap(&stage, AsImage(light.projectedImage));
    }
    xk_Shaders_SetPSConstants(uint32_t(reg), r.data(), uint32_t(r.size() / 4));
    // A spot light with split shadows and a gobo fills six registers: colour, position, direction,
    // shadow info, splits and gobo. If it starts at c4, the next light starts at c10.
    reg += int(r.size() / 4);
  });
  return stage;
}

void xk_ShaderConstants_SetPassColours(const xkPSConstantLayout& layout, const xkPassColours& c) {
  const auto reg = [&](PixelConstantKind kind) { return layout.slots[kind].reg; };
  Upload(reg(XK_PSC_AMBIENT), c.ambient);
  // Needs both a slot and a matrix; with a null matrix the registers keep what they held.
  if (reg(XK_PSC_MODEL_TO_WORLD) >= 0 && c.modelToWorld) {
    // One column of the row-vector transform per register, translation in w.
    const xkM34& m = *c.modelToWorld;
    // The first register is (m00, m10, m20, t.x), so its dot product with (x, y, z, 1) is the
    // world x.
    const float columns[12] = {m.m[0][0], m.m[1][0], m.m[2][0], m.t.x, m.m[0][1], m.m[1][1],
                               m.m[2][1], m.t.y,     m.m[0][2], m.m[1][2], m.m[2][2], m.t.z};
    xk_Shaders_SetPSConstants(uint32_t(reg(XK_PSC_MODEL_TO_WORLD)), columns, 3);
  }
  Upload(reg(XK_PSC_EYE_POS), c.eyePosition);
  Upload(reg(XK_PSC_OBJECT_COLOUR), c.objectColour);
  Upload(reg(XK_PSC_EMISSIVE), c.emissive);
  Upload(reg(XK_PSC_SPECULAR), c.specular);
  Upload(reg(XK_PSC_LAYER_ALPHA), c.layerAlpha);
  Upload(reg(XK_PSC_TIME), c.time);
  Upload(reg(XK_PSC_FOG_COLOUR), c.fogColour);
  Upload(reg(XK_PSC_FOG_VALUES), c.fogValues);
}

xkLayerAnimationRegisters xk_ShaderConstants_LayerAnimation(const xkLayerAnimation& layer, double realSeconds,
                                                            double gameSeconds, bool frozen) {
  xkLayerAnimationRegisters out;
  const ::xkImage* image = layer.texture;
  const bool padded = image && (image->stateFlags.load() & XK_IMAGE_STATE_PADDED);
  // The matrix is also produced without a transform when flag 8 asks for it: identity, or the
  // padding scale alone.
  if ((layer.flags & 8) || layer.transform) {
    // Padding to a power of two shrinks the image's share of the texture.
    xkM23 m = layer.transform ? *layer.transform : xkM23{1, 0, 0, 1, 0, 0};
    if (padded) {
      // An image 100 wide in a 128 wide texture gets an x scale of 0.78125, so coordinate 1 lands
      // on the image's edge and not in the padding.
      const xkM23 scale = {float(image->width) / float(NextPowerOfTwo(uint32_t(image->width))), 0, 0,
                           float(image->height) / float(NextPowerOfTwo(uint32_t(image->height))), 0, 0};
      if (layer.transform) xk_M23_Mul(&m, scale, *layer.transform);
      else m = scale;
    }
    out.hasMatrix = true;
    const float rowX[4] = {m.m00, m.m10, m.tx, 0}, rowY[4] = {m.m01, m.m11, m.ty, 0};
    std::copy(rowX, rowX + 4, out.rowX);
    std::copy(rowY, rowY + 4, out.rowY);
  }
  // Freezing comes after the matrix, so a frozen layer still gets its transform and padding scale.
  if (frozen) return out;
  // A count of 0 is treated as 1, because both values are divisors below.
  const float columns = float(std::max<uint8_t>(layer.columns, 1)), rows = float(std::max<uint8_t>(layer.rows, 1));
  // The flags are tested in the order 2, 1, 4 and the first one set wins, so a flipbook layer does
  // not scroll.
  if (layer.flags & 2) {
    const float f = float(layer.flipFrame);
    out.info[0] = 1 / columns, out.info[1] = 1 / rows, out.info[2] = f / columns, out.info[3] = f / rows;
    out.hasInfo = true;
  } else if (layer.flags & 1) {
    const double t = realSeconds * layer.flipSpeed, cells = double(columns * rows);
    // Wraps the time into the cell range: 4 by 2 cells at t = 13 give 13 - 8 * 1 = frame 5.
    // Because floor rounds down, a negative speed wraps too: t = -1 gives frame 7.
    const double frame = std::floor(t - cells * std::floor(t / cells));
    out.info[0] = 1 / columns, out.info[1] = 1 / rows, out.info[2] = float(frame / columns), out.info[3] = float(frame / rows);
    out.hasInfo = true;
  } else if (layer.flags & 4) {
    out.info[0] = float(layer.scrollX * gameSeconds), out.info[1] = float(layer.scrollY * gameSeconds);
    out.hasInfo = true;
  }
  return out;
}

void xk_ShaderConstants_SetLayerAnimation(const xkLayerAnimation* const layers[4], double realSeconds,
                                          double gameSeconds, bool frozen) {
  for (uint32_t i = 0; i < 4; ++i) {
    if (!layers[i]) continue;
    const xkLayerAnimationRegisters r = xk_ShaderConstants_LayerAnimation(*layers[i], realSeconds, gameSeconds, frozen);
    if (r.hasMatrix) {
      // Slot 2 writes its rows to c82 and c83 and its animation to c28. Registers of null slots,
      // or of parts a layer does not want, are left untouched.
      xk_Shaders_SetGlobalVSConstant(74 + 4 * i, r.rowX);
      xk_Shaders_SetGlobalVSConstant(75 + 4 * i, r.rowY);
    }
    if (r.hasInfo) xk_Shaders_SetGlobalVSConstant(26 + i, r.info);
  }
}

}  // namespace XK
