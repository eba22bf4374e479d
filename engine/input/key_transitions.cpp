// Presses and releases of keys and mouse buttons wait here in the order they arrived and reach
// the key states one change per key and frame: a press and its release that fall between two
// frames (a quick click while a frame is slow) are down for one frame and up on the next, and
// a double click inside one frame is two. Every other key keeps its place in the order too: a
// change waits while an earlier one waits.

#include "engine/input/input.h"
#include "engine/input/input_local.h"

#include <array>

namespace XK {
namespace {

constexpr int kQueueSize = 256;

struct Transition {
  uint8_t key;
  bool down;
  // Mouse buttons: the client pixel of the change, when the window told it.
  bool pointKnown;
  int x;
  int y;
};

struct ButtonPoint {
  bool known = false;
  int x = 0;
  int y = 0;
};

std::array<Transition, kQueueSize> g_queue;
int g_head = 0;
int g_count = 0;
// Keys that changed since the frame began.
std::array<bool, kKeyCount> g_changed{};
// Where each mouse button last changed, in the pointer's pixels.
std::array<ButtonPoint, 3> g_buttonPoints{};

void Apply(const Transition& t) {
  if (KeyState* states = xk_Keyboard_States()) {
    uint32_t& bits = states[t.key].bits;
    bits = t.down ? bits | kKeyDown : bits & ~kKeyDown;
  }
  const int button = t.key - kKeyMouseLeft;
  InputDevice* mouse = xk_Input_GetMouse();
  if (button >= 0 && button <= 2) {
    ButtonPoint& point = g_buttonPoints[button];
    point = {t.pointKnown, t.x, t.y};
    if (point.known) {
      xk_Input_ClientToPointer(&point.x, &point.y);
    }
  }
  if (mouse && button >= 0 && button <= 2) {
    if (t.down) {
      xk_Input_SetBit(mouse->current, kMouseButtonLeftBit + button);
    } else {
      xk_Input_ClearBit(mouse->current, kMouseButtonLeftBit + button);
    }
  }
  g_changed[t.key] = true;
}

} // namespace

void xk_Input_QueueKey(int key, bool down) {
  if (key < 0 || key >= kKeyCount || g_count == kQueueSize) {
    return;
  }
  g_queue[(g_head + g_count++) % kQueueSize] = Transition{static_cast<uint8_t>(key), down, false, 0, 0};
}

void xk_Input_QueueMouseButton(int button, bool down, bool pointKnown, int x, int y) {
  const int key = kKeyMouseLeft + button;
  if (button < 0 || button > 2 || g_count == kQueueSize) {
    return;
  }
  g_queue[(g_head + g_count++) % kQueueSize] = Transition{static_cast<uint8_t>(key), down, pointKnown, x, y};
}

bool xk_Mouse_GetButtonPoint(int button, int* x, int* y) {
  if (button < 0 || button > 2 || !g_buttonPoints[button].known) {
    return false;
  }
  *x = g_buttonPoints[button].x;
  *y = g_buttonPoints[button].y;
  return true;
}

void xk_Input_ApplyQueuedKeys() {
  while (g_count > 0 && !g_changed[g_queue[g_head].key]) {
    Apply(g_queue[g_head]);
    g_head = (g_head + 1) % kQueueSize;
    --g_count;
  }
}

bool xk_Input_KeyWillBeDown(int key) {
  for (int i = g_count - 1; i >= 0; --i) {
    const Transition& t = g_queue[(g_head + i) % kQueueSize];
    if (t.key == key) {
      return t.down;
    }
  }
  KeyState* states = xk_Keyboard_States();
  return states && key >= 0 && key < kKeyCount && (states[key].bits & kKeyDown);
}

void xk_Input_BeginKeyFrame() {
  g_changed.fill(false);
}

void xk_Input_FlushQueuedKeys() {
  g_head = g_count = 0;
  g_changed.fill(false);
  g_buttonPoints.fill({});
}

} // namespace XK
