#pragma once
// Collision shapes from model geometry.
#include "engine/maths/collision/form.h"
#include "engine/scene/model/model.h"

namespace XK {

// A shape of one form approximating the model by method 0-7 (box; hull at 1, 25, 50, 75, 100 %
// detail; sphere; capsule); null for another method. The hull methods fall back to the edit data
// when the model has no geometry; without either, the shape has no form.
xkShape* xk_Shape_CreateFromModel(void* parent, Model* model, int method);

} // namespace XK
