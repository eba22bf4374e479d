/*
 * Connects the dynamics layer to the engine's start, shutdown and frame phases. Each hook is a
 * thin adapter that drops the settings argument and forwards to a dynamics call. The start and
 * shutdown hooks pass that call's result back, while the polls report 0.
 */
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/physics_hooks.h"
#include "engine/scene/lump.h"
#include "engine/startup/engine_hooks.h"

namespace {

int StartHook(const XK::EngineSettings*) { return xk_Dynamics_Initialise(); }

int ShutdownHook(const XK::EngineSettings*) { return xk_Dynamics_Shutdown(); }

// The engine frame's polls of the attribute links.
template <int Trigger>
int PollHook(const XK::EngineSettings*) {
  XK::xk_Behaviours_Poll(Trigger);
  return 0;
}

}  // namespace

void xk_Dynamics_InstallEngineHooks() {
  xk_Physics_InstallEngineHooks();
  XK::xk_Engine_SetHook(XK::EngineHook::Dynamics, StartHook);
  XK::xk_Engine_SetHook(XK::EngineHook::DynamicsShutdown, ShutdownHook);
  XK::xk_Engine_SetHook(XK::EngineHook::PreUpdateLinks, PollHook<XK::XK_TRIGGER_FRAME_PRE_UPDATE>);
  XK::xk_Engine_SetHook(XK::EngineHook::UpdateLinks, PollHook<XK::XK_TRIGGER_FRAME_UPDATE>);
  XK::xk_Engine_SetHook(XK::EngineHook::TickLinks, PollHook<XK::XK_TRIGGER_FRAME_TICK>);
  // Reading the table, changing one entry and writing it back keeps the hooks others have set.
  XK::LumpHooks hooks = XK::xk_Lump_GetHooks();
  hooks.removeDynamics = xk_Dynamics_RemoveLump;
  XK::xk_Lump_SetHooks(hooks);
}
