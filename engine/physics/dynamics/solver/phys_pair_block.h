#pragma once
// Pair blocks: a hinge (translational kind 2, rotational kind 4) hands its two linear rows to
// the solver and keeps its other three constraints (the anchors along the hinge axis, and no
// relative turn about either linear axis) in a 3 x 3 system of its own, solved locally. The
// block is one piece of the physics temporary memory split into two halves, one per body, so it
// lives until the step puts the memory's cursor back; a body holds at most one. Rows acting on a
// body with a block take the block's reaction (xk_PhysForce_PairBlockReaction), which keeps the
// block's constraints while the solver works. Main thread only.

#include "engine/maths/types.h"

namespace XK {

struct xkDynObject;
struct xkDynJoint;

// One body's half of a pair block. Vectors are in the body's own frame; the child is the body
// whose joint record makes the hinge.
struct xkPairBlock {
  int32_t valid;
  xkDynObject* partner;
  xkPairBlock* other;             // the partner's half
  float side;                     // +1 on the child's half, -1 on the partner's
  xkM33 inverse;                  // the inverted effective-mass matrix (kept in the child's half)
  xkM34 partnerToThis;            // the partner's frame into this body's frame, fixed at set-up
  xkV3 arm;                       // the joint's anchor on this body less its centre of mass
  xkV3 axes[3];                   // hinge axis, first and second linear axis
  xkV3 torques[3];                // arm x hinge axis, the two linear axes: the constrained turns
  xkV3 responses[3];              // the inverse moments applied to the torques
};

// Takes a block from the physics temporary memory for the child's hinge `joint` to `partner`
// and gives each body its half (physics error 6 and null when the memory is full; the bodies
// then keep no block). The joint's partner-side anchor and axes are given in the frame of
// `frame`: the partner, or a body moving rigidly with it. The halves' frame maps come from the
// working poses; the matrix is built by the first local solve.
xkPairBlock* xk_PhysForce_SetUpPairBlock(xkDynObject* child, xkDynObject* partner, const xkDynObject* frame,
                                         const xkDynJoint* joint);
// One local solve of the block whose child's half is given: the three impulses that stop the
// bodies' relative motion along the block's constraints, except what closes over the tick the
// error the start of the tick left (along the hinge axis at the anchors, and between the hinge
// axes), applied to both bodies (touching them). With `rebuild` the matrix is
// formed and inverted first.
void xk_PhysForce_SolvePairBlock(xkPairBlock* childHalf, bool rebuild);
// One local solve of every pair block below the root (the root and its descendants) whose
// halves are both valid, with the stored matrices.
void xk_PhysForce_SolvePairBlocks(xkDynObject* root);
// The block's reaction to a row's unit impulse on the body holding `half`, whose velocities the
// row changes by `linear` (its frame, inverse mass included) and `angular`. The body's linear
// velocity gains hingeImpulse x inverse mass x its hinge axis and its angular velocity gains
// `angular` besides; the partner's linear velocity loses hingeImpulse x its inverse mass x its hinge
// axis and its angular velocity gains `partnerAngular` (its frame).
struct xkPairReaction {
  float hingeImpulse;
  xkV3 angular;
  xkV3 partnerAngular;
};
xkPairReaction xk_PhysForce_PairBlockReaction(const xkPairBlock& half, const xkV3& linear, const xkV3& angular);

}  // namespace XK
