#include "platform/os/sdl/sdl_display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>

namespace XK {
namespace {

std::atomic<bool> g_displayLost{false};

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

} // namespace

void xk_Os_WatchDisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    XSetIOErrorHandler(OnConnectionError);
    XSetIOErrorExitHandler(info.info.x11.display, OnConnectionBroken, nullptr);
  }
}

bool xk_Os_IsDisplayLost() {
  return g_displayLost.load();
}

} // namespace XK
