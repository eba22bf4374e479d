/*
 * Keeps the window's flags in one global state, changes them as OS events arrive, and runs the
 * pump that fetches those events. Writes go through Update and reads through Snapshot, both under
 * the lock, while hooks and OS calls are made outside it. The pump polls while it is active or the
 * window is closed; otherwise it sleeps in short waits until an event changes that. A window is
 * created hidden and marked as pending, and the next pump shows it.
 */
#include "engine/foundation/system/window.h"

#include "engine/foundation/system/app.h"
#include "engine/foundation/system/engine_timer.h"
#include "engine/foundation/system/ime.h"
#include "engine/foundation/system/instance.h"
#include "platform/os/os.h"

#include <algorithm>
#include <mutex>

namespace XK {
namespace {

// A pump slower than this is time the game clock should not see.
constexpr int kLostTimeThresholdMs = 500;
// How long an inactive pump sleeps before it looks for raise requests again.
constexpr int kInactiveWaitMs = 100;

std::mutex g_stateMutex;  // the flags are read by the sound and network threads
WindowState g_state;
WindowHooks g_windowHooks;

// Changes the state under its lock; a change of the render-enabled flag is told to its hook
// afterwards, outside the lock.
template <typename F>
void Update(F&& change) {
  bool before = false, after = false;
  {
    // The mutex is not recursive, so a change passed in here must not call Snapshot, Update or a
    // public function that uses them; it would deadlock.
    std::lock_guard<std::mutex> lock(g_stateMutex);
    before = g_state.renderEnabled;
    change(g_state);
    after = g_state.renderEnabled;
  }
  if (before != after && g_windowHooks.renderEnabled) {
    g_windowHooks.renderEnabled(after);
  }
}

WindowState Snapshot() {
  std::lock_guard<std::mutex> lock(g_stateMutex);
  return g_state;
}

void ClearInput() {
  if (g_windowHooks.clearInput) {
    g_windowHooks.clearInput();
  }
}

// Undoes whatever OnFocusLost switched off, in either mode. Setting pumpActive is what takes a
// waiting pump back to polling.
void OnFocusGained() {
  Update([](WindowState& s) {
    s.pumpActive = true;
    s.activationSeen = true;
    s.active = true;
    s.renderEnabled = true;
  });
  ClearInput();
}

// Losing the focus: full screen pauses everything unless the game must keep running;
// windowed keeps drawing while keep-running is set.
void OnFocusLost() {
  WindowState s = Snapshot();
  if (!s.windowed) {
    Update([](WindowState& w) {
      w.active = false;
      // Only one of the two is switched off. A game that must go on keeps its pump and stops
      // drawing; otherwise the pump itself stops and renderEnabled is left as it was.
      if (w.keepRunning || w.networkActive) {
        w.renderEnabled = false;
      } else {
        w.pumpActive = false;
      }
    });
    if (!s.keepRunning && !s.networkActive && g_windowHooks.pauseSound) {
      g_windowHooks.pauseSound();
    }
  } else {
    // Network play does not matter here: windowed without keep-running writes the ring even when
    // the pump stays active.
    if (!s.keepRunning && g_windowHooks.writePrintRing) {
      g_windowHooks.writePrintRing();
    }
    Update([](WindowState& w) {
      w.active = false;
      if (!w.keepRunning) {
        if (w.networkActive) {
          w.renderEnabled = false;
        } else {
          w.pumpActive = false;
        }
      }
    });
  }
  ClearInput();
}

void OnClose() {
  Update([](WindowState& s) {
    if (!s.windowed) {
      s.renderEnabled = false;
    }
    // Besides ending the main loop, this makes the pump poll instead of wait, so it drains the
    // queue and returns even if it was inactive.
    s.closed = true;
  });
  if (IOs* os = xk_App_GetOs()) {
    os->DestroyWindow();
  }
}

void ServeRaiseRequest(IOs* os) {
  if (xk_App_TakeRaiseRequest()) {
    Update([](WindowState& s) { s.raiseRequests++; });
    os->RaiseWindow();
  }
}

} // namespace

WindowHooks xk_Window_GetHooks() {
  return g_windowHooks;
}

void xk_Window_SetHooks(const WindowHooks* hooks) {
  g_windowHooks = hooks ? *hooks : WindowHooks{};
}

WindowState xk_Window_GetState() {
  return Snapshot();
}

void xk_Window_Reset() {
  // Also returns the mode and the keep-running settings to their defaults, but leaves the hooks
  // installed. If rendering was off, the render-enabled hook is told that it is on again.
  Update([](WindowState& s) { s = WindowState{}; });
}

void xk_Window_CentreOnMonitor(int adapter, int width, int height, int* left, int* top) {
  // Starts as the client's own size at the origin, so without an OS layer the result is (0, 0).
  OsRect area{0, 0, width, height};
  if (IOs* os = xk_App_GetOs(); os && !os->GetWorkArea(adapter, &area)) {
    os->GetWorkArea(0, &area);
  }
  // Half the spare room is added to the area's own origin: an area starting at 1920 and 1280 wide
  // puts a 1000 wide client at 1920 + 140 = 2060. The clamp keeps the top-left corner reachable
  // when the client is larger than the area.
  int x = std::max(0, area.left + (area.width - width) / 2);
  int y = std::max(0, area.top + (area.height - height) / 2);
  Update([x, y](WindowState& s) {
    s.left = x;
    s.top = y;
  });
  *left = x;
  *top = y;
}

int xk_Window_Create(int width, int height, int adapter) {
  IOs* os = xk_App_GetOs();
  if (!os) {
    return ERR_NO_WINDOWS_INTERFACE;
  }
  OsWindowDesc desc;
  desc.title = xk_App_GetName();
  desc.fullScreen = !Snapshot().windowed;
  desc.openGl = true;  // the display draws into the application window
  desc.client = OsRect{0, 0, width, height};
  if (!desc.fullScreen) {
    xk_Window_CentreOnMonitor(adapter, width, height, &desc.client.left, &desc.client.top);
  }
  if (!os->CreateWindow(desc)) {
    return ERR_NO_WINDOWS_INTERFACE;
  }
  // Reached only when the window exists. Clearing closed matters when a window is opened after an
  // earlier one was closed, as IsClosing would otherwise still report true.
  Update([](WindowState& s) {
    s.closed = false;
    s.showPending = true;
  });
  return 0;
}

void xk_Window_SetPlacement(int adapter, int width, int height) {
  OsRect client{0, 0, width, height};
  // Unlike creation, this centres and records the corner in full screen too, and leaves the mode
  // to the flag passed to PlaceWindow.
  xk_Window_CentreOnMonitor(adapter, width, height, &client.left, &client.top);
  if (IOs* os = xk_App_GetOs()) {
    os->PlaceWindow(client, !Snapshot().windowed);
  }
}

// The closed flag is not touched, so this alone does not make xk_Window_IsClosing true.
void xk_Window_Destroy() {
  if (IOs* os = xk_App_GetOs()) {
    os->DestroyWindow();
  }
}

void xk_Window_HandleEvent(const OsEvent& event) {
  bool windowed = Snapshot().windowed;
  if (windowed && g_windowHooks.messageHook) {
    g_windowHooks.messageHook(event);
  }
  switch (event.type) {
  case OsEventType::Quit:
  case OsEventType::Close:
    OnClose();
    break;
  case OsEventType::FocusGained:
    OnFocusGained();
    break;
  case OsEventType::FocusLost:
    OnFocusLost();
    break;
  case OsEventType::Minimised:
  case OsEventType::Restored:
    Update([&](WindowState& s) { s.minimised = event.type == OsEventType::Minimised; });
    break;
  case OsEventType::KeyDown:
  case OsEventType::KeyUp:
    if (g_windowHooks.key) {
      g_windowHooks.key(event.key, event.type == OsEventType::KeyDown, event.alt);
    }
    break;
  case OsEventType::MouseButtonDown:
  case OsEventType::MouseButtonUp: {
    bool pressed = event.type == OsEventType::MouseButtonDown;
    if (IOs* os = xk_App_GetOs()) {
      // Captured from press to release, so a drag that leaves the window still delivers its
      // release.
      os->CaptureMouse(pressed);
    }
    if (g_windowHooks.mouseButton) {
      g_windowHooks.mouseButton(event.button, pressed, event.pointKnown, event.x, event.y);
    }
    break;
  }
  case OsEventType::MouseWheel:
    if (g_windowHooks.mouseWheel) {
      g_windowHooks.mouseWheel(event.wheel);
    }
    break;
  case OsEventType::DeviceChanged:
    Update([](WindowState& s) { s.deviceChange = true; });
    break;
  case OsEventType::TextEditing:
  case OsEventType::TextInput:
    xk_Ime_Handle(event);
    break;
  case OsEventType::DisplayChanged:
  case OsEventType::None:
    break;
  }
}

bool xk_Window_PumpMessages() {
  IOs* os = xk_App_GetOs();
  if (!os || !os->HasWindow()) {
    return false;
  }
  bool minimised = os->IsMinimised();
  // Taken before the window is shown and the hooks run, so their time counts towards a slow pump
  // as well.
  int32_t start = xk_Timer_Milliseconds();
  bool show = false;
  Update([&](WindowState& s) {
    s.minimised = minimised;
    show = s.showPending;
    s.showPending = false;
    // Cleared before any event is read, so the return value speaks for this pump only.
    s.activationSeen = false;
  });
  if (show) {
    os->ShowWindow();
  }
  if (g_windowHooks.beginPump) {
    g_windowHooks.beginPump();
  }
  ServeRaiseRequest(os);

  OsEvent event;
  for (;;) {
    // Read afresh each round, because the event just handled may have stopped the pump, woken it
    // or closed the window.
    WindowState s = Snapshot();
    if (s.pumpActive || s.closed) {
      if (!os->PollEvent(&event)) {
        break;
      }
      xk_Window_HandleEvent(event);
      continue;
    }
    // In the background: sleep until something happens, answering raise requests.
    OsWait wait = os->WaitEvent(&event, kInactiveWaitMs);
    if (wait == OsWait::Event) {
      xk_Window_HandleEvent(event);
    } else if (wait == OsWait::Never) {
      // Leaves the loop rather than waiting again, which would otherwise never end.
      break;
    } else {
      // Reached when a wait ends without an event, so a raise request is noticed within about
      // kInactiveWaitMs even in the background.
      ServeRaiseRequest(os);
    }
  }

  int32_t took = xk_Timer_Milliseconds() - start;
  bool seen = false;
  Update([&](WindowState& s) {
    // Time spent waiting in the background is included. A pump of exactly 500 ms adds nothing,
    // while one of 501 ms adds all 501.
    if (took > kLostTimeThresholdMs) {
      s.lostTimeMs += took;
    }
    seen = s.activationSeen;
  });
  return seen;
}

bool xk_Window_IsActive() {
  WindowState s = Snapshot();
  // Minimising does not clear the active flag, so both have to be checked.
  return s.active && !s.minimised;
}

bool xk_Window_IsClosing() {
  return Snapshot().closed;
}

bool xk_Window_IsRenderEnabled() {
  return Snapshot().renderEnabled;
}

void xk_Window_SetRenderEnabled(bool enabled) {
  // The hook is told only if the value really changes, and the next focus gain turns rendering on
  // again whatever was set here.
  Update([enabled](WindowState& s) { s.renderEnabled = enabled; });
}

bool xk_Window_TakeDeviceChange() {
  bool pending = false;
  // Reading and clearing under one lock means a request is handed out once.
  Update([&](WindowState& s) {
    pending = s.deviceChange;
    s.deviceChange = false;
  });
  return pending;
}

void xk_Window_SetWindowed(bool windowed) {
  // Only records the mode; an open window keeps its shape until xk_Window_SetPlacement or
  // xk_Window_Create reads the flag.
  Update([windowed](WindowState& s) { s.windowed = windowed; });
}

void xk_Window_SetKeepRunning(bool keepRunning) {
  Update([keepRunning](WindowState& s) { s.keepRunning = keepRunning; });
}

void xk_Window_SetNetworkActive(bool active) {
  Update([active](WindowState& s) { s.networkActive = active; });
}

int64_t xk_Window_GetLostTime() {
  // A running total that grows until xk_Window_Reset puts it back to 0.
  return Snapshot().lostTimeMs;
}

} // namespace XK
