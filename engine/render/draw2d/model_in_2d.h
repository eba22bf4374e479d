#pragma once
// 3D models shown inside the 2D draw list: queued as model commands and rendered, at their turn
// in the list, through the command's viewport with one shared camera (orthographic for a model
// fitted to a rectangle, perspective otherwise). Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

struct Lump;

// The model's bounding box (the models area installs the reader): false for an empty box.
using ModelBoundsReader = bool (*)(const Lump* model, xkV3* minimum, xkV3* maximum);
void xk_Draw2D_SetModelBoundsReader(ModelBoundsReader reader);

// Queues the model seen from a camera position: 1.0 when queued, else 0.0 (no 2D viewport, no
// box).
float xk_Draw2D_Model(Lump* model, float cameraX, float cameraY, float cameraZ);
// Queues the model fitted into a rectangle: the fit scale when queued, else 0.0.
float xk_Draw2D_ModelInRect(float x, float y, float w, float h, Lump* model);

}  // namespace XK
