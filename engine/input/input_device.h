#pragma once
// Input device records: every keyboard, mouse and game controller the engine knows, in one
// fixed table of 16 records brought up to date once per frame by xk_Input_Poll.
//
// Whatever the hardware, a record presents up to 128 numbered elements (the virtual pad
// below), each with per-frame bits (down, went down this frame, auto-repeat pulse) and a
// value: -1..1 for axes, 0..1 for buttons and half-axes, raw counts for the mouse. The
// keyboard record also keeps 256 key states indexed by key code, with the mouse buttons
// and wheel folded in as codes 240-244.
//
// Main thread only.

#include "platform/devices/devices.h"

#include <cstdint>

namespace XK {

inline constexpr int kInputDeviceMax = 16;
inline constexpr int kInputElementMax = 128;
inline constexpr int kInputWordMax = 4;
inline constexpr int kKeyCount = 256;
inline constexpr float kRepeatIdle = -9999.0f;

// Record types.
enum : int32_t { kInputUnused = 0, kInputKeyboard = 2, kInputMouse = 3, kInputJoystick = 4 };

// Record flags.
enum : uint32_t {
  kInputPresent = 1u << 0,       // polled
  kInputChanged = 1u << 2,       // input changed this frame
  kInputNoRightStick = 1u << 3,
  kInputRightStickFromZ = 1u << 4,
  kInputKnownModel = 1u << 5,    // a controller model of the table was mapped this frame
  kInputCursorMode = 1u << 6,    // keyboard and mouse come from window events and the pointer
};

// Key state bits.
enum : uint32_t { kKeyDown = 1u << 0, kKeyRepeat = 1u << 1, kKeyPressed = 1u << 2 };

// Key codes of the mouse buttons and wheel in the key-state table.
enum : int { kKeyMouseLeft = 240, kKeyMouseRight = 241, kKeyMouseMiddle = 242, kKeyWheelUp = 243, kKeyWheelDown = 244 };

// The virtual pad.
enum InputElement : int {
  kLStickX, kLStickLeft, kLStickRight, kLStickY, kLStickUp, kLStickDown, kLStickPressed,
  kRStickX, kRStickLeft, kRStickRight, kRStickY, kRStickUp, kRStickDown, kRStickPressed,
  kDpadX, kDpadLeft, kDpadRight, kDpadY, kDpadUp, kDpadDown,
  kL1, kL2, kR1, kR2,
  kButA, kButB, kButC, kButD, kStart, kSelect,
  kCustom1, kCustom2, kCustom3, kCustom4, kCustom5,
  kSensorX, kSensorY, kSensorZ, kSensorG,
  kPadElementCount
};

// The mouse record's elements and buttons.
enum : int { kMouseX = 0, kMouseXNeg = 1, kMouseY = 3, kMouseYNeg = 5, kMouseWheel = 10, kMouseWheelNeg = 12 };
enum : int { kMouseButtonLeftBit = 24, kMouseButtonRightBit = 25, kMouseButtonMiddleBit = 26 };

struct KeyState {
  uint32_t bits;
  float repeatTimer;
};

struct InputDevice {
  int32_t type;
  uint32_t flags;
  int32_t elementCount;
  int32_t wordCount;
  float driftRate;            // units per second at which key-driven values rise and fall
  int32_t index;              // the record's own slot
  float repeatDelay;
  float repeatInterval;
  float repeatTimer[kInputElementMax];
  uint32_t triggered[kInputWordMax];
  uint32_t latched[kInputWordMax];
  uint32_t current[kInputWordMax];
  uint32_t previous[kInputWordMax];
  uint32_t repeat[kInputWordMax];
  uint32_t analogueMask[kInputWordMax];
  uint32_t stickKindMask[kInputWordMax];
  int8_t value8[kInputElementMax];
  float value[kInputElementMax];
  float deadZone[4];          // left X, left Y, right X, right Y
  int32_t deltaX;
  int32_t deltaY;
  int32_t wheel;              // accumulates until read
  int32_t posX;
  int32_t posY;
  int32_t wheelTotal;
  uint16_t* keyMap;           // keyboard: element -> key code (owned)
  KeyState* keyStates;        // keyboard: 256 states (owned)
  bool device;                // a device of the layer is open for this record
  JoystickCaps caps;
  uint32_t productId;         // vendor in the low 16 bits, product in the high 16 bits
  char productName[kJoystickNameMax];
  bool preferred;
  JoystickId instanceGuid;
  JoystickState joyState;
  const char* axisNames[kJoystickAxisCount];  // non-null: the controller has that axis
};

inline bool xk_Input_TestBit(const uint32_t* words, int e) {
  return (words[e >> 5] >> (e & 31)) & 1u;
}
inline void xk_Input_SetBit(uint32_t* words, int e) {
  words[e >> 5] |= 1u << (e & 31);
}
inline void xk_Input_ClearBit(uint32_t* words, int e) {
  words[e >> 5] &= ~(1u << (e & 31));
}

} // namespace XK
