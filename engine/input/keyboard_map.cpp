// The keyboard record's default virtual-pad map: WASD on the left stick, the arrows on the
// right stick, the keypad on the D-pad, the modifiers on the shoulders.

#include "engine/foundation/core/memory.h"
#include "engine/input/input.h"
#include "engine/input/input_local.h"

#include <cstring>

namespace XK {
namespace {

constexpr float kDriftRate = 2.0f;
constexpr float kRepeatDelay = 0.2f;
constexpr float kRepeatInterval = 0.1f;

constexpr uint16_t kDefaultMap[][2] = {
    {kLStickLeft, 30},  {kLStickRight, 32}, {kLStickUp, 17},   {kLStickDown, 31},  {kLStickPressed, 18},
    {kRStickLeft, 203}, {kRStickRight, 205}, {kRStickUp, 200}, {kRStickDown, 208}, {kRStickPressed, 207},
    {kDpadLeft, 75},    {kDpadRight, 77},   {kDpadUp, 72},     {kDpadDown, 80},    {kL1, 29},
    {kL2, 56},          {kR1, 157},         {kR2, 184},        {kButA, 28},        {kButB, 57},
    {kButC, 42},        {kButD, 54},        {kStart, 14},      {kSelect, 156},
};

template <typename T>
T* ZeroedArray(size_t count) {
  void* block = xk_Mem_Alloc(sizeof(T) * count, 0);
  std::memset(block, 0, sizeof(T) * count);
  return static_cast<T*>(block);
}

} // namespace

void xk_Keyboard_ResetKeyStates(InputDevice* d) {
  // Idle timers, so that a key pressed on the first read pulses as a fresh press.
  for (int k = 0; k < kKeyCount; ++k) {
    d->keyStates[k] = KeyState{0, kRepeatIdle};
  }
}

void xk_Keyboard_SetDefaultMap(InputDevice* d) {
  if (!d->keyMap) {
    d->keyMap = ZeroedArray<uint16_t>(kInputElementMax);
  }
  if (!d->keyStates) {
    d->keyStates = ZeroedArray<KeyState>(kKeyCount);
  }
  std::memset(d->keyMap, 0, sizeof(uint16_t) * kInputElementMax);
  xk_Keyboard_ResetKeyStates(d);
  for (const auto& [element, key] : kDefaultMap) {
    d->keyMap[element] = key;
  }
  d->type = kInputKeyboard;
  d->flags |= kInputPresent;
  d->driftRate = kDriftRate;
  d->repeatDelay = kRepeatDelay;
  d->repeatInterval = kRepeatInterval;
}

} // namespace XK
