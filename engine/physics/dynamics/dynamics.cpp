#include "engine/physics/dynamics/dynamics.h"

#include "engine/physics/dynamics/dyn_action.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/mechanics.h"
#include "engine/physics/substance.h"
#include "engine/scene/lump.h"

namespace {
bool g_started = false;
}

int xk_Dynamics_Initialise() {
  using namespace XK;
  if (int code = xk_Mechanics_Initialise()) return code;
  if (int code = xk_DynAction_Initialise()) return code;
  xk_Substance_SeedDefaults();
  g_started = true;
  return 0;
}

int xk_Dynamics_Shutdown() {
  using namespace XK;
  if (!g_started) return 0;
  xk_Mechanics_Shutdown();
  xk_DynAction_Shutdown();
  xk_Substance_FreeAll();
  xk_NamedValue_Clear();
  g_started = false;
  return 0;
}

bool xk_Dynamics_IsStarted() { return g_started; }

void xk_Dynamics_RemoveLump(XK::Lump* lump) {
  if (XK::xk_DynObject_Of(lump)) XK::xk_DynObject_Remove(lump, true);
}
