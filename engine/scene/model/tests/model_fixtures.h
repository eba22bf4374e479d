#pragma once
// Small models built in code for the model tests.
#include "engine/maths/vector.h"
#include "engine/scene/model/model.h"

namespace XK {
class Lump;
}

namespace XK::Test {

// A cube with eight shared corners; with perFaceGroups each side gets its own smoothing group,
// otherwise the edit data says one group for all.
Model* MakeCube(bool perFaceGroups);
// A strip of `quads` unit quads along x, skinned to two bones (root at x = 0, child at x = 1)
// with weights blending from the first bone to the second.
Model* MakeSkinnedBar(int quads);
// Saves and loads through memory.
Model* RoundTrip(Model* model, bool withEditData);
// A lump holding a model (the lump takes the model's reference) placed at a point.
Lump* ModelLump(Model* model, xkV3 at);

} // namespace XK::Test
