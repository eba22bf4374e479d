// The vector and 2D vector groups: an xkV3 or xkV2 attribute of the holder turned by the
// change of a waveform since the last update, or scaled to the waveform's value as its length.
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/matrix23.h"
#include "engine/physics/dynamics/attributes/behaviours_local.h"

namespace XK {

namespace {

void Rotate(xkV3& v, int axis, float degrees) {
  xkM34 r = {};
  xk_Behaviours_SetRotation(&r, axis, degrees);
  const xkV3 from = v;
  xk_M34_RotateVector(&v, from, r);
}

void Rotate(xkV2& v, int, float degrees) {
  xkM23 r;
  xk_M23_SetRotation(&r, degrees);
  xk_M23_TransformPointInPlace(&v, r);
}

// The first update only takes the value; later ones turn by its change, when there is one.
template <typename V, int Axis>
bool Turn(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  auto& d = *static_cast<xkBehaviourRowWave*>(data);
  const float value = xk_Waveform_EvaluateNow(d.wave);
  const float change = value - d.previous;
  const bool first = d.first;
  d.previous = value;
  d.first = 0;
  if (!first && change != 0.0f) xk_Behaviours_ChangeAttribute<V>(holder, d.row, [&](V& v) { Rotate(v, Axis, change); });
  return false;
}

float Length(const xkV3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Length(const xkV2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
void Scale(xkV3& v, float s) { v = {v.x * s, v.y * s, v.z * s}; }
void Scale(xkV2& v, float s) { v = {v.x * s, v.y * s}; }

template <typename V>
bool SetLength(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& d = *static_cast<const xkBehaviourRowWave*>(data);
  const float length = xk_Waveform_EvaluateNow(d.wave);
  xk_Behaviours_ChangeAttribute<V>(holder, d.row, [&](V& v) {
    const float now = Length(v);
    if (now > 0.0f) Scale(v, length / now);
  });
  return false;
}

constexpr uint32_t kRowWave = sizeof(xkBehaviourRowWave);

constexpr xkBehaviourSpec kVectorGroup[] = {
    {XK_BEHAVIOUR_VECTOR_TURN_X, {xk_Behaviours_EnterRowWave, nullptr, Turn<xkV3, 0>}, kRowWave},
    {XK_BEHAVIOUR_VECTOR_TURN_Y, {xk_Behaviours_EnterRowWave, nullptr, Turn<xkV3, 1>}, kRowWave},
    {XK_BEHAVIOUR_VECTOR_TURN_Z, {xk_Behaviours_EnterRowWave, nullptr, Turn<xkV3, 2>}, kRowWave},
    {XK_BEHAVIOUR_VECTOR_LENGTH, {xk_Behaviours_EnterRowWave, nullptr, SetLength<xkV3>}, kRowWave},
};

constexpr xkBehaviourSpec k2DVectorGroup[] = {
    {XK_BEHAVIOUR_2D_VECTOR_TURN, {xk_Behaviours_EnterRowWave, nullptr, Turn<xkV2, 0>}, kRowWave},
    {XK_BEHAVIOUR_2D_VECTOR_LENGTH, {xk_Behaviours_EnterRowWave, nullptr, SetLength<xkV2>}, kRowWave},
};

}  // namespace

std::span<const xkBehaviourSpec> xk_Behaviours_VectorGroup() { return kVectorGroup; }
std::span<const xkBehaviourSpec> xk_Behaviours_2DVectorGroup() { return k2DVectorGroup; }

}  // namespace XK
