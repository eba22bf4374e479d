/*
 * Connects dynamics start-up, shutdown and lump removal to the engine's hook tables, after
 * installing the physics hooks.
 */
#include "engine/physics/dynamics/dynamics.h"
#include "engine/physics/physics_hooks.h"
#include "engine/scene/lump.h"
#include "engine/startup/engine_hooks.h"

namespace {

int StartHook(const XK::EngineSettings*) { return xk_Dynamics_Initialise(); }

int ShutdownHook(const XK::EngineSettings*) { return xk_Dynamics_Shutdown(); }

}  // namespace

void xk_Dynamics_InstallEngineHooks() {
  xk_Physics_InstallEngineHooks();
  XK::xk_Engine_SetHook(XK::EngineHook::Dynamics, StartHook);
  XK::xk_Engine_SetHook(XK::EngineHook::DynamicsShutdown, ShutdownHook);
  // The table is read, changed in one entry and written back, so hooks set earlier by others
  // survive.
  XK::LumpHooks hooks = XK::xk_Lump_GetHooks();
  hooks.removeDynamics = xk_Dynamics_RemoveLump;
  XK::xk_Lump_SetHooks(hooks);
}
