/*
 * Builds duplicate-free material lists for a lump or its whole subtree and runs work over them.
 * Two walks feed the lists: a filtered one takes mesh materials, and an unfiltered one adds
 * overrides and what the emitter hook supplies. Visiting and preparing both work from a finished
 * list, so neither changes materials while the tree is being walked.
 */
#include "engine/scene/model/lump_materials.h"

#include <algorithm>

#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"

namespace XK {
namespace {

LumpEmitterMaterialsFn g_emitterMaterials = nullptr;

// Pass-build option that leaves shadow casting out of the passes.
constexpr int32_t kBuildWithoutShadowCasting = 128;

// Drops null, so callers can pass a failed cast or a mesh without material straight in. The linear
// search keeps first-met order.
void AddOnce(std::vector<Material*>* list, Material* material) {
  if (material && std::find(list->begin(), list->end(), material) == list->end()) list->push_back(material);
}

// A level-of-detail lump stands for its models through its object's GetModel as well: no other
// object kind is stored on those lumps.
void AddLumpMeshMaterials(Lump* lump, std::vector<Material*>* out) {
  const Model* model = lump->GetModel();
  if (!model || !model->geometry) return;
  for (const ModelMesh& mesh : model->geometry->meshes) AddOnce(out, mesh.material);
}

void AddLumpExtras(const Lump* lump, std::vector<Material*>* out) {
  // An override need not be a Material (it can be a FloatColour); the cast then gives null and
  // nothing is added.
  if (lump->materialOverride && !(lump->flags & XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK))
    AddOnce(out, dynamic_cast<Material*>(lump->materialOverride));
  if (g_emitterMaterials &&
      (lump->type == XK_LUMP_TYPE_PARTICLE_EMITTER || lump->type == XK_LUMP_TYPE_PARTICLE_EMITTER2)) {
    // The hook fills a scratch list, so duplicates it reports are still weeded out against the
    // main list.
    std::vector<Material*> emitter;
    g_emitterMaterials(lump, &emitter);
    for (Material* m : emitter) AddOnce(out, m);
  }
}

void CollectUnder(Lump* lump, LumpMaterialFilter filter, void* filterData, std::vector<Material*>* out) {
  const int verdict = filter ? filter(lump, filterData) : 0;
  if (verdict != 0 && verdict != 1) return;
  if (verdict == 0) AddLumpMeshMaterials(lump, out);
  for (Lump* child = lump->firstChild; child; child = child->nextSibling) CollectUnder(child, filter, filterData, out);
}

// No filter is asked here: a lump whose mesh materials were filtered out still contributes its
// override and emitter materials.
void AddExtrasUnder(const Lump* lump, std::vector<Material*>* out) {
  AddLumpExtras(lump, out);
  for (const Lump* child = lump->firstChild; child; child = child->nextSibling) AddExtrasUnder(child, out);
}

} // namespace

void xk_LumpMaterials_SetEmitterHook(LumpEmitterMaterialsFn hook) { g_emitterMaterials = hook; }

std::vector<Material*> Lump_CollectMaterials(Lump* root, bool recurse, LumpMaterialFilter filter, void* filterData) {
  std::vector<Material*> out;
  if (!root) return out;
  if (recurse) CollectUnder(root, filter, filterData, &out);
  else AddLumpMeshMaterials(root, &out);
  return out;
}

std::vector<Material*> Lump_GetMaterialList(Lump* root, bool recurse, LumpMaterialFilter filter, void* filterData,
                                            const std::vector<Material*>* extra) {
  std::vector<Material*> out = Lump_CollectMaterials(root, recurse, filter, filterData);
  if (!root) return out;
  if (extra)
    for (Material* m : *extra) AddOnce(&out, m);
  if (recurse) AddExtrasUnder(root, &out);
  else AddLumpExtras(root, &out);
  return out;
}

int Lump_ForEachMaterial(Lump* root, LumpMaterialFn fn, void* user) {
  std::vector<Material*> set;
  // Only mesh materials need built passes to get in; the extras added below join whatever their
  // passCount.
  for (Material* m : Lump_CollectMaterials(root, true, nullptr, nullptr))
    if (m->passCount > 0) set.push_back(m);
  if (root) AddExtrasUnder(root, &set);
  for (Material* m : set) {
    // The callback may drop the subtree's own reference (a material replaced on the model).
    m->AddRef();
    const int result = fn(m, user);
    // Released before the result is looked at, so stopping early leaves no reference behind.
    ReferenceCount::Release(m);
    if (result != 0) return result;
  }
  return 0;
}

void Lump_PrepareMaterials(Lump* root) {
  for (Material* m : Lump_GetMaterialList(root, true, nullptr, nullptr, nullptr)) {
    if (m->flags & XK_MATFLAG_NO_CAST_SHADOWS) continue;
    // The mark sits on the material itself, so other lumps sharing it are affected too, and a
    // second call skips it.
    m->flags |= XK_MATFLAG_NO_CAST_SHADOWS;
    xk_Material_BuildPasses(m, kBuildWithoutShadowCasting);
  }
}

} // namespace XK
