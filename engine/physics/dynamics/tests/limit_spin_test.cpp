#include <gtest/gtest.h>

#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/tests/body_in_place.h"

namespace XK {
namespace {

constexpr float kPi = 3.14159265f;

// A body built in place with the given inverse moments, spinning at `spin`.
void Init(xkDynObject* body, const xkV3& inverseMoments, const xkV3& spin) {
  xk_Test_InitBody(body, {1.0f / inverseMoments.x, 1.0f / inverseMoments.y, 1.0f / inverseMoments.z});
  body->inverseMoments = inverseMoments;
  body->angularVelocity = body->previousAngularVelocity = spin;
}

TEST(LimitSpin, AFreeBodyAndAHingedChildAreSlowedEachByItsOwnRow) {
  xkDynObject parent, child;
  Init(&parent, {1, 1, 1}, {25.0f, 0, 0});
  Init(&child, {1, 1, 1}, {3.0f, 0, 22.0f});
  parent.firstChild = &child;
  child.parent = &parent;
  xkDynJoint hinge = {};
  hinge.rotationalKind = 2;
  hinge.translationalKind = 3;
  hinge.hingeOnBody = hinge.hingeOnPartner = {0, 0, 2};
  child.parentJoint = &hinge;
  xk_M34_SetIdentity(&child.relativeMatrix);
  xkConstraintRow buffer[XK_ROW_BUFFER_ROWS];
  xk_PhysCore_LimitSpin(&parent, buffer);
  EXPECT_NEAR(xk_V3_Length(parent.previousAngularVelocity), 5 * kPi, 1e-3f);
  // Only the spin about the hinge is limited.
  EXPECT_NEAR(child.previousAngularVelocity.z, 5 * kPi, 1e-3f);
  EXPECT_NEAR(child.previousAngularVelocity.x, 3.0f, 1e-3f);
  for (const xkDynObject* body : {&parent, &child}) EXPECT_TRUE(body->step.contactBits & XK_CONTACT_SPEED_LIMIT);
  // Both rows pushed, so both are what the last round kept, their targets cleared.
  EXPECT_EQ(buffer[0].bodyA, &parent);
  EXPECT_FLOAT_EQ(buffer[0].directionA.x, -1.0f);
  EXPECT_EQ(buffer[1].bodyA, &child);
  EXPECT_FLOAT_EQ(buffer[1].directionA.z, -1.0f);
  EXPECT_EQ(buffer[0].depth + buffer[1].depth, 0.0f);
}

// A plate spinning at 60 rad/s between its X and Y axes (twice the moment about Y): the first
// row, against the spin, slows X more than Y and leaves a spin turned towards Y still above the
// limit, so a second round adds a row against that spin. That row alone already keeps the
// first row's direction from speeding up: the first row takes no impulse and is not kept.
TEST(LimitSpin, ALaterRoundKeepsOnlyTheRowsThatPushed) {
  xkDynObject body;
  const float side = 60.0f / std::sqrt(2.0f);
  Init(&body, {1, 0.5f, 1 / 1.5f}, {side, side, 0});
  xkConstraintRow buffer[XK_ROW_BUFFER_ROWS];
  xk_PhysCore_LimitSpin(&body, buffer);
  EXPECT_NEAR(xk_V3_Length(body.previousAngularVelocity), 5 * kPi, 0.05f);
  const xkV3 firstRow = {-std::sqrt(0.5f), -std::sqrt(0.5f), 0};
  EXPECT_EQ(buffer[0].bodyA, &body);
  EXPECT_LT(xk_V3_Dot(buffer[0].directionA, firstRow), 0.99f) << "the first round's row was kept";
  EXPECT_EQ(buffer[0].depth, 0.0f);
}

TEST(LimitSpin, ASpinCappedByInertiaTakesNoRowAndSlowsToAQuarterOfTheLimit) {
  xkDynObject body;
  Init(&body, {1, 0.5f, 0.25f}, {0, 12.0f, 16.0f});
  body.physicsFlags |= XK_PHYS_SPIN_CAPPED;
  xkConstraintRow buffer[XK_ROW_BUFFER_ROWS];
  xk_PhysCore_LimitSpin(&body, buffer);
  const float m = 3.125f * kPi / 20.0f;
  EXPECT_NEAR(xk_V3_Length(body.previousAngularVelocity), 3.125f * kPi, 1e-3f);
  EXPECT_NEAR(body.inverseMoments.z, 0.25f * m, 1e-6f);
  EXPECT_NEAR(body.step.inertiaScale, 1.0f / m, 1e-5f);
  EXPECT_FALSE(body.step.contactBits & XK_CONTACT_SPEED_LIMIT);
}

}  // namespace
}  // namespace XK
