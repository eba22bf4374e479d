#pragma once
// The joint system of a jointed hierarchy: its rows are built once a step into an articulation
// block held by the root (their packed effective-mass matrix factored there), solved with that
// factor whenever the hierarchy is to be solved again, and checked for breaking joints. The
// block and its rows live in the physics temporary memory until the step ends. Main thread.

namespace XK {

struct xkDynObject;
struct xkJointBlock;
struct xkConstraintRow;

// Solves the root's joint system, building its block or reusing a valid one (state >= 0). A
// positive time solves, applies the impulses and moves the hierarchy over the time; time 0
// builds and solves without applying or moving; time -1 builds, solves and applies without
// moving (the rebuild after a joint broke). A hierarchy without joint rows drops its block
// and, for a positive time, is only moved. With bit 0 of the body's second physics flags the
// joint targets of a new block are kept (its cached targets) and nothing is solved; a reused
// block then solves only the change of the targets since.
void xk_PhysCore_SolveArticulation(xkDynObject* root, float time);
// The targets of a block's rows (`rows`, the block's row count of them) for a solve: their joint
// targets, less the block's cached targets when it holds them.
void xk_PhysCore_ArticulationTargets(const xkJointBlock& block, const xkConstraintRow* rows, float* targets);

}  // namespace XK
