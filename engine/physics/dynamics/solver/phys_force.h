#pragma once
// Applying solved contact impulses. A row's effective mass against another row
// (xk_PhysForce_RowCoupling) is also what the friction pass measures a tangent with. A row on a
// body holding a pair block moves the block's partner too, through the block's reaction
// (phys_pair_block.h), both in the matrix and when its impulse is applied. After a
// contact solve each contact that took an impulse is listed for the end-of-step friction pass
// and its bounce recorded (phys_friction.h, phys_restitution.h). Main thread.

#include "engine/maths/types.h"

namespace XK {

struct xkConstraintRow;
struct xkDynObject;

// What a unit impulse on row j does to row i's speed.
float xk_PhysForce_RowCoupling(const xkConstraintRow& i, const xkConstraintRow& j);
// Fills the packed lower-triangular effective-mass matrix of the rows from column `first` to
// the last (entry (a, i), i <= a, at xk_PhysSolver_Packed(a, i)); earlier columns are kept.
void xk_PhysForce_BuildMatrix(int first, float* matrix, const xkConstraintRow* rows, int count);
// The velocity of a body point (arm from the centre of mass) in the body's frame.
xkV3 xk_PhysForce_LocalPointVelocity(const xkDynObject& body, const xkV3& arm);
// True for an angular row.
bool xk_PhysForce_IsAngular(const xkConstraintRow& row);
// The target speeds of contact rows (the targets [firstClear, endClear) cleared first): how
// fast each linear contact must separate, from its bodies' velocities and, for fast ones, from
// how far the contact point moves over the tick; a contact met early in the tick is pushed
// harder. Angular rows take xk_PhysSolver_AngularContactTarget. True when no contact is closing any more; then the
// pair of the earliest contact, when it stays the earliest pass after pass, is pushed apart
// ever harder (0.5, 1, 2, 2, ...). Rows use the solver's sides: direction B points from A
// towards B.
bool xk_PhysForce_ContactTargets(int firstClear, int endClear, float* targets, xkConstraintRow* rows, int count);
// Turns a limit contact (its normals pointing out of the permitted region, body B's side
// taken away) into the solver's sides, whose impulse pushes body A back in: direction A
// reversed, both responses filled.
void xk_PhysForce_LimitToSolverSides(xkConstraintRow* row);
// Changes a body's velocities by an impulse: its linear velocity gains impulse x linearScale x
// direction (its frame, turned through the working pose), its angular velocity impulse x
// angular. The body is touched in the current pass.
void xk_PhysForce_ApplyToBody(xkDynObject* body, const xkV3& direction, float linearScale, const xkV3& angular,
                              float impulse);
// Applies one contact impulse to the row's bodies (touching them in the current pass).
void xk_PhysForce_ApplyContactImpulse(const xkConstraintRow& row, float impulse);
// Moves rows' push impulses (solver/phys_push.h) out of their bodies' velocities into their
// pushes: the bodies move over the tick as before and keep the velocities without them.
void xk_PhysForce_MoveIntoPushes(const float* impulses, int count, const xkConstraintRow* rows);
// Applies joint rows' impulses to their bodies, touching them where an impulse is not zero.
void xk_PhysForce_ApplyRows(const float* impulses, int count, const xkConstraintRow* rows);
// After a contact solve: marks the rows without impulse (XK_ROW_NOT_CARRIED), applies the others and hands each
// linear contact that took one (not of kind 13) to the friction list and the bounce records.
void xk_PhysForce_ApplyContactImpulses(xkConstraintRow* rows, const float* impulses, int count);
// In attached mode (xkPassState::attached) a body attached to its parent moves as one with its
// articulation owner (its first ancestor not attached to its own parent), so the contact rows'
// sides on it are moved onto the owner: the same point and direction in space in the owner's
// frame, with the owner's response. The rows as they were are kept on the temporary stack until
// RestoreAttachedContacts copies their bodies, points, directions and responses back (kind
// marks made meanwhile stay). Outside attached mode, or while a move is outstanding, both do
// nothing. Both return the row count.
int xk_PhysForce_MoveAttachedContacts(int count, xkConstraintRow* rows);
int xk_PhysForce_RestoreAttachedContacts(int count, xkConstraintRow* rows);
// Gives every body of the hierarchy under `root` that is attached to its parent the parent's
// motion: its spin at the start of the step plus the parent's change of spin since, and the
// velocity of the joint's anchor on the parent carried to its centre of mass.
void xk_PhysForce_FollowParents(xkDynObject* root);

}  // namespace XK
