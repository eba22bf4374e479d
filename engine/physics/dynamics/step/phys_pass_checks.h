#pragma once
// The checks a resolution pass runs between solving an island's rows and applying them: the
// impact callbacks of the island's bodies, which may refuse the pass, and the handling of
// contact rows the solver found dependent. A refused or changed pass applies nothing; its
// bodies are stamped so that the next pass sweeps them again. Main thread.

#include <cstdint>

namespace XK {

struct xkDynObject;
struct xkConstraintRow;

// The answer of an impact callback that accepts the pass.
inline constexpr int XK_IMPACT_ACCEPT = 10;
// The shock handed to impact callbacks for a dependent contact (with a total of -1).
inline constexpr float XK_IMPACT_DEPENDENT_SHOCK = 1000.0f;
// Second physics flag word: a body that stops colliding when one of its contacts is dependent
// on others and its partner lacks the bit.
inline constexpr uint32_t XK_PHYS2_DROP_DEPENDENT = 0x8;

// True when a body of the island ring through `body` has an impact callback.
bool xk_PhysCore_IslandHasImpactCallback(xkDynObject* body);
// Calls the impact callback of every body of the island ring through `body` that has one, in
// ring order, with the impulses of the rows on its hierarchy: the shock (the sum of the
// impulses less the length of their vector sum) and the total, both per unit of the
// hierarchy's mass. False as soon as one answers other than XK_IMPACT_ACCEPT.
bool xk_PhysCore_ImpactCallbacks(xkDynObject* body, const xkConstraintRow* rows, const float* impulses, int count);
// The rows flagged in `dependent` (bit i: rows[i]; the first `joints` are joint rows). A joint
// row's joint weakness callbacks are called, torque then force, and its hierarchy's articulation
// block is built again; the last callback's answer other than XK_WEAKNESS_HOLD is a change. A
// contact is handed to its bodies' impact callbacks; an answer other than XK_IMPACT_ACCEPT, or a
// pair whose bodies differ in XK_PHYS2_DROP_DEPENDENT (that body stops colliding), is a change.
// Clears the set; true on a change, when body A of every contact has been stamped.
bool xk_PhysCore_HandleDependent(const xkConstraintRow* rows, int count, int joints, uint32_t* dependent, int words);
// The joint row a solve named (it could not be held together with the others): when it holds
// its body to the world and the world joint's weakness record has a force callback, the
// callback is called (the body's lump, no partner, no limit, the force limit and its square
// root) and true is returned: the pass applies nothing. False for any other row.
bool xk_PhysCore_NamedRowWeakness(const xkConstraintRow& row);
// The answer of a pair callback that lets the pair's contacts stand.
inline constexpr int XK_PAIR_GO_ON = 10;
inline constexpr int XK_PAIR_SKIP = 11;
inline constexpr int XK_PAIR_RETRY = 12;
// A body placed from outside (external mode 2) that met `other` (null: the world): its pair
// callback is asked first, and any answer other than XK_PAIR_GO_ON is returned as it is; with
// XK_PAIR_GO_ON, or without a callback, the body's root (through joined parents) and every
// descendant are simulated again (external mode 0).
int xk_PhysCore_PairCallback(xkDynObject* body, xkDynObject* other);
// The pair callbacks of two bodies whose collision found contacts, for each one placed from
// outside: 1 when the contacts stand, 0 when they are skipped (B answering XK_PAIR_RETRY is
// also stamped), XK_PAIR_RETRY when A's answer asks for the pair to be tested again (the pass
// tries at most XK_PHYS_PASS_LIMIT times, then skips the pair).
int xk_PhysCore_PairCallbacks(xkDynObject* a, xkDynObject* b);
// Stamps both bodies of every row as moved in this pass.
void xk_PhysCore_TouchRows(const xkConstraintRow* rows, int count);
// Solver results other than success in the island being resolved (the speed-limit pre-pass
// counts before the first island); cleared when a step starts and when an island's passes do.
int xk_PhysCore_FailureCount();
void xk_PhysCore_CountFailure();
void xk_PhysCore_ClearFailures();

}  // namespace XK
