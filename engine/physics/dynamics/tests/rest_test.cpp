#include <gtest/gtest.h>

#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/phys_step.h"
#include "engine/physics/dynamics/sandbox.h"

namespace XK {
namespace {

// At commit a body keeps its bounce records only while its velocity changed by at least half of
// what the forces gave it (start velocities include the forces' change).
TEST(Rest, ABodyWhoseContactsTookBackTheForcesForgetsItsBounces) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  const xkV3 pull = {0, -0.4f, 0};
  struct Case {
    const char* name;
    xkV3 velocity;
    bool kept;
  } const cases[] = {{"held up by its contacts", {0, 0, 0}, false},
                     {"thrown back up", {0, 2, 0}, true},
                     {"falling freely", pull, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xkDynWorld world = {};
    world.firstActive = box;
    box->next = nullptr;
    box->atRest = 0;
    box->step.workingMatrix = box->dynamicsMatrix;
    box->stepStartLinearVelocity = pull;
    box->linearVelocityChange = pull;
    box->linearVelocity = c.velocity;
    box->step.bounceRecords = 1;
    xk_PhysCore_CommitAndTestRest(&world);
    EXPECT_EQ(box->step.bounceRecords, c.kept ? 1 : 0);
  }
}

}  // namespace
}  // namespace XK
