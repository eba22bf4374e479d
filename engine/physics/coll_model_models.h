#pragma once
// The collision layer's model accessors over the engine's models (engine/scene/model): a model
// lump's triangles, their materials' collision flags, the model's geometry checksum and the
// collision shapes made from it. Kept apart from the physics library because the materials,
// which the models link, link it.

// Installs the accessors (xk_CollModel_SetAccess). Main thread, before scenes with collision
// geometry are loaded.
void xk_Physics_InstallModelCollisionAccess();
