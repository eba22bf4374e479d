// Shader selection of 2D drawing.
#include "engine/render/draw2d/draw_shaders.h"

#include "engine/materials/shaders/builtin_pixel_shaders.h"

namespace XK {

void xk_Draw2D_SelectShaders(int32_t pixelShader, xkVertexFormat) { xk_SetBuiltInPixelShader(pixelShader); }
void xk_Draw2D_SetUtilityConstants() {}
void xk_Draw2D_SetDynamicGamma() {}

}  // namespace XK
