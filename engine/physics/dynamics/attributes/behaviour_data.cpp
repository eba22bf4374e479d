/*
 * Prepares the data that behaviour links store and supplies the steps their updates share. The
 * enter functions run first and turn caller parameters into a form that is cheap to evaluate:
 * descriptions become waveforms, rates become periods, end points become directions. Updates then
 * combine that data with the current time and write to an attribute or a matrix. The lookups
 * answer null when the holder has nothing suitable, and the callers then leave it alone.
 */
#include <cmath>
#include <cstring>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/attributes/behaviours_local.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/scene/lump.h"

namespace XK {

void xk_Behaviours_EnterRowWave(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters,
                                void* data) {
  const auto* p = static_cast<const xkRowWaveParameters*>(parameters);
  auto* d = static_cast<xkBehaviourRowWave*>(data);
  d->row = p->row;
  d->wave = xk_Waveform_FromDesc(*p->wave);
  // Marks that no earlier value exists yet. Updates that turn by the change in the wave must skip
  // their first change, since previous is not set here.
  d->first = 1;
}

void xk_Behaviours_EnterWave(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters,
                             void* data) {
  *static_cast<xkWaveform*>(data) = xk_Waveform_FromDesc(*static_cast<const xkWaveformDesc*>(parameters));
}

// A 4-byte rate (a lump spin) keeps only the period, in the link's data word.
void xk_Behaviours_EnterRate(xkDynHandle, xkAttrBehaviourType* behaviour, xkAttrTriggerType*, const void* parameters,
                             void* data) {
  const auto* p = static_cast<const xkRateParameters*>(parameters);
  // A rate of 0 is stored as period 0, which SpinAngle reads as no turn, so nothing divides by
  // zero. The period must stay the first field, because a short copy keeps only the leading bytes.
  const xkBehaviourRate rate = {p->rate != 0.0f ? 1.0f / p->rate : 0.0f, p->row};
  std::memcpy(data, &rate, behaviour->dataSize < sizeof rate ? behaviour->dataSize : sizeof rate);
}

void xk_Behaviours_EnterMove(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters,
                             void* data) {
  const auto* p = static_cast<const xkMoveParameters*>(parameters);
  auto* d = static_cast<xkBehaviourMove*>(data);
  d->wave = xk_Waveform_FromDesc(*p->wave);
  d->start = p->start;
  d->direction = {p->end.x - p->start.x, p->end.y - p->start.y, p->end.z - p->start.z};
  d->row = p->row;
}

void xk_Behaviours_EnterMove2(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters,
                              void* data) {
  const auto* p = static_cast<const xkMove2Parameters*>(parameters);
  auto* d = static_cast<xkBehaviourMove2*>(data);
  d->wave = xk_Waveform_FromDesc(*p->wave);
  d->start = p->start;
  d->direction = {p->end.x - p->start.x, p->end.y - p->start.y};
  d->row = p->row;
}

// Copies the low 32 bits of the pointer value as a float's bit pattern. A numeric cast would give
// a different number.
float xk_Behaviours_WordFloat(const void* data) {
  const auto word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

// Gives the fraction of the current turn in degrees: at time 5 with period 4, one whole turn is
// dropped and 1 / 4 * 360 gives 90. A negative period turns the other way: period -4 gives 270 at
// that time.
float xk_Behaviours_SpinAngle(float period) {
  if (period == 0.0f) return 0.0f;
  const float t = xk_Waveform_Now();
  return (t - period * std::floor(t / period)) / period * 360.0f;
}

xkDynObject* xk_Behaviours_HolderObject(xkDynHandle holder) {
  const Lump* lump = xk_Lump_OfElementHandle(holder);
  return lump ? xk_DynObject_Of(lump) : nullptr;
}

// The size check keeps a caller from writing a large type over a smaller attribute, such as a
// matrix over a single float; that case yields null.
void* xk_Behaviours_Attribute(xkDynHandle holder, int row, size_t size) {
  int held = 0;
  void* address = xk_DynAttr_Address(holder, &held, row);
  return address && static_cast<size_t>(held) >= size ? address : nullptr;
}

// Hands over only the xkM33 part of the matrix. axis indexes the table unchecked and must be 0, 1
// or 2.
void xk_Behaviours_SetRotation(xkM34* m, int axis, float degrees) {
  using SetRotation = void (*)(xkM33*, float);
  constexpr SetRotation kAbout[3] = {xk_M33_SetRotationX, xk_M33_SetRotationY, xk_M33_SetRotationZ};
  kAbout[axis](m, degrees);
}

void xk_Behaviours_MoveAlong(xkM34* m, const xkBehaviourMove& move, float value) {
  m->t = {move.start.x + value * move.direction.x, move.start.y + value * move.direction.y,
          move.start.z + value * move.direction.z};
}

// Bit n of mask copies axis row n, so mask 5 takes rows 0 and 2 and keeps row 1.
void xk_Behaviours_CopyRows(xkDynHandle holder, int row, const xkRowCopyParameters& copy) {
  if (!copy.source) return;
  xk_Behaviours_ChangeAttribute<xkM34>(holder, row, [&](xkM34& m) {
    for (int axis = 0; axis < 3; ++axis)
      if (copy.mask & (1u << axis)) std::memcpy(m.m[axis], copy.source->local.m[axis], sizeof m.m[axis]);
    // Rows mixed from two matrices need not be perpendicular to each other, so the result is made
    // orthonormal again.
    xk_M34_OrthonormaliseInPlace(&m);
  });
}

}  // namespace XK
