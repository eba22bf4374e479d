#pragma once
// The simulation step: one tick of one dynamics world. Bodies are moved freely over the tick
// from their committed pose to a working pose, contacts found at the working poses are solved
// as one complementarity problem per island in passes, and the working poses are committed;
// islands whose bodies are all at rest freeze.
//
// The step keeps its working state in process-wide records: it is not re-entrant. Main thread.

#include <cstdint>
#include <vector>

namespace XK {

struct xkDynObject;
struct xkDynWorld;
struct xkConstraintRow;
struct xkJointWeakness;
struct xkBox;

// Receives every pass's solved rows (impulses in their depth fields).
using xkPhysContactCallback = void (*)(const xkConstraintRow* rows, int count);

inline constexpr float XK_PHYS_TICK = 0.04f;
inline constexpr int XK_PHYS_PASS_LIMIT = 50;

void xk_PhysCore_Step(xkDynWorld* world);
void xk_PhysCore_SetContactCallback(xkPhysContactCallback callback);
xkPhysContactCallback xk_PhysCore_ContactCallback();
bool xk_PhysCore_IsStepping();
// A body added to a world: while a step runs it is prepared at once, kept on the step's list of
// added bodies, stamped, put in its place in the sorted world list (a root) and, during a wake
// and not placed from outside, queued for waking.
void xk_PhysCore_AddBody(xkDynWorld* world, xkDynObject* body);
// The bodies added while the running or last step ran, in the order they came.
const std::vector<xkDynObject*>& xk_PhysCore_BodiesAddedDuringStep();
void xk_PhysCore_PrepareBody(xkDynObject* body);
// Sorts the world's active list ascending by X, then Z, then Y of the committed translation.
void xk_PhysCore_SortWorldList(xkDynWorld* world);
// True when `a` comes before `b` in that order.
bool xk_PhysCore_ListedBefore(const xkDynObject* a, const xkDynObject* b);
// The body before `body` in the world's active list, or null when it is the first.
xkDynObject* xk_PhysCore_PreviousInList(xkDynWorld* world, xkDynObject* body);
// How xk_PhysCore_MoveBody treats a body joined to its parent: its joint applied, or moved
// freely (while the hierarchy's articulation block holds cached targets).
inline constexpr int XK_MOVE_JOINTS = 0;
inline constexpr int XK_MOVE_FREE = 1;
// Moves one body and then its children from their working poses over `time` (callers restart
// the working poses from the committed ones first): attached bodies ride on their parent, joined
// ones keep their joint, world-jointed ones their world joint. The last body with a world joint
// is written to `*report`. Physics errors 5 and 8 for joint kinds out of range.
void xk_PhysCore_MoveBody(xkDynObject* body, float time, xkDynObject** report, int mode);
// Moves a body held by its world joint (its rotation already integrated): the translation gains
// the velocity over `time` and the anchor is corrected along the joint's held axes.
void PositionWorldJointedObject(xkDynObject* body, float time);
// Enforces the linear joints of the body's descendants relative to their parents.
void xk_PhysCore_CorrectJoints(xkDynObject* body);
// Turns the working matrix by the body's spin over `time`, in sub-steps for fast spin, carrying
// the angular momentum; a body turning by less than 1e-7 rad^2 gets XK_PHYS_NOT_ROTATING.
void xk_PhysCore_IntegrateRotation(xkDynObject* body, float time);
// The working translation gains the linear velocity over `time`.
void xk_PhysCore_IntegratePosition(xkDynObject* body, float time);
// Moves a free body on by its push over `time` (solver/phys_push.h): its velocities stay.
void xk_PhysCore_IntegratePush(xkDynObject* body, float time);
// Moves every unfrozen body of the island ring through `body` over the tick from its committed
// pose; true when a post-move callback asked for more work.
bool xk_PhysCore_MoveIsland(xkDynObject* body);
// Moves a body and its descendants, joints applied, over `time` from their committed poses
// (a body placed from outside from its placement).
void xk_PhysCore_MoveHierarchy(xkDynObject* body, float time);
// The swept and hierarchy boxes of a body and its descendants (a shape without a box bounds
// nothing, an unbounded one all space), the root's second box, and for a root the swept extents;
// `parentBox` (the parent's hierarchy box, or null) takes in the body's hierarchy box.
void xk_PhysCore_SweptBounds(xkDynObject* body, xkDynObject* root, xkBox* parentBox);
// The swept extents along X over the roots since they were cleared: the largest (hierarchy box
// max X - committed X) and the smallest (hierarchy box min X - committed X). Both start at 0.
float xk_PhysCore_LargestExtent();
float xk_PhysCore_SmallestExtent();
void xk_PhysCore_ClearExtents();
// Gathers again the body's face cache when its predicted box left the box the cache was
// gathered for (a body with XK_PHYS_LEVEL: its hierarchy box in world space). A cache that
// overflows a list with a limit sets XK_PHYS_PARAM0 on its body (no world collision until it is
// cleared). Returns the gather's result (0 when nothing was gathered).
int xk_PhysCore_RefreshFaceCache(xkDynObject* body);
// The body whose face cache is being gathered (binding pooled lumps it meets), or null.
const xkDynObject* xk_PhysCore_RefreshingBody();
// The speed-limit pre-pass over the world list from `first`: a body spinning faster than
// 6.25 pi rad/s (12.5 pi with XK_PHYS_HIGH_SPIN), or a hinged body about its hinge, is slowed
// to 5 pi (10 pi) by speed-limit rows solved with its island's articulation blocks, and its
// island moved again; up to 5 rounds a body, each carrying the rows that took an impulse.
// `buffer` holds XK_ROW_BUFFER_ROWS rows.
void xk_PhysCore_LimitSpin(xkDynObject* first, xkConstraintRow* buffer);
// Appends the speed-limit rows of a body and its descendants to the `count` rows (at most
// `capacity`; bodies attached to their parent have none), by the spin each had before its last
// rotation integration; their targets are in the depth fields. A body with XK_PHYS_SPIN_CAPPED
// takes no row: its spin and inverse moments are scaled to a spin of 3.125 pi and its hierarchy
// moved again. Returns the new count.
int xk_PhysCore_SpeedLimitRows(xkDynObject* body, xkConstraintRow* rows, int count, int capacity);
// The speed-limit rows of the island ring through `body` and the bodies' descendants (at most
// `capacity`; bodies attached to their parent have none); their targets are in the depth fields.
int xk_PhysCore_IslandSpeedLimitRows(xkDynObject* body, xkConstraintRow* rows, int capacity);
// The body and its descendants go back to the spin they had before their last rotation
// integration (the island ring through `ring` and the descendants, for the second); the spin
// they were moved with is kept, and the third gives it back to an island left unmoved.
void xk_PhysCore_ResetSpins(xkDynObject* body);
void xk_PhysCore_ResetIslandSpins(xkDynObject* ring);
void xk_PhysCore_RestoreIslandSpins(xkDynObject* ring);
// The energy per unit mass of the island ring through `body` (m |v|^2 plus the moments times the
// squared spins, over every body not attached to its parent).
float xk_PhysCore_IslandEnergy(xkDynObject* body);
// Scales the linear and angular velocities of the island ring and the descendants, stamping them.
void xk_PhysCore_ScaleIslandVelocities(xkDynObject* body, float factor);
// The energy guard of a speed-limit pass: when the island's energy per unit mass rose above
// 1.25 x `reference` + 0.03, its velocities are scaled by sqrt(reference / energy). Returns
// the energy the guard found (the next reference).
float xk_PhysCore_GuardEnergy(xkDynObject* body, float reference);
// Wakes a frozen body and the frozen bodies resting on it.
void xk_PhysCore_Wake(xkDynObject* body);
// The joint weakness check of one articulation block, whose rows are rows[firstRow] on for
// rowCount rows, after a solve of `blockRows` block rows and `contactRows` contact rows (their
// impulses in that order). Each row group of a breakable joint row (kind 33 or 97) adds its
// impulses to its joint's weakness accumulators (force for linear rows, torque for angular
// ones); the group whose accumulation first passes 0.04 x its limit calls its callback. Unless
// the joint holds, every impulse of the solve is scaled down to where the limit was reached, and
// a break marks the block of the topmost articulation owner above the row's body to be rebuilt
// (waking that body when frozen, given the world). True when it scaled.
bool xk_PhysCore_CheckWeakness(float* impulses, const xkConstraintRow* rows, int contactRows, int blockRows, int firstRow,
                               int rowCount, xkDynWorld* world);
// Clears a weakness record's accumulated impulses (when its joint's rows are built).
void xk_PhysCore_ClearWeaknessImpulses(xkJointWeakness* weakness);
// True while a wake runs (a wake asked for meanwhile is queued).
bool xk_PhysCore_IsWaking();
// Marks a body as moved in this pass: its touched stamp becomes the pass number, and so do its
// parents' up to the first that already carries it, so that the hierarchy is swept again.
void xk_PhysCore_Touch(xkDynObject* body);
// The pass number of the step: 0 while bodies are prepared, then 1, 2, ... for the passes.
int xk_PhysCore_PassNumber();
// Commits every working pose and tests rest; true when every body is at rest.
bool xk_PhysCore_CommitAndTestRest(xkDynWorld* world);
void xk_PhysCore_FreezeRestingIslands(xkDynWorld* world);
void xk_PhysCore_FreezeIsland(xkDynObject* body);

}  // namespace XK
