/*
 * Stands in for input hardware with plain memory. Tests push events, attach controllers and set
 * their states, and the device calls read these back. Create, Acquire and OpenJoystick change the
 * flags that decide whether a read succeeds, so a test can take a caller through missing, lost and
 * closed devices.
 */
#include "platform/devices/null/null_devices.h"

namespace XK {
namespace {

// The count is cleared before the checks, so a refused read reports no events. Not created
// outranks lost. A lost device keeps its queue, and the events come out once Acquire has cleared
// the flag.
template <typename Event>
DeviceRead Drain(std::deque<Event>& queue, bool created, bool lost, Event* out, int max, int* count) {
  *count = 0;
  if (!created) {
    return DeviceRead::Failed;
  }
  if (lost) {
    return DeviceRead::Lost;
  }
  while (*count < max && !queue.empty()) {
    out[(*count)++] = queue.front();
    queue.pop_front();
  }
  return DeviceRead::Ok;
}

} // namespace

// Queued events, lost flags and attached controllers stay, so events left over can be read after
// the next Create.
void NullDevices::Stop() {
  m_created[0] = m_created[1] = false;
  for (auto& [id, joystick] : m_joysticks) {
    joystick.open = false;
  }
}

bool NullDevices::Create(DeviceKind kind, bool) {
  m_created[static_cast<int>(kind)] = true;
  return true;
}

void NullDevices::Release(DeviceKind kind) {
  m_created[static_cast<int>(kind)] = false;
}

bool NullDevices::Acquire(DeviceKind kind) {
  m_lost[static_cast<int>(kind)] = false;
  return m_created[static_cast<int>(kind)];
}

DeviceRead NullDevices::ReadKeyboard(DeviceKeyEvent* out, int max, int* count) {
  int k = static_cast<int>(DeviceKind::Keyboard);
  return Drain(m_keys, m_created[k], m_lost[k], out, max, count);
}

DeviceRead NullDevices::ReadMouse(DeviceMouseEvent* out, int max, int* count) {
  int k = static_cast<int>(DeviceKind::Mouse);
  return Drain(m_mouse, m_created[k], m_lost[k], out, max, count);
}

// The numbers are written even without a window; only the return value tells whether there is one.
bool NullDevices::GetCursor(int* x, int* y) const {
  *x = m_cursorX;
  *y = m_cursorY;
  return m_window;
}

bool NullDevices::GetClientSize(int* width, int* height) const {
  *width = m_width;
  *height = m_height;
  return m_window;
}

void NullDevices::WarpCursor(int x, int y) {
  m_cursorX = x;
  m_cursorY = y;
  // SetCursor also moves the pointer but leaves this count alone, so it shows just the warps asked
  // for.
  ++m_warps;
}

void NullDevices::SetCursor(int x, int y, int width, int height) {
  m_window = true;
  m_cursorX = x;
  m_cursorY = y;
  m_width = width;
  m_height = height;
}

int NullDevices::EnumerateJoysticks(JoystickInfo* out, int max) {
  int n = 0;
  for (const auto& [id, joystick] : m_joysticks) {
    if (n == max) {
      break;
    }
    out[n++] = joystick.info;
  }
  return n;
}

void NullDevices::Attach(const JoystickInfo& info, const JoystickCaps& caps) {
  // A new id starts closed with its hats centred. Attaching a known id again replaces info and
  // caps but keeps its state and whether it is open.
  Joystick& j = m_joysticks[info.id];
  j.info = info;
  j.caps = caps;
}

// The pointer stays valid until that controller is detached, since map entries do not move when
// others come and go.
JoystickState* NullDevices::State(JoystickId id) {
  auto it = m_joysticks.find(id);
  return it == m_joysticks.end() ? nullptr : &it->second.state;
}

bool NullDevices::OpenJoystick(JoystickId id, JoystickCaps* caps) {
  auto it = m_joysticks.find(id);
  if (it == m_joysticks.end()) {
    return false;
  }
  it->second.open = true;
  *caps = it->second.caps;
  return true;
}

void NullDevices::CloseJoystick(JoystickId id) {
  if (auto it = m_joysticks.find(id); it != m_joysticks.end()) {
    it->second.open = false;
  }
}

DeviceRead NullDevices::ReadJoystick(JoystickId id, JoystickState* out) {
  auto it = m_joysticks.find(id);
  if (it == m_joysticks.end() || !it->second.open) {
    return DeviceRead::Failed;
  }
  *out = it->second.state;
  return DeviceRead::Ok;
}

RumbleResult NullDevices::Rumble(JoystickId id, uint16_t low, uint16_t high) {
  auto it = m_joysticks.find(id);
  if (it == m_joysticks.end() || !it->second.open) {
    return RumbleResult::NoDevice;
  }
  // Recorded even when the answer is Busy: after SetRumbleBusy(2), three requests give Busy, Busy,
  // Sent and three records. A request to a closed controller is not recorded and uses up no Busy.
  m_rumble.push_back({id, low, high});
  if (m_busy > 0) {
    --m_busy;
    return RumbleResult::Busy;
  }
  return RumbleResult::Sent;
}

} // namespace XK
