#pragma once
// 3D models shown inside the 2D draw list: queued as model commands and rendered, at their turn
// in the list, through the command's viewport with one shared camera (orthographic for a model
// fitted to a rectangle, perspective otherwise), or with the viewport's own camera for a part of
// its scene lifted above the 2D drawn before it. Each command clears the depth first, so the
// model is drawn over everything before it and under everything after it. A queued model is
// flagged XK_LUMP_FLAG_DRAWING_2D until it is drawn: the 3D passes of the frame leave it and its
// subtree out (its shadow is still cast). Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

struct Lump;
struct Viewport;

// The model's bounding box (the models area installs the reader): false for an empty box.
using ModelBoundsReader = bool (*)(const Lump* model, xkV3* minimum, xkV3* maximum);
void xk_Draw2D_SetModelBoundsReader(ModelBoundsReader reader);

// Queues the model seen from a camera position: 1.0 when queued, else 0.0 (no 2D viewport, no
// box).
float xk_Draw2D_Model(Lump* model, float cameraX, float cameraY, float cameraZ);
// Queues the model fitted into a rectangle: the fit scale when queued, else 0.0.
float xk_Draw2D_ModelInRect(float x, float y, float w, float h, Lump* model);
// Queues a lump of a viewport's scene, drawn through that viewport (its rectangle and camera) at
// this point of the list instead of in the viewport's 3D pass: 1.0 when queued, else 0.0 (no
// viewport or camera, no lump).
float xk_Draw2D_ModelInView(Lump* model, Viewport* viewport);

}  // namespace XK
