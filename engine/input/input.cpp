/*
 * Keeps the input records in one global, g_input, and drives their life: start, an update per
 * frame, clearing and end. A poll applies the window's waiting key changes, reads the mouse and
 * controllers of the table, then the keyboard, and last blanks everything but the keyboard while
 * the console is open. The queries read what is left in the records. The device layer has to be
 * set before start, which uses it; shutdown stops it.
 */
#include "engine/input/input.h"

#include "engine/console/console.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/time/clock.h"
#include "engine/input/ime_store.h"
#include "engine/input/input_local.h"
#include "engine/input/key_events.h"
#include "engine/input/rumble.h"
#include "platform/devices/devices.h"

#include <cstring>

namespace XK {
namespace {

constexpr float kDefaultDeadZone = 0.2f;
constexpr float kDefaultDriftRate = 2.0f;
constexpr float kDefaultRepeatDelay = 0.2f;
constexpr float kDefaultRepeatInterval = 0.1f;
// One word holds 32 elements: the pad's 39 need two, the keyboard's 128 need four.
constexpr int kPadWords = 2;
constexpr int kKeyboardWords = 4;

InputGlobals g_input;

void FreeSeparate(InputDevice*& d) {
  if (d) {
    xk_Input_ReleaseRecord(d);
    xk_Mem_Free(d);
    d = nullptr;
  }
}

void ClearRecordStates(InputDevice* d) {
  for (int w = 0; w < d->wordCount && w < kInputWordMax; ++w) {
    d->triggered[w] = d->current[w] = d->previous[w] = d->repeat[w] = 0;
    d->analogueMask[w] = d->stickKindMask[w] = 0;
  }
  std::memset(d->value8, 0, sizeof d->value8);
  std::memset(d->value, 0, sizeof d->value);
}

// Controllers and the mouse report nothing while the console has the keyboard.
void SilenceRecord(InputDevice* d) {
  // `latched` stays as the read left it, so a mouse button still held when the console closes does
  // not count as a new press.
  for (int w = 0; w < d->wordCount && w < kInputWordMax; ++w) {
    d->triggered[w] = d->current[w] = d->repeat[w] = 0;
  }
  std::memset(d->value8, 0, sizeof d->value8);
  std::memset(d->value, 0, sizeof d->value);
}

} // namespace

// The wipe also clears the keyMap and keyStates pointers without freeing them. Sizes are set for a
// pad; xk_Input_Initialise enlarges the keyboard's afterwards.
void xk_Input_ResetRecord(InputDevice* d, int index) {
  std::memset(static_cast<void*>(d), 0, sizeof *d);
  for (float& z : d->deadZone) {
    z = kDefaultDeadZone;
  }
  d->driftRate = kDefaultDriftRate;
  d->elementCount = kPadElementCount;
  d->wordCount = kPadWords;
  d->index = index;
  d->repeatDelay = kDefaultRepeatDelay;
  d->repeatInterval = kDefaultRepeatInterval;
  d->instanceGuid = -1;
}

InputGlobals& xk_Input_Globals() {
  return g_input;
}

void xk_Input_SetDevices(IDevices* devices) {
  g_input.devicesLayer = devices;
}

IDevices* xk_Input_GetDevices() {
  return g_input.devicesLayer;
}

void xk_Input_SetBackBufferSize(int width, int height) {
  g_input.backBufferWidth = width;
  g_input.backBufferHeight = height;
}

void xk_Input_BackBufferSize(int* width, int* height) {
  *width = g_input.backBufferWidth;
  *height = g_input.backBufferHeight;
  // One side at 0 or below is enough to ask the layer for the size. Without a layer the stored
  // size goes out as it is, so callers can get 0 x 0.
  if ((*width <= 0 || *height <= 0) && g_input.devicesLayer) {
    g_input.devicesLayer->GetClientSize(width, height);
  }
}

InputDevice* xk_Input_NewSeparateRecord() {
  void* block = xk_Mem_Alloc(sizeof(InputDevice), 0);
  std::memset(block, 0, sizeof(InputDevice));
  return static_cast<InputDevice*>(block);
}

bool xk_Input_ConsoleHasKeyboard() {
  return xk_Console_IsOpen();
}

void xk_Input_Initialise() {
  // These three settings are given before start and have to be carried over the wipe. The wipe
  // also forgets owned records and buffers, so a restart needs xk_Input_Shutdown first.
  IDevices* layer = g_input.devicesLayer;
  int width = g_input.backBufferWidth;
  int height = g_input.backBufferHeight;
  std::memset(static_cast<void*>(&g_input), 0, sizeof g_input);
  g_input.devicesLayer = layer;
  g_input.backBufferWidth = width;
  g_input.backBufferHeight = height;
  for (int i = 0; i < kInputDeviceMax; ++i) {
    xk_Input_ResetRecord(&g_input.devices[i], i);
  }
  xk_Input_InitialisePC();
  if (InputDevice* k = g_input.keyboard) {
    k->elementCount = kInputElementMax;
    k->wordCount = kKeyboardWords;
  }
  xk_Input_StopRumbleAll();
  xk_Ime_Initialise();
  xk_Input_InstallWindowHooks(true);
}

void xk_Input_Poll() {
  xk_Input_UpdateRumble(xk_Time_GameMs());
  // The window's presses and releases since the last frame, and what waited from it.
  xk_Input_BeginKeyFrame();
  xk_Input_ApplyQueuedKeys();
  for (int i = 0; i < kInputDeviceMax; ++i) {
    InputDevice* d = &g_input.devices[i];
    if (!(d->flags & kInputPresent)) {
      continue;
    }
    if (d->type == kInputMouse) {
      xk_Input_ReadMouseRecord(d);
    } else if (d->type != kInputKeyboard) {
      // The mapping only sets bits, so `current` has to start at 0 or a released button would stay
      // down. The old bits go to `previous` first, for the comparison after the read.
      for (int w = 0; w < d->wordCount; ++w) {
        d->previous[w] = d->current[w];
        d->current[w] = 0;
      }
      xk_Input_ReadJoystick(d);
      for (int w = 0; w < d->wordCount; ++w) {
        if (d->current[w] != d->previous[w]) {
          d->flags |= kInputChanged;
        }
      }
    }
  }
  // The keyboard may be a separate record outside the table, so it is read through its pointer and
  // the loop above skips its type.
  if (InputDevice* k = g_input.keyboard) {
    for (int w = 0; w < k->wordCount; ++w) {
      k->current[w] = 0;
    }
    xk_Input_ReadKeyboardRecord(k);
  }
  if (xk_Input_ConsoleHasKeyboard()) {
    for (int i = 0; i < kInputDeviceMax; ++i) {
      if (&g_input.devices[i] != g_input.keyboard) {
        SilenceRecord(&g_input.devices[i]);
      }
    }
    if (g_input.mouse && g_input.mouse != g_input.keyboard) {
      SilenceRecord(g_input.mouse);
    }
  }
}

void xk_Input_ClearStates() {
  for (InputDevice& d : g_input.devices) {
    ClearRecordStates(&d);
  }
  // Changes still waiting would otherwise be applied by the next poll and bring the forgotten
  // input back.
  xk_Input_FlushQueuedKeys();
  if (g_input.mouse) {
    ClearRecordStates(g_input.mouse);
  }
  if (InputDevice* k = g_input.keyboard) {
    ClearRecordStates(k);
    if (k->keyStates) {
      xk_Keyboard_ResetKeyStates(k);
    }
  }
  xk_KeyQueue_Flush();
}

void xk_Input_Shutdown() {
  // Records go before the layer stops, since they can still hold devices opened through it.
  for (InputDevice& d : g_input.devices) {
    xk_Input_ReleaseRecord(&d);
  }
  FreeSeparate(g_input.ownKeyboard);
  FreeSeparate(g_input.ownMouse);
  g_input.keyboard = nullptr;
  g_input.mouse = nullptr;
  g_input.count = 0;
  if (g_input.started && g_input.devicesLayer) {
    g_input.devicesLayer->Stop();
  }
  g_input.started = false;
  xk_Input_FlushQueuedKeys();
  xk_Input_InstallWindowHooks(false);
}

InputDevice* xk_Input_GetDevice(int index) {
  return index >= 0 && index < kInputDeviceMax ? &g_input.devices[index] : nullptr;
}

int xk_Input_GetDeviceCount() {
  return g_input.count;
}

InputDevice* xk_Input_GetKeyboard() {
  return g_input.keyboard;
}

InputDevice* xk_Input_GetMouse() {
  return g_input.mouse;
}

KeyState* xk_Keyboard_States() {
  return g_input.keyboard ? g_input.keyboard->keyStates : nullptr;
}

bool xk_Keyboard_IsKeyDown(int key) {
  KeyState* states = xk_Keyboard_States();
  if (key < 0 || key >= kKeyCount || !states || xk_Input_ConsoleHasKeyboard()) {
    return false;
  }
  return states[key].bits & kKeyDown;
}

bool xk_Keyboard_AnyKeyDown() {
  KeyState* states = xk_Keyboard_States();
  if (!states || xk_Input_ConsoleHasKeyboard()) {
    return false;
  }
  // The codes 240-244 are included, so a held mouse button counts as a key here.
  for (int k = 0; k < kKeyCount; ++k) {
    if (states[k].bits & kKeyDown) {
      return true;
    }
  }
  return false;
}

void xk_Mouse_GetState(int* x, int* y, int* wheel) {
  InputDevice* m = g_input.mouse;
  if (x) {
    *x = m ? m->posX : 0;
  }
  if (y) {
    *y = m ? m->posY : 0;
  }
  if (wheel) {
    *wheel = m ? m->wheel : 0;
    // The wheel is taken only by a caller that asks for it. xk_Input_ReadMouseRecord copies the
    // same counter into the mouse's elements, so steps taken here are gone from its next read.
    if (m) {
      m->wheel = 0;
    }
  }
}

bool xk_Input_IsDeviceTypeConnected(int type) {
  for (const InputDevice& d : g_input.devices) {
    if ((d.flags & kInputPresent) && d.type == type) {
      return true;
    }
  }
  return false;
}

int xk_Keyboard_GetElementKey(int element) {
  InputDevice* k = g_input.keyboard;
  if (!k || !k->keyMap || element < 0 || element >= kInputElementMax) {
    return -1;
  }
  return k->keyMap[element];
}

int xk_Keyboard_GetKeyElement(int key) {
  InputDevice* k = g_input.keyboard;
  if (!k || !k->keyMap) {
    return -1;
  }
  // When several elements share a key, the lowest element wins.
  for (int e = 0; e < kInputElementMax; ++e) {
    if (k->keyMap[e] == key) {
      return e;
    }
  }
  return -1;
}

} // namespace XK
