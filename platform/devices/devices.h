#pragma once
// The input-device layer: buffered keyboard and mouse events, the pointer inside the
// window, and game controllers with hot-plug and rumble. The engine's input area drives it;
// nothing above that calls a backend directly.
//
// Keys are the engine's key codes 0-255 (key_codes.h maps the OS layer's scancodes to them).
// Text arrives as Unicode code points in the keyboard buffer, right after the press that
// typed it. Controllers are identified by an id that stays the same while the controller is
// attached; their state is given as eight axes (-32768..32767), four hats (hundredths of a
// degree clockwise from up, kHatCentred when centred) and 128 buttons.
//
// Backends: sdl/ (SDL2 keyboard, mouse, joystick and game-controller APIs; events are taken
// as the OS layer pumps them) and null/ (everything comes from what tests push).
// Every operation belongs to the main thread.

#include <cstdint>

namespace XK {

enum class DeviceKeyKind : uint8_t { Press, Release, Text };

struct DeviceKeyEvent {
  DeviceKeyKind kind = DeviceKeyKind::Press;
  uint8_t key = 0;         // Press, Release: the key code
  uint32_t character = 0;  // Text: one Unicode code point
};

enum class DeviceMouseKind : uint8_t { Move, Wheel, Button };

struct DeviceMouseEvent {
  DeviceMouseKind kind = DeviceMouseKind::Move;
  int32_t dx = 0;     // Move: relative movement in pixels
  int32_t dy = 0;
  int32_t wheel = 0;  // Wheel: 120 per notch, positive away from the user
  int32_t button = 0; // Button: 0 left, 1 right, 2 middle
  bool pressed = false;
};

// How a buffered read went.
enum class DeviceRead : uint8_t {
  Ok,
  Lost,    // the device was taken away (focus change); Acquire it again
  Failed,  // no such device
};

enum class DeviceKind : uint8_t { Keyboard, Mouse };

using JoystickId = int32_t;

enum JoystickAxis : int {
  kAxisX, kAxisY, kAxisZ, kAxisRx, kAxisRy, kAxisRz, kAxisSlider0, kAxisSlider1, kJoystickAxisCount
};

inline constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
inline constexpr int kJoystickButtonMax = 128;
inline constexpr int kJoystickHatMax = 4;
inline constexpr int kJoystickNameMax = 260;

struct JoystickInfo {
  JoystickId id = -1;
  uint16_t vendor = 0;
  uint16_t product = 0;
  bool preferred = false;             // the system's first controller
  char name[kJoystickNameMax] = {};
};

struct JoystickCaps {
  uint32_t axisMask = 0;  // bit per JoystickAxis the controller has
  int buttons = 0;
  int hats = 0;
};

struct JoystickState {
  int32_t axis[kJoystickAxisCount] = {};
  uint32_t hat[kJoystickHatMax] = {kHatCentred, kHatCentred, kHatCentred, kHatCentred};
  uint8_t buttons[kJoystickButtonMax] = {};  // 0x80 when down
};

enum class RumbleResult : uint8_t { Sent, Busy, NoDevice };

class IDevices {
public:
  virtual ~IDevices() = default;

  // Starts the layer; false when it cannot, and keyboard and mouse then come from the
  // window's events instead.
  virtual bool Start() = 0;
  // Closes every device and stops the layer.
  virtual void Stop() = 0;
  // The window whose pointer is read and warped (the OS layer's native window, or null).
  virtual void SetWindow(void* nativeWindow) = 0;

  // Opens the system keyboard or mouse for buffered reading; false when there is none.
  // An exclusive mouse is hidden and reports relative movement only.
  virtual bool Create(DeviceKind kind, bool exclusive) = 0;
  virtual void Release(DeviceKind kind) = 0;
  // Takes a lost device back; false while it cannot be had.
  virtual bool Acquire(DeviceKind kind) = 0;
  // Moves at most `max` buffered events, oldest first, into `out`; *count gets how many.
  virtual DeviceRead ReadKeyboard(DeviceKeyEvent* out, int max, int* count) = 0;
  virtual DeviceRead ReadMouse(DeviceMouseEvent* out, int max, int* count) = 0;
  // Whether the system exchanges the left and right buttons of the buffered mouse.
  virtual bool MouseButtonsSwapped() const = 0;

  // The pointer in window client coordinates, and the client size; false without a window.
  virtual bool GetCursor(int* x, int* y) const = 0;
  virtual bool GetClientSize(int* width, int* height) const = 0;
  // Puts the pointer at a client point.
  virtual void WarpCursor(int x, int y) = 0;

  // The key that types `character` (32-126) with no modifier in the current keyboard
  // layout, or -1 when the layout has none.
  virtual int KeyForCharacter(int character) const = 0;

  // The attached controllers, at most `max`; returns how many.
  virtual int EnumerateJoysticks(JoystickInfo* out, int max) = 0;
  virtual bool IsJoystickAttached(JoystickId id) const = 0;
  // Opens a controller for reading and rumble; false when it cannot be opened.
  virtual bool OpenJoystick(JoystickId id, JoystickCaps* caps) = 0;
  virtual void CloseJoystick(JoystickId id) = 0;
  virtual DeviceRead ReadJoystick(JoystickId id, JoystickState* out) = 0;
  // Sets the low- and high-frequency motor speeds of an open controller.
  virtual RumbleResult Rumble(JoystickId id, uint16_t low, uint16_t high) = 0;
};

} // namespace XK
