#pragma once
// The constraint solver: a pivoting active-set method for the linear complementarity problem
// of one island's constraint rows. Equality rows (joints) always hold; inequality rows
// (contacts) enter the active set while their speed falls short of the target and leave it
// while their impulse would pull. The factor of the active rows is kept in one process-wide
// dense matrix and updated a row at a time.
//
// Bounds: at most XK_SOLVER_MAX_ROWS rows in one solve and XK_SOLVER_MAX_INEQUALITY inequality
// rows; 50 iterations. The dense factor and the signature history are process-wide scratch:
// not re-entrant, main thread only.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
struct xkDynObject;
struct xkDynJoint;

inline constexpr int XK_SOLVER_MAX_ROWS = 512;
inline constexpr int XK_SOLVER_MAX_INEQUALITY = 288;
inline constexpr int XK_SOLVER_SET_WORDS = XK_SOLVER_MAX_INEQUALITY / 32;
inline constexpr int XK_SOLVER_ROW_WORDS = XK_SOLVER_MAX_ROWS / 32;
inline constexpr int XK_SOLVER_ITERATION_LIMIT = 50;
inline constexpr int XK_ROW_BUFFER_ROWS = 256;
inline constexpr int XK_SOLVER_MAX_BLOCKS = 50;  // blocks whose factors one solve takes as they are
// An inactive row enters the solve only when its target exceeds what the active rows already give
// it by more than this.
inline constexpr float XK_SOLVER_ENTER_SHORTFALL = 0.001f;

// Results of xk_PhysSolver_Solve (a positive k names equality row k - 1).
enum : int {
  XK_SOLVE_OK = 0,
  XK_SOLVE_ITERATION_LIMIT = -1,
  XK_SOLVE_DEPENDENT = -2,
  XK_SOLVE_TOO_MANY_ROWS = -3,  // refused before solving: more rows than the bounds above
};

// Row kinds (low byte of the kind word) and kind bits.
inline constexpr int32_t XK_ROW_FRICTION = 9;
inline constexpr int32_t XK_ROW_ONE_BODY = 12;
inline constexpr int32_t XK_ROW_FIXED_TARGET = 13;
inline constexpr int32_t XK_ROW_LINEAR_JOINT = 32;
inline constexpr int32_t XK_ROW_ANGULAR_JOINT = 96;
inline constexpr int32_t XK_ROW_ANGULAR = 0x40;
inline constexpr int32_t XK_ROW_NOT_CARRIED = 0x80;

// One constraint row; the same record is a contact. Arms, directions and responses are in
// each body's own frame; body B is null for a row against the world. While the contact-summary
// callback reads a pass's rows they are in lump terms: the lumps in place of the bodies, the
// arms from the lumps' origins, direction B turned to point from B towards A.
struct xkConstraintRow {
  float fraction;
  union {
    xkDynObject* bodyA;
    Lump* lumpA;
  };
  union {
    xkDynObject* bodyB;
    Lump* lumpB;
  };
  union {
    int32_t groupSize;
    const void* face;
    float budget;
  };
  int32_t kind;
  float depth;
  uint32_t word0, word1;
  xkV3 armA, directionA, responseA;
  xkV3 armB, directionB, responseB;
  float couplingA[4];
  float couplingB[4];
};

// The articulation block of a jointed hierarchy: the packed Cholesky factor of its joint rows.
struct xkJointBlock {
  int32_t rowCount;
  float* factor;        // rowCount x (rowCount + 1) / 2 floats
  int32_t state;        // 0 valid, -1 to be rebuilt, positive while a weakness check is pending
  float* cachedTargets;
};

// The target of an angular limit contact from its bodies' spins, how early in the tick it was
// met and how far past its bound it started; always 1 (the row counts as closing).
int xk_PhysSolver_AngularContactTarget(const xkConstraintRow& row, float* target);

// Index of entry (row, column), column <= row, of a packed lower-triangular matrix.
inline int xk_PhysSolver_Packed(int row, int column) { return row * (row + 1) / 2 + column; }

// Solves the rows: b targets, a packed effective-mass matrix (len rows, the first n equality
// rows), x impulses out. inactive (len bytes) receives the inactive inequality rows
// (relative to n) and inactiveCount their number; dependent (XK_SOLVER_ROW_WORDS words, may be
// null) receives the rows found dependent, bit r for row r, equality rows included. Blocks are the articulation blocks whose rows are
// the equality rows, block by block (may be none): their factors are taken as they are and not
// computed again, unless A couples rows of two blocks, the blocks do not cover the n equality
// rows or there are more than XK_SOLVER_MAX_BLOCKS, when the equality rows are factored from A.
// Returns a result above.
int xk_PhysSolver_Solve(uint8_t* inactive, float* b, const float* a, float* x, int len, int* inactiveCount, int n,
                        const xkJointBlock* const* blocks, int blockCount, uint32_t* dependent);
// In-place Cholesky factor L L^T of a packed symmetric matrix.
void xk_PhysSolver_FactorPacked(float* packed, int count);
// Forward and back substitution with a packed factor.
void xk_PhysSolver_SolvePacked(int count, float* x, const float* factor, const float* b);
void xk_PhysSolver_ForwardPacked(const float* b, const float* factor, float* y, int count);

// Row helpers.
// response = inverse moments x (arm x direction).
void xk_PhysSolver_RowResponse(const xkDynObject& body, const xkV3& arm, const xkV3& direction, xkV3* response);
xkV3 xk_PhysSolver_Scale3(const xkV3& a, const xkV3& b);
xkDynObject* xk_PhysSolver_TopParent(xkDynObject* body);
// The body after `body` in a depth-first walk of the hierarchy under `root` (children before
// siblings; the walk never leaves the root), or null after the last.
xkDynObject* xk_PhysSolver_NextInHierarchy(xkDynObject* body, const xkDynObject* root);
// Asks for the joint rows of the body's hierarchy to be solved again (the topmost parent's mark).
void xk_PhysSolver_MarkResolve(xkDynObject* body);
// Stamps the body as moved in the current pass, then its parents upward until one already
// carries the stamp; the last body stamped is to be searched for contacts again.
void xk_PhysSolver_TouchChain(xkDynObject* body);
// The body's joint toward a partner: its world joint for none, its second joint for its second
// partner, else its joint to its parent.
xkDynJoint* xk_PhysSolver_JointToward(const xkDynObject& body, const xkDynObject* partner);
// The substance of a contact's side (0: body A, 1: body B). Forms carry no substance number of
// their own here, so a body's side takes its body's substance. The world side of a collision
// contact takes the touched face's material's; a contact that names no face, or
// touches a face without a material, takes body A's. Read it while the row's face is current:
// the friction list resolves it when it takes its copy.
int32_t xk_PhysSolver_SideSubstance(const xkConstraintRow& row, int side);
// True for a collision contact against the world (no body B, kinds 0 to 4): its face field
// names the touched face, or is null.
bool xk_PhysSolver_TouchesFace(const xkConstraintRow& row);
// A cached face's material's substance number; `fallback` for no face or a face without a material.
int32_t xk_PhysSolver_FaceSubstance(const void* face, int32_t fallback);
// After a solve: when a friction row (kind 9) took more than its budget, every impulse of the
// solve (`blockRows` block rows, then the rows) is scaled by the smallest budget ratio, the
// friction budgets get back what the scaling frees, and the limiting row's budget becomes 0.
// The rows from `first` to `count` are looked at; rows[i]'s impulse is impulses[blockRows + i].
// A friction budget is the group-size word with a body B, else the first float of arm B.
// True when it scaled.
bool xk_PhysCore_ClampFriction(int first, xkConstraintRow* rows, int count, int blockRows, float* impulses);
// Turns each row with a body that is immovable for contacts into a one-body row against the
// other body: the movable body becomes body A with its own side, and B's side is cleared (B is
// kept for reference and never moved by the row).
void xk_PhysSolver_MakeOneSided(xkConstraintRow* rows, int count);
// Appends the previous pass's rows that are still relevant; returns the new count.
int xk_PhysSolver_CarryRows(xkConstraintRow* buffer, int count, const xkConstraintRow* previous, int previousCount);
// The same for a speed-limit pass: only the one-body angular rows (kind 96) are carried, and
// one pointing against a held kind-96 row of the same body is not.
int xk_PhysSolver_CarrySpinRows(xkConstraintRow* buffer, int count, const xkConstraintRow* previous,
                                int previousCount);

}  // namespace XK
