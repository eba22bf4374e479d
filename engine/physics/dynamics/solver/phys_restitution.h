#pragma once
// Friction and restitution by substance. A contact's friction is the pair friction of its two
// substances (against the world the pair slip friction for a body frozen at the start of the
// step). Contact impulses whose pair bounces are recorded on the lighter body of the pair (at
// most XK_BOUNCE_RECORDS pairs a body); at the start of the next step an impulse that passed
// its threshold is given back, scaled by the pair bounce. Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
struct xkDynObject;
struct xkConstraintRow;

inline constexpr int XK_BOUNCE_RECORDS = 10;

struct xkBounceRecord {
  Lump* lumpA;
  Lump* lumpB;
  float threshold;
  float factor;
  int32_t substanceA, substanceB;
  xkV3 impulse, previousImpulse;                  // world
  xkV3 angularA, previousAngularA;                // A's frame
  xkV3 angularB, previousAngularB;                // B's frame
};

// The substances of a friction-list copy's sides (xk_PhysSolver_SideSubstance), the world side's
// as resolved from the touched face when the copy was taken: the copy keeps it in its feature
// field, because the face may be gone by the time the list is worked.
int32_t xk_PhysForce_SubstanceA(const xkConstraintRow& row);
int32_t xk_PhysForce_SubstanceB(const xkConstraintRow& row);
// The friction coefficient of a friction-list copy.
float xk_PhysForce_RowFriction(const xkConstraintRow& row);
// Records a contact impulse for the pair's bounce (the row as solved, its face current); false
// when the pair does not bounce.
bool xk_PhysForce_RecordBounce(xkDynObject* a, xkDynObject* b, const xkConstraintRow& row, float impulse);
// The bounce pass over one body's records.
void xk_PhysForce_ApplyBounces(xkDynObject* body);
// The bounce pass over the list from the first body, depth first through children; runs only
// when some body kept records (or the first body has a parent).
void xk_PhysForce_ApplyBouncesAll(xkDynObject* first);
// Passes a velocity change (world) of a body with XK_PHYS_PASS_TO_ATTACHED to its attached
// children.
void xk_PhysForce_PropagateToAttached(xkDynObject* body, const xkV3& linear, const xkV3& angular);
// Slows a body turning more than 1.57 rad a tick to 0.785 rad a tick.
void xk_PhysForce_ClampSpin(xkDynObject* body);

}  // namespace XK
