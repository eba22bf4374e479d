/*
 * Brings the dynamics modules up and down in a fixed order and strips a single lump of its
 * dynamics. Start-up stops at the first module that fails and passes its code on, and the started
 * flag is set after the last one succeeds. Shutdown acts only when that flag is set, so calling it
 * twice is harmless.
 */
#include "engine/physics/dynamics/dynamics.h"

#include "engine/physics/dynamics/attr_links.h"
#include "engine/physics/dynamics/attributes.h"
#include "engine/physics/dynamics/behaviours.h"
#include "engine/physics/dynamics/collision_params.h"
#include "engine/physics/dynamics/dyn_action.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/dyn_pool.h"
#include "engine/physics/dynamics/joint_limits.h"
#include "engine/physics/dynamics/lump_attrs.h"
#include "engine/physics/dynamics/mechanics.h"
#include "engine/physics/dynamics/media.h"
#include "engine/physics/dynamics/springs.h"
#include "engine/physics/substance.h"
#include "engine/scene/lump.h"

namespace {
bool g_started = false;
}

int xk_Dynamics_Initialise() {
  using namespace XK;
  // The weakness pool is made first and destroyed last, so joints dropped during the rest of the
  // shutdown can still give their records back to it.
  if (int code = xk_JointWeakness_Initialise()) return code;
  if (int code = xk_DynAttr_InitPools()) return code;
  if (int code = xk_DynAttr_Initialise()) return code;
  if (int code = xk_DynAttr_RegisterLumpClass()) return code;
  if (int code = xk_Mechanics_Initialise()) return code;
  if (int code = xk_DynAction_Initialise()) return code;
  if (int code = xk_Media_Initialise()) return code;
  if (int code = xk_AttrLink_InitPools()) return code;
  if (int code = xk_Behaviours_Initialise()) return code;
  xk_Substance_SeedDefaults();
  if (int code = xk_DynPool_Initialise()) return code;
  if (int code = xk_Joint_RegisterCallbacks()) return code;
  g_started = true;
  return 0;
}

int xk_Dynamics_Shutdown() {
  using namespace XK;
  if (!g_started) return 0;
  // Elements still held by lumps go (with their links) while the link types and pools exist.
  xk_DynAttr_DestroyElements();
  xk_Behaviours_Shutdown();
  xk_AttrLink_ShutdownPools();
  xk_DynPool_Shutdown();
  xk_Mechanics_Shutdown();
  xk_DynAction_Shutdown();
  xk_Media_Shutdown();
  xk_Substance_FreeAll();
  xk_DynAttr_Shutdown();
  xk_NamedValue_Clear();
  xk_CacheStore_Free();
  xk_Spring_Shutdown();
  g_started = false;
  xk_JointWeakness_Shutdown();
  return 0;
}

bool xk_Dynamics_IsStarted() { return g_started; }

void xk_Dynamics_RemoveLump(XK::Lump* lump) {
  using namespace XK;
  // The links go first, while the lump still has its dynamics object.
  xk_AttrLink_DestroyAll(&lump->element);
  xkDynObject* object = xk_DynObject_Of(lump);
  // The pool kind is looked up before the unbind and decides who owns the record: a null kind
  // means the object is removed as an unpooled one.
  const xkDynPoolKind* kind = xk_DynPool_Kind(xk_DynPool_KindIndex(lump));
  // A pooled record lives in its pool's array: it goes back to the pool rather than to the heap.
  if (object && kind) xk_DynPool_Unbind(object, xk_DynPool_Get(kind->pool));
  else if (object) xk_DynObject_Remove(lump, true);
  // Runs on each path, even for a lump without a dynamics object.
  xk_DynPool_ReleaseLump(lump);
}
