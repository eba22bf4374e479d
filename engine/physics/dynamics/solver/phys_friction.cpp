#include "engine/physics/dynamics/solver/phys_friction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_restitution.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/substance.h"

namespace XK {

namespace {

constexpr float kLeastSliding = 0.001f;
constexpr float kLeastMass = 0.0001f;
constexpr float kWorldPointShortening = 0.995f;
constexpr int32_t kWorldPointKind = 1;
// A body rolls on the world below these: spin about the normal, speed squared, spin squared;
// a rolling body slower than kLeastSliding is left alone.
constexpr float kRollingSpin = 0.1f;
constexpr float kRollingSpeedSq = 0.390625f;
constexpr float kRollingSpinSq = 0.01f;

xkConstraintRow g_list[XK_FRICTION_ROWS];
int g_count = 0;

bool AgainstWorld(const xkConstraintRow& row) { return !row.bodyB || (row.kind & 0x7F) == XK_ROW_ONE_BODY; }

xkV3 PointVelocity(const xkDynObject* body, const xkV3& arm) {
  xkV3 spin, world;
  xk_V3_Cross(&spin, body->angularVelocity, arm);
  xk_M34_RotateVector(&world, spin, body->step.workingMatrix);
  xk_V3_Add(&world, body->linearVelocity);
  return world;
}

// A row side along a world direction: its body-frame direction and response.
void FillSide(const xkDynObject& body, const xkV3& arm, const xkV3& world, xkV3* direction, xkV3* response) {
  xk_M34_InverseRotateVector(direction, world, body.step.workingMatrix);
  xk_PhysSolver_RowResponse(body, arm, *direction, response);
}

// A bump of the surface under a body sliding on the world: a push along the normal, now and
// then as the body travels (where, from its start-of-tick position's bits); returns the push's
// impulse.
float Bump(const xkConstraintRow& row, float speed) {
  float size, spacing, third;
  xk_Substance_PairSurface(xk_PhysForce_SubstanceA(row), xk_PhysForce_SubstanceB(row), &size, &spacing, &third);
  if (size == 0.0f) return 0.0f;
  uint32_t x, z;
  std::memcpy(&x, &row.bodyA->dynamicsMatrix.t.x, sizeof x);
  std::memcpy(&z, &row.bodyA->dynamicsMatrix.t.z, sizeof z);
  const float r = static_cast<float>(((z << 8) ^ x) & 0xFFFFu);
  const float push = size / XK_PHYS_TICK;
  if (!(r * spacing < speed * XK_PHYS_TICK * 65535.0f && speed > push)) return 0.0f;
  xkConstraintRow normal = row;
  normal.bodyB = nullptr;
  const float mass = xk_PhysForce_RowCoupling(normal, normal);
  if (mass <= 0.0f) return 0.0f;
  xk_PhysForce_ApplyContactImpulse(normal, push / mass);
  return push / mass;
}

// A body all but rolling on the world: its spin about the normal goes and friction slows its
// linear velocity alone (the impulse written). False when the body is not rolling.
bool Rolling(const xkConstraintRow& row, const xkConstraintRow& slide, float limit, float* impulse) {
  xkDynObject* body = row.bodyA;
  const xkV3& spin = body->angularVelocity;
  xkV3 turning;
  xk_V3_Cross(&turning, slide.armA, slide.directionA);
  if (std::fabs(xk_V3_Dot(spin, row.directionA)) >= kRollingSpin || xk_V3_Dot(spin, turning) >= 0.0f ||
      xk_V3_LengthSquared(body->linearVelocity) >= kRollingSpeedSq || xk_V3_LengthSquared(spin) >= kRollingSpinSq)
    return false;
  xk_V3_AddScaled(&body->angularVelocity, row.directionA, -xk_V3_Dot(spin, row.directionA));
  const float speed = xk_V3_Length(body->linearVelocity);
  if (speed < kLeastSliding || body->inverseMass <= 0.0f) return true;
  *impulse = std::min(limit, speed / body->inverseMass);
  xk_V3_Scale(&body->linearVelocity, 1.0f - *impulse * body->inverseMass / speed);
  // The rest test that follows in this step reads the body-frame copy.
  xk_M34_InverseRotateVector(&body->step.bodyLinearVelocity, body->linearVelocity, body->dynamicsMatrix);
  return true;
}

void Report(xkDynObject* body, xkDynObject* other, const void* face, float impulse, float speed, float normalImpulse,
            const xkV3& direction, const xkV3& arm, const xkV3* otherArm) {
  if (!body->frictionCallback) return;
  xkV3 point, otherPoint = {};
  xk_V3_AddInto(&point, arm, body->centreOfMass);
  if (other && otherArm) xk_V3_AddInto(&otherPoint, *otherArm, other->centreOfMass);
  body->frictionCallback(body->lump, other ? other->lump : nullptr, face, impulse, speed, normalImpulse, direction,
                         point, otherPoint);
}

// The sliding at a row (body B counted only between two moving bodies), less its normal part;
// writes the unit direction against the sliding and returns its speed.
float Sliding(const xkConstraintRow& row, const xkV3& armA, xkV3* against) {
  xkV3 normal, relative = PointVelocity(row.bodyA, armA);
  xk_M34_RotateVector(&normal, row.directionA, row.bodyA->step.workingMatrix);
  if (!AgainstWorld(row)) xk_V3_Subtract(&relative, PointVelocity(row.bodyB, row.armB));
  xk_V3_AddScaled(&relative, normal, -xk_V3_Dot(relative, normal));
  const float speed = xk_V3_Length(relative);
  if (speed >= kLeastSliding) xk_V3_ScaleInto(against, relative, -1.0f / speed);
  return speed;
}

void WorldFriction(xkConstraintRow& row) {
  xkConstraintRow slide = {};
  slide.bodyA = row.bodyA;
  slide.armA = row.armA;
  if ((row.kind & 0x7F) == kWorldPointKind) xk_V3_Scale(&slide.armA, kWorldPointShortening);
  xkV3 against;
  const float speed = Sliding(row, slide.armA, &against);
  if (speed < kLeastSliding) return;
  const float normalImpulse = row.fraction + Bump(row, speed);
  FillSide(*row.bodyA, slide.armA, against, &slide.directionA, &slide.responseA);
  const float limit = xk_PhysForce_RowFriction(row) * normalImpulse;
  float impulse = 0.0f;
  if (!Rolling(row, slide, limit, &impulse)) {
    const float mass = xk_PhysForce_RowCoupling(slide, slide);
    if (mass < kLeastMass) return;
    impulse = std::min(speed / mass, limit);
    xk_PhysForce_ApplyContactImpulse(slide, impulse);
  }
  xk_PhysForce_ClampSpin(row.bodyA);
  Report(row.bodyA, nullptr, row.face, impulse, speed, normalImpulse, slide.directionA, slide.armA, nullptr);
}

}  // namespace

bool xk_PhysForce_ListFriction(const xkConstraintRow& row, float impulse) {
  if (g_count >= XK_FRICTION_ROWS) return false;
  xkConstraintRow& copy = g_list[g_count++];
  copy = row;
  copy.fraction = impulse;
  if (xk_PhysSolver_TouchesFace(row)) copy.word1 = static_cast<uint32_t>(xk_PhysSolver_SideSubstance(row, 1));
  return true;
}

int xk_PhysForce_FrictionCount() { return g_count; }

void xk_PhysForce_ApplyFrictionList() {
  for (int i = 0; i < g_count; ++i) xk_PhysForce_Friction(g_list[i]);
  g_count = 0;
}

void xk_PhysForce_Friction(xkConstraintRow& row) {
  if (AgainstWorld(row)) {
    WorldFriction(row);
    return;
  }
  xk_PhysForce_ObjectFriction(row);
  xk_PhysForce_ClampSpin(row.bodyA);
  xk_PhysForce_ClampSpin(row.bodyB);
}

void xk_PhysForce_ObjectFriction(xkConstraintRow& row) {
  xkV3 against;
  const float speed = Sliding(row, row.armA, &against);
  if (speed < kLeastSliding) return;
  xkConstraintRow slide = {};
  slide.bodyA = row.bodyA;
  slide.bodyB = row.bodyB;
  slide.armA = row.armA;
  slide.armB = row.armB;
  FillSide(*row.bodyA, slide.armA, against, &slide.directionA, &slide.responseA);
  xkV3 back;
  xk_V3_NegateInto(&back, against);
  FillSide(*row.bodyB, slide.armB, back, &slide.directionB, &slide.responseB);
  const float mass = xk_PhysForce_RowCoupling(slide, slide);
  if (mass < kLeastMass) return;
  const float normalImpulse = row.fraction;
  const float impulse = std::min(speed / mass, xk_PhysForce_RowFriction(row) * normalImpulse);
  xk_PhysForce_ApplyContactImpulse(slide, impulse);
  Report(row.bodyA, row.bodyB, nullptr, impulse, speed, normalImpulse, slide.directionA, slide.armA, &slide.armB);
  if (row.bodyB->frictionCallback != row.bodyA->frictionCallback) {
    Report(row.bodyB, row.bodyA, nullptr, impulse, speed, normalImpulse, slide.directionB, slide.armB, &slide.armA);
  }
}

}  // namespace XK
