#pragma once
// What the models add to the scene: the "MODL" and "SKIN" record readers and the old-format model
// hook, the object casts and source names, the clone of skinned models, the lump operations that
// need models and the split path of split shadow lights. Install once at start-up on the main
// thread.
#include "engine/scene/lump_object.h"

namespace XK {

class Lump;

void xk_Models_InstallSceneHooks();
// The "MODL" record reader.
LumpObject* xk_Model_LoadForScene(SceneReadState& state, Lump* lump);
// Bakes the matrix into the object's model, then the lump's local matrix becomes the identity and
// it leaves world space.
void Lump_BakeTransformIntoModel(Lump* lump, const xkM34& matrix);
// Attaches a new skinned model built from the model; the lump holds its only reference.
void Lump_SetNewSkinnedModel(Lump* lump, Model* model);
// The lump when its object's model has this name (any case), else null.
Lump* Lump_FindByObjectName(Lump* lump, const char* name);
// The engine's start-up and shut-down hooks of the models (scene hooks; release at shutdown).
void xk_Models_InstallEngineHooks();

} // namespace XK
