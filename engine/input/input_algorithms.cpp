// The per-frame algorithms of a record: edges, auto-repeat, drift of key-driven values, dead
// zones and half-axes, and the keyboard and mouse record reads built on them.

#include "engine/foundation/time/clock.h"
#include "engine/input/input.h"
#include "engine/input/input_local.h"
#include "engine/input/key_events.h"

#include <initializer_list>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace XK {
namespace {

constexpr int kKeyShiftLeft = 42;
constexpr int kKeyShiftRight = 54;
constexpr float kRawAxisMax = 32767.0f;
constexpr int kTriggerThreshold = 101;
constexpr int kTriggerMax = 65535;
// A half-axis past this (of 127) also acts as a held button.
constexpr int kHalfAxisButton = 63;

// Key-driven axes of the keyboard: (axis, positive half, negative half).
constexpr int kKeyboardAxes[][3] = {{0, 2, 1}, {3, 4, 5}, {7, 9, 8}, {10, 11, 12}, {14, 16, 15}, {17, 18, 19}};

// Truncates towards 0: 0.5 gives 63, and anything smaller than 1/127 gives 0. v has to stay within
// -1..1 to fit 8 bits.
int8_t ToValue8(float v) {
  return static_cast<int8_t>(static_cast<int>(v * 127.0f));
}

void SetValue(InputDevice* d, int e, float v) {
  d->value[e] = v;
  d->value8[e] = ToValue8(v);
}

// One repeat step: returns 0 idle, 1 first pulse, 2 repeat pulse, 3 counting down.
int RepeatStep(bool down, float* timer, float delay, float interval, float dt) {
  if (!down) {
    *timer = kRepeatIdle;
    return 0;
  }
  // kRepeatIdle is itself negative, so this test has to come before the one for values below 0.
  // Exact comparison works because the marker is assigned, not computed.
  if (*timer == kRepeatIdle) {
    *timer = delay;
    return 1;
  }
  if (*timer < 0.0f) {
    *timer = interval;
    return 2;
  }
  *timer -= dt;
  // With delay 0.2, interval 0.1 and dt 0.06, the press pulses in frame 0, the timer falls to
  // -0.04 in frame 4, frame 5 repeats, and frame 8 repeats again.
  return 3;
}

// Runs over all 256 codes, mouse buttons included, with timers separate from those of the
// elements. The first pulse marks the key pressed without queuing an event; only the repeats push
// one here.
void UpdateKeyRepeat(InputDevice* d, float dt) {
  KeyState* states = d->keyStates;
  bool shifted = (states[kKeyShiftLeft].bits & kKeyDown) || (states[kKeyShiftRight].bits & kKeyDown);
  int32_t now = xk_Time_ClockMs();
  for (int k = 0; k < kKeyCount; ++k) {
    KeyState& s = states[k];
    bool down = s.bits & kKeyDown;
    if (down) {
      d->flags |= kInputChanged;
    }
    switch (RepeatStep(down, &s.repeatTimer, d->repeatDelay, d->repeatInterval, dt)) {
    case 1:
      s.bits |= kKeyRepeat | kKeyPressed;
      break;
    case 2:
      s.bits = (s.bits | kKeyRepeat) & ~kKeyPressed;
      xk_KeyQueue_Push(now, k, xk_Keyboard_CharOf(k, shifted));
      break;
    default:
      s.bits &= ~(kKeyRepeat | kKeyPressed);
      break;
    }
  }
}

} // namespace

// Has to run once per frame, after `current` is final: a second run would find the element latched
// and wipe `triggered`. Held for three frames and then let go, an element gives `triggered` 1, 0,
// 0, 0.
void xk_Input_UpdateEdges(InputDevice* d) {
  for (int e = d->elementCount - 1; e >= 0; --e) {
    if (xk_Input_TestBit(d->current, e)) {
      if (!xk_Input_TestBit(d->latched, e)) {
        xk_Input_SetBit(d->triggered, e);
        xk_Input_SetBit(d->latched, e);
      } else {
        xk_Input_ClearBit(d->triggered, e);
      }
    } else {
      xk_Input_ClearBit(d->triggered, e);
      xk_Input_ClearBit(d->latched, e);
    }
  }
}

void xk_Input_UpdateRepeat(InputDevice* d, float dt) {
  for (int e = 0; e < d->elementCount; ++e) {
    int step = RepeatStep(xk_Input_TestBit(d->current, e), &d->repeatTimer[e], d->repeatDelay, d->repeatInterval, dt);
    if (step == 1 || step == 2) {
      xk_Input_SetBit(d->repeat, e);
    } else {
      xk_Input_ClearBit(d->repeat, e);
    }
  }
  if (d->type == kInputKeyboard && d->keyStates) {
    UpdateKeyRepeat(d, dt);
  }
}

void xk_Input_ApplyButtonDrift(InputDevice* d, int e, float dt) {
  if (xk_Input_TestBit(d->analogueMask, e)) {
    return;
  }
  float step = dt * d->driftRate;
  float v = xk_Input_TestBit(d->current, e) ? std::min(1.0f, d->value[e] + step) : std::max(0.0f, d->value[e] - step);
  SetValue(d, e, v);
}

void xk_Input_ApplyAxisDrift(InputDevice* d, int a, int p, int n, float dt) {
  if (xk_Input_TestBit(d->analogueMask, a)) {
    return;
  }
  float step = dt * d->driftRate;
  // The negative half wins when both are held. The other half drops to 0 at once, so a reversal
  // starts from the centre instead of sliding back.
  if (xk_Input_TestBit(d->current, n)) {
    d->value[n] = std::min(1.0f, d->value[n] + step);
    d->value[p] = 0.0f;
  } else if (xk_Input_TestBit(d->current, p)) {
    d->value[p] = std::min(1.0f, d->value[p] + step);
    d->value[n] = 0.0f;
  } else {
    d->value[p] = std::max(0.0f, d->value[p] - step);
    d->value[n] = std::max(0.0f, d->value[n] - step);
  }
  d->value8[p] = ToValue8(d->value[p]);
  d->value8[n] = ToValue8(d->value[n]);
  // A half too small for 8 bits leaves the axis at 0 but is kept, so tiny steps add up: 0.004
  // shows nothing, 0.008 in the next frame gives 1 of 127.
  if (d->value8[n] != 0) {
    SetValue(d, p, 0.0f);
    SetValue(d, a, -d->value[n]);
  } else if (d->value8[p] != 0) {
    SetValue(d, n, 0.0f);
    SetValue(d, a, d->value[p]);
  } else {
    SetValue(d, a, 0.0f);
  }
}

// With a dead zone of 0.2, 0.6 becomes 0.5 and -1 stays -1. A dead zone of 1 would divide by zero.
float xk_Input_ApplyAxisDeadZone(float v, float deadZone) {
  float m = (std::fabs(v) - deadZone) / (1.0f - deadZone);
  if (m <= 0.0f) {
    return 0.0f;
  }
  return v < 0.0f ? -m : m;
}

void xk_Input_ApplyDeadZone(InputDevice* d, int rawX, int rawY, int axisX, int axisY, int stick) {
  // The clamp makes -32768 exactly -1. Only `value` is written; xk_Input_ApplyAxisPair must follow
  // to fill the 8-bit value and the halves.
  auto scaled = [](int raw) { return static_cast<float>(std::clamp(raw, -32767, 32767)) / kRawAxisMax; };
  d->value[axisX] = xk_Input_ApplyAxisDeadZone(scaled(rawX), d->deadZone[stick * 2]);
  d->value[axisY] = xk_Input_ApplyAxisDeadZone(scaled(rawY), d->deadZone[stick * 2 + 1]);
}

void xk_Input_ApplyAxisPair(InputDevice* d, int a, int n, int p) {
  float v = d->value[a];
  if (v == 0.0f) {
    // Relies on both halves standing directly after their axis in the element order.
    for (int e = a; e <= a + 2; ++e) {
      SetValue(d, e, 0.0f);
    }
    return;
  }
  d->value8[a] = ToValue8(v);
  SetValue(d, n, v < 0.0f ? -v : 0.0f);
  SetValue(d, p, v < 0.0f ? 0.0f : v);
  for (int half : {n, p}) {
    // 63 is exceeded from about 0.504 upwards, measured after the dead zone; 0.5 truncates to 63
    // and is not yet a press.
    if (std::abs(d->value8[half]) > kHalfAxisButton) {
      xk_Input_SetBit(d->current, half);
      xk_Input_SetBit(d->current, a);
    }
  }
}

void xk_Input_SetTriggerValue(InputDevice* d, int e, int raw) {
  if (raw < kTriggerThreshold) {
    SetValue(d, e, 0.0f);
    return;
  }
  xk_Input_SetBit(d->current, e);
  d->value[e] = static_cast<float>(std::min(raw, kTriggerMax)) / kRawAxisMax;
}

void xk_Input_ReadKeyboardRecord(InputDevice* d) {
  if (!(d->flags & kInputCursorMode)) {
    xk_Keyboard_Read(d);
  }
  for (int w = 0; w < kInputWordMax; ++w) {
    d->analogueMask[w] = d->current[w] = d->stickKindMask[w] = 0;
  }
  if (d->keyMap && d->keyStates) {
    for (int e = 0; e < d->elementCount; ++e) {
      // A map entry of 256 or more matches no key; the range test comes first to keep the lookup
      // inside the table.
      if (d->keyMap[e] < kKeyCount && (d->keyStates[d->keyMap[e]].bits & kKeyDown)) {
        xk_Input_SetBit(d->current, e);
      }
    }
  }
  float dt = xk_Time_FrameSeconds();
  for (const auto& axis : kKeyboardAxes) {
    xk_Input_ApplyAxisDrift(d, axis[0], axis[1], axis[2], dt);
  }
  for (int e : {kLStickPressed, kRStickPressed}) {
    xk_Input_ApplyButtonDrift(d, e, dt);
  }
  for (int e = kL1; e <= kSelect; ++e) {
    xk_Input_ApplyButtonDrift(d, e, dt);
  }
  xk_Input_UpdateRepeat(d, dt);
  xk_Input_UpdateEdges(d);
}

void xk_Input_ReadMouseRecord(InputDevice* d) {
  xk_Input_Globals().mouse = d;
  xk_Mouse_Read(d);
  d->value[kMouseX] = static_cast<float>(d->deltaX);
  d->value[kMouseY] = static_cast<float>(d->deltaY);
  d->value[kMouseWheel] = static_cast<float>(d->wheel);
  // The opposite elements are mirrored, not cut at 0: a move of -5 gives X -5 and its opposite 5.
  d->value[kMouseXNeg] = -d->value[kMouseX];
  d->value[kMouseYNeg] = -d->value[kMouseY];
  d->value[kMouseWheelNeg] = -d->value[kMouseWheel];
  xk_Input_UpdateEdges(d);
}

} // namespace XK
