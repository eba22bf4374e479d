#pragma once
// The application window: creation and placement, the event procedure that turns window
// events into the flags the frame loop reads, and the message pump.
//
// One window per process, on the OS layer given to xk_App_SetIdentity. The procedure is a
// table of event -> flag changes (see window.cpp); events that belong to other areas
// (keys, mouse buttons, sound pausing, the print ring) reach them through WindowHooks,
// which those areas install at their start-up; a hook that is not installed is skipped.
// Everything here runs on the main thread; the flags sit under a small lock so the sound and
// network threads may read them.

#include "engine/foundation/core/error.h"

#include <cstdint>

namespace XK {

struct OsEvent;

struct WindowHooks {
  void (*clearInput)() = nullptr;                              // every activation change
  void (*beginPump)() = nullptr;                               // clears the wheel slots
  void (*key)(int scancode, bool pressed, bool alt) = nullptr;
  // 0 left, 1 right, 2 middle; (x, y) the client pixel it changed at, when `pointKnown`.
  void (*mouseButton)(int button, bool pressed, bool pointKnown, int x, int y) = nullptr;
  void (*mouseWheel)(int steps) = nullptr;
  void (*pauseSound)() = nullptr;                              // full screen, losing the focus
  void (*writePrintRing)() = nullptr;                          // windowed, losing the focus
  void (*messageHook)(const OsEvent& event) = nullptr;         // windowed: sees every event first
  void (*renderEnabled)(bool enabled) = nullptr;               // every change of the render-enabled flag
};
// Installs the hooks (copied); null clears them.
void xk_Window_SetHooks(const WindowHooks* hooks);
// The installed hooks: an area that starts after the window reads them, sets its own and
// installs them again.
WindowHooks xk_Window_GetHooks();

struct WindowState {
  bool windowed = true;
  bool closed = false;
  bool minimised = false;
  bool active = false;
  bool pumpActive = true;
  bool renderEnabled = true;
  bool activationSeen = false;
  bool showPending = false;
  bool keepRunning = false;
  bool networkActive = false;
  bool deviceChange = false;
  int left = 0;
  int top = 0;
  int64_t lostTimeMs = 0;
  int raiseRequests = 0;  // later copies of the program that asked this one to come forward
};
// A copy of the current flags (tests, diagnostics).
WindowState xk_Window_GetState();
// Puts every flag back to its start value (engine start-up and shut-down).
void xk_Window_Reset();

// Opens the window with that client size, centred on the adapter's monitor when windowed,
// at (0, 0) when full screen; shown by the next pump. 0 or ERR_NO_WINDOWS_INTERFACE.
int xk_Window_Create(int width, int height, int adapter);
// Moves and sizes the window for the current mode.
void xk_Window_SetPlacement(int adapter, int width, int height);
// The top-left corner that centres a client area of that size in the adapter's work area
// (the first monitor's when the adapter cannot be asked); negatives become 0. Records it.
void xk_Window_CentreOnMonitor(int adapter, int width, int height, int* left, int* top);
// Closes the window without a close event (shut-down).
void xk_Window_Destroy();

// Dispatches waiting events; while the pump is inactive (in the background) it waits for
// events until the window is activated or closed. Returns whether an activation arrived.
bool xk_Window_PumpMessages();
// The window procedure: applies one event.
void xk_Window_HandleEvent(const OsEvent& event);

bool xk_Window_IsActive();   // active and not minimised
bool xk_Window_IsClosing();  // the main loop ends when this is set
bool xk_Window_IsRenderEnabled();
void xk_Window_SetRenderEnabled(bool enabled);
// Clears and returns a pending device-change request.
bool xk_Window_TakeDeviceChange();
void xk_Window_SetWindowed(bool windowed);
void xk_Window_SetKeepRunning(bool keepRunning);
void xk_Window_SetNetworkActive(bool active);
// Milliseconds spent in pumps that took over 500 ms.
int64_t xk_Window_GetLostTime();

} // namespace XK
