#pragma once
// Springs and dampers: soft links between two bodies, or a body and the world, applied once a
// tick as velocity changes before the physics step. Every element is in one global list (in
// creation order) and in its first body's list. Main thread.
//
// Kinds: 0 torsion spring, 1 alignment spring, 2 linear spring, 3 angular motor (cancels the
// relative spin about the joint axis within its impulse rate), 4 constant damper, 5 angular
// damper, 6 axial angular damper, 7 linear damper. Points and axes are in each body's frame
// (world space without a second body). A positive gain restores: springs pull back towards
// their rest state.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
struct xkDynSpring;

// Called when an element's load passes its threshold: 12 skips a spring, 13 a damper.
using xkSpringWeaknessCallback = int (*)(Lump* first, Lump* second, xkDynSpring* element, float threshold);

enum : int {
  XK_SPRING_TORSION = 0,
  XK_SPRING_ALIGNMENT = 1,
  XK_SPRING_LINEAR = 2,
  XK_SPRING_MOTOR = 3,
  XK_SPRING_DAMPER = 4,
  XK_SPRING_ANGULAR_DAMPER = 5,
  XK_SPRING_AXIAL_DAMPER = 6,
  XK_SPRING_LINEAR_DAMPER = 7,
};

inline constexpr int XK_SPRING_UNKNOWN = 196;  // "dynamics: Unknown spring or damper"
inline constexpr int XK_SPRING_SKIP = 12;
inline constexpr int XK_DAMPER_SKIP = 13;

struct xkDynSpring {
  xkDynSpring* next;        // global list
  xkDynSpring* nextOfBody;  // the first body's list
  int32_t kind;
  Lump* first;
  Lump* second;             // null: the world
  float gain;
  float maxImpulseRate;
  float force;
  float damping;
  xkV3 point1, axis1;
  xkV3 point2, axis2;
  xkV3 factors;             // per-axis factors; the torsion spring's reference on the first body
  const xkV3* reference2;   // the torsion spring's reference on the second body
  float restLength;
  float previousAngle;
  float threshold;
  xkSpringWeaknessCallback weakness;
  float revolutions;
  uint8_t bent;
};

// A zero-filled element of the body at the end of both lists (the caller sets kind and data);
// null without object or memory.
xkDynSpring* xk_Spring_Create(Lump* lump);
// An axial angular damper about the direction (body frame), to the second body or the world.
xkDynSpring* xk_Spring_CreateAxialDamper(Lump* lump, Lump* second, const xkV3& direction, float damping);
// A linear damper along the direction (world) tying the body's origin to the second body's
// origin or to where the body stands.
xkDynSpring* xk_Spring_CreateLinearDamper(Lump* lump, Lump* second, const xkV3& direction, float damping);
// Copies every element of the template to the lump; an element with a second body ties the
// lump to its parent lump (a pooled body is bound before it hangs from its parent).
void xk_Spring_CopyFrom(Lump* templateLump, Lump* lump);
// 0, or XK_SPRING_UNKNOWN when the element is not in the global list.
int xk_Spring_Delete(xkDynSpring* element);
// Deletes every element whose first or second body is the lump.
void xk_Spring_DeleteAll(Lump* lump);
// Deletes every element (dynamics shut-down).
void xk_Spring_Shutdown();
// The elements of the global list in order.
xkDynSpring* xk_Spring_First();
// The per-tick application of every element.
void xk_Spring_ApplyAll();
// The first element of the body marked as bent by an alignment spring, or null.
xkDynSpring* xk_Joint_FindBent(Lump* lump);

}  // namespace XK
