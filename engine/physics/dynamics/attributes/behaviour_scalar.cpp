// The scalar group: a float or integer attribute of the holder set to a waveform's value,
// integers truncated toward zero. The A, B and C variants of one width share their update.
#include <type_traits>

#include "engine/physics/dynamics/attributes/behaviours_local.h"

namespace XK {

namespace {

template <typename T>
bool Set(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto& d = *static_cast<const xkBehaviourRowWave*>(data);
  const float value = xk_Waveform_EvaluateNow(d.wave);
  xk_Behaviours_ChangeAttribute<T>(holder, d.row, [&](T& stored) {
    if constexpr (std::is_floating_point_v<T>) stored = value;
    else stored = static_cast<T>(static_cast<int32_t>(value));
  });
  return false;
}

constexpr uint32_t kRowWave = sizeof(xkBehaviourRowWave);

constexpr xkBehaviourSpec kGroup[] = {
    {XK_BEHAVIOUR_SET_FLOAT, {xk_Behaviours_EnterRowWave, nullptr, Set<float>}, kRowWave},
    {XK_BEHAVIOUR_SET_32_A, {xk_Behaviours_EnterRowWave, nullptr, Set<int32_t>}, kRowWave},
    {XK_BEHAVIOUR_SET_32_B, {xk_Behaviours_EnterRowWave, nullptr, Set<int32_t>}, kRowWave},
    {XK_BEHAVIOUR_SET_32_C, {xk_Behaviours_EnterRowWave, nullptr, Set<int32_t>}, kRowWave},
    {XK_BEHAVIOUR_SET_16_A, {xk_Behaviours_EnterRowWave, nullptr, Set<int16_t>}, kRowWave},
    {XK_BEHAVIOUR_SET_16_B, {xk_Behaviours_EnterRowWave, nullptr, Set<int16_t>}, kRowWave},
    {XK_BEHAVIOUR_SET_8_A, {xk_Behaviours_EnterRowWave, nullptr, Set<int8_t>}, kRowWave},
    {XK_BEHAVIOUR_SET_8_B, {xk_Behaviours_EnterRowWave, nullptr, Set<int8_t>}, kRowWave},
};

}  // namespace

std::span<const xkBehaviourSpec> xk_Behaviours_ScalarGroup() { return kGroup; }

}  // namespace XK
