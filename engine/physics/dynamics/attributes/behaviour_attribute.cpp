// The attribute group: an xkM34 attribute of the holder turned, spun, placed, moved or given
// another lump's axis rows.
#include "engine/physics/dynamics/attributes/behaviours_local.h"

namespace XK {

namespace {

// Axis is fixed per table row and selects X, Y or Z for 0, 1 or 2. The angle is worked out afresh
// from the clock each time, so nothing accumulates in the attribute between updates.
template <int Axis>
bool Spin(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& rate = *static_cast<const xkBehaviourRate*>(data);
  const float angle = xk_Behaviours_SpinAngle(rate.period);
  xk_Behaviours_ChangeAttribute<xkM34>(holder, rate.row, [&](xkM34& m) { xk_Behaviours_SetRotation(&m, Axis, angle); });
  return false;
}

// Sets an absolute angle in degrees from the wave. Two Turn behaviours on one attribute therefore
// do not add up: each sets the rotation anew.
template <int Axis>
bool Turn(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& d = *static_cast<const xkBehaviourRowWave*>(data);
  const float degrees = xk_Waveform_EvaluateNow(d.wave);
  xk_Behaviours_ChangeAttribute<xkM34>(holder, d.row, [&](xkM34& m) { xk_Behaviours_SetRotation(&m, Axis, degrees); });
  return false;
}

// Replaces a single coordinate of the translation; the other two and the axis rows keep their
// values, so up to three of these can share a matrix, one per axis.
template <int Axis>
bool Position(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& d = *static_cast<const xkBehaviourRowWave*>(data);
  const float value = xk_Waveform_EvaluateNow(d.wave);
  xk_Behaviours_ChangeAttribute<xkM34>(holder, d.row, [&](xkM34& m) { m.t.*XK_AXIS_COORD[Axis] = value; });
  return false;
}

// Only the translation is written. The wave value is a fraction of the way from start to end, and
// values outside 0 to 1 carry on past the ends along the same line.
bool Move(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& move = *static_cast<const xkBehaviourMove*>(data);
  const float value = xk_Waveform_EvaluateNow(move.wave);
  xk_Behaviours_ChangeAttribute<xkM34>(holder, move.row, [&](xkM34& m) { xk_Behaviours_MoveAlong(&m, move, value); });
  return false;
}

// The row inside the parameters names the holder's attribute to change, while the axis rows come
// from the source lump given in the same block.
bool CopyRows(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& copy = *static_cast<const xkRowCopyParameters*>(data);
  xk_Behaviours_CopyRows(holder, copy.row, copy);
  return false;
}

constexpr uint32_t kRowWave = sizeof(xkBehaviourRowWave);

// Spin rows store a whole xkBehaviourRate because the update needs the attribute row as well as
// the period. The copy entry has no enter callback, and its update reads data directly as
// xkRowCopyParameters, so that struct is also the stored layout.
constexpr xkBehaviourSpec kGroup[] = {
    {XK_BEHAVIOUR_ATTR_SPIN_X, {xk_Behaviours_EnterRate, nullptr, Spin<0>}, sizeof(xkBehaviourRate)},
    {XK_BEHAVIOUR_ATTR_SPIN_Y, {xk_Behaviours_EnterRate, nullptr, Spin<1>}, sizeof(xkBehaviourRate)},
    {XK_BEHAVIOUR_ATTR_SPIN_Z, {xk_Behaviours_EnterRate, nullptr, Spin<2>}, sizeof(xkBehaviourRate)},
    {XK_BEHAVIOUR_ATTR_TURN_X, {xk_Behaviours_EnterRowWave, nullptr, Turn<0>}, kRowWave},
    {XK_BEHAVIOUR_ATTR_TURN_Y, {xk_Behaviours_EnterRowWave, nullptr, Turn<1>}, kRowWave},
    {XK_BEHAVIOUR_ATTR_TURN_Z, {xk_Behaviours_EnterRowWave, nullptr, Turn<2>}, kRowWave},
    {XK_BEHAVIOUR_ATTR_POSITION_X, {xk_Behaviours_EnterRowWave, nullptr, Position<0>}, kRowWave},
    {XK_BEHAVIOUR_ATTR_POSITION_Y, {xk_Behaviours_EnterRowWave, nullptr, Position<1>}, kRowWave},
    {XK_BEHAVIOUR_ATTR_POSITION_Z, {xk_Behaviours_EnterRowWave, nullptr, Position<2>}, kRowWave},
    {XK_BEHAVIOUR_ATTR_MOVE, {xk_Behaviours_EnterMove, nullptr, Move}, sizeof(xkBehaviourMove)},
    {XK_BEHAVIOUR_ATTR_COPY_ROWS, {nullptr, nullptr, CopyRows}, sizeof(xkRowCopyParameters)},
};

}  // namespace

std::span<const xkBehaviourSpec> xk_Behaviours_AttributeGroup() { return kGroup; }

}  // namespace XK
