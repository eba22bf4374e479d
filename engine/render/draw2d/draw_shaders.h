#pragma once
// The shaders 2D drawing draws with: a built-in pixel shader by number and the screen-space
// vertex shader of a pre-transformed vertex format; the utility constants at the start of the
// 2D pass and the dynamic-gamma parameter. Render lock held.

#include <cstdint>

#include "engine/render/vertex_format.h"

namespace XK {

void xk_Draw2D_SelectShaders(int32_t pixelShader, xkVertexFormat format);
void xk_Draw2D_SetUtilityConstants();
// The shared dynamic gamma back to (1, 1, 1, 0) for 2D drawing.
void xk_Draw2D_SetDynamicGamma();

}  // namespace XK
