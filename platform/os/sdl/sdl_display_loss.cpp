#include "platform/os/sdl/sdl_display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>

namespace XK {
namespace {

std::atomic<bool> g_displayLost{false};
// The watched window's X id; 0 for none.
std::atomic<unsigned long> g_window{0};
// Refused requests reported so far: a request refused every frame is told a few times only.
std::atomic<int> g_refusalsReported{0};
constexpr int kRefusalsReported = 8;

// The X library reports a broken connection here first, then calls the connection's exit step
// below, whose own version ends the process.
int OnConnectionError(Display* display) {
  if (!g_displayLost.exchange(true)) {
    std::fprintf(stderr, "OS: the connection to the display %s broke\n", DisplayString(display));
  }
  return 0;
}

// Returning lets the program go on: every later call on the connection fails at once. (Closing
// the connection puts the library's own step back, so a lost connection is never closed.)
void OnConnectionBroken(Display*, void*) {
  g_displayLost.store(true);
}

// A request the server refused; the library's own handler ends the process. The handler may
// send nothing to the server, so it only notes and reports.
int OnRequestRefused(Display* display, XErrorEvent* error) {
  const unsigned long window = g_window.load();
  const bool windowGone = window != 0 && error->resourceid == window &&
                          (error->error_code == BadWindow || error->error_code == BadDrawable);
  if (windowGone) {
    if (!g_displayLost.exchange(true)) {
      std::fprintf(stderr, "OS: the window on the display %s is gone (error %d on request %d)\n", DisplayString(display),
                   int(error->error_code), int(error->request_code));
    }
    return 0;
  }
  if (g_refusalsReported.fetch_add(1) < kRefusalsReported) {
    std::fprintf(stderr, "OS: the display %s refused a request (error %d on request %d.%d, resource 0x%lx)\n", DisplayString(display),
                 int(error->error_code), int(error->request_code), int(error->minor_code), error->resourceid);
  }
  return 0;
}

} // namespace

void xk_Os_WatchDisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window) {
    g_window.store(0);
    return;
  }
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    g_window.store(info.info.x11.window);
    XSetErrorHandler(OnRequestRefused);
    XSetIOErrorHandler(OnConnectionError);
    XSetIOErrorExitHandler(info.info.x11.display, OnConnectionBroken, nullptr);
  }
}

bool xk_Os_IsDisplayLost() {
  return g_displayLost.load();
}

} // namespace XK
