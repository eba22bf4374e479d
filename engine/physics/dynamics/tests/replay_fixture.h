#pragma once
// A recording action replay with the dynamics layer started after it, so the layer registers its
// replay types; a box shape and a lump under a parent for the test to put under simulation.

#include <gtest/gtest.h>

#include <memory>

#include "engine/foundation/time/clock.h"
#include "engine/maths/collision/form.h"
#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/scene/lump.h"

namespace XK {

struct ShapeFree {
  void operator()(xkShape* s) const { xk_Shape_Free(s); }
};

class DynamicsReplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    xk_ActionReplay_Reset();
    xk_Time_Init(kFrameRateFree, 0);
    ASSERT_EQ(xk_ActionReplay_Initialise(), 0);
    ASSERT_EQ(xk_ActionReplay_BeginSession(1u << 16, nullptr, 4, 256), 0);
    ASSERT_EQ(xk_ActionReplay_SetRecording(true), 0);
    ASSERT_EQ(xk_Dynamics_Initialise(), 0);
  }
  void TearDown() override {
    xk_ActionReplay_StopPlayback();
    xk_Dynamics_RemoveLump(lump.get());
    xk_Dynamics_Shutdown();
    xk_ActionReplay_Shutdown();
    xk_ActionReplay_Reset();
    xk_Time_Shutdown();
  }

  std::unique_ptr<xkShape, ShapeFree> box{xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid)};
  std::unique_ptr<Lump> parent = std::make_unique<Lump>();
  std::unique_ptr<Lump> lump = std::make_unique<Lump>();
};

} // namespace XK
