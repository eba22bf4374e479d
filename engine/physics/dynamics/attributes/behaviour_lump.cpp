// The motion group (the holder lump's mechanics flags and actions) and the lump group (its
// dynamics matrix, changed in place and marked changed).
#include "engine/physics/dynamics/attributes/behaviours_local.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"

namespace XK {

namespace {

// The mechanics flags motion on sets and motion off clears.
constexpr uint32_t kMotionFlags = 0x16e07;
// The dynamics matrix's bit in the object's changed-attributes word.
constexpr uint32_t kMatrixChanged = 1u << XK_LUMP_ATTR_DYNAMICS_MATRIX;

// Computes the whole new flag word, keeping bits outside kMotionFlags: 0x10 becomes 0x16e17 with
// motion on, and goes back to 0x10 with motion off. Off clears the full set, including any bits
// that were already set before motion went on. A holder without an object is skipped.
template <bool On>
bool Motion(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void*) {
  if (const xkDynObject* body = xk_Behaviours_HolderObject(holder)) {
    const uint32_t flags = On ? body->mechanicsFlags | kMotionFlags : body->mechanicsFlags & ~kMotionFlags;
    xk_DynObject_SetMechanicsFlags(xk_Lump_OfElementHandle(holder), flags);
  }
  return false;
}

// Finding an object first also proves that the holder has a lump, so the lump passed to the stop
// action is not null.
bool Stop(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void*) {
  if (xk_Behaviours_HolderObject(holder)) xk_DynAction_Stop(true, xk_Lump_OfElementHandle(holder));
  return false;
}

// The one path by which spin, turn, position and move reach the matrix. It marks the matrix
// changed after the edit, and ORs the bit in so that marks for other attributes survive. A new
// update that writes dynamicsMatrix should go through here, or the change goes unmarked.
template <typename Change>
bool ChangeMatrix(xkDynHandle holder, Change change) {
  if (xkDynObject* body = xk_Behaviours_HolderObject(holder)) {
    change(body->dynamicsMatrix);
    body->changedAttributes |= kMatrixChanged;
  }
  return false;
}

// Here data is not a pointer to storage: it carries the bits of the period itself, so it must be
// read through WordFloat and never dereferenced.
template <int Axis>
bool Spin(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const float angle = xk_Behaviours_SpinAngle(xk_Behaviours_WordFloat(data));
  return ChangeMatrix(holder, [&](xkM34& m) { xk_Behaviours_SetRotation(&m, Axis, angle); });
}

// data points to a bare waveform with no attribute row, since the target is always the dynamics
// matrix.
template <int Axis>
bool Turn(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const float degrees = xk_Waveform_EvaluateNow(*static_cast<const xkWaveform*>(data));
  return ChangeMatrix(holder, [&](xkM34& m) { xk_Behaviours_SetRotation(&m, Axis, degrees); });
}

template <int Axis>
bool Position(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const float value = xk_Waveform_EvaluateNow(*static_cast<const xkWaveform*>(data));
  return ChangeMatrix(holder, [&](xkM34& m) { m.t.*XK_AXIS_COORD[Axis] = value; });
}

// Shares its data struct with the attribute group's move, but the row stored there is not used.
bool Move(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& move = *static_cast<const xkBehaviourMove*>(data);
  const float value = xk_Waveform_EvaluateNow(move.wave);
  return ChangeMatrix(holder, [&](xkM34& m) { xk_Behaviours_MoveAlong(&m, move, value); });
}

// Goes through the dynamics matrix attribute rather than the matrix itself.
bool CopyRows(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  // The matrix attribute is passed explicitly, so the row in the parameters has no effect for this
  // type.
  xk_Behaviours_CopyRows(holder, XK_LUMP_ATTR_DYNAMICS_MATRIX, *static_cast<const xkRowCopyParameters*>(data));
  return false;
}

// One float wide on purpose: this size makes EnterRate store the period and drop the row, which is
// the layout Spin expects.
constexpr uint32_t kRate = sizeof(float);
constexpr uint32_t kWave = sizeof(xkWaveform);

// These updates ignore data, so they store none and need no enter callback.
constexpr xkBehaviourSpec kMotionGroup[] = {
    {XK_BEHAVIOUR_MOTION_ON, {nullptr, nullptr, Motion<true>}, 0},
    {XK_BEHAVIOUR_MOTION_OFF, {nullptr, nullptr, Motion<false>}, 0},
    {XK_BEHAVIOUR_STOP, {nullptr, nullptr, Stop}, 0},
};

// Turn and position rows pair EnterWave with kWave. Using EnterRowWave here would write a larger
// struct with a different layout from the one the updates read.
constexpr xkBehaviourSpec kLumpGroup[] = {
    {XK_BEHAVIOUR_LUMP_SPIN_X, {xk_Behaviours_EnterRate, nullptr, Spin<0>}, kRate},
    {XK_BEHAVIOUR_LUMP_SPIN_Y, {xk_Behaviours_EnterRate, nullptr, Spin<1>}, kRate},
    {XK_BEHAVIOUR_LUMP_SPIN_Z, {xk_Behaviours_EnterRate, nullptr, Spin<2>}, kRate},
    {XK_BEHAVIOUR_LUMP_TURN_X, {xk_Behaviours_EnterWave, nullptr, Turn<0>}, kWave},
    {XK_BEHAVIOUR_LUMP_TURN_Y, {xk_Behaviours_EnterWave, nullptr, Turn<1>}, kWave},
    {XK_BEHAVIOUR_LUMP_TURN_Z, {xk_Behaviours_EnterWave, nullptr, Turn<2>}, kWave},
    {XK_BEHAVIOUR_LUMP_POSITION_X, {xk_Behaviours_EnterWave, nullptr, Position<0>}, kWave},
    {XK_BEHAVIOUR_LUMP_POSITION_Y, {xk_Behaviours_EnterWave, nullptr, Position<1>}, kWave},
    {XK_BEHAVIOUR_LUMP_POSITION_Z, {xk_Behaviours_EnterWave, nullptr, Position<2>}, kWave},
    {XK_BEHAVIOUR_LUMP_MOVE, {xk_Behaviours_EnterMove, nullptr, Move}, sizeof(xkBehaviourMove)},
    {XK_BEHAVIOUR_LUMP_COPY_ROWS, {nullptr, nullptr, CopyRows}, sizeof(xkRowCopyParameters)},
};

}  // namespace

std::span<const xkBehaviourSpec> xk_Behaviours_MotionGroup() { return kMotionGroup; }
std::span<const xkBehaviourSpec> xk_Behaviours_LumpGroup() { return kLumpGroup; }

}  // namespace XK
