// What a layer's type and blend mode mean to the pass builder.
#include "engine/materials/material.h"

namespace XK {

LayerTypeInfo xk_MaterialLayer_TypeInfo(uint8_t type) {
  switch (type) {
    case 1: case 2: case 4: case 5: case 12:
      return {.needsNormals = true, .usesCoordSet = false, .neverTranslucentFirst = false, .alphaTested = false};
    case 7: case 10:
      return {.needsNormals = false, .usesCoordSet = true, .neverTranslucentFirst = true, .alphaTested = false};
    case 9:
      return {.needsNormals = false, .usesCoordSet = true, .neverTranslucentFirst = true, .alphaTested = true};
    case 11:
      return {.needsNormals = false, .usesCoordSet = false, .neverTranslucentFirst = false, .alphaTested = false};
    // Type 0 and any number without a case of its own count as an ordinary layer that reads a
    // coordinate set.
    default:
      return {.needsNormals = false, .usesCoordSet = true, .neverTranslucentFirst = false, .alphaTested = false};
  }
}

LayerBlendInfo xk_MaterialLayer_BlendInfo(uint8_t blendMode) {
  using B = GpuBlend;
  // The braces fill the fields by position, so a change to the field order of LayerBlendInfo
  // changes every mode here. Modes without a case keep this plain alpha blend.
  LayerBlendInfo info{B::SrcAlpha, B::InvSrcAlpha, false, false, false, false};
  switch (blendMode) {
    // Replaces the destination factor only; the source is still scaled by its alpha. Mode 3 has
    // the same factors and differs in a flag.
    case 1: info.destination = B::One; break;
    // Multiplies what is already drawn by the source colour: 0.8 under a source of 0.25 becomes
    // 0.2. Mode 4 uses the inverse, 0.8 times 0.75, which gives 0.6.
    case 2: info = {B::Zero, B::SrcColor, false, false, false, false}; break;
    case 3: info = {B::SrcAlpha, B::One, true, false, false, false}; break;
    case 4: info = {B::Zero, B::InvSrcColor, false, false, false, false}; break;
    case 5: info = {B::One, B::One, false, false, true, false}; break;
    case 6: info = {B::Zero, B::SrcColor, false, true, false, false}; break;
    case 7: info = {B::InvSrcAlpha, B::SrcAlpha, false, false, false, true}; break;
    default: break;
  }
  return info;
}

} // namespace XK
