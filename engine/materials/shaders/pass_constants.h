#pragma once
// The constants a material pass uploads before a draw: the light registers with their shadow and
// gobo textures, the pixel colours, and the texture matrices and animation registers of its
// layers. The material passes fill the plain records here from their own.
//
// Render lock held.

#include <cstdint>

#include "engine/materials/shaders/shader_constants.h"
#include "engine/maths/types.h"

struct xkImage;

namespace XK {

// Uploads the registers of the first four lights at the layout's light slot (nothing when it is
// -1) and binds shadow maps and gobo textures from stage 0 up. Returns the stages used.
uint32_t xk_ShaderConstants_SetLights(const LightSet* lightSet, const xkPSConstantLayout& layout);

// The colours and matrices a pass's pixel program may read; each goes to its slot when the
// layout has one.
struct xkPassColours {
  float ambient[4] = {};
  const xkM34* modelToWorld = nullptr;
  float eyePosition[4] = {};
  float objectColour[4] = {1, 1, 1, 1};
  float emissive[4] = {0, 0, 0, 1};
  float specular[4] = {};     // colour and power
  float layerAlpha[4] = {1, 1, 1, 1};
  float time[4] = {};         // seconds, fractional part, frame time
  float fogColour[4] = {};
  float fogValues[4] = {};
};
void xk_ShaderConstants_SetPassColours(const xkPSConstantLayout& layout, const xkPassColours& colours);

// One texture slot's coordinate animation (flags: 1 flipbook by time, 2 flipbook frame chosen by
// the program, 4 scrolling, 8 texture matrix needed).
struct xkLayerAnimation {
  const xkM23* transform = nullptr;
  float scrollX = 0, scrollY = 0;
  float flipSpeed = 0;
  int32_t flipFrame = 0;
  uint8_t columns = 1, rows = 1;
  uint8_t flags = 0;
  const ::xkImage* texture = nullptr;  // the slot's texture (its padding scales the coordinates)
};
// The animation register (c26 + slot) and, when wanted, the matrix rows (c74 + 4 slot, c75 + 4
// slot) of one slot. realSeconds drives flipbooks, gameSeconds scrolling; frozen skips the
// animation register.
struct xkLayerAnimationRegisters {
  float info[4] = {};
  float rowX[4] = {};
  float rowY[4] = {};
  bool hasInfo = false;
  bool hasMatrix = false;
};
xkLayerAnimationRegisters xk_ShaderConstants_LayerAnimation(const xkLayerAnimation& layer, double realSeconds,
                                                            double gameSeconds, bool frozen);
// Uploads up to four slots' registers through the managed-register setter.
void xk_ShaderConstants_SetLayerAnimation(const xkLayerAnimation* const layers[4], double realSeconds,
                                          double gameSeconds, bool frozen);

}  // namespace XK
