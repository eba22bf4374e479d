#include "engine/physics/physics_hooks.h"

#include "engine/physics/rb2.h"
#include "engine/physics/substance.h"
#include "engine/startup/engine_hooks.h"

namespace {

int DynamicsStartHook(const XK::EngineSettings*)
{
    xk_Substance_SeedDefaults();
    return 0;
}

int DynamicsShutdownHook(const XK::EngineSettings*)
{
    xk_Substance_FreeAll();
    return 0;
}

int AnimationsUpdateHook(const XK::EngineSettings*)
{
    xk_RB2_UpdateAll();
    return 0;
}

} // namespace

void xk_Physics_InstallEngineHooks()
{
    XK::xk_Engine_SetHook(XK::EngineHook::Dynamics, DynamicsStartHook);
    XK::xk_Engine_SetHook(XK::EngineHook::DynamicsShutdown, DynamicsShutdownHook);
    XK::xk_Engine_SetHook(XK::EngineHook::AnimationsUpdate, AnimationsUpdateHook);
}
