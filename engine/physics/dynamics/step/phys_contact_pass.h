#pragma once
// The resolution passes of the physics step, island by island. A pass finds the contacts of an
// island (phys_island_contacts.h), solves them with the island's joint rows and the rows of the
// pass before as one complementarity problem, applies the impulses (the contacts that took one
// are listed for the end-of-step friction) and moves the island again over the whole tick. The
// rows of two passes live in two buffers of XK_ROW_BUFFER_ROWS rows that the step owns and swaps
// after every pass; a pass allocates nothing. Not re-entrant; main thread.

#include <cstdint>

#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

struct xkDynObject;
struct xkDynWorld;
struct xkConstraintRow;

// Penetration left unresolved, so that resting contacts persist from tick to tick.
inline constexpr float XK_CONTACT_SLOP = 0.005f;
// Contact bits of a tick (xkDynStepFields::contactBits).
inline constexpr uint8_t XK_CONTACT_WORLD = 0x1;
inline constexpr uint8_t XK_CONTACT_BODY = 0x2;
inline constexpr uint8_t XK_CONTACT_PROXIMITY = 0x4;
inline constexpr uint8_t XK_CONTACT_SPEED_LIMIT = 0x8;
// A contact with a body outside the joined group of hierarchies the body belongs to.
inline constexpr uint8_t XK_CONTACT_OUTSIDE_GROUP = 0x10;
inline constexpr uint8_t XK_CONTACT_LINEAR_JOINT = 0x20;
inline constexpr uint8_t XK_CONTACT_ANGULAR_JOINT = 0x40;
inline constexpr uint8_t XK_CONTACT_FIXED_TARGET = 0x80;

// The state of the step's passes; valid while a step runs.
struct xkPassState {
  int passNumber = 0;         // 0 while bodies are prepared, then one more after every pass
  int nextIsland = 1;         // the number the next island takes (also for merges outside a step)
  float energyReference = 0;  // the island's energy per unit mass before its speed-limit passes
  bool speedLimit = false;    // the island being resolved has had speed-limit rows
  bool speedLimitPass = false;  // the present pass takes the speed-limit rows alone
  bool immovable = false;     // the island meets a body immovable for contacts
  bool attached = false;      // the island holds a body passing its velocity to attached children
  int jointRows = 0;          // joint rows at the head of the last pass's buffer
  bool spinCapped = false;    // a body's spin was capped by its inertia: the last pass's rows are not carried
  bool jointsSolved = false;  // a pass of the island has solved its joint rows to their targets
};
xkPassState& xk_PhysCore_PassState();

// The solve's scratch, shared by the passes and the speed-limit pre-pass: fixed, so that a solve
// allocates nothing.
struct xkSolveScratch {
  float matrix[XK_ROW_BUFFER_ROWS * (XK_ROW_BUFFER_ROWS + 1) / 2];
  float targets[XK_ROW_BUFFER_ROWS];
  float impulses[XK_ROW_BUFFER_ROWS];
  float pushTargets[XK_ROW_BUFFER_ROWS];
  float pushImpulses[XK_ROW_BUFFER_ROWS];
  uint8_t inactive[XK_ROW_BUFFER_ROWS];
};
xkSolveScratch& xk_PhysCore_SolveScratch();

// Starts the passes of a step: pass number 0, next island 1.
void xk_PhysCore_BeginPasses();
// Resolves the islands of the world list in list order, each in at most XK_PHYS_PASS_LIMIT
// passes over the two buffers (XK_ROW_BUFFER_ROWS rows each); when an island's passes run out,
// its bodies still in contact are marked unresolved.
void xk_PhysCore_ResolveIslands(xkDynWorld* world, xkConstraintRow* first, xkConstraintRow* second);
// One pass for the island of `body`: its rows go into `current`; `previous` holds the rows of
// the pass before and `previousResult` that pass's result. Returns 0 when nothing is left to
// resolve, the row count when the rows are to be carried into the next pass, minus the row
// count when they are not (the pass was refused, or it asked for more work).
int xk_PhysCore_ResolvePass(xkDynObject* body, xkConstraintRow* previous, xkDynWorld* world, xkConstraintRow* current,
                            int previousResult);
// The final detection when the passes ran out: the island's contacts are found once more into
// `buffer` and marked as xk_PhysCore_MarkUnresolvedRows does.
void xk_PhysCore_MarkUnresolved(xkDynObject* body, xkDynWorld* world, xkConstraintRow* buffer);
// Of contact rows (joint and angular rows aside): a body against the world is marked stuck
// against it; of two bodies the lighter (body A on equal masses) is marked unresolved for this
// tick and the next, unless body A already is.
void xk_PhysCore_MarkUnresolvedRows(const xkConstraintRow* rows, int count);
// Joins the islands of two bodies (their rings): the second's ring takes the first's number, a
// body without one takes its partner's, and two bodies without one take the step's next number.
void xk_PhysCore_MergeIslands(xkDynObject* a, xkDynObject* b);
// Gives a body without an island number, and the descendants joined to it, the next number.
void xk_PhysCore_NumberIsland(xkDynObject* body);

}  // namespace XK
