#pragma once
// The rows of joints. Every joint of a jointed hierarchy (each body's joint to its parent, its
// second joint and its joint to the world) becomes equality rows: linear rows hold the anchors
// together along the joint's axes, angular rows hold the relative turn about its angular axes.
// The rows of a hierarchy are counted and built once a step into its articulation block; their
// targets are worked out afresh from the working poses whenever they are solved.

#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

struct xkDynObject;

// Joint rows whose target is below this (m/s or rad/s) need no solve on their own.
inline constexpr float XK_JOINT_TOLERANCE = 0.0001f;

// Records on each body of the hierarchy under `root` the body its joint rows pair it with (its
// articulation owner: `partner` for the root, the parent for a child, the parent's own owner
// when the parent is attached to its parent), clears each body's pair-block mark, and returns
// the number of rows the hierarchy's joints need. A hinge held by a pair block (rotational kind
// 4) needs no angular rows; when its partner already wants a pair block it becomes a plain
// joint of three linear and two angular rows for good.
int xk_PhysForce_CountRows(xkDynObject* root, xkDynObject* partner);
// Writes the rows of every joint of the hierarchy under `root` (depth first: a body's joint to
// its parent, its second joint, its joint to the world, then its children) and returns their
// number; `weak` is set when a joint has a weakness record, whose accumulated impulses are
// cleared. Linear rows are of kind 33 when the joint has a force callback (else 32), angular
// rows 97 with a torque callback (else 96). Call xk_PhysForce_CountRows first.
int xk_PhysForce_BuildRows(xkDynObject* root, xkConstraintRow* rows, bool* weak);
// The target of each joint row: the speed along the row that closes, over the tick, the gap
// between the joint's anchors (or axes) at the start of the tick, less the row's present speed.
void xk_PhysForce_JointTargets(float* targets, const xkConstraintRow* rows, int count);
// Turns the partner side of each joint row back onto the row's own axis as body A now holds
// it, and sets both arms of each linear row back to the anchors as they stood at the start of
// the tick: the bodies of a block turn by different amounts between the build and a later
// solve. The two sides' impulses must stay equal and opposite or the pair gains or loses
// momentum, and arms turned with their bodies measure the wrong points, so each solve pushes
// the anchors apart and a fast-turning pair gains energy.
void xk_PhysForce_AlignPartnerSides(xkConstraintRow* rows, int count);

}  // namespace XK
