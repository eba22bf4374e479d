/*
 * Runs the physics and replay engine hooks through start, one frame and shutdown twice, to show
 * that a shutdown leaves a state from which they can start again. The clock and console are set up
 * before the rounds, because the replay's frame service uses both, and closed after them.
 */
#include "engine/physics/physics_hooks.h"

#include "engine/console/console.h"
#include "engine/foundation/time/clock.h"
#include "engine/physics/action_replay.h"
#include "engine/physics/substance.h"
#include "engine/startup/engine_hooks.h"

#include <gtest/gtest.h>

namespace {

TEST(PhysicsHooks, StartShutDownAndStartAgain)
{
    xk_Physics_InstallEngineHooks();
    XK::xk_Time_Init(XK::kFrameRateFree, 0);
    xk_Console_Initialise();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(XK::xk_Engine_RunHook(XK::EngineHook::ReplayRecordingState, nullptr), 0);
        EXPECT_EQ(xk_ActionReplay_GetState(), 0);
        EXPECT_EQ(XK::xk_Engine_RunHook(XK::EngineHook::Dynamics, nullptr), 0);
        // The replay's frame service advances the clock and registers its console command.
        const int32_t before = XK::xk_Time_GameMs();
        // Lets real time pass first; with none elapsed, the game time could stay the same and the
        // check below would fail.
        XK::xk_Time_WaitMs(3);
        EXPECT_EQ(XK::xk_Engine_RunHook(XK::EngineHook::ReplayUpdate, nullptr), 0);
        EXPECT_NE(XK::xk_Time_GameMs(), before);
        EXPECT_NE(xk_Console_FindCommand("xk_ShowAR"), nullptr);
        ASSERT_NE(xk_Substance_Record(35), nullptr);
        EXPECT_EQ(xk_Substance_Record(35)->number, 31);
        EXPECT_EQ(xk_Substance_Record(41), nullptr);
        EXPECT_EQ(XK::xk_Engine_RunHook(XK::EngineHook::DynamicsShutdown, nullptr), 0);
        EXPECT_EQ(XK::xk_Engine_RunHook(XK::EngineHook::ReplayShutdown, nullptr), 0);
        // The substance table is gone after shutdown, so the records found in the second round
        // come from a new start.
        EXPECT_EQ(xk_Substance_Record(0), nullptr);
    }
    xk_Console_Shutdown();
    XK::xk_Time_Shutdown();
    XK::xk_Engine_ResetHooks();
}

} // namespace
