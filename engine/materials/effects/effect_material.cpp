// The loaded list of effect materials, their use counts and their release.
#include "engine/materials/effects/effect_material.h"

#include <strings.h>

#include <algorithm>
#include <list>

#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/materials/effects/effect_shared.h"

namespace XK {
namespace {

// Names are unique in the list, compared without regard to case on their first 255 characters.
std::list<EffectMaterial*> g_loaded;

bool SameName(const std::string& a, const char* b) {
  return strncasecmp(a.c_str(), b, kEffectMaterialNameChars) == 0;
}

}  // namespace

// Walks the whole list and hands out a plain pointer without adding a use, so a caller that keeps
// the material must call xk_EffectMaterial_AddUse itself.
EffectMaterial* xk_EffectMaterials_Find(const char* name) {
  for (EffectMaterial* m : g_loaded)
    if (SameName(m->name, name)) return m;
  return nullptr;
}

// Listing adds no use. xk_EffectMaterial_Release later calls delete on the material, so it must
// come from new.
bool xk_EffectMaterials_Register(EffectMaterial* material) {
  if (xk_EffectMaterials_Find(material->name.c_str())) return false;
  g_loaded.push_back(material);
  return true;
}

void xk_EffectMaterials_Unregister(EffectMaterial* material) { g_loaded.remove(material); }

void xk_EffectMaterial_AddUse(EffectMaterial* material) { ++material->useCount; }

void xk_EffectMaterial_DropUse(EffectMaterial* material) {
  if (material->useCount > 0) --material->useCount;
}

// The parameter block was made by this effect, so its handle is zeroed with it and cannot be
// passed to a later effect.
void xk_EffectMaterial_ReleaseEffect(EffectMaterial* material) {
  RenderLockScope lock;
  material->effect.reset();
  material->parameterBlock = 0;
}

// With useCount 2 this leaves 1 and returns false; with 1, or already 0, the material is freed. It
// is unlisted first, so the list does not keep a pointer to it.
bool xk_EffectMaterial_Release(EffectMaterial* material) {
  if (!material) return true;
  xk_EffectMaterial_DropUse(material);
  if (material->useCount > 0) return false;
  xk_EffectMaterials_Unregister(material);
  xk_EffectMaterial_ReleaseEffect(material);
  for (xkImage*& image : material->images) {
    if (image) xk_Image_Release(image);
    image = nullptr;
  }
  delete material;
  return true;
}

void xk_EffectMaterials_ReleaseAll() {
  while (!g_loaded.empty()) {
    EffectMaterial* m = g_loaded.front();
    // Zeroing the count makes the release below free and unlist the material whatever uses remain,
    // so each turn shortens the list and the loop ends.
    m->useCount = 0;
    xk_EffectMaterial_Release(m);
  }
  // Comes last because the materials' effects were compiled into the pool that this call destroys.
  xk_Effect_ReleaseShared();
}

void xk_Effects_OnLostDevice() {
  for (EffectMaterial* m : g_loaded)
    if (m->effect) m->effect->OnLostDevice();
}

void xk_Effects_OnResetDevice() {
  for (EffectMaterial* m : g_loaded)
    if (m->effect) m->effect->OnResetDevice();
}

}  // namespace XK
