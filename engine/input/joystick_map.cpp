// Mapping a controller's state onto the virtual pad by its model (vendor and product id).
// Models the table does not know get the common layout: face buttons 0-3, triggers 4-5,
// shoulders 6-7, Select 8, Start 9, stick clicks 10-11 and the hat or buttons 12-15.

#include "engine/input/input.h"
#include "engine/input/input_local.h"

#include <initializer_list>

namespace XK {
namespace {

enum : int { kNone = -1 };

// The numbers index joyState.buttons, and Button reads kNone as not pressed. The shoulder order
// differs from the element order, so MapButtons translates it.
struct ButtonLayout {
  int faces[4];      // A, B, C, D
  int shoulders[4];  // L1, R1, L2, R2 (kNone: given some other way)
  int start;
  int select[2];     // either button
  int sticks[2];     // L3, R3
};

enum class Dpad : uint8_t { None, Buttons, ButtonsAndPov8, PovExact, Axes };

// Bit n of `analogue` and `stickKind` stands for element n. 0xA01FBF is bits 0-5 and 7-12, both
// sticks without their clicks, plus 21 and 23, the triggers L2 and R2; these keep the hardware
// value because the drift skips them.
struct Model {
  uint32_t productId;  // vendor | product << 16
  uint32_t analogue;
  uint32_t stickKind;
  bool known;          // sets the known-model flag
  ButtonLayout buttons;
  Dpad dpad;
};

// The vendor fills the low half: 0x045E and 0x028E give 0x028E045E. The cast comes before the
// shift because a product such as 0x8866 would not fit a signed int once shifted.
constexpr uint32_t Id(uint16_t vendor, uint16_t product) {
  return vendor | static_cast<uint32_t>(product) << 16;
}

constexpr uint32_t kPadA = Id(0x045E, 0x028E);
constexpr uint32_t kPadB = Id(0x045E, 0x0719);
constexpr uint32_t kPadC = Id(0x0738, 0x4516);
constexpr uint32_t kPadD = Id(0x047D, 0x4003);
constexpr uint32_t kPadE = Id(0x0925, 0x8866);
constexpr uint32_t kPadF = Id(0x0B43, 0x0001);

constexpr Model kModels[] = {
    {kPadA, 0xA01FBF, 0x9, true, {{0, 1, 3, 2}, {4, 5, kNone, kNone}, 7, {6, kNone}, {8, 9}}, Dpad::ButtonsAndPov8},
    {kPadB, 0xA01FBF, 0x9, true, {{0, 1, 3, 2}, {4, 5, kNone, kNone}, 7, {6, kNone}, {8, 9}}, Dpad::ButtonsAndPov8},
    {kPadC, 0x1FBF, 0x9, true, {{0, 1, 3, 2}, {10, 11, 4, 5}, 6, {7, kNone}, {8, 9}}, Dpad::None},
    {kPadD, 0x3F, 0x3F, false, {{0, 3, 4, 1}, {kNone, kNone, 7, 6}, 9, {8, 10}, {2, 5}}, Dpad::Axes},
    {kPadE, 0x1FBF, 0x1FBF, true, {{2, 1, 0, 3}, {6, 7, 4, 5}, 8, {9, kNone}, {10, 11}}, Dpad::PovExact},
    {kPadF, 0x1FBF, 0x1FBF, true, {{2, 1, 0, 3}, {6, 7, 4, 5}, 9, {8, kNone}, {10, 11}}, Dpad::Buttons},
};

constexpr Model kOther = {0, 0x1FBF, 0x9, false, {{0, 1, 2, 3}, {6, 7, 4, 5}, 9, {8, kNone}, {10, 11}}, Dpad::Buttons};
// Buttons 12-15 cannot all exist on a controller with 14 or fewer, so an unlisted one uses its hat
// if it has one.
constexpr int kPovExactMaxButtons = 14;
// The model 047D:4003 reports its shoulders on Rz, resting at 0.
constexpr int kRzShoulderThreshold = 1000;

// Returns a reference to the entry, not a copy: MapDpad recognises the unknown model by the
// address of kOther.
const Model& FindModel(uint32_t productId) {
  for (const Model& m : kModels) {
    if (m.productId == productId) {
      return m;
    }
  }
  return kOther;
}

// The high bit of the byte marks a pressed button; numbers outside the array, kNone included, read
// as up.
bool Button(const InputDevice* d, int b) {
  return b >= 0 && b < kJoystickButtonMax && (d->joyState.buttons[b] & 0x80);
}

void Press(InputDevice* d, int e) {
  xk_Input_SetBit(d->current, e);
}

void PressIf(InputDevice* d, bool down, int e) {
  if (down) {
    Press(d, e);
  }
}

// A D-pad direction given by a button also holds its axis.
void DpadButtons(InputDevice* d, int up, int down, int left, int right) {
  const int buttons[4] = {up, down, left, right};
  const int elements[4] = {kDpadUp, kDpadDown, kDpadLeft, kDpadRight};
  for (int i = 0; i < 4; ++i) {
    if (Button(d, buttons[i])) {
      Press(d, elements[i]);
      Press(d, i < 2 ? kDpadY : kDpadX);
    }
  }
}

// Hat angles are hundredths of a degree clockwise from up. Each direction covers 135 degrees, so
// neighbours overlap: 4500 presses up and right, 9000 right alone. Unlike the button and exact
// readers, this one leaves the axis bits unset; the drift needs only the halves.
void Pov8(InputDevice* d, uint32_t h) {
  if (h == kHatCentred) {
    return;
  }
  PressIf(d, h > 29250 || h < 6750, kDpadUp);
  PressIf(d, h > 2250 && h < 15750, kDpadRight);
  PressIf(d, h > 11250 && h < 24750, kDpadDown);
  PressIf(d, h > 20250 && h < 33750, kDpadLeft);
}

// Diagonals such as 4500 press nothing.
void PovExact(InputDevice* d, uint32_t h) {
  switch (h) {
  case 0: Press(d, kDpadUp); Press(d, kDpadY); break;
  case 9000: Press(d, kDpadRight); Press(d, kDpadX); break;
  case 18000: Press(d, kDpadDown); Press(d, kDpadY); break;
  case 27000: Press(d, kDpadLeft); Press(d, kDpadX); break;
  default: break;
  }
}

void Stick(InputDevice* d, int rawX, int rawY, int axisX, int negX, int posX, int axisY, int negY, int posY, int stick) {
  // The dead zone step writes the axis values from which the pair step derives the halves, so the
  // order matters. Callers pass raw Y negated, so up comes out positive.
  xk_Input_ApplyDeadZone(d, rawX, rawY, axisX, axisY, stick);
  xk_Input_ApplyAxisPair(d, axisX, negX, posX);
  xk_Input_ApplyAxisPair(d, axisY, negY, posY);
}

void RightStick(InputDevice* d, int rawX, int rawY) {
  Stick(d, rawX, rawY, kRStickX, kRStickLeft, kRStickRight, kRStickY, kRStickDown, kRStickUp, 1);
}

void MapRightStick(InputDevice* d, const Model& m) {
  const int32_t* axis = d->joyState.axis;
  switch (m.productId) {
  case kPadA:
  case kPadB:
    RightStick(d, axis[kAxisRx], -axis[kAxisRy]);
    return;
  case kPadC:
    RightStick(d, -axis[kAxisRx], -axis[kAxisRy]);
    return;
  // No right stick here: Rx drives the D-pad and Rz the shoulders.
  case kPadD:
    return;
  case kPadE:
    // Its X runs the other way: negative X is right.
    Stick(d, -axis[kAxisZ], -axis[kAxisRz], kRStickX, kRStickRight, kRStickLeft, kRStickY, kRStickDown, kRStickUp, 1);
    return;
  case kPadF:
    RightStick(d, axis[kAxisRz], -axis[kAxisZ]);
    return;
  default:
    break;
  }
  if (d->axisNames[kAxisRx] && d->axisNames[kAxisRy]) {
    RightStick(d, axis[kAxisRx], -axis[kAxisRy]);
  } else if (d->axisNames[kAxisZ]) {
    RightStick(d, axis[kAxisZ], -axis[kAxisRz]);
    if (!d->axisNames[kAxisRz]) {
      d->flags |= kInputRightStickFromZ;
    }
  } else {
    d->flags |= kInputNoRightStick | kInputRightStickFromZ;
  }
}

void MapButtons(InputDevice* d, const Model& m) {
  const ButtonLayout& b = m.buttons;
  for (int i = 0; i < 4; ++i) {
    PressIf(d, Button(d, b.faces[i]), kButA + i);
  }
  constexpr int kShoulders[4] = {kL1, kR1, kL2, kR2};
  for (int i = 0; i < 4; ++i) {
    PressIf(d, Button(d, b.shoulders[i]), kShoulders[i]);
  }
  PressIf(d, Button(d, b.start), kStart);
  PressIf(d, Button(d, b.select[0]) || Button(d, b.select[1]), kSelect);
  PressIf(d, Button(d, b.sticks[0]), kLStickPressed);
  PressIf(d, Button(d, b.sticks[1]), kRStickPressed);

  const int32_t* axis = d->joyState.axis;
  switch (m.productId) {
  case kPadA:
  case kPadB:
    // Both triggers share the Z axis, one on each side of 0. At 20000, L2 gets 0.61 while R2 sees
    // -20000, below the threshold, and gets 0.
    xk_Input_SetTriggerValue(d, kL2, axis[kAxisZ]);
    xk_Input_SetTriggerValue(d, kR2, -axis[kAxisZ]);
    break;
  case kPadC:
    // Its shoulder buttons have no pressure: their values jump to 0 or 1.
    for (int e : {kL1, kR1}) {
      // The drift later leaves 0 and 1 where they are and brings value8 in line.
      d->value[e] = xk_Input_TestBit(d->current, e) ? 1.0f : 0.0f;
    }
    break;
  case kPadD:
    PressIf(d, axis[kAxisRz] < -kRzShoulderThreshold, kL1);
    PressIf(d, axis[kAxisRz] > kRzShoulderThreshold, kR1);
    break;
  default:
    break;
  }
}

void MapDpad(InputDevice* d, const Model& m) {
  const int32_t* axis = d->joyState.axis;
  uint32_t hat = d->joyState.hat[0];
  switch (m.dpad) {
  case Dpad::None:
    break;
  case Dpad::ButtonsAndPov8:
    DpadButtons(d, 12, 14, 15, 13);
    Pov8(d, hat);
    break;
  case Dpad::PovExact:
    PovExact(d, hat);
    break;
  case Dpad::Axes:
    PressIf(d, axis[kAxisRx] < 0, kDpadUp);
    PressIf(d, axis[kAxisRx] > 0, kDpadDown);
    PressIf(d, axis[kAxisSlider0] < 0, kDpadLeft);
    PressIf(d, axis[kAxisSlider0] > 0, kDpadRight);
    break;
  case Dpad::Buttons:
    // The address test keeps this choice to unlisted models: 12 buttons and a hat use the hat, 16
    // buttons use 12-15.
    if (&m == &kOther && d->caps.buttons <= kPovExactMaxButtons && d->caps.hats > 0) {
      PovExact(d, hat);
    } else {
      DpadButtons(d, 12, 14, 15, 13);
    }
    break;
  }
}

} // namespace

// Expects `current` cleared, as the poll does, since the mapping only adds bits to it. The masks
// have to be set before the drift consults them, and the drift comes last because it turns this
// frame's bits into values. One mask word is enough: the last mapped element, kSelect, is number
// 29.
void xk_Input_MapJoystick(InputDevice* d, float dt) {
  const Model& m = FindModel(d->productId);
  d->analogueMask[0] = m.analogue;
  d->stickKindMask[0] = m.stickKind;
  if (m.known) {
    d->flags |= kInputKnownModel;
  }
  Stick(d, d->joyState.axis[kAxisX], -d->joyState.axis[kAxisY], kLStickX, kLStickLeft, kLStickRight, kLStickY,
        kLStickDown, kLStickUp, 0);
  MapRightStick(d, m);
  MapButtons(d, m);
  MapDpad(d, m);
  xk_Input_ApplyAxisDrift(d, kDpadX, kDpadRight, kDpadLeft, dt);
  xk_Input_ApplyAxisDrift(d, kDpadY, kDpadUp, kDpadDown, dt);
  for (int e : {kLStickPressed, kRStickPressed}) {
    xk_Input_ApplyButtonDrift(d, e, dt);
  }
  for (int e = kL1; e <= kSelect; ++e) {
    xk_Input_ApplyButtonDrift(d, e, dt);
  }
}

} // namespace XK
