// Creating the device records from the device layer and filling them each frame: the
// buffered keyboard, the mouse (buffered, or the window's pointer in cursor mode) and every
// attached controller, with the refresh after a device change.

#include "engine/foundation/core/memory.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/time/clock.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/input.h"
#include "engine/input/input_local.h"
#include "engine/input/key_events.h"
#include "platform/devices/devices.h"

#include <initializer_list>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace XK {
namespace {

constexpr int kKeyboardBatch = 50;
constexpr int kMouseBatch = 64;
// How many cursor reads stay relative after the last xk_Mouse_CaptureCentre call.
constexpr int kWarpFrames = 10;
// Both limits agree with the step formula in ReadBufferedMouse: 112 is the smallest amount that
// yields a step of 1, and -17 is the first below zero that yields -1. A wheel key therefore goes
// down exactly when an event adds a step; change the formula and the limits together.
constexpr int kWheelUpThreshold = 111;
constexpr int kWheelDownThreshold = -16;

constexpr const char* kAxisNames[kJoystickAxisCount] = {"X Axis", "Y Axis", "Z Axis", "X Rotation",
                                                       "Y Rotation", "Z Rotation", "Slider", "Slider 2"};

InputGlobals& G() {
  return xk_Input_Globals();
}

IDevices* Layer() {
  return G().devicesLayer;
}

// The next unused record, or a separately allocated one when all 16 are used.
InputDevice* TakeRecord(InputDevice** separate) {
  InputGlobals& g = G();
  if (g.count < kInputDeviceMax) {
    return &g.devices[g.count++];
  }
  *separate = xk_Input_NewSeparateRecord();
  return *separate;
}

// Repeats an acquire while the device stays lost; false when it cannot be had.
template <typename Read>
bool ReadAcquiring(DeviceKind kind, Read read) {
  // Losing the device again after a successful acquire starts another round, so the loop ends on a
  // failed acquire or on a status other than Lost.
  DeviceRead r = read();
  while (r == DeviceRead::Lost) {
    if (!Layer()->Acquire(kind)) {
      return false;
    }
    r = read();
  }
  return r == DeviceRead::Ok;
}

void SetKeyDown(int key, bool down) {
  if (KeyState* states = xk_Keyboard_States()) {
    uint32_t& bits = states[key].bits;
    bits = down ? bits | kKeyDown : bits & ~kKeyDown;
  }
}

void ClampPosition(InputDevice* m) {
  int width = 0;
  int height = 0;
  xk_Input_BackBufferSize(&width, &height);
  m->posX = std::clamp(m->posX, 0, std::max(width, 0));
  m->posY = std::clamp(m->posY, 0, std::max(height, 0));
}

void ReadBufferedMouse(InputDevice* m) {
  // These hold the movement of one read. Wheel turns bring no release event, so the two wheel keys
  // are lifted here and stay down until the next read after a turn.
  m->deltaX = m->deltaY = m->wheel = 0;
  SetKeyDown(kKeyWheelUp, false);
  SetKeyDown(kKeyWheelDown, false);
  bool swapped = G().buttonsSwapped;
  DeviceMouseEvent events[kMouseBatch];
  int count = 0;
  // A full batch may mean that more events are waiting: 130 events take reads of 64, 64 and 2. A
  // failed read ends the loop, but what was gathered before it is still applied below.
  do {
    if (!ReadAcquiring(DeviceKind::Mouse, [&] { return Layer()->ReadMouse(events, kMouseBatch, &count); })) {
      break;
    }
    for (int i = 0; i < count; ++i) {
      const DeviceMouseEvent& e = events[i];
      switch (e.kind) {
      case DeviceMouseKind::Move:
        m->deltaX += e.dx;
        m->deltaY += e.dy;
        break;
      case DeviceMouseKind::Wheel:
        // Turns the raw amount into whole steps: 120 gives (7 + 1) >> 3 = 1, and -120 gives (-8 +
        // 1) >> 3 = -1.
        m->wheel += ((e.wheel >> 4) + 1) >> 3;
        if (e.wheel > kWheelUpThreshold) {
          SetKeyDown(kKeyWheelUp, true);
        } else if (e.wheel < kWheelDownThreshold) {
          SetKeyDown(kKeyWheelDown, true);
        }
        break;
      case DeviceMouseKind::Button: {
        int button = e.button;
        // Flipping the lowest bit exchanges buttons 0 and 1; button 2 keeps its meaning.
        if (swapped && button < 2) {
          button ^= 1;
        }
        if (button >= 0 && button <= 2) {
          xk_Input_QueueKey(kKeyMouseLeft + button, e.pressed);
        }
        break;
      }
      }
    }
  } while (count == kMouseBatch);
  xk_Input_ApplyQueuedKeys();
  m->posX += m->deltaX;
  m->posY += m->deltaY;
  m->wheelTotal += m->wheel;
  ClampPosition(m);
}

} // namespace

void xk_Input_ClientToPointer(int* x, int* y) {
  IDevices* layer = Layer();
  int width = 0;
  int height = 0;
  int cw = 0;
  int ch = 0;
  xk_Input_BackBufferSize(&width, &height);
  // On failure *x and *y keep the caller's values, and the size test also prevents a division by
  // zero. With a back buffer 1920 wide and a client area 960 wide, x = 480 becomes 960.
  if (!layer || !layer->GetClientSize(&cw, &ch) || cw <= 0 || ch <= 0) {
    return;
  }
  *x = width * *x / cw;
  *y = height * *y / ch;
}

namespace {

void ReadCursor(InputDevice* m) {
  IDevices* layer = Layer();
  int width = 0;
  int height = 0;
  xk_Input_BackBufferSize(&width, &height);
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  if (!layer || !layer->GetCursor(&cx, &cy) || !layer->GetClientSize(&cw, &ch) || cw <= 0 || ch <= 0) {
    // The position stays where it was; the deltas are cleared so that the previous movement is not
    // counted twice.
    m->deltaX = m->deltaY = 0;
    return;
  }
  InputGlobals& g = G();
  if (g.warpFrames == 0) {
    // Multiplying first keeps the fraction of the scale: 1920 * 100 / 1280 is 150, while 1920 /
    // 1280 would already have been cut to 1.
    int x = width * cx / cw;
    int y = height * cy / ch;
    m->deltaX = x - m->posX;
    m->deltaY = y - m->posY;
    m->posX = x;
    m->posY = y;
    return;
  }
  // Relative reading: the pointer is held at the centre and its offset is the movement.
  int centreX = width / 2;
  int centreY = height / 2;
  m->deltaX = cx - centreX;
  m->deltaY = cy - centreY;
  m->posX += m->deltaX;
  m->posY += m->deltaY;
  // Putting the pointer back each time makes the next offset the movement of one read, and keeps
  // the pointer from running into a screen edge.
  layer->WarpCursor(centreX, centreY);
  // The last relative read moves the pointer to the tracked position, where absolute reading takes
  // over.
  if (--g.warpFrames == 0) {
    layer->WarpCursor(m->posX, m->posY);
  }
  ClampPosition(m);
}

// The table slot of a record pointer, or -1 for a separate record.
int SlotOf(const InputDevice* d) {
  InputGlobals& g = G();
  return d >= g.devices && d < g.devices + kInputDeviceMax ? static_cast<int>(d - g.devices) : -1;
}

// Keeps the keyboard and mouse pointers on their records when records move from `from`
// to `to`.
void FollowMove(int from, int to) {
  InputGlobals& g = G();
  for (InputDevice** p : {&g.keyboard, &g.mouse}) {
    if (*p && SlotOf(*p) == from) {
      *p = &g.devices[to];
    }
  }
}

} // namespace

void xk_Input_InitialisePC() {
  InputGlobals& g = G();
  // If the device layer cannot start, both records are still made, with no device created for
  // them. Cursor mode then makes xk_Keyboard_Read skip the keyboard and sends the mouse through
  // ReadCursor.
  if (xk_Input_InitialiseDirectInput()) {
    return;
  }
  g.keyboard = TakeRecord(&g.ownKeyboard);
  g.keyboard->flags |= kInputCursorMode;
  xk_Keyboard_SetDefaultMap(g.keyboard);
  xk_Keyboard_InitControlIds();
  g.mouse = TakeRecord(&g.ownMouse);
  g.mouse->flags |= kInputPresent | kInputCursorMode;
  g.mouse->type = kInputMouse;
}

bool xk_Input_InitialiseDirectInput() {
  InputGlobals& g = G();
  IDevices* layer = g.devicesLayer;
  if (!layer || !layer->Start()) {
    return false;
  }
  g.started = true;
  g.count = 0;
  g.keyboard = &g.devices[0];
  if (xk_Keyboard_CreateDevice(g.keyboard)) {
    xk_Keyboard_SetDefaultMap(g.keyboard);
    g.count = 1;
  }
  InputDevice* mouse = g.count < kInputDeviceMax ? &g.devices[g.count] : nullptr;
  if (mouse && xk_Input_CreateMouse(mouse)) {
    ++g.count;
  } else {
    // A mouse that cannot be created gets a record outside the table, so g.mouse is still set and
    // the table slot is left for a joystick.
    g.ownMouse = xk_Input_NewSeparateRecord();
    mouse = g.ownMouse;
  }
  g.mouse = mouse;
  mouse->type = kInputMouse;
  mouse->flags |= kInputPresent;
  if (xk_Window_GetState().windowed) {
    mouse->flags |= kInputCursorMode;
  }
  // The order matters: moving the preferred controller changes record indices, and the controller
  // map stores those indices, so the map is rebuilt last.
  xk_Input_EnumJoysticks();
  xk_Input_MovePreferredFirst();
  xk_ControlWrapper_RefreshControllers();
  return true;
}

bool xk_Keyboard_CreateDevice(InputDevice* d) {
  if (!Layer()->Create(DeviceKind::Keyboard, false)) {
    return false;
  }
  d->device = true;
  return true;
}

bool xk_Input_CreateMouse(InputDevice* d) {
  // A windowed mouse is read through the window's pointer, so this succeeds without creating a
  // device or setting d->device.
  if (xk_Window_GetState().windowed) {
    return true;
  }
  if (!Layer()->Create(DeviceKind::Mouse, true)) {
    return false;
  }
  d->device = true;
  G().buttonsSwapped = Layer()->MouseButtonsSwapped();
  return true;
}

// Adds controllers not yet in the table and tells whether it did; the caller must then reorder the
// records and refresh the controller map. One that fails to open gets no record, so a later call
// tries it again.
bool xk_Input_EnumJoysticks() {
  InputGlobals& g = G();
  JoystickInfo infos[kInputDeviceMax];
  int n = Layer() ? Layer()->EnumerateJoysticks(infos, kInputDeviceMax) : 0;
  bool added = false;
  for (int i = 0; i < n && g.count < kInputDeviceMax; ++i) {
    bool known = false;
    for (int r = 0; r < g.count; ++r) {
      // count grows during the outer loop, so an id listed twice matches the record added for its
      // first entry.
      known = known || (g.devices[r].type == kInputJoystick && g.devices[r].instanceGuid == infos[i].id);
    }
    JoystickCaps caps;
    if (known || !Layer()->OpenJoystick(infos[i].id, &caps)) {
      continue;
    }
    InputDevice* d = &g.devices[g.count++];
    d->instanceGuid = infos[i].id;
    d->device = true;
    xk_Input_ConfigureJoystick(d, infos[i], caps);
    added = true;
  }
  return added;
}

void xk_Input_ConfigureJoystick(InputDevice* d, const JoystickInfo& info, const JoystickCaps& caps) {
  d->driftRate = 2.0f;
  d->repeatDelay = 0.2f;
  d->repeatInterval = 0.1f;
  // Vendor in the low half, product in the high half: vendor 0x1234 and product 0x5678 give
  // 0x56781234.
  d->productId = static_cast<uint32_t>(info.vendor) | static_cast<uint32_t>(info.product) << 16;
  d->preferred = info.preferred;
  // Copies the whole fixed-size field, so info.name must be at least that large. The last byte is
  // then set to 0 in case the name fills it.
  std::memcpy(d->productName, info.name, sizeof d->productName);
  d->productName[kJoystickNameMax - 1] = 0;
  d->flags |= kInputPresent;
  d->type = kInputJoystick;
  for (int a = 0; a < kJoystickAxisCount; ++a) {
    // A null name marks a missing axis: mask 5 has bits 0 and 2 set, so it names "X Axis" and "Z
    // Axis" and leaves the rest null.
    d->axisNames[a] = (caps.axisMask >> a) & 1u ? kAxisNames[a] : nullptr;
  }
  d->caps = caps;
}

void xk_Input_MovePreferredFirst() {
  InputGlobals& g = G();
  if (g.devices[0].preferred) {
    return;
  }
  for (int i = 1; i < g.count; ++i) {
    if (g.devices[i].preferred) {
      // The swap moves contents, while g.keyboard and g.mouse still point at the old slots. With
      // the keyboard in slot 0, the mouse in 1 and a preferred pad in 2, the pad lands in 0 and
      // g.keyboard must move to 2. A separate record has slot -1 and keeps its pointer.
      std::swap(g.devices[0], g.devices[i]);
      g.devices[0].index = 0;
      g.devices[i].index = i;
      InputDevice* keyboard = g.keyboard;
      InputDevice* mouse = g.mouse;
      for (InputDevice** p : {&keyboard, &mouse}) {
        int slot = SlotOf(*p);
        *p = slot == 0 ? &g.devices[i] : slot == i ? &g.devices[0] : *p;
      }
      g.keyboard = keyboard;
      g.mouse = mouse;
      return;
    }
  }
}

void xk_Input_Update() {
  InputGlobals& g = G();
  if (!g.started) {
    return;
  }
  bool released = false;
  // Departures are handled before arrivals, so a slot freed by a detached controller can take a
  // new one in the same call.
  for (int i = 0; i < g.count; ++i) {
    InputDevice& d = g.devices[i];
    if (d.type == kInputJoystick && !Layer()->IsJoystickAttached(d.instanceGuid)) {
      xk_Input_ReleaseRecord(&d);
      released = true;
    }
  }
  if (released) {
    xk_Input_CompactControllers();
    xk_ControlWrapper_RefreshControllers();
  }
  if (xk_Input_EnumJoysticks()) {
    xk_Input_MovePreferredFirst();
    xk_ControlWrapper_RefreshControllers();
  }
}

// Closes gaps while keeping the order of the records. Since to never passes from, a copy cannot
// overwrite a record still waiting to move. Keyboard, mouse, unused, pad becomes keyboard, mouse,
// pad, with count 3.
void xk_Input_CompactControllers() {
  InputGlobals& g = G();
  int to = 0;
  for (int from = 0; from < g.count; ++from) {
    if (g.devices[from].type == kInputUnused) {
      continue;
    }
    if (from != to) {
      g.devices[to] = g.devices[from];
      g.devices[to].index = to;
      FollowMove(from, to);
    }
    ++to;
  }
  // Moved-from slots hand their buffers on with the move; start them afresh.
  for (int i = to; i < kInputDeviceMax; ++i) {
    xk_Input_ResetRecord(&g.devices[i], i);
  }
  g.count = to;
}

// The record's type selects how its device is closed, so it must still be set here;
// xk_Input_ReleaseRecord clears it afterwards.
void xk_Input_ReleaseDevice(InputDevice* d) {
  if (d->device && Layer()) {
    RenderLockScope lock;
    if (d->type == kInputJoystick) {
      Layer()->CloseJoystick(d->instanceGuid);
    } else if (d->type == kInputKeyboard || d->type == kInputMouse) {
      Layer()->Release(d->type == kInputKeyboard ? DeviceKind::Keyboard : DeviceKind::Mouse);
    }
  }
  d->device = false;
  std::fill(std::begin(d->axisNames), std::end(d->axisNames), nullptr);
}

void xk_Input_ReleaseRecord(InputDevice* d) {
  xk_Input_ReleaseDevice(d);
  if (d->type == kInputKeyboard) {
    xk_Mem_FreeIfSet(d->keyMap);
    xk_Mem_FreeIfSet(d->keyStates);
    d->keyMap = nullptr;
    d->keyStates = nullptr;
  }
  d->type = kInputUnused;
  d->flags = 0;
}

void xk_Input_ReadJoystick(InputDevice* d) {
  if (!d->device || !Layer()) {
    return;
  }
  // A failed read skips the mapping, repeat and edge steps together, so the record keeps what the
  // last good read left.
  if (Layer()->ReadJoystick(d->instanceGuid, &d->joyState) != DeviceRead::Ok) {
    return;
  }
  float dt = xk_Time_FrameSeconds();
  xk_Input_MapJoystick(d, dt);
  xk_Input_UpdateRepeat(d, dt);
  xk_Input_UpdateEdges(d);
}

void xk_Mouse_Read(InputDevice* m) {
  if (m->flags & kInputCursorMode) {
    ReadCursor(m);
  } else if (m->device) {
    ReadBufferedMouse(m);
  }
}

void xk_Keyboard_Read(InputDevice* d) {
  if (!d->keyMap || !d->keyStates || (d->flags & kInputCursorMode) || !Layer()) {
    return;
  }
  int32_t now = xk_Time_ClockMs();
  DeviceKeyEvent events[kKeyboardBatch];
  int count = 0;
  if (!ReadAcquiring(DeviceKind::Keyboard, [&] { return Layer()->ReadKeyboard(events, kKeyboardBatch, &count); })) {
    return;
  }
  xk_KeyQueue_DropStale(now);
  // The event of the last press, while the text it typed may still follow.
  KeyEvent* textSlot = nullptr;
  for (int i = 0; i < count; ++i) {
    const DeviceKeyEvent& e = events[i];
    switch (e.kind) {
    // The queue entry first gets the character derived from the key alone. If a text event
    // follows, its character overwrites that one, so a keystroke with its text makes one entry,
    // not two.
    case DeviceKeyKind::Press: {
      xk_Input_QueueKey(e.key, true);
      uint8_t c = 0;
      xk_Keyboard_ScanCodeToChar(e.key, &c);
      xk_KeyQueue_Push(now, e.key, c);
      // Control characters (Return, Backspace, arrows) type no text.
      textSlot = c == 0 || (c >= 32 && c != 127) ? xk_KeyQueue_Recent(1) : nullptr;
      break;
    }
    case DeviceKeyKind::Release:
      xk_Input_QueueKey(e.key, false);
      break;
    case DeviceKeyKind::Text:
      // A queue entry holds its character in one byte, so wider characters are dropped.
      if (e.character > 0xFF) {
        break;
      }
      if (textSlot) {
        textSlot->character = static_cast<uint8_t>(e.character);
        // One press takes one text event; further text gets entries of its own with key 0.
        textSlot = nullptr;
      } else {
        xk_KeyQueue_Push(now, 0, static_cast<uint8_t>(e.character));
      }
      break;
    }
  }
  xk_Input_ApplyQueuedKeys();
}

void xk_Mouse_CaptureCentre() {
  InputGlobals& g = G();
  if (!g.mouse || !(g.mouse->flags & kInputCursorMode) || !g.devicesLayer) {
    return;
  }
  // The first request centres the pointer so that the next ReadCursor measures its offset from
  // there. Requests during relative reading just restart the countdown, since ReadCursor already
  // recentres the pointer.
  if (g.warpFrames == 0) {
    int width = 0;
    int height = 0;
    xk_Input_BackBufferSize(&width, &height);
    g.devicesLayer->WarpCursor(width / 2, height / 2);
  }
  g.warpFrames = kWarpFrames;
}

} // namespace XK
