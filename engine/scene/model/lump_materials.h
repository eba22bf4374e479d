#pragma once
// The set of materials a lump subtree uses, looking through each lump's object into its model:
// to list them (front-end scenes), visit them, or prepare them for drawing without shadows
// (dice). Main thread, like the tree itself. The lists hold no references: they are valid while
// the subtree is left unchanged.
#include <vector>

namespace XK {

class Lump;
class Material;

// 0 collects the lump and goes on; 1 skips the lump's own materials but enters its children; any
// other value skips the lump and its subtree.
using LumpMaterialFilter = int (*)(Lump* lump, void* filterData);
// Appends the materials of a particle-emitter lump (types 14 and 23); installed by the particle
// area, which the models area does not link.
using LumpEmitterMaterialsFn = void (*)(const Lump* lump, std::vector<Material*>* out);
void xk_LumpMaterials_SetEmitterHook(LumpEmitterMaterialsFn hook);

// The mesh materials of the root (or, with recurse, of the subtree in pre-order through the
// filter), each listed once, in first-met order.
std::vector<Material*> Lump_CollectMaterials(Lump* root, bool recurse, LumpMaterialFilter filter, void* filterData);
// The collected list merged with `extra` (may be null), plus each lump's material override when
// it serves as fallback (XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK clear) and the emitter materials;
// each material once.
std::vector<Material*> Lump_GetMaterialList(Lump* root, bool recurse, LumpMaterialFilter filter, void* filterData,
                                            const std::vector<Material*>* extra);
using LumpMaterialFn = int (*)(Material* material, void* user);
// Calls fn for each material of the subtree whose passes are built, overrides and emitter
// materials, holding a reference across each call; stops at and returns the first non-zero
// result, else 0.
int Lump_ForEachMaterial(Lump* root, LumpMaterialFn fn, void* user);
// Every material of the subtree not yet marked XK_MATFLAG_NO_CAST_SHADOWS gets the mark and its
// passes rebuilt without shadow casting; marked ones are left alone.
void Lump_PrepareMaterials(Lump* root);

} // namespace XK
