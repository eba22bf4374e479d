// The 2D group: an xkM23 attribute of the holder (a texture-space transform) spun about the
// texture's centre, turned, placed or moved.
#include "engine/maths/matrix23.h"
#include "engine/physics/dynamics/attributes/behaviours_local.h"

namespace XK {

namespace {

constexpr xkV2 kCentre = {0.5f, 0.5f};
// Lets one Position template write either translation component: index 0 picks tx, index 1 picks
// ty.
constexpr float xkM23::*kTranslation[2] = {&xkM23::tx, &xkM23::ty};

// The angle comes from the current time and the stored period, not from adding to the matrix's
// present angle, so skipped or uneven updates cause no drift.
bool Spin(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& rate = *static_cast<const xkBehaviourRate*>(data);
  const float angle = xk_Behaviours_SpinAngle(rate.period);
  xk_Behaviours_ChangeAttribute<xkM23>(holder, rate.row, [&](xkM23& m) { xk_M23_SetRotationAbout(&m, angle, kCentre); });
  return false;
}

// The wave's value is the angle itself in degrees, not a step: a value of 90 gives a quarter turn
// whatever the last update set. Unlike Spin, no centre is passed.
bool Turn(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& d = *static_cast<const xkBehaviourRowWave*>(data);
  const float degrees = xk_Waveform_EvaluateNow(d.wave);
  xk_Behaviours_ChangeAttribute<xkM23>(holder, d.row, [&](xkM23& m) { xk_M23_SetRotationPart(&m, degrees); });
  return false;
}

// Writes one component and leaves the other as it is, so Position<0> and Position<1> can drive the
// same attribute together.
template <int Axis>
bool Position(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& d = *static_cast<const xkBehaviourRowWave*>(data);
  const float value = xk_Waveform_EvaluateNow(d.wave);
  xk_Behaviours_ChangeAttribute<xkM23>(holder, d.row, [&](xkM23& m) { m.*kTranslation[Axis] = value; });
  return false;
}

// direction is end minus start, so a wave value of 0 lands on start and 1 on end. With start.x 2
// and direction.x 4, a value of 0.5 sets tx to 4.
bool Move(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& move = *static_cast<const xkBehaviourMove2*>(data);
  const float value = xk_Waveform_EvaluateNow(move.wave);
  xk_Behaviours_ChangeAttribute<xkM23>(holder, move.row, [&](xkM23& m) {
    m.tx = move.start.x + value * move.direction.x;
    m.ty = move.start.y + value * move.direction.y;
  });
  return false;
}

constexpr uint32_t kRowWave = sizeof(xkBehaviourRowWave);

// The size in a row must fit the struct its enter callback writes and its update casts data to, so
// change all three together.
constexpr xkBehaviourSpec kGroup[] = {
    {XK_BEHAVIOUR_2D_SPIN, {xk_Behaviours_EnterRate, nullptr, Spin}, sizeof(xkBehaviourRate)},
    {XK_BEHAVIOUR_2D_TURN, {xk_Behaviours_EnterRowWave, nullptr, Turn}, kRowWave},
    {XK_BEHAVIOUR_2D_POSITION_X, {xk_Behaviours_EnterRowWave, nullptr, Position<0>}, kRowWave},
    {XK_BEHAVIOUR_2D_POSITION_Y, {xk_Behaviours_EnterRowWave, nullptr, Position<1>}, kRowWave},
    {XK_BEHAVIOUR_2D_MOVE, {xk_Behaviours_EnterMove2, nullptr, Move}, sizeof(xkBehaviourMove2)},
};

}  // namespace

std::span<const xkBehaviourSpec> xk_Behaviours_2DGroup() { return kGroup; }

}  // namespace XK
