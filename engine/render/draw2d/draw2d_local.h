#pragma once
// Private to the 2D drawing files: pool plumbing shared by the list and its execution.

#include "engine/render/draw2d/draw_list.h"

namespace XK {

void xk_DrawList_ReturnToPool(DrawCommand* command);
// Drops the command's image reference and clears the image.
void xk_DrawList_ReleaseImage(DrawCommand* command);
// Detaches the whole frame list and returns its head.
DrawCommand* xk_DrawList_TakeAll();
void xk_DrawList_ClearVertices();

}  // namespace XK

namespace XK {

// The built-in pixel shader of a command and the stage its mask goes to (-1: none).
// imageStages is the number of stages the image and its parent chain took.
int32_t xk_DrawList_ChooseShader(const DrawCommand& command, uint32_t imageStages, int32_t* maskStage);
// The eight line vertices of an outline (positions and colours), in drawing order.
void xk_DrawList_OutlinePoints(const DrawOutlineData& outline, float xy[8][2], uint32_t colours[8]);

}  // namespace XK
