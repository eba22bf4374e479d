#pragma once
// The energy guard of jointed hierarchies: joints never add energy. A hierarchy whose bodies
// move under their gravity alone (and drags) keeps, from the first tick it does so, the
// mechanical energy it had then (kinetic, and the height energy of each body's gravity); a tick
// that ends above it gives the excess back from the hierarchy's velocities, all scaled alike so
// that its joints stay as solved. The integration at 40 ms trades height and speed a little out
// of step (a pendulum's energy swings by about omega dt / 2 either way), and this keeps the
// upper half of that swing from showing as a gain.
//
// Hierarchies joined to each other by their second joints are guarded as one group, while a
// world joint holds the group and none of its bodies is locked (a free group keeps its angular
// momentum instead, which scaling would take).
//
// A tick with anything else on the group (contacts with the world or with bodies outside the
// group, other actions, pending actions, springs, a joint to a body outside the world's moving
// roots, a driven or resting root) forgets the ceiling; the next quiet tick sets it again. A
// speed limit only brakes and keeps it, and contacts between the group's own bodies do no work
// from outside. Main thread, inside the physics step.

namespace XK {

struct xkDynObject;
struct xkDynWorld;

// The hierarchy's kinetic energy and its height energy under each body's gravity (joules, the
// height energy measured from the world origin) at the end-of-tick poses.
float xk_PhysCore_HierarchyEnergy(const xkDynObject* root, float* kinetic);
// Applies the guard to every group of the world's list, at the end of the step's passes.
void xk_PhysCore_GuardJointEnergy(xkDynWorld* world);

}  // namespace XK
