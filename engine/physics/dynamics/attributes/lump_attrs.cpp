/*
 * Maps each row of the lump class to memory and writes rows by number. One table supplies both the
 * offsets given to registration and the targets of the plain copy that serves when the attribute
 * write cannot be used. Offsets start at the lump's element field because the address of that
 * field is the handle the attribute layer works with. The in-place and clear-velocity writers both
 * go through the single-row writer, so they share its fallback.
 */
#include "engine/physics/dynamics/attributes/lump_attrs.h"

#include <cstddef>
#include <cstring>

#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

// Offsets are counted from the lump's element field. Neither the lump nor the object record is
// standard-layout (base classes with fields), but their fields sit at fixed offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr int16_t FromElement(size_t offset) {
  // Signed, since a field laid out before the element has a negative offset. The cast to 16 bits
  // is unchecked, so the fields must stay within about 32 KB of the element.
  return static_cast<int16_t>(static_cast<ptrdiff_t>(offset) - static_cast<ptrdiff_t>(offsetof(LumpSmall, element)));
}
constexpr int16_t kLocal = FromElement(offsetof(LumpSmall, local));
constexpr int16_t kObject = FromElement(offsetof(LumpSmall, dynObject));

// A row: its size and, for an object field, its offset in the record (-1: the lump's matrix).
struct Row {
  uint32_t size;
  int16_t field;
};

// Indexed by row number, so the order must follow the XK_LUMP_ATTR enum; a new attribute needs an
// entry in both at the same position.
constexpr Row kRows[XK_LUMP_ATTR_COUNT] = {
    {sizeof(xkM34), -1},
    {sizeof(xkM34), offsetof(xkDynObject, dynamicsMatrix)},
    {sizeof(xkV3), offsetof(xkDynObject, linearVelocity)},
    {sizeof(xkV3), offsetof(xkDynObject, angularVelocity)},
    {sizeof(float), offsetof(xkDynObject, mass)},
    {sizeof(xkV3), offsetof(xkDynObject, centreOfMass)},
    {sizeof(xkV3), offsetof(xkDynObject, moments)},
    {sizeof(float), offsetof(xkDynObject, scalarParameter)},
    {sizeof(xkShape*), offsetof(xkDynObject, shape)},
    {sizeof(int32_t), offsetof(xkDynObject, substance)},
    {sizeof(xkV3), offsetof(xkDynObject, stepStartLinearVelocity)},
    {sizeof(xkM34), offsetof(xkDynObject, relativeMatrix)},
};
#pragma GCC diagnostic pop

// Goes in the top byte of the registration word, above the size: a 48-byte matrix gives
// 0x04000030.
constexpr uint32_t kValueType = 4;

}  // namespace

int xk_DynAttr_RegisterLumpClass() {
  xkDynClass* cls = xk_DynAttr_LumpClass();
  if (!cls) return DYN_ERR_WRITE;
  for (int i = 0; i < XK_LUMP_ATTR_COUNT; ++i) {
    const Row& r = kRows[i];
    // Two steps: from the element field to the lump's object pointer, then to the field inside the
    // record it points to. The local matrix lies in the lump itself and needs one step.
    const int16_t chain[2] = {kObject, r.field};
    const int row = r.field < 0 ? xk_DynAttr_Register(cls, kValueType << 24 | r.size, nullptr, 1, &kLocal)
                                : xk_DynAttr_Register(cls, kValueType << 24 | r.size, nullptr, 2, chain);
    // The returned row has to equal the table index, because the writers below use the enum value
    // as the row. A class that already had rows would break that and stops here.
    if (row != i) return row < 0 ? DYN_ERR_WRITE : row;
  }
  // The replay may be off: the dynamics matrix is then simply not recorded.
  xk_DynAttr_CreateReplayInfo(cls->attributes[XK_LUMP_ATTR_DYNAMICS_MATRIX]);
  return 0;
}

xkDynHandle xk_Lump_ElementHandle(Lump* lump) { return lump ? &lump->element : nullptr; }

Lump* xk_Lump_OfElementHandle(xkDynHandle handle) {
  // The handle is the address of the element field, seen here as the DynElementRef base; the
  // static_cast then steps back to the whole lump. A handle of another kind of holder would give a
  // bad pointer.
  return handle ? static_cast<Lump*>(reinterpret_cast<DynElementRef*>(handle)) : nullptr;
}

bool xk_DynElement_IsLumpClass(const Lump* lump) {
  const xkDynElement* e = lump ? static_cast<const xkDynElement*>(lump->element) : nullptr;
  return e && e->cls == xk_DynAttr_LumpClass();
}

int xk_DynElement_CreateForLump(Lump* lump) {
  if (lump->element) return 0;
  xkDynClass* cls = xk_DynAttr_LumpClass();
  return cls ? xk_DynElement_Create(cls, &lump->element) : DYN_ERR_ELEMENT_MEMORY;
}

void xk_DynObject_WriteAttr(xkDynObject* object, int row, const void* value) {
  Lump* lump = object->lump;
  // A non-zero result from the attribute write also falls through to the plain copy below, so the
  // value still reaches the field.
  if (lump && lump->element && xk_DynElement_IsLumpClass(lump) && xk_DynAttr_Set(&lump->element, row, value, false, 0, nullptr) == 0)
    return;
  const Row& r = kRows[row];
  // Only the local matrix row lacks a target when the object has no lump; the write is then
  // dropped.
  void* field = r.field < 0 ? (lump ? static_cast<void*>(&lump->local) : nullptr)
                            : static_cast<void*>(reinterpret_cast<char*>(object) + r.field);
  // The in-place writer passes the field's own address as the value, and memcpy must not be given
  // overlapping ranges.
  if (field && field != value) std::memcpy(field, value, r.size);
}

void xk_DynObject_WriteAttrsInPlace(xkDynObject* object, uint32_t rows) {
  for (int row = 0; row < XK_LUMP_ATTR_COUNT; ++row) {
    // Bit r selects row r: a mask of 0x0E writes rows 1, 2 and 3, the dynamics matrix and both
    // velocities.
    if (!((rows >> row) & 1u)) continue;
    const Row& r = kRows[row];
    if (r.field >= 0) xk_DynObject_WriteAttr(object, row, reinterpret_cast<char*>(object) + r.field);
    else if (object->lump) xk_DynObject_WriteAttr(object, row, &object->lump->local);
  }
}

void xk_DynObject_ClearVelocities(xkDynObject* object) {
  const xkV3 zero = {};
  xk_DynObject_WriteAttr(object, XK_LUMP_ATTR_LINEAR_VELOCITY, &zero);
  xk_DynObject_WriteAttr(object, XK_LUMP_ATTR_ANGULAR_VELOCITY, &zero);
}

}  // namespace XK
