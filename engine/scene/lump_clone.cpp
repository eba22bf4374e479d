// Clone, the creation operations and the visibility and capture support of lumps.

#include "engine/scene/lump.h"

#include "engine/maths/matrix.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/polyline.h"
#include "engine/scene/world.h"

#include <cstring>

namespace XK {
namespace {

// Both hooks are optional: Lump_UpdateMovedModel tests each for null before calling it.
void (*g_modelShadowFlags)(Lump*) = nullptr;
void (*g_modelLightSet)(const std::vector<Lump*>&, Lump*) = nullptr;

// A new object of the clone's own (light, polyline, registered kinds), or a shared one.
LumpObject* CloneObject(const Lump* source, Lump* target, bool* shared) {
  *shared = false;
  LumpObject* object = source->object;
  if (!object) {
    return nullptr;
  }
  // A registered function takes precedence over the cases below. It runs before Lump_Clone copies
  // the matrices, type and flags, so it must read those from the source and not from the target.
  if (auto clone = xk_LumpType_GetCloneFn(source->type)) {
    return clone(source, target, shared);
  }
  switch (source->type) {
  case XK_LUMP_TYPE_MODEL:
  case XK_LUMP_TYPE_SKIDMARKS:
    *shared = true;
    return object;
  case XK_LUMP_TYPE_DIRLIGHT:
  case XK_LUMP_TYPE_POINTLIGHT:
  case XK_LUMP_TYPE_SPOTLIGHT:
  case XK_LUMP_TYPE_FLARELIGHT:
  case XK_LUMP_TYPE_LIGHT:
    // The cast is unchecked and relies on the lump's type agreeing with the class of its object.
    return xk_Light_Copy(static_cast<const Light*>(object), nullptr);
  case XK_LUMP_TYPE_POLYLINE:
    return xk_PolyLine_Copy(static_cast<const PolyLine*>(object));
  default:
    // Types without a case or a registered function, cameras among them, get no object from here.
    return nullptr;
  }
}

} // namespace

void Lump_Clone(const Lump* source, Lump* target) {
  bool shared = false;
  if (LumpObject* object = CloneObject(source, target, &shared)) {
    Lump_SetObject(target, object);
    // A shared object brings no creation reference with it, so releasing it here would drop a
    // reference that another holder counts on.
    if (!shared) {
      object->Release(); // the target's reference is the only one
    }
  }
  target->local = source->local;
  target->world = source->world;
  if (source->materialOverride && !(source->flags & XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK)) {
    // The new reference is taken before the old one is dropped, so a material that both lumps
    // already hold cannot reach a count of zero in between.
    source->materialOverride->AddRef();
    ReferenceCount::Release(target->materialOverride);
    target->materialOverride = source->materialOverride;
  } else {
    Lump_SetMaterial(target, source->materialOverride);
  }
  Lump_SetType(target, source->type);
  // The clone holds no collision geometry of its own, so it never carries the bit that says so.
  target->flags = source->flags & ~XK_LUMP_FLAG_HAS_COLLISION;
  target->captureCallback = source->captureCallback;
  target->pickGroup = source->pickGroup;
  target->sceneValue = source->sceneValue;
  target->dynamicsWord = source->dynamicsWord;
  target->collisionBits = source->collisionBits;
  target->sortBias = source->sortBias;
  target->updateOptions = source->updateOptions;
  target->debugBits = 0;
  target->clearedOnClone = 0;
  // These pointers start null so that the clone does not refer to the source's own element,
  // dynamics object or collision data.
  target->element = nullptr;
  target->dynObject = nullptr;
  target->collisionData = nullptr;
  if (source->name) {
    Lump_SetName(target, source->name);
  }
  // Walking the source's children in order and appending each at the end keeps the sibling order
  // the same in the clone.
  for (const Lump* child = source->firstChild; child; child = child->nextSibling) {
    Lump_AttachAsLastChild(new Lump(*child), target);
  }
}

Lump* Lump_CreateCamera(const xkM34* matrix, float fieldOfView) {
  Lump* lump = new Lump(XK_LUMP_TYPE_CAMERA, "camera");
  if (matrix) {
    lump->local = *matrix;
  }
  Camera* camera = xk_Camera_Create(fieldOfView);
  Lump_SetObject(lump, camera);
  // The lump took its own reference in Lump_SetObject, so dropping the creation reference leaves
  // the lump as owner. Releasing before that call would destroy the camera.
  camera->Release();
  return lump;
}

Lump* Lump_CreateDirectionalLight(const xkM34* matrix, float range) {
  Lump* lump = new Lump(XK_LUMP_TYPE_LIGHT, "DirLight");
  if (matrix) {
    lump->local = *matrix;
  }
  Light* light = xk_Light_Create(nullptr, FloatColour(0xFFFFFFFFu), lump, XK_LIGHT_DIRECTIONAL, range, 22.5f, 45.0f,
                                 1.0f, 0, nullptr, 0, 0, 0.003f, 20.0f, 20.0f);
  Lump_SetObject(lump, light);
  light->Release();
  return lump;
}

// ---- Visibility and capture support

namespace {

// Only sets flags and leaves earlier ones in place. The clip word is returned unchanged: 9
// (crossing and near) sets XK_LUMP_FLAG_CROSSING alone and still returns 9.
uint32_t ApplyClip(Lump* lump, uint32_t clip) {
  if (clip & XK_CLIP_INSIDE) {
    lump->flags |= XK_LUMP_FLAG_INSIDE;
  }
  if (clip & XK_CLIP_CROSSING) {
    lump->flags |= XK_LUMP_FLAG_CROSSING;
  }
  return clip;
}

} // namespace

uint32_t Lump_TestVisibility(Lump* lump, uint32_t* result, const Frustum* frustum) {
  // Without an object *result is not written and the 0 returned reads the same as outside, so
  // callers should initialise the result or test the object first, as Lump_CaptureOne does.
  if (!lump->object) {
    return 0;
  }
  *result = 0;
  return ApplyClip(lump, lump->object->TestVisibility(frustum, lump, result));
}

uint32_t Lump_TestSweptVisibility(Lump* lump, uint32_t* result, const xkV3& movement, const Frustum* frustum) {
  if (!lump->object) {
    return 0;
  }
  *result = 0;
  return ApplyClip(lump, lump->object->TestSweptVisibility(movement, frustum, lump, result));
}

void xk_Lump_SetModelShadowFlagsHook(void (*hook)(Lump* lump)) { g_modelShadowFlags = hook; }

void xk_Lump_SetModelLightSetHook(void (*hook)(const std::vector<Lump*>& lightLumps, Lump* lump)) {
  g_modelLightSet = hook;
}

// Gives a moved model its light set from one of three sources: the world's finished set, the
// installed hook, or a list built here. It reads XK_LUMP_FLAG_MOVED without clearing it, so a
// further call while the bit is set does the work again.
void Lump_UpdateMovedModel(World* world, Lump* lump) {
  const bool model = lump->type == XK_LUMP_TYPE_MODEL || lump->type == XK_LUMP_TYPE_SKINNED_MODEL;
  if (!model || !lump->object || !(lump->flags & XK_LUMP_FLAG_MOVED)) {
    return;
  }
  // Runs before the world test, so shadow flags are refreshed even when there is no world to take
  // lights from.
  if (g_modelShadowFlags) {
    g_modelShadowFlags(lump);
  }
  if (!world) {
    return;
  }
  // Allocated on first need and then reused by later updates, which is why the fallback below
  // clears the light list before filling it.
  if (!lump->lightSet) {
    lump->lightSet = new LightSet;
  }
  if (world->updated) {
    std::memcpy(lump->lightSet->header, world->lightSet.header, sizeof lump->lightSet->header);
    lump->lightSet->lights = world->lightSet.lights;
  } else if (g_modelLightSet) {
    std::vector<Lump*> lightLumps;
    // The hook receives the lump of every entry, null and inactive ones included, and has to do
    // the filtering that the fallback does for itself.
    for (const WorldLightEntry& entry : world->lights) lightLumps.push_back(entry.lump);
    g_modelLightSet(lightLumps, lump);
  } else {
    lump->lightSet->lights.clear();
    for (const WorldLightEntry& entry : world->lights) {
      if (entry.lump && (entry.lump->flags & XK_LUMP_FLAG_ACTIVE) && entry.lump->object) {
        lump->lightSet->lights.push_back(static_cast<Light*>(entry.lump->object));
      }
    }
    xk_LightSet_Build(lump->lightSet);
  }
}

} // namespace XK
