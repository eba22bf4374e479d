#pragma once
// What the joint-row builder and the joint targets share: the two sides of a joint and the
// frames its anchors and axes are given in.

#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"

namespace XK {

// A joint between a body and the partner its rows act on (null: the world). The partner's
// anchor and axes are given in the frame of `frame`: the partner itself, or for a parent that
// moves attached to its own parent, that parent.
struct xkJointSides {
  xkDynObject* body;
  xkDynObject* partner;
  const xkDynObject* frame;
  xkDynJoint* joint;
};

// The sides of the row's joint (the joint the row's body A holds toward its body B).
xkJointSides xk_PhysForce_RowSides(const xkConstraintRow& row);

}  // namespace XK
