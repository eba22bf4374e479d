// The control wrapper's table, controller map and per-frame queries.

#include "engine/foundation/core/fatal.h"
#include "engine/foundation/core/memory.h"
#include "engine/input/control_wrapper_local.h"
#include "engine/input/input.h"
#include "engine/input/input_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace XK {
namespace {

// Static zeroing leaves map full of 0, which is a valid record index, while an unserved kind is
// marked by -1. xk_ControlWrapper_RefreshControllers therefore has to run before the first query.
ControlWrapperState g_cw;

enum class Test : uint8_t { Triggered, Held, Repeating };

bool ConsoleClosed() {
  return !xk_Input_ConsoleHasKeyboard();
}

// The device record serving a key's kind for controller c (-1: the first that has one).
InputDevice* FindDevice(int kind, int c) {
  if (kind < 0 || kind > kKeyKindMouseButton) {
    XK_FATAL("Whoops!", "Didnt expect to get here");
    return nullptr;
  }
  if (c == -1) {
    for (int i = 0; i < kControllerMax; ++i) {
      if (g_cw.map[i][kind] >= 0) {
        return xk_Input_GetDevice(g_cw.map[i][kind]);
      }
    }
    return nullptr;
  }
  return c >= 0 && c < kControllerMax && g_cw.map[c][kind] >= 0 ? xk_Input_GetDevice(g_cw.map[c][kind]) : nullptr;
}

// Turns "some key is down" into a single trigger. The first call that sees a key down sets the
// latch, and later calls get false until one finds no key down and clears it. Two controls bound
// to any key thus share one press, and the control asked first gets it.
bool AnyKeyTriggered() {
  if (!xk_Keyboard_AnyKeyDown()) {
    g_cw.anyKeyLatch = false;
    return false;
  }
  if (g_cw.anyKeyLatch) {
    return false;
  }
  // Set before the console test, so a key pressed while the console has the keyboard does not
  // trigger when the console closes with that key still down.
  g_cw.anyKeyLatch = true;
  return ConsoleClosed();
}

bool KeyTest(const ControlKey& k, int c, Test test) {
  InputDevice* d = FindDevice(k.kind, c);
  if (!d) {
    return false;
  }
  // Negative codes have no bit of their own, so they must branch off before k.code is used as a
  // bit index.
  if (k.code < 0) {
    return test == Test::Triggered ? AnyKeyTriggered() : xk_Keyboard_AnyKeyDown();
  }
  switch (test) {
  case Test::Triggered: return xk_Input_TestBit(d->triggered, k.code) && ConsoleClosed();
  case Test::Held: return xk_Input_TestBit(d->current, k.code) && ConsoleClosed();
  case Test::Repeating: return xk_Input_TestBit(d->repeat, k.code);
  }
  return false;
}

float KeyAnalogue(const ControlKey& k, int c) {
  InputDevice* d = FindDevice(k.kind, c);
  if (!d || k.code < 0) {
    return 0.0f;
  }
  // Reading a mouse axis has a side effect: in cursor mode it starts or renews the relative
  // reading of the pointer.
  if (k.kind == kKeyKindMouse) {
    xk_Mouse_CaptureCentre();
    return d->value[k.code] * 0.5f;
  }
  return d->value[k.code];
}

// Whether a binding passes on controller c; *keyIndex gets the first triggered key.
bool BindingPasses(const ControlBinding& b, int c, Test test, int* keyIndex) {
  // Without this an empty binding would pass the held and repeating tests, because their loop
  // would find no key that fails.
  if (b.keyCount == 0) {
    return false;
  }
  if (test != Test::Triggered) {
    for (int i = 0; i < b.keyCount; ++i) {
      if (!KeyTest(b.keys[i], c, test)) {
        return false;
      }
    }
    return true;
  }
  // A chord triggers when all its keys are held and at least one has its triggered bit set. With
  // "PC_LCTRL,PC_Z", holding the first key and then pressing the second sets first to 1. *keyIndex
  // is left untouched when the binding fails.
  int first = -1;
  for (int i = 0; i < b.keyCount; ++i) {
    if (!KeyTest(b.keys[i], c, Test::Held)) {
      return false;
    }
    if (first < 0 && KeyTest(b.keys[i], c, Test::Triggered)) {
      first = i;
    }
  }
  if (first >= 0 && keyIndex) {
    *keyIndex = first;
  }
  return first >= 0;
}

// Bindings are alternatives tried in order, and the first that passes wins. Its index is kept in
// lastBinding, which xk_ControlWrapper_GetStick uses to settle ties for the mouse.
bool ControllerPasses(int control, int c, Test test, int* keyIndex) {
  ControlSlot* slot = xk_ControlWrapper_Slot(control, c);
  if (!slot) {
    return false;
  }
  for (int b = 0; b < slot->bindingCount; ++b) {
    if (BindingPasses(slot->bindings[b], c, test, keyIndex)) {
      slot->lastBinding = b;
      return true;
    }
  }
  return false;
}

int Query(int control, int controller, Test test, int* keyIndex) {
  // Resolved before the -1 test on purpose: while no main player is set, mainController is -1 and
  // the query becomes a search of all controllers.
  if (controller == -2) {
    controller = g_cw.mainController;
  }
  if (controller == -1) {
    // The lowest passing number answers, and it becomes the main controller if none is set,
    // whichever test was asked. A query for one given number changes activeController but does not
    // claim the main one.
    for (int c = 0; c < kControllerMax; ++c) {
      if (ControllerPasses(control, c, test, keyIndex)) {
        if (g_cw.mainController == -1) {
          g_cw.mainController = c;
        }
        g_cw.activeController = c;
        return c + 1;
      }
    }
    return 0;
  }
  if (controller < 0 || controller >= kControllerMax || !ControllerPasses(control, controller, test, keyIndex)) {
    return 0;
  }
  g_cw.activeController = controller;
  return controller + 1;
}

// Picks the value furthest from zero and keeps its sign: bindings at 0.5 and -0.8 give -0.8. The
// first key of a chord supplies the value; the others are not tested for being held.
float ControllerValue(int control, int c) {
  ControlSlot* slot = xk_ControlWrapper_Slot(control, c);
  float best = 0.0f;
  for (int b = 0; slot && b < slot->bindingCount; ++b) {
    if (slot->bindings[b].keyCount > 0) {
      float v = KeyAnalogue(slot->bindings[b].keys[0], c);
      if (std::fabs(v) > std::fabs(best)) {
        best = v;
      }
    }
  }
  return best;
}

} // namespace

ControlWrapperState& xk_ControlWrapper_State() {
  return g_cw;
}

ControlSlot* xk_ControlWrapper_Slot(int control, int controller) {
  if (!g_cw.table || control < 0 || control >= g_cw.count || controller < 0 || controller >= kControllerMax) {
    return nullptr;
  }
  // Control 2 on controller 3 is entry 2 * 16 + 3 = 35.
  return &g_cw.table[control * kControllerMax + controller];
}

// Each key array is its own allocation reached through the bindings array, so the key arrays go
// first. Clearing the pointer and count lets the slot be freed again or refilled.
void xk_ControlWrapper_FreeSlot(ControlSlot* slot) {
  for (int b = 0; b < slot->bindingCount; ++b) {
    xk_Mem_FreeIfSet(slot->bindings[b].keys);
  }
  xk_Mem_FreeIfSet(slot->bindings);
  slot->bindings = nullptr;
  slot->bindingCount = 0;
}

// Copies the key arrays too, so the result shares no memory with the source and fits the way
// xk_ControlWrapper_FreeSlot frees a slot. A count of 0 or less gives null.
ControlBinding* xk_ControlWrapper_CopyBindings(const ControlBinding* bindings, int count) {
  if (count <= 0) {
    return nullptr;
  }
  auto* copy = static_cast<ControlBinding*>(xk_Mem_Alloc(sizeof(ControlBinding) * count, 0));
  for (int b = 0; b < count; ++b) {
    copy[b].keyCount = bindings[b].keyCount;
    copy[b].keys = static_cast<ControlKey*>(xk_Mem_Alloc(sizeof(ControlKey) * std::max(1, bindings[b].keyCount), 0));
    std::memcpy(copy[b].keys, bindings[b].keys, sizeof(ControlKey) * bindings[b].keyCount);
  }
  return copy;
}

// count gives the table's length, so it must stay intact until the slots are freed. names is
// dropped, not freed, since it was never copied. The device map, the main and active controllers
// and the callback survive.
void xk_ControlWrapper_FreeMaps() {
  if (g_cw.table) {
    for (int i = 0; i < g_cw.count * kControllerMax; ++i) {
      xk_ControlWrapper_FreeSlot(&g_cw.table[i]);
    }
    xk_Mem_Free(g_cw.table);
    g_cw.table = nullptr;
  }
  g_cw.names = nullptr;
  g_cw.count = 0;
  g_cw.controllers = 0;
  g_cw.assignedCount = 0;
}

void xk_ControlWrapper_SetBindingCallback(ControlBindingCallback callback) {
  g_cw.callback = callback;
}

void xk_ControlWrapper_RefreshControllers() {
  for (auto& row : g_cw.map) {
    std::fill(std::begin(row), std::end(row), -1);
  }
  // Joysticks get controller numbers in record order, starting at 0 beside the keyboard and mouse.
  // With keyboard, mouse and two pads in records 0 to 3, controller 0 gets pad record 2 and
  // controller 1 gets record 3.
  int next = 0;
  for (int i = 0; i < kInputDeviceMax; ++i) {
    InputDevice* d = xk_Input_GetDevice(i);
    if (d == xk_Input_GetKeyboard()) {
      g_cw.map[0][kKeyKindKeyboard] = i;
      // The mouse buttons are key codes of the keyboard's key states.
      g_cw.map[0][kKeyKindMouseButton] = i;
    } else if (d == xk_Input_GetMouse()) {
      g_cw.map[0][kKeyKindMouse] = i;
    } else if (d->type == kInputJoystick && next < kControllerMax) {
      g_cw.map[next][kKeyKindPad] = i;
      g_cw.map[next][kKeyKindSensor] = i;
      ++next;
    }
  }
}

int xk_ControlWrapper_IsTriggered(int control, int controller, int* keyIndexOut) {
  return Query(control, controller, Test::Triggered, keyIndexOut);
}

int xk_ControlWrapper_IsPressed(int control, int controller) {
  return Query(control, controller, Test::Held, nullptr);
}

int xk_ControlWrapper_IsRepeating(int control, int controller) {
  return Query(control, controller, Test::Repeating, nullptr);
}

float xk_ControlWrapper_GetValue(int control, int controller) {
  if (controller == -2) {
    controller = g_cw.mainController;
  }
  if (controller >= 0) {
    return controller < kControllerMax ? ControllerValue(control, controller) : 0.0f;
  }
  if (controller != -1) {
    return 0.0f;
  }
  // The sum is clamped, so controllers at 0.8 and 0.7 give 1, while the value of a single
  // controller is returned above without a clamp.
  float sum = 0.0f;
  for (int c = 0; c < kControllerMax; ++c) {
    sum += ControllerValue(control, c);
  }
  return std::clamp(sum, -1.0f, 1.0f);
}

void xk_ControlWrapper_GetStick(int control, int controller, float* valueOut, int* kindOut) {
  *valueOut = 0.0f;
  *kindOut = 0;
  ControlSlot* slot = xk_ControlWrapper_Slot(control, controller);
  if (!slot) {
    return;
  }
  float best = 0.0f;
  int kind = 0;
  int winner = -1;
  for (int b = 0; b < slot->bindingCount; ++b) {
    if (slot->bindings[b].keyCount == 0) {
      continue;
    }
    const ControlKey& k = slot->bindings[b].keys[0];
    InputDevice* d = FindDevice(k.kind, controller);
    if (!d) {
      continue;
    }
    if (k.kind == kKeyKindMouse) {
      float v = KeyAnalogue(k, controller) * 0.5f;
      // A mouse value equal to the best so far takes over when this binding won last time, which
      // keeps the reported kind steady at ties.
      if (std::fabs(v) > std::fabs(best) || (std::fabs(v) == std::fabs(best) && b == slot->lastBinding)) {
        best = v;
        kind = 4;
        winner = b;
      }
    } else if (k.code >= 0 && xk_Input_TestBit(d->analogueMask, k.code)) {
      float v = d->value[k.code];
      if (v != 0.0f && std::fabs(v) >= std::fabs(best)) {
        best = v;
        kind = k.kind == kKeyKindSensor                                       ? 5
               : xk_Input_TestBit(d->stickKindMask, k.code) && k.kind == kKeyKindPad ? 3
                                                                                     : 2;
        winner = b;
      }
    } else if (KeyTest(k, controller, Test::Held)) {
      // A held key counts as full deflection and replaces the best so far; a later pad axis takes
      // over if it reaches 1 in either direction.
      best = 1.0f;
      kind = 1;
      winner = b;
    }
  }
  if (winner >= 0) {
    // Kept for the next call: when the value is 0, *kindOut reports the stored kind, so a stick
    // back at rest can still answer as a stick.
    slot->lastBinding = winner;
    slot->lastStickKind = kind;
  }
  *valueOut = best;
  *kindOut = best == 0.0f ? slot->lastStickKind : kind;
}

const char* xk_ControlWrapper_GetPressedKeyName(int controller, bool backwards) {
  const KeyName* names = xk_ControlWrapper_KeyNames();
  KeyState* states = xk_Keyboard_States();
  for (int i = 0; i < kKeyNameCount; ++i) {
    const KeyName& row = names[backwards ? kKeyNameCount - 1 - i : i];
    if (row.kind == kKeyKindKeyboard) {
      if (row.code >= 0 && states && ConsoleClosed() && (states[row.code].bits & kKeyPressed)) {
        return row.name;
      }
      continue;
    }
    if (row.kind != kKeyKindPad) {
      continue;
    }
    size_t length = std::strlen(row.name);
    if (length >= 2 && row.name[length - 2] == '_' && (row.name[length - 1] == 'X' || row.name[length - 1] == 'Y')) {
      continue;
    }
    int first = controller < 0 ? 0 : controller;
    // A negative controller searches all 16. A number of 16 or more leaves first above last, so no
    // pad is tested.
    int last = controller < 0 ? kControllerMax - 1 : std::min(controller, kControllerMax - 1);
    for (int c = first; c <= last; ++c) {
      InputDevice* d = g_cw.map[c][kKeyKindPad] >= 0 ? xk_Input_GetDevice(g_cw.map[c][kKeyKindPad]) : nullptr;
      if (d && d != xk_Input_GetKeyboard() && xk_Input_TestBit(d->current, row.code) &&
          xk_Input_TestBit(d->triggered, row.code)) {
        // A pad press found here claims the main controller while none is set; a keyboard press
        // does not.
        if (g_cw.mainController == -1) {
          g_cw.mainController = c;
        }
        return row.name;
      }
    }
  }
  return nullptr;
}

int xk_ControlWrapper_GetControllerDevice(int controller) {
  return controller >= 0 && controller < kControllerMax ? g_cw.map[controller][kKeyKindPad] : -1;
}

// Passing -1 unsets the main player, and the next successful search of all controllers picks a new
// one.
void xk_ControlWrapper_SetMainController(int controller) {
  g_cw.mainController = controller;
}

int xk_ControlWrapper_GetMainController() {
  return g_cw.mainController;
}

void xk_ControlWrapper_SetActiveController(int controller) {
  g_cw.activeController = controller;
}

int xk_ControlWrapper_GetActiveController() {
  return g_cw.activeController;
}

void xk_ControlWrapper_ClearStates() {
  xk_Input_ClearStates();
}

int xk_ControlWrapper_GetBindingCount(int control, int controller) {
  ControlSlot* slot = xk_ControlWrapper_Slot(control, controller);
  return slot ? slot->bindingCount : 0;
}

// Points into the slot's own array, so the pointer dies with xk_ControlWrapper_FreeSlot or
// xk_ControlWrapper_FreeMaps.
const ControlBinding* xk_ControlWrapper_GetBinding(int control, int controller, int binding) {
  ControlSlot* slot = xk_ControlWrapper_Slot(control, controller);
  return slot && binding >= 0 && binding < slot->bindingCount ? &slot->bindings[binding] : nullptr;
}

int xk_ControlWrapper_GetControlCount() {
  return g_cw.count;
}

} // namespace XK
