#include "engine/physics/dynamics/solver/phys_pair_block.h"

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

using Speeds = float[3];

// Fills a half's arm, axes and constrained turns from the joint's anchor and hinge axis on the
// body and the linear axes (in the partner's frame), which the child's half carries into its
// own frame through its frame map.
void FillHalf(xkPairBlock* half, const xkDynObject& body, const xkV3& anchor, const xkV3& hinge, const xkV3 linear[2]) {
  xk_V3_SubtractInto(&half->arm, anchor, body.centreOfMass);
  half->axes[0] = hinge;
  for (int k = 1; k < 3; ++k) {
    if (half->side > 0.0f) xk_M34_RotateVector(&half->axes[k], linear[k - 1], half->partnerToThis);
    else half->axes[k] = linear[k - 1];
  }
  xk_V3_Cross(&half->torques[0], half->arm, half->axes[0]);
  half->torques[1] = half->axes[1];
  half->torques[2] = half->axes[2];
  for (int k = 0; k < 3; ++k) half->responses[k] = xk_PhysSolver_Scale3(body.inverseMoments, half->torques[k]);
}

// A vector of `frame`'s (a point with `point`) in the partner's own frame.
xkV3 InPartner(const xkDynObject& partner, const xkDynObject& frame, const xkV3& v, bool point) {
  if (&frame == &partner) return v;
  xkV3 world, out;
  if (point) {
    xk_M34_TransformPoint(&world, v, frame.dynamicsMatrix);
    xk_M34_InverseTransformPoint(&out, world, partner.dynamicsMatrix);
  } else {
    xk_M34_RotateVector(&world, v, frame.dynamicsMatrix);
    xk_M34_InverseRotateVector(&out, world, partner.dynamicsMatrix);
  }
  return out;
}

// The effective-mass matrix of the three constraints, inverted into the child's half. A
// singular matrix (both bodies unable to turn, say) leaves the block without effect rather
// than filling the bodies' velocities with infinities.
void BuildInverse(xkPairBlock* child) {
  const xkPairBlock& partner = *child->other;
  xkM33 k;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      k.m[j][i] = xk_V3_Dot(child->torques[j], child->responses[i]) + xk_V3_Dot(partner.torques[j], partner.responses[i]);
    }
  }
  k.m[0][0] += partner.partner->inverseMass + child->partner->inverseMass;
  const float det = xk_Det3(k.m[0][0], k.m[0][1], k.m[0][2], k.m[1][0], k.m[1][1], k.m[1][2], k.m[2][0], k.m[2][1],
                            k.m[2][2]);
  if (det == 0.0f) {
    child->inverse = {};
    return;
  }
  xk_M33_Invert(&child->inverse, k);
}

xkV3 Multiply(const xkM33& m, const Speeds s) {
  return {m.m[0][0] * s[0] + m.m[0][1] * s[1] + m.m[0][2] * s[2], m.m[1][0] * s[0] + m.m[1][1] * s[1] + m.m[1][2] * s[2],
          m.m[2][0] * s[0] + m.m[2][1] * s[1] + m.m[2][2] * s[2]};
}

// The angular change that impulses `lambda` along the block's constraints give the body
// holding `half`.
xkV3 Turn(const xkPairBlock& half, const xkV3& lambda) {
  xkV3 out;
  xk_V3_ScaleInto(&out, half.responses[0], lambda.x);
  xk_V3_AddScaled(&out, half.responses[1], lambda.y);
  xk_V3_AddScaled(&out, half.responses[2], lambda.z);
  return out;
}

// The rate of constraint k between the body holding `half` and the block's other body
// (0: along the hinge axis at the anchor, 1 and 2: the turn about each linear axis) that the
// body's velocities (linear in its frame) give.
float Rate(const xkPairBlock& half, const xkV3& linear, const xkV3& angular, int k) {
  if (k > 0) return xk_V3_Dot(half.axes[k], angular);
  xkV3 spin, point;
  xk_V3_Cross(&spin, angular, half.arm);
  xk_V3_AddInto(&point, linear, spin);
  return xk_V3_Dot(half.axes[0], point);
}

// The rate of the block's constraints that the velocities of the body holding `half` give. The
// linear velocity is taken into the body's frame at the start of the tick, where the errors are
// measured too: there the two hinge axes agree, so a speed the two bodies share adds nothing.
float BodyRate(const xkPairBlock& half, const xkDynObject& body, int k) {
  xkV3 linear;
  xk_M34_InverseRotateVector(&linear, body.linearVelocity, body.dynamicsMatrix);
  return Rate(half, linear, body.angularVelocity, k);
}

// Where the anchor of the body holding `half` and its axis k stood at the start of the tick.
void AtStart(const xkPairBlock& half, const xkDynObject& body, xkV3* anchor, xkV3* axis, int k) {
  xkV3 point;
  xk_V3_AddInto(&point, half.arm, body.centreOfMass);
  xk_M34_TransformPoint(anchor, point, body.dynamicsMatrix);
  xk_M34_RotateVector(axis, half.axes[k], body.dynamicsMatrix);
}

// The change the three constraints need, as the joint rows measure their targets: what closes
// over the tick the error the start of the tick left (the gap between the anchors along the
// hinge axis, and the turn that brings the child's hinge axis onto the partner's about each
// linear axis), less the bodies' present relative rate.
void MeasureSpeeds(const xkPairBlock& child, Speeds s) {
  const xkPairBlock& other = *child.other;
  const xkDynObject& body = *other.partner;
  const xkDynObject& partner = *child.partner;
  xkV3 anchor, partnerAnchor, gap, hinge, partnerHinge, turn, axis;
  AtStart(child, body, &anchor, &hinge, 0);
  AtStart(other, partner, &partnerAnchor, &partnerHinge, 0);
  xk_V3_SubtractInto(&gap, partnerAnchor, anchor);
  xk_V3_Cross(&turn, hinge, partnerHinge);
  for (int k = 0; k < 3; ++k) {
    float error = xk_V3_Dot(gap, partnerHinge);
    if (k > 0) {
      xk_M34_RotateVector(&axis, other.axes[k], partner.dynamicsMatrix);
      error = xk_V3_Dot(turn, axis);
    }
    s[k] = error / XK_PHYS_TICK - (BodyRate(child, body, k) - BodyRate(other, partner, k));
  }
}

// Applies impulses `lambda` along the block's constraints to the body holding `half`, with the
// sign of its side.
void Push(const xkPairBlock& half, xkDynObject* body, const xkV3& lambda) {
  xkV3 angular = Turn(half, lambda);
  xk_V3_Scale(&angular, half.side);
  xk_PhysForce_ApplyToBody(body, half.axes[0], half.side * lambda.x * body->inverseMass, angular, 1.0f);
}

}  // namespace

xkPairBlock* xk_PhysForce_SetUpPairBlock(xkDynObject* child, xkDynObject* partner, const xkDynObject* frame,
                                         const xkDynJoint* joint) {
  auto* halves = static_cast<xkPairBlock*>(xk_PhysMem_Alloc(2 * sizeof(xkPairBlock)));
  if (!halves) return nullptr;
  xkPairBlock& own = halves[0];
  xkPairBlock& other = halves[1];
  own = {};
  other = {};
  own.partner = partner;
  other.partner = child;
  own.other = &other;
  other.other = &own;
  own.side = 1.0f;
  other.side = -1.0f;
  xk_M34_ToLocalFrame(&own.partnerToThis, child->step.workingMatrix, partner->step.workingMatrix);
  xk_M34_InvertOrthonormal(&other.partnerToThis, own.partnerToThis);
  const xkV3 linear[2] = {InPartner(*partner, *frame, joint->linearAxes[0], false),
                          InPartner(*partner, *frame, joint->linearAxes[1], false)};
  FillHalf(&other, *partner, InPartner(*partner, *frame, joint->anchorOnPartner, true),
           InPartner(*partner, *frame, joint->hingeOnPartner, false), linear);
  FillHalf(&own, *child, joint->anchorOnBody, joint->hingeOnBody, linear);
  own.valid = other.valid = 1;
  child->step.pairBlock = &own;
  partner->step.pairBlock = &other;
  return &own;
}

void xk_PhysForce_SolvePairBlock(xkPairBlock* childHalf, bool rebuild) {
  if (rebuild) BuildInverse(childHalf);
  Speeds s;
  MeasureSpeeds(*childHalf, s);
  const xkV3 lambda = Multiply(childHalf->inverse, s);
  Push(*childHalf, childHalf->other->partner, lambda);
  Push(*childHalf->other, childHalf->partner, lambda);
}

void xk_PhysForce_SolvePairBlocks(xkDynObject* root) {
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    xkPairBlock* half = body->step.pairBlock;
    if (half && half->side > 0.0f && half->valid && half->other->valid) xk_PhysForce_SolvePairBlock(half, false);
  }
}

xkPairReaction xk_PhysForce_PairBlockReaction(const xkPairBlock& half, const xkV3& linear, const xkV3& angular) {
  const xkPairBlock& child = half.side > 0.0f ? half : *half.other;
  Speeds change;
  for (int k = 0; k < 3; ++k) change[k] = -half.side * Rate(half, linear, angular, k);
  const xkV3 lambda = Multiply(child.inverse, change);
  xkPairReaction out;
  out.hingeImpulse = half.side * lambda.x;
  out.angular = Turn(half, lambda);
  xk_V3_Scale(&out.angular, half.side);
  out.partnerAngular = Turn(*half.other, lambda);
  xk_V3_Scale(&out.partnerAngular, -half.side);
  return out;
}

}  // namespace XK
