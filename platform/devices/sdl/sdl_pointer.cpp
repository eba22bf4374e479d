#include "platform/devices/sdl/sdl_pointer.h"

namespace XK {

void SdlPointer::Take(const SDL_Event& e) {
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_MOVED) {
    m_moved = true;
    return;
  }
  SDL_Window* window = e.type == SDL_MOUSEMOTION ? SDL_GetWindowFromID(e.motion.windowID) : nullptr;
  if (!window) {
    return;
  }
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  // After a move, a motion that moved nothing (the one a warp to the pointer's own place makes,
  // sent just before the program placed its window anew and read after) restates SDL's old
  // place: it counts only once it agrees with the desktop's pointer.
  if (m_placed && (m_moved || x != m_windowX || y != m_windowY) && e.motion.xrel == 0 && e.motion.yrel == 0) {
    int gx = 0;
    int gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    if (gx - x != e.motion.x || gy - y != e.motion.y) {
      m_moved = true;
      return;
    }
  }
  m_windowX = x;
  m_windowY = y;
  m_placed = true;
  m_moved = false;
}

// A move SDL tells of, or one SDL made itself without telling (it notes the position a program's
// own placing asked for, so the event that follows finds nothing changed).
bool SdlPointer::Moved(SDL_Window* window) const {
  if (m_moved) {
    return true;
  }
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  return m_placed && (x != m_windowX || y != m_windowY);
}

void SdlPointer::Place(SDL_Window* window, int* x, int* y) const {
  if (SDL_GetMouseFocus() == window && !Moved(window)) {
    SDL_GetMouseState(x, y);
    return;
  }
  int gx = 0;
  int gy = 0;
  int wx = 0;
  int wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(window, &wx, &wy);
  *x = gx - wx;
  *y = gy - wy;
}

void SdlPointer::ButtonPlace(SDL_Window* window, const SDL_MouseButtonEvent& button, int* x, int* y) const {
  if (window && Moved(window)) {
    Place(window, x, y);
    return;
  }
  *x = button.x;
  *y = button.y;
}

} // namespace XK
