#pragma once
// A model mesh drawn through an effect material's technique instead of the material passes.
// Render thread, under the render lock.

#include "engine/maths/types.h"

namespace XK {

struct EffectMaterial;
struct xkMesh;

// Draws the mesh once per pass of the material's technique (the depth technique under the
// depth-only override, the main one otherwise) with the transform as the effect's world matrix.
// True when it drew; false, drawing nothing, when the material has no compiled effect or is not
// both valid and listed, the mesh has no vertex buffer, the depth-only override finds no depth
// technique, or the effect refuses to begin.
bool xk_Mesh_DrawWithEffect(EffectMaterial* material, xkMesh* mesh, const xkM34* transform);

}  // namespace XK
