#pragma once
// The operating-system layer: the one application window, its event pump, the mouse
// cursor, monitor work areas and message boxes. The engine's window services drive it;
// nothing above them calls a backend directly.
//
// Backends: sdl/ (SDL2 video, events and message boxes; message boxes go to stderr when
// there is no display) and null/ (no window; events are queued by tests). The layer has
// one window at a time. Every operation belongs to the main thread. The sdl/ backend takes
// SIGTERM and SIGINT (stop_signals.h): they end a message box at once and arrive as a Quit
// event.

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

enum class OsEventType : uint8_t {
  None,
  Quit,            // the user or the system asks the program to end
  Close,           // the window's close button
  FocusGained,     // the window gained the keyboard focus (activation)
  FocusLost,       // ... and lost it
  Minimised,
  Restored,
  KeyDown,         // key: scancode; alt: Alt was held
  KeyUp,
  MouseButtonDown, // button: 0 left, 1 right, 2 middle
  MouseButtonUp,
  MouseWheel,      // wheel: signed steps, positive away from the user
  DeviceChanged,   // an input device arrived or left
  DisplayChanged,
  TextEditing,     // text: the composition (UTF-8); editStart/editLength: the caret and selection
  TextInput,       // text: committed text (UTF-8)
};

struct OsEvent {
  OsEventType type = OsEventType::None;
  int key = 0;
  bool alt = false;
  int button = 0;
  // Mouse buttons: where the pointer was when the button changed (client pixels), when known.
  bool pointKnown = false;
  int x = 0;
  int y = 0;
  int wheel = 0;
  int editStart = 0;
  int editLength = 0;
  std::string text;
};

struct OsRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct OsWindowDesc {
  std::string title;
  OsRect client;          // client area in desktop coordinates
  bool fullScreen = false;
  bool openGl = false;    // the GPU layer draws into it with OpenGL
};

enum class OsWait : uint8_t {
  Event,    // an event was written
  Timeout,  // nothing arrived within the time
  Never,    // no event can arrive (no event source, or the source failed)
};

// A display mode of a monitor; refresh 0 means the system does not know the rate.
struct OsDisplayMode {
  int width, height, refresh;
};

enum class OsMessageKind : uint8_t { Information, Warning, Error };

// A cursor image made by the backend; only the layer reads it.
struct OsCursor;
// A window icon made by the backend from a picture; only the layer reads it.
struct OsIcon;

// The largest icon side the layer takes.
constexpr int kOsIconMaxSide = 256;

class IOs {
public:
  virtual ~IOs() = default;

  // Whether the backend can show a window at all.
  virtual bool HasDisplay() const = 0;

  // Opens the window, hidden until ShowWindow. False when it cannot be made.
  virtual bool CreateWindow(const OsWindowDesc& desc) = 0;
  virtual void DestroyWindow() = 0;
  virtual bool HasWindow() const = 0;
  virtual void ShowWindow() = 0;
  // Brings the window to the front and gives it the focus.
  virtual void RaiseWindow() = 0;
  // Moves and sizes the window's client area (the window manager adds its frame around
  // it); topmost keeps it above other windows.
  virtual void PlaceWindow(const OsRect& client, bool topmost) = 0;
  virtual bool IsMinimised() const = 0;
  // The usable area of the monitor of `adapter`; false when that monitor cannot be asked.
  virtual bool GetWorkArea(int adapter, OsRect* out) const = 0;
  // Every mode the monitor of `adapter` offers, smallest first; false (and *out empty) when
  // that monitor cannot be asked.
  virtual bool GetDisplayModes(int adapter, std::vector<OsDisplayMode>* out) const = 0;
  // The mode the monitor of `adapter` runs the desktop in; false when it cannot be asked.
  virtual bool GetDesktopMode(int adapter, OsDisplayMode* out) const = 0;
  // The backend's own window object (SDL_Window* for sdl/), for the GPU layer; null without one.
  virtual void* NativeWindow() const = 0;

  // Takes the next waiting event without blocking; false when none waits.
  virtual bool PollEvent(OsEvent* out) = 0;
  // Waits at most timeoutMs for the next event.
  virtual OsWait WaitEvent(OsEvent* out, int timeoutMs) = 0;

  virtual void ShowCursor(bool show) = 0;
  // A 1x1 cursor with its hot spot at (0, 0) that shows nothing; null when none can be made.
  virtual OsCursor* CreateBlankCursor() = 0;
  // The cursor shown over the window from now on, in place of the system's own pointer;
  // null gives the system's pointer back.
  virtual void SetWindowCursor(OsCursor* cursor) = 0;
  // Frees a cursor; when the window shows it, the window gets the system's pointer back.
  virtual void DestroyCursor(OsCursor* cursor) = 0;
  virtual void CaptureMouse(bool capture) = 0;

  // An icon of width x height pixels, 0xAARRGGBB words with the top row first, copied; null
  // for no pixels, a side outside 1 to kOsIconMaxSide, or when none can be made.
  virtual OsIcon* CreateIcon(const uint32_t* argb, int width, int height) = 0;
  // Shows the icon as the window's icon (the window keeps its own copy); false without a
  // window or an icon.
  virtual bool SetWindowIcon(OsIcon* icon) = 0;
  // Frees an icon made by CreateIcon; null does nothing.
  virtual void DestroyIcon(OsIcon* icon) = 0;
  // Starts or stops delivery of TextEditing/TextInput events.
  virtual void EnableTextInput(bool enable) = 0;

  // Prints the box's text on stderr, then shows it as a modal box and returns when the user
  // closes it, or at once when there is no display, the boxes are answered (below) or a stop
  // signal comes (stop_signals.h).
  virtual void ShowMessageBox(const std::string& title, const std::string& text, OsMessageKind kind) = 0;
  // Answered boxes are printed and taken as closed by the user, as when a script drives the
  // program and nobody is there to close them.
  virtual void AnswerMessageBoxes(bool answer) = 0;
};

} // namespace XK
