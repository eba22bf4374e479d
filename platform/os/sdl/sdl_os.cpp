#include "platform/os/sdl/sdl_os.h"

#include "platform/devices/sdl/sdl_pointer.h"
#include "platform/os/message_box_process.h"
#include "platform/os/message_box_text.h"
#include "platform/os/runtime_dir.h"
#include "platform/os/sdl/sdl_display_loss.h"
#include "platform/os/stop_signals.h"

#include <SDL.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace XK {
namespace {

// A message box's child process cannot draw on the program's display connection (it shares the
// program's socket, which it must leave alone). It runs the program's own image again instead,
// with the box in its environment: the new image opens a connection of its own, shows the box
// before the program's entry is reached and ends with the box's answer.
constexpr char kBoxKind[] = "XK_OS_MESSAGE_BOX_KIND";
constexpr char kBoxTitle[] = "XK_OS_MESSAGE_BOX_TITLE";
constexpr char kBoxText[] = "XK_OS_MESSAGE_BOX_TEXT";
constexpr int kBoxShown = 0;
constexpr int kBoxNotShown = 1;

// The exec'd image: shows the box its environment holds and ends; nothing for any other run.
int ShowBoxOfEnvironment() {
  const char* kind = std::getenv(kBoxKind);
  if (!kind) {
    return 0;
  }
  const char* title = std::getenv(kBoxTitle);
  const char* text = std::getenv(kBoxText);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool shown = title && text && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 &&
                     SDL_ShowSimpleMessageBox(Uint32(std::strtoul(kind, nullptr, 10)), title, text, nullptr) == 0;
  _exit(shown ? kBoxShown : kBoxNotShown);
}

[[maybe_unused]] const int g_boxOfEnvironment = ShowBoxOfEnvironment();

// In the box's child process: the program's image again, with the box in its environment.
// Returns only when the image cannot be run (the box is then not shown).
bool RunBoxImage(Uint32 flags, const std::string& title, const std::string& text) {
  setenv(kBoxKind, std::to_string(flags).c_str(), 1);
  setenv(kBoxTitle, title.c_str(), 1);
  setenv(kBoxText, text.c_str(), 1);
  char name[] = "tolmaran-message-box";
  char* const argv[] = {name, nullptr};
  execv("/proc/self/exe", argv);
  return false;
}

class SdlOs final : public IOs {
public:
  SdlOs() {
    xk_Os_PrepareRuntimeDir();  // before SDL probes the window systems, which look for it
    // The layer's own stop handler serves SIGTERM and SIGINT: SDL's would turn them into an
    // event nobody reads while a message box is up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    m_video = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!m_video) {
      m_videoError = SDL_GetError();
    }
    xk_Os_InstallStopSignals();
  }

  ~SdlOs() override {
    // A lost display is left alone: closing it would end the process (sdl_display_loss.h).
    if (xk_Os_IsDisplayLost()) {
      return;
    }
    DestroyWindow();
    if (m_video) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
  }

  bool HasDisplay() const override { return m_video; }

  std::string DisplayFailure() const override {
    // Without a display SDL falls back to its offscreen driver, which draws nowhere; chosen on
    // purpose (SDL_VIDEODRIVER) it is what the caller wants.
    const char* driver = m_video ? SDL_GetCurrentVideoDriver() : nullptr;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool seen = driver && ((SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0) ||
                                 (chosen && SDL_strcmp(chosen, driver) == 0));
    if (seen) {
      return {};
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
      return "no display to show the window on: DISPLAY is not set";
    }
    return std::string("the display ") + (x11 && *x11 ? x11 : wayland) + " cannot be opened" +
           (m_videoError.empty() ? "" : " (" + m_videoError + ")");
  }

  bool IsDisplayLost() const override { return xk_Os_IsDisplayLost(); }

  bool CreateWindow(const OsWindowDesc& desc) override {
    if (!m_video) {
      return false;
    }
    DestroyWindow();
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (desc.openGl) {
      flags |= SDL_WINDOW_OPENGL;
    }
    if (desc.fullScreen) {
      flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    }
    m_window = SDL_CreateWindow(desc.title.c_str(), desc.client.left, desc.client.top, desc.client.width,
                                desc.client.height, flags);
    xk_Os_WatchDisplayLoss(m_window);
    return m_window != nullptr;
  }

  void DestroyWindow() override {
    // A window on a lost display is only forgotten: destroying it waits for the server's answer
    // on the dead connection, for ever.
    if (m_window && !xk_Os_IsDisplayLost()) {
      xk_Os_WatchDisplayLoss(nullptr);
      SDL_DestroyWindow(m_window);
    }
    m_window = nullptr;
  }

  bool HasWindow() const override { return m_window != nullptr; }

  void ShowWindow() override {
    if (m_window) {
      SDL_ShowWindow(m_window);
    }
  }

  void RaiseWindow() override {
    if (m_window) {
      SDL_RestoreWindow(m_window);
      SDL_RaiseWindow(m_window);
    }
  }

  void PlaceWindow(const OsRect& client, bool topmost) override {
    if (!m_window) {
      return;
    }
    SDL_SetWindowAlwaysOnTop(m_window, topmost ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(m_window, client.width, client.height);
    SDL_SetWindowPosition(m_window, client.left, client.top);
    SDL_ShowWindow(m_window);
  }

  bool IsMinimised() const override {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
  }

  bool GetWorkArea(int adapter, OsRect* out) const override {
    SDL_Rect r;
    if (!m_video || SDL_GetDisplayUsableBounds(adapter, &r) != 0) {
      return false;
    }
    *out = OsRect{r.x, r.y, r.w, r.h};
    return true;
  }

  // SDL lists the largest mode first; the layer answers smallest first.
  bool GetDisplayModes(int adapter, std::vector<OsDisplayMode>* out) const override {
    out->clear();
    const int count = m_video ? SDL_GetNumDisplayModes(adapter) : -1;
    if (count < 0) {
      return false;
    }
    SDL_DisplayMode mode;
    for (int i = count - 1; i >= 0; --i) {
      if (SDL_GetDisplayMode(adapter, i, &mode) == 0) {
        out->push_back({mode.w, mode.h, mode.refresh_rate});
      }
    }
    return true;
  }

  bool GetDesktopMode(int adapter, OsDisplayMode* out) const override {
    SDL_DisplayMode mode;
    if (!m_video || SDL_GetDesktopDisplayMode(adapter, &mode) != 0) {
      return false;
    }
    *out = OsDisplayMode{mode.w, mode.h, mode.refresh_rate};
    return true;
  }

  void* NativeWindow() const override { return m_window; }

  bool PollEvent(OsEvent* out) override {
    if (TakeStopRequest(out) || TakeDisplayLoss(out)) {
      return true;
    }
    if (!m_video || xk_Os_IsDisplayLost()) {
      return false;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (Translate(e, out)) {
        return true;
      }
    }
    return false;
  }

  // Waits in short steps, so that a stop signal is seen within one of them.
  OsWait WaitEvent(OsEvent* out, int timeoutMs) override {
    if (TakeStopRequest(out) || TakeDisplayLoss(out)) {
      return OsWait::Event;
    }
    if (!m_video || xk_Os_IsDisplayLost()) {
      return OsWait::Never;
    }
    SDL_Event e;
    Uint32 end = SDL_GetTicks() + static_cast<Uint32>(timeoutMs);
    for (;;) {
      int left = static_cast<int>(end - SDL_GetTicks());
      if (left <= 0) {
        return OsWait::Timeout;
      }
      if (!SDL_WaitEventTimeout(&e, left < kStopWaitStepMs ? left : kStopWaitStepMs)) {
        if (TakeStopRequest(out)) {
          return OsWait::Event;
        }
        continue;
      }
      if (Translate(e, out)) {
        return OsWait::Event;
      }
    }
  }

  void ShowCursor(bool show) override {
    if (m_video) {
      SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }
  }

  // SDL's own cursor record stands behind the layer's opaque one.
  OsCursor* CreateBlankCursor() override {
    if (!m_video) {
      return nullptr;
    }
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!image) {
      return nullptr;
    }
    SDL_FillRect(image, nullptr, 0);
    SDL_Cursor* cursor = SDL_CreateColorCursor(image, 0, 0);
    SDL_FreeSurface(image);
    return reinterpret_cast<OsCursor*>(cursor);
  }

  void SetWindowCursor(OsCursor* cursor) override {
    if (m_video) {
      SDL_SetCursor(cursor ? reinterpret_cast<SDL_Cursor*>(cursor) : SDL_GetDefaultCursor());
    }
  }

  // SDL gives the window its default cursor back when the cursor it shows is freed.
  void DestroyCursor(OsCursor* cursor) override {
    if (m_video && cursor) {
      SDL_FreeCursor(reinterpret_cast<SDL_Cursor*>(cursor));
    }
  }

  // SDL's surface stands behind the layer's opaque icon; SDL_SetWindowIcon copies it.
  OsIcon* CreateIcon(const uint32_t* argb, int width, int height) override {
    if (!m_video || !argb || width < 1 || height < 1 || width > kOsIconMaxSide || height > kOsIconMaxSide) {
      return nullptr;
    }
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!image) {
      return nullptr;
    }
    for (int y = 0; y < height; ++y) {
      std::memcpy(static_cast<uint8_t*>(image->pixels) + size_t(y) * size_t(image->pitch), argb + size_t(y) * size_t(width),
                  size_t(width) * 4);
    }
    return reinterpret_cast<OsIcon*>(image);
  }

  bool SetWindowIcon(OsIcon* icon) override {
    if (!m_window || !icon) {
      return false;
    }
    SDL_SetWindowIcon(m_window, reinterpret_cast<SDL_Surface*>(icon));
    return true;
  }

  void DestroyIcon(OsIcon* icon) override {
    if (icon) {
      SDL_FreeSurface(reinterpret_cast<SDL_Surface*>(icon));
    }
  }

  void CaptureMouse(bool capture) override {
    if (m_window) {
      SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    }
  }

  void EnableTextInput(bool enable) override {
    if (!m_video) {
      return;
    }
    if (enable) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }

  void ShowMessageBox(const std::string& title, const std::string& text, OsMessageKind kind) override {
    xk_Os_PrintMessageBox(title, text, kind);
    // The offscreen and dummy drivers accept a box nobody can see or close.
    const char* driver = m_video ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool visible = driver && SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0 && !xk_Os_IsDisplayLost();
    if (m_answerBoxes || !visible) {
      return;
    }
    const Uint32 flags = kind == OsMessageKind::Error     ? SDL_MESSAGEBOX_ERROR
                         : kind == OsMessageKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                          : SDL_MESSAGEBOX_INFORMATION;
    xk_Os_RunMessageBoxProcess([&] { return RunBoxImage(flags, title, text); });
  }

  void AnswerMessageBoxes(bool answer) override { m_answerBoxes = answer; }

private:
  static constexpr int kStopWaitStepMs = 50;

  // A display that went away ends the events once, with a Quit.
  bool TakeDisplayLoss(OsEvent* out) {
    if (m_lossDelivered || !xk_Os_IsDisplayLost()) {
      return false;
    }
    m_lossDelivered = true;
    *out = OsEvent{};
    out->type = OsEventType::Quit;
    return true;
  }

  // A stop signal arrives once, as the Quit event.
  bool TakeStopRequest(OsEvent* out) {
    if (m_stopDelivered || !xk_Os_StopRequested()) {
      return false;
    }
    m_stopDelivered = true;
    *out = OsEvent{};
    out->type = OsEventType::Quit;
    return true;
  }

  bool Translate(const SDL_Event& e, OsEvent* out) {
    m_pointer.Take(e);
    OsEvent ev;
    switch (e.type) {
    case SDL_QUIT:
      ev.type = OsEventType::Quit;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
      case SDL_WINDOWEVENT_CLOSE: ev.type = OsEventType::Close; break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: ev.type = OsEventType::FocusGained; break;
      case SDL_WINDOWEVENT_FOCUS_LOST: ev.type = OsEventType::FocusLost; break;
      case SDL_WINDOWEVENT_MINIMIZED: ev.type = OsEventType::Minimised; break;
      case SDL_WINDOWEVENT_RESTORED: ev.type = OsEventType::Restored; break;
      default: return false;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      ev.type = e.type == SDL_KEYDOWN ? OsEventType::KeyDown : OsEventType::KeyUp;
      ev.key = e.key.keysym.scancode;
      ev.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                   : e.button.button == SDL_BUTTON_RIGHT ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                          : -1;
      if (button < 0) {
        return false;
      }
      ev.type = e.type == SDL_MOUSEBUTTONDOWN ? OsEventType::MouseButtonDown : OsEventType::MouseButtonUp;
      ev.button = button;
      ev.pointKnown = true;
      m_pointer.ButtonPlace(m_window, e.button, &ev.x, &ev.y);
      break;
    }
    case SDL_MOUSEWHEEL:
      ev.type = OsEventType::MouseWheel;
      ev.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      ev.type = OsEventType::DeviceChanged;
      break;
    case SDL_DISPLAYEVENT:
      ev.type = OsEventType::DisplayChanged;
      break;
    case SDL_TEXTEDITING:
      ev.type = OsEventType::TextEditing;
      ev.text = e.edit.text;
      ev.editStart = e.edit.start;
      ev.editLength = e.edit.length;
      break;
    case SDL_TEXTINPUT:
      ev.type = OsEventType::TextInput;
      ev.text = e.text.text;
      break;
    default:
      return false;
    }
    *out = std::move(ev);
    return true;
  }

  SDL_Window* m_window = nullptr;
  // Fed every event in the order the layer reads them, on the thread that polls them.
  SdlPointer m_pointer;
  bool m_video = false;
  std::string m_videoError;
  bool m_answerBoxes = false;
  bool m_lossDelivered = false;
  bool m_stopDelivered = false;
};

} // namespace

std::unique_ptr<IOs> xk_Os_CreateSdl() {
  return std::make_unique<SdlOs>();
}

} // namespace XK
