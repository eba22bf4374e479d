#pragma once
// The lump class's twelve attributes: the fields of a lump and of its dynamics object that the
// dynamics layer writes through the attribute write, so that a recording element records them.
// The rows have no on-set callbacks: a write is a plain copy that subscriptions and links do
// not see. Row r has the change bit 1 << r. Main thread.

#include <cstdint>

#include "engine/physics/dynamics/attributes/attributes.h"

namespace XK {

class Lump;
struct xkDynObject;

enum : int {
  XK_LUMP_ATTR_LOCAL_MATRIX = 0,      // the lump's local matrix (48 bytes)
  XK_LUMP_ATTR_DYNAMICS_MATRIX = 1,   // the object's dynamics matrix (48)
  XK_LUMP_ATTR_LINEAR_VELOCITY = 2,   // 12
  XK_LUMP_ATTR_ANGULAR_VELOCITY = 3,  // 12
  XK_LUMP_ATTR_MASS = 4,
  XK_LUMP_ATTR_CENTRE_OF_MASS = 5,
  XK_LUMP_ATTR_MOMENTS = 6,
  XK_LUMP_ATTR_SCALAR = 7,
  XK_LUMP_ATTR_SHAPE = 8,             // a pointer: pointer-wide on this build
  XK_LUMP_ATTR_SUBSTANCE = 9,
  XK_LUMP_ATTR_STEP_START_LINEAR = 10,
  XK_LUMP_ATTR_RELATIVE_MATRIX = 11,
  XK_LUMP_ATTR_COUNT = 12,
};

// The change bits of the dynamics matrix and both velocities.
inline constexpr uint32_t XK_LUMP_SIMULATED_STATE = 1u << XK_LUMP_ATTR_DYNAMICS_MATRIX |
                                                    1u << XK_LUMP_ATTR_LINEAR_VELOCITY |
                                                    1u << XK_LUMP_ATTR_ANGULAR_VELOCITY;

// Registers the twelve rows on the lump class (rows 0 to 11 of an empty class) and gives the
// dynamics matrix its replay info when the action replay is on. 0, or the failing registration's
// code.
int xk_DynAttr_RegisterLumpClass();
// The lump's element handle, and the lump of a handle of the lump class.
xkDynHandle xk_Lump_ElementHandle(Lump* lump);
Lump* xk_Lump_OfElementHandle(xkDynHandle handle);
// True when the lump's element is of the lump class.
bool xk_DynElement_IsLumpClass(const Lump* lump);
// Gives the lump an element of the lump class unless it has one; 0 or the element code.
int xk_DynElement_CreateForLump(Lump* lump);

// Writes a row of the object's lump through the attribute write; a record without lump or
// element takes a plain copy into its field.
void xk_DynObject_WriteAttr(xkDynObject* object, int row, const void* value);
// Writes each row of `rows` with its own present value (after a change made in place).
void xk_DynObject_WriteAttrsInPlace(xkDynObject* object, uint32_t rows);
// Writes zero linear and angular velocities.
void xk_DynObject_ClearVelocities(xkDynObject* object);

}  // namespace XK
