#pragma once
// Private to the shape files: taking a vertex-run command over the shared vertex array.

#include "engine/render/draw2d/draw_list.h"

namespace XK {

// Reserves count vertices and takes a vertex-run command for them (primitive count count - 2,
// at least 0) with the image's reference. Null (nothing queued) while drawing is off.
DrawCommand* xk_Draw2D_TakeRun(int32_t count, xkImage* image, int32_t blendMode, uint32_t colour, DrawVertex** vertices);

}  // namespace XK
