#pragma once
// The shaders 2D drawing draws with: a built-in pixel shader by number and the screen-space
// vertex program of a pre-transformed vertex format. Render lock held.

#include <cstdint>

#include "engine/render/vertex_format.h"

namespace XK {

void xk_Draw2D_SelectShaders(int32_t pixelShader, xkVertexFormat format);

}  // namespace XK
