#pragma once
// The null backend of the device layer: no hardware. Keyboard and mouse events, the pointer,
// controllers and their states come from what tests push; rumble requests are recorded.

#include "platform/devices/devices.h"

#include <deque>
#include <map>
#include <vector>

namespace XK {

class NullDevices final : public IDevices {
public:
  bool Start() override { return m_startable; }
  void Stop() override;
  void SetWindow(void*) override {}
  bool Create(DeviceKind kind, bool exclusive) override;
  void Release(DeviceKind kind) override;
  bool Acquire(DeviceKind kind) override;
  DeviceRead ReadKeyboard(DeviceKeyEvent* out, int max, int* count) override;
  DeviceRead ReadMouse(DeviceMouseEvent* out, int max, int* count) override;
  bool MouseButtonsSwapped() const override { return m_swapped; }
  bool GetCursor(int* x, int* y) const override;
  bool GetClientSize(int* width, int* height) const override;
  void WarpCursor(int x, int y) override;
  int KeyForCharacter(int) const override { return -1; }
  int EnumerateJoysticks(JoystickInfo* out, int max) override;
  bool IsJoystickAttached(JoystickId id) const override { return m_joysticks.count(id) != 0; }
  bool OpenJoystick(JoystickId id, JoystickCaps* caps) override;
  void CloseJoystick(JoystickId id) override;
  DeviceRead ReadJoystick(JoystickId id, JoystickState* out) override;
  RumbleResult Rumble(JoystickId id, uint16_t low, uint16_t high) override;

  // Test controls.
  struct Joystick {
    JoystickInfo info;
    JoystickCaps caps;
    JoystickState state;
    bool open = false;
  };
  struct RumbleCall {
    JoystickId id;
    uint16_t low;
    uint16_t high;
  };
  void SetStartable(bool startable) { m_startable = startable; }
  void PushKey(DeviceKeyEvent event) { m_keys.push_back(event); }
  void PushMouse(DeviceMouseEvent event) { m_mouse.push_back(event); }
  void SetLost(DeviceKind kind, bool lost) { m_lost[static_cast<int>(kind)] = lost; }
  void SetSwapped(bool swapped) { m_swapped = swapped; }
  // A window of that client size with the pointer at (x, y).
  void SetCursor(int x, int y, int width, int height);
  // Attaches a controller; id chosen by the test. Enumeration lists controllers by id.
  void Attach(const JoystickInfo& info, const JoystickCaps& caps);
  void Detach(JoystickId id) { m_joysticks.erase(id); }
  JoystickState* State(JoystickId id);
  // Busy answers to the next n rumble requests.
  void SetRumbleBusy(int n) { m_busy = n; }
  const std::vector<RumbleCall>& RumbleCalls() const { return m_rumble; }
  int CursorX() const { return m_cursorX; }
  int CursorY() const { return m_cursorY; }
  int WarpCount() const { return m_warps; }
  bool IsCreated(DeviceKind kind) const { return m_created[static_cast<int>(kind)]; }

private:
  std::deque<DeviceKeyEvent> m_keys;
  std::deque<DeviceMouseEvent> m_mouse;
  std::map<JoystickId, Joystick> m_joysticks;
  std::vector<RumbleCall> m_rumble;
  bool m_created[2] = {};
  bool m_lost[2] = {};
  bool m_startable = true;
  bool m_swapped = false;
  bool m_window = false;
  int m_cursorX = 0;
  int m_cursorY = 0;
  int m_width = 0;
  int m_height = 0;
  int m_warps = 0;
  int m_busy = 0;
};

} // namespace XK
