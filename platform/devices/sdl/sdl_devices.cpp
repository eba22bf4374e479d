/*
 * Turns SDL events and joystick state into the engine's device reads. Start installs an event
 * watch, through which SDL hands over each event as it enters the queue; Take files keys, text and
 * mouse events into two fixed rings, which ReadKeyboard and ReadMouse drain. Joysticks skip the
 * rings: OpenJoystick keeps a handle under the instance id, and ReadJoystick asks SDL for the
 * state at that moment. Start must come before Create, and Create before a keyboard's or mouse's
 * events are kept. The rings have no lock, so reads must not overlap with the pumping of events.
 */
#include "platform/devices/sdl/sdl_devices.h"

#include "platform/devices/key_codes.h"
#include "platform/devices/sdl/sdl_pointer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace XK {
namespace {

constexpr int kBufferSize = 256;
constexpr uint16_t kStandardVendor = 0x045E;
constexpr uint16_t kStandardProduct = 0x028E;
constexpr int kStandardButtons = 16;
// SDL stops a rumble after the time given; the engine restates its speeds every frame, so
// this only bounds how long a motor runs on if the engine stops sending.
constexpr Uint32 kRumbleMs = 1000;
// Must stay below kRumbleMs: a held speed is sent again after 500 ms, while the last command still
// has 500 ms to run, so the motor doesn't pause.
constexpr Uint32 kRumbleRefreshMs = 500;

// A fixed ring; events past its size are dropped, as a device buffer overflows.
template <typename Event>
struct Ring {
  Event events[kBufferSize];
  // Index of the oldest event; the live ones run on from here for `count` places and may wrap.
  int head = 0;
  int count = 0;
  void Push(const Event& e) {
    if (count < kBufferSize) {
      // The slot comes from the old count: with head 250 and count 10 the event goes to 260 % 256
      // = 4.
      events[(head + count++) % kBufferSize] = e;
    }
  }
  // Copies up to `max` of the oldest events in arrival order and frees their slots; the rest stay
  // for the next call.
  int Take(Event* out, int max) {
    int n = std::min(max, count);
    for (int i = 0; i < n; ++i) {
      out[i] = events[(head + i) % kBufferSize];
    }
    head = (head + n) % kBufferSize;
    count -= n;
    return n;
  }
  void Clear() { head = count = 0; }
};

// One UTF-8 sequence at `s`; advances `s`. Malformed bytes give U+FFFD.
uint32_t NextCodePoint(const unsigned char*& s) {
  unsigned char c = *s++;
  // Continuation bytes to follow, from the lead byte's top bits: 110 gives 1, 1110 gives 2, 11110
  // gives 3. A byte that can't start a sequence gives -1.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0) {
    return 0xFFFD;
  }
  // Keeps the lead byte's payload bits. For C3 A9, extra is 1 and the mask 0x1F leaves 3; the loop
  // then makes 3 << 6 | 0x29 = 0xE9.
  uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    // The byte that breaks a sequence isn't consumed, so the next call starts on it. A string's
    // closing zero fails this test too, so a cut-off sequence can't run past the end.
    if ((*s & 0xC0) != 0x80) {
      return 0xFFFD;
    }
    cp = cp << 6 | (*s++ & 0x3F);
  }
  return cp;
}

// Clockwise from up, in hundredths of a degree. Opposite directions held together match no case
// and read as centred.
uint32_t HatToHundredths(Uint8 hat) {
  switch (hat) {
  case SDL_HAT_UP: return 0;
  case SDL_HAT_RIGHTUP: return 4500;
  case SDL_HAT_RIGHT: return 9000;
  case SDL_HAT_RIGHTDOWN: return 13500;
  case SDL_HAT_DOWN: return 18000;
  case SDL_HAT_LEFTDOWN: return 22500;
  case SDL_HAT_LEFT: return 27000;
  case SDL_HAT_LEFTUP: return 31500;
  default: return kHatCentred;
  }
}

// Holds one handle or the other: `controller` for a device SDL maps as a game controller,
// `joystick` for the rest. The last three fields are the latest rumble SDL accepted, by which
// Rumble decides whether to send again.
struct OpenedJoystick {
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* controller = nullptr;
  uint16_t lastLow = 0;
  uint16_t lastHigh = 0;
  Uint32 lastSent = 0;
};

class SdlDevices final : public IDevices {
public:
  // The watch holds a pointer to this object, so it must be removed before the object goes.
  ~SdlDevices() override { Stop(); }

  bool Start() override {
    // A second watch would put each event in the rings twice.
    if (m_started) {
      return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
      return false;
    }
    SDL_AddEventWatch(&SdlDevices::Watch, this);
    m_started = true;
    return true;
  }

  void Stop() override {
    if (!m_started) {
      return;
    }
    // The watch goes first, so no event arrives during the teardown. Handles are closed while
    // their subsystem is still up.
    SDL_DelEventWatch(&SdlDevices::Watch, this);
    for (auto& [id, open] : m_joysticks) {
      Close(open);
    }
    m_joysticks.clear();
    Release(DeviceKind::Keyboard);
    Release(DeviceKind::Mouse);
    SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    m_started = false;
  }

  // Must be an SDL_Window*, as the cast checks nothing. Null makes GetCursor and GetClientSize
  // fail.
  void SetWindow(void* nativeWindow) override { m_window = static_cast<SDL_Window*>(nativeWindow); }

  bool Create(DeviceKind kind, bool exclusive) override {
    if (!m_started) {
      return false;
    }
    if (kind == DeviceKind::Keyboard) {
      m_keyboard = true;
      // Events left over from before a Release are not handed to the new user.
      m_keys.Clear();
    } else {
      m_mouse = true;
      m_mouseEvents.Clear();
      m_exclusive = exclusive;
      if (exclusive) {
        SDL_SetRelativeMouseMode(SDL_TRUE);
      }
    }
    return true;
  }

  void Release(DeviceKind kind) override {
    if (kind == DeviceKind::Keyboard) {
      m_keyboard = false;
    } else {
      // A mouse created without `exclusive` leaves SDL's relative mode alone.
      if (m_mouse && m_exclusive) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
      }
      m_mouse = false;
      m_exclusive = false;
    }
  }

  // Asks nothing of SDL: true from Create until Release.
  bool Acquire(DeviceKind kind) override { return kind == DeviceKind::Keyboard ? m_keyboard : m_mouse; }

  DeviceRead ReadKeyboard(DeviceKeyEvent* out, int max, int* count) override {
    *count = m_keyboard ? m_keys.Take(out, max) : 0;
    return m_keyboard ? DeviceRead::Ok : DeviceRead::Failed;
  }

  DeviceRead ReadMouse(DeviceMouseEvent* out, int max, int* count) override {
    *count = m_mouse ? m_mouseEvents.Take(out, max) : 0;
    return m_mouse ? DeviceRead::Ok : DeviceRead::Failed;
  }

  // SDL applies the system's button swap itself.
  bool MouseButtonsSwapped() const override { return false; }

  // Outside the window (a captured drag) and once the window moved under a resting pointer,
  // from the desktop position.
  bool GetCursor(int* x, int* y) const override {
    *x = *y = 0;
    if (!m_window) {
      return false;
    }
    m_pointer.Place(m_window, x, y);
    return true;
  }

  bool GetClientSize(int* width, int* height) const override {
    *width = *height = 0;
    if (!m_window) {
      return false;
    }
    SDL_GetWindowSize(m_window, width, height);
    return true;
  }

  void WarpCursor(int x, int y) override {
    if (m_window) {
      SDL_WarpMouseInWindow(m_window, x, y);
    }
  }

  int KeyForCharacter(int character) const override {
    if (!m_started || character < 32 || character > 126) {
      return -1;
    }
    // SDL's keycode for a printable ASCII key is the character's own value; which scancode it sits
    // on depends on the keyboard layout.
    SDL_Scancode sc = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(character));
    int key = xk_Devices_KeyFromScancode(sc);
    return key ? key : -1;
  }

  int EnumerateJoysticks(JoystickInfo* out, int max) override {
    if (!m_started) {
      return 0;
    }
    int n = 0;
    int total = SDL_NumJoysticks();
    for (int i = 0; i < total && n < max; ++i) {
      JoystickInfo& info = out[n];
      info = JoystickInfo{};
      info.id = SDL_JoystickGetDeviceInstanceID(i);
      // `n` stays put, so the next device overwrites this slot.
      if (info.id < 0) {
        continue;
      }
      bool standard = SDL_IsGameController(i);
      info.vendor = standard ? kStandardVendor : SDL_JoystickGetDeviceVendor(i);
      info.product = standard ? kStandardProduct : SDL_JoystickGetDeviceProduct(i);
      info.preferred = i == 0;
      const char* name = standard ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
      SDL_strlcpy(info.name, name ? name : "", sizeof info.name);
      ++n;
    }
    return n;
  }

  bool IsJoystickAttached(JoystickId id) const override {
    if (!m_started) {
      return false;
    }
    for (int i = 0, total = SDL_NumJoysticks(); i < total; ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        return true;
      }
    }
    return false;
  }

  bool OpenJoystick(JoystickId id, JoystickCaps* caps) override {
    *caps = JoystickCaps{};
    // SDL opens by index, which shifts as devices come and go, so the lasting instance id is
    // looked up at each open.
    int index = DeviceIndex(id);
    if (index < 0) {
      return false;
    }
    OpenedJoystick open;
    if (SDL_IsGameController(index)) {
      open.controller = SDL_GameControllerOpen(index);
      if (!open.controller) {
        return false;
      }
      caps->axisMask = 1u << kAxisX | 1u << kAxisY | 1u << kAxisZ | 1u << kAxisRx | 1u << kAxisRy;
      caps->buttons = kStandardButtons;
      caps->hats = 1;
    } else {
      open.joystick = SDL_JoystickOpen(index);
      if (!open.joystick) {
        return false;
      }
      int axes = std::min(SDL_JoystickNumAxes(open.joystick), int{kJoystickAxisCount});
      // One bit for each axis from 0 up: 3 axes give binary 111.
      caps->axisMask = axes > 0 ? (1u << axes) - 1 : 0;
      caps->buttons = std::min(SDL_JoystickNumButtons(open.joystick), kJoystickButtonMax);
      caps->hats = std::min(SDL_JoystickNumHats(open.joystick), kJoystickHatMax);
    }
    // Closing the old handle only now leaves it usable if the reopen failed. SDL counts the opens
    // of a device, so this close doesn't shut the new handle.
    CloseJoystick(id);
    m_joysticks[id] = open;
    return true;
  }

  void CloseJoystick(JoystickId id) override {
    if (auto it = m_joysticks.find(id); it != m_joysticks.end()) {
      Close(it->second);
      m_joysticks.erase(it);
    }
  }

  // Ok says the id is open here, not that the device is still plugged in; IsJoystickAttached
  // answers that.
  DeviceRead ReadJoystick(JoystickId id, JoystickState* out) override {
    auto it = m_joysticks.find(id);
    if (it == m_joysticks.end()) {
      return DeviceRead::Failed;
    }
    *out = JoystickState{};
    if (it->second.controller) {
      ReadStandard(it->second.controller, out);
    } else {
      ReadRaw(it->second.joystick, out);
    }
    return DeviceRead::Ok;
  }

  // Sends only on a change or when a held speed is due again. Speeds sent at 0 ms are skipped at
  // 499 ms, still answering Sent, and go out again at 500 ms. Zero speeds are sent once and not
  // repeated.
  RumbleResult Rumble(JoystickId id, uint16_t low, uint16_t high) override {
    auto it = m_joysticks.find(id);
    if (it == m_joysticks.end()) {
      return RumbleResult::NoDevice;
    }
    OpenedJoystick& open = it->second;
    Uint32 now = SDL_GetTicks();
    bool changed = low != open.lastLow || high != open.lastHigh;
    // The unsigned difference stays right when the tick counter wraps.
    bool running = (low || high) && now - open.lastSent >= kRumbleRefreshMs;
    if (!changed && !running) {
      return RumbleResult::Sent;
    }
    SDL_Joystick* j = open.controller ? SDL_GameControllerGetJoystick(open.controller) : open.joystick;
    if (SDL_JoystickRumble(j, low, high, kRumbleMs) != 0) {
      return RumbleResult::NoDevice;
    }
    // Noted only once SDL accepts, so a change that failed is still a change at the next call.
    open.lastLow = low;
    open.lastHigh = high;
    open.lastSent = now;
    return RumbleResult::Sent;
  }

private:
  static int DeviceIndex(JoystickId id) {
    for (int i = 0, total = SDL_NumJoysticks(); i < total; ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        return i;
      }
    }
    return -1;
  }

  static void Close(OpenedJoystick& open) {
    if (open.controller) {
      SDL_GameControllerClose(open.controller);
    } else if (open.joystick) {
      SDL_JoystickClose(open.joystick);
    }
    open = OpenedJoystick{};
  }

  static void ReadStandard(SDL_GameController* c, JoystickState* out) {
    auto axis = [c](SDL_GameControllerAxis a) { return static_cast<int32_t>(SDL_GameControllerGetAxis(c, a)); };
    out->axis[kAxisX] = axis(SDL_CONTROLLER_AXIS_LEFTX);
    out->axis[kAxisY] = axis(SDL_CONTROLLER_AXIS_LEFTY);
    out->axis[kAxisRx] = axis(SDL_CONTROLLER_AXIS_RIGHTX);
    out->axis[kAxisRy] = axis(SDL_CONTROLLER_AXIS_RIGHTY);
    // Both triggers share Z: the left one pushes it up, the right one down.
    out->axis[kAxisZ] = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) - axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    static constexpr SDL_GameControllerButton kButtons[kStandardButtons] = {
        SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,
        SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_GUIDE,     SDL_CONTROLLER_BUTTON_MISC1,
        SDL_CONTROLLER_BUTTON_DPAD_UP,   SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
        SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    };
    for (int b = 0; b < kStandardButtons; ++b) {
      out->buttons[b] = SDL_GameControllerGetButton(c, kButtons[b]) ? 0x80 : 0;
    }
    // Reads back the buttons just written, so the table's last four entries must stay in the order
    // up, right, down, left. Up with right makes SDL_HAT_RIGHTUP, hence 4500.
    Uint8 hat = (out->buttons[12] ? SDL_HAT_UP : 0) | (out->buttons[13] ? SDL_HAT_RIGHT : 0) |
                (out->buttons[14] ? SDL_HAT_DOWN : 0) | (out->buttons[15] ? SDL_HAT_LEFT : 0);
    out->hat[0] = HatToHundredths(hat);
  }

  static void ReadRaw(SDL_Joystick* j, JoystickState* out) {
    int axes = std::min(SDL_JoystickNumAxes(j), int{kJoystickAxisCount});
    for (int a = 0; a < axes; ++a) {
      out->axis[a] = SDL_JoystickGetAxis(j, a);
    }
    int buttons = std::min(SDL_JoystickNumButtons(j), kJoystickButtonMax);
    for (int b = 0; b < buttons; ++b) {
      out->buttons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
    }
    int hats = std::min(SDL_JoystickNumHats(j), kJoystickHatMax);
    for (int h = 0; h < hats; ++h) {
      out->hat[h] = HatToHundredths(SDL_JoystickGetHat(j, h));
    }
  }

  static int SDLCALL Watch(void* self, SDL_Event* e) {
    static_cast<SdlDevices*>(self)->Take(*e);
    // SDL ignores a watch's result, so the event stays queued for its other readers.
    return 0;
  }

  void Take(const SDL_Event& e) {
    // Comes before the device checks, since GetCursor needs the pointer followed even when no
    // mouse was created.
    m_pointer.Take(e);
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (!m_keyboard) {
        return;
      }
      // SDL's own repeats, and the text they type, are left to the engine's repeat.
      m_skipText = e.key.repeat != 0;
      int key = xk_Devices_KeyFromScancode(e.key.keysym.scancode);
      if (key && !e.key.repeat) {
        DeviceKeyEvent k;
        k.kind = e.type == SDL_KEYDOWN ? DeviceKeyKind::Press : DeviceKeyKind::Release;
        k.key = static_cast<uint8_t>(key);
        m_keys.Push(k);
      }
      return;
    }
    case SDL_TEXTINPUT: {
      // Text comes after the key press that typed it, so the flag a repeat set drops the next text
      // and is then cleared.
      if (!m_keyboard || m_skipText) {
        m_skipText = false;
        return;
      }
      const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text.text);
      const unsigned char* end = s + SDL_strlen(e.text.text);
      // One SDL event can carry several characters; each takes its own place in the ring.
      while (s < end) {
        DeviceKeyEvent k;
        k.kind = DeviceKeyKind::Text;
        k.character = NextCodePoint(s);
        m_keys.Push(k);
      }
      return;
    }
    case SDL_MOUSEMOTION:
      if (m_mouse) {
        DeviceMouseEvent m;
        m.dx = e.motion.xrel;
        m.dy = e.motion.yrel;
        m_mouseEvents.Push(m);
      }
      return;
    case SDL_MOUSEWHEEL:
      if (m_mouse) {
        DeviceMouseEvent m;
        m.kind = DeviceMouseKind::Wheel;
        // A flipped wheel reports the opposite sign, which is turned back here.
        int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        m.wheel = steps * 120;
        m_mouseEvents.Push(m);
      }
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                   : e.button.button == SDL_BUTTON_RIGHT ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                          : -1;
      if (m_mouse && button >= 0) {
        DeviceMouseEvent m;
        m.kind = DeviceMouseKind::Button;
        m.button = button;
        m.pressed = e.type == SDL_MOUSEBUTTONDOWN;
        m_mouseEvents.Push(m);
      }
      return;
    }
    default:
      return;
    }
  }

  Ring<DeviceKeyEvent> m_keys;
  Ring<DeviceMouseEvent> m_mouseEvents;
  // Keyed by instance id. An entry outlives the unplugging of its device and goes with
  // CloseJoystick or Stop.
  std::map<JoystickId, OpenedJoystick> m_joysticks;
  SDL_Window* m_window = nullptr;
  // Fed in the order SDL queues the events (the watch), on the thread that pumps them.
  SdlPointer m_pointer;
  bool m_started = false;
  bool m_keyboard = false;
  bool m_mouse = false;
  bool m_exclusive = false;
  bool m_skipText = false;
};

} // namespace

std::unique_ptr<IDevices> xk_Devices_CreateSdl() {
  return std::make_unique<SdlDevices>();
}

} // namespace XK
