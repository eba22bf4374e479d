#include "engine/physics/physics_hooks.h"

#include "engine/physics/action_replay.h"
#include "engine/physics/collgeom.h"
#include "engine/console/console.h"
#include "engine/physics/rb2.h"
#include "engine/physics/rba.h"
#include "engine/physics/substance.h"
#include "engine/scene/lump.h"
#include "engine/startup/engine_hooks.h"

namespace {

bool g_consoleCommandAdded = false;

int DynamicsStartHook(const XK::EngineSettings*)
{
    xk_Substance_SeedDefaults();
    return 0;
}

// The replay starts off: nothing in the game switches it on.
int ReplayStartHook(const XK::EngineSettings*)
{
    xk_ActionReplay_Reset();
    g_consoleCommandAdded = false;
    return 0;
}

// Outside playback this is what advances the engine's frame clock. The first frame registers the
// "xk_ShowAR" console command (the console is set up after the replay's start-up step).
int ReplayUpdateHook(const XK::EngineSettings*)
{
    if (!g_consoleCommandAdded) {
        g_consoleCommandAdded = true;
        xk_Console_AddCommand("xk_ShowAR", XK_CMD_DEBUG, "xk_ShowAR\nOpens the action replay and timing panel.",
                              xk_ShowAR);
    }
    xk_ActionReplay_Update();
    return 0;
}

int ReplayShutdownHook(const XK::EngineSettings*)
{
    xk_ActionReplay_Shutdown(); // 231 when it was never started: nothing to undo
    return 0;
}

int DynamicsShutdownHook(const XK::EngineSettings*)
{
    xk_Substance_FreeAll();
    return 0;
}

int AnimationsUpdateHook(const XK::EngineSettings*)
{
    xk_RBA_UpdateAll();
    xk_RB2_UpdateAll();
    return 0;
}

// A lump going away takes its animation instances with it, so no update poses a freed lump.
void ForgetDestroyedLump(XK::Lump* lump)
{
    xk_RBA_ForgetLump(lump);
    xk_RB2_ForgetLump(lump);
}

// A chunk whose checksum no longer matches its models is rebuilt from the lump tree.
void* ReadCollision(XK::MemReader* cursor, int format, XK::Lump* lump)
{
    XK::CollGeomRead outcome;
    xkCollGeom* geometry = xk_CollGeom_Read(cursor, format, lump, &outcome);
    if (outcome == XK::CollGeomRead::ChecksumMismatch)
        geometry = xk_CollGeom_Build(lump);
    return geometry;
}

void FreeCollision(void* geometry) { xk_CollGeom_Free(static_cast<xkCollGeom*>(geometry)); }

} // namespace

void xk_Physics_InstallLumpHooks()
{
    XK::LumpHooks hooks = XK::xk_Lump_GetHooks();
    hooks.releaseAnimations = ForgetDestroyedLump;
    hooks.readCollision = ReadCollision;
    hooks.freeCollision = FreeCollision;
    XK::xk_Lump_SetHooks(hooks);
}

void xk_Physics_InstallEngineHooks()
{
    XK::xk_Engine_SetHook(XK::EngineHook::Dynamics, DynamicsStartHook);
    XK::xk_Engine_SetHook(XK::EngineHook::DynamicsShutdown, DynamicsShutdownHook);
    XK::xk_Engine_SetHook(XK::EngineHook::AnimationsUpdate, AnimationsUpdateHook);
    XK::xk_Engine_SetHook(XK::EngineHook::ReplayRecordingState, ReplayStartHook);
    XK::xk_Engine_SetHook(XK::EngineHook::ReplayUpdate, ReplayUpdateHook);
    XK::xk_Engine_SetHook(XK::EngineHook::ReplayShutdown, ReplayShutdownHook);
    xk_Physics_InstallLumpHooks();
}
