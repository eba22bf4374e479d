#include "engine/physics/dynamics/objects/dynamics.h"

#include <vector>

#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/attributes/attr_links.h"
#include "engine/physics/dynamics/attributes/attributes.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_list.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/media/media.h"
#include "engine/physics/dynamics/joints/springs.h"
#include "engine/physics/dynamics/objects/vehicles.h"
#include "engine/physics/phys_error.h"
#include "engine/physics/substance.h"
#include "engine/scene/lump.h"

namespace {

bool g_started = false;

int SeedSubstances() {
  xk_Substance_SeedDefaults();
  return 0;
}

// The physics temporary memory (articulation blocks and their rows) when the application
// provides none; it goes with the shut-down.
constexpr size_t kTemporaryBytes = 1u << 20;
std::vector<unsigned char> g_temporary;

int ProvideTemporaryMemory() {
  if (xk_PhysMem_Exists()) return 0;
  g_temporary.assign(kTemporaryBytes, 0);
  xk_PhysMem_Provide(g_temporary.data(), g_temporary.size());
  return 0;
}

void ReleaseTemporaryMemory() {
  if (g_temporary.empty()) return;
  xk_PhysMem_Provide(nullptr, 0);
  g_temporary = {};
}

int EmptyVehicleList() {
  XK::xk_Vehicle_ClearList();
  return 0;
}

// The start-up steps in order; the first that fails stops the start-up.
using StartStep = int (*)();
constexpr StartStep kStartSteps[] = {
    XK::xk_JointWeakness_Initialise, XK::xk_DynAttr_InitPools,  XK::xk_DynAttr_Initialise,
    XK::xk_DynAttr_RegisterLumpClass, XK::xk_Mechanics_Initialise, XK::xk_DynAction_Initialise,
    XK::xk_Media_Initialise,          XK::xk_AttrLink_InitPools,   XK::xk_Behaviours_Initialise,
    SeedSubstances,                   XK::xk_DynPool_Initialise,   EmptyVehicleList,
    XK::xk_Joint_RegisterCallbacks,  ProvideTemporaryMemory,
};

// The shut-down steps in order. Each releases only what its part holds, so a start-up that failed
// part way releases what it made with them too.
void Release() {
  using namespace XK;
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
  xk_Vehicle_DestroyPartPool();
  xk_DynList_Shutdown();
  xk_NamedValue_Clear();
  xk_CacheStore_Free();
  xk_Spring_Shutdown();
  g_started = false;
  xk_JointWeakness_Shutdown();
  ReleaseTemporaryMemory();
}

}  // namespace

int xk_Dynamics_Initialise() {
  for (StartStep step : kStartSteps) {
    if (int code = step()) {
      Release();
      return code;
    }
  }
  g_started = true;
  return 0;
}

int xk_Dynamics_Shutdown() {
  if (g_started) Release();
  return 0;
}

bool xk_Dynamics_IsStarted() { return g_started; }

void xk_Dynamics_RemoveLump(XK::Lump* lump) {
  using namespace XK;
  xk_AttrLink_DestroyAll(&lump->element);
  xkDynObject* object = xk_DynObject_Of(lump);
  const xkDynPoolKind* kind = xk_DynPool_Kind(xk_DynPool_KindIndex(lump));
  // A pooled record lives in its pool's array: it goes back to the pool rather than to the heap.
  if (object && kind) xk_DynPool_Unbind(object, xk_DynPool_Get(kind->pool));
  else if (object) xk_DynObject_Remove(lump, true);
  xk_DynPool_ReleaseLump(lump);
  xk_ActionReplay_ForgetLump(lump);
}
