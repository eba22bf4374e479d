#include "engine/physics/physics_hooks.h"

#include "engine/physics/substance.h"
#include "engine/startup/engine_hooks.h"

#include <gtest/gtest.h>

namespace {

TEST(PhysicsHooks, StartShutDownAndStartAgainReseedTheSubstances)
{
    xk_Physics_InstallEngineHooks();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(XK::xk_Engine_RunHook(XK::EngineHook::Dynamics, nullptr), 0);
        ASSERT_NE(xk_Substance_Record(35), nullptr);
        EXPECT_EQ(xk_Substance_Record(35)->number, 31);
        EXPECT_EQ(xk_Substance_Record(41), nullptr);
        EXPECT_EQ(XK::xk_Engine_RunHook(XK::EngineHook::DynamicsShutdown, nullptr), 0);
        EXPECT_EQ(xk_Substance_Record(0), nullptr);
    }
    XK::xk_Engine_ResetHooks();
}

} // namespace
