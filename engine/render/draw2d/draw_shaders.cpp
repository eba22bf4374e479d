// Shader selection of 2D drawing.
#include "engine/render/draw2d/draw_shaders.h"

namespace XK {

void xk_Draw2D_SelectShaders(int32_t, xkVertexFormat) {}
void xk_Draw2D_SetUtilityConstants() {}
void xk_Draw2D_SetDynamicGamma() {}

}  // namespace XK
