#pragma once
// The display's side of the shader area: at device creation it hands the shader area its state
// caches and the pixel programs of stage descriptions, builds the built-in pixel programs and
// starts the table of generated vertex programs; at release it takes them back.
//
// Render lock held.

#include "engine/materials/shaders/shader_constants.h"

namespace XK {

// The generators' pixel state (xk_PixelState) from the current stage description.
void xk_Render_PixelStateFromDesc();
// The device's shadow sampling, as the shader keys name it.
xkShadowCaps xk_Render_ShadowCaps();

// 0, or the pixel profile's error (273, 274), which ends the display start.
int xk_Render_StartShaders();
// Releases the programs, empties the table and forgets the hooks.
void xk_Render_StopShaders();

}  // namespace XK
