#pragma once

#include <SDL.h>

namespace XK {

// Where the pointer stands in a window, in the window's pixels.
//
// SDL keeps the place of the pointer's last motion over the window, in the window's pixels, and
// gives it to the clicks that follow. X sends no motion when the window moves under a pointer at
// rest (the desktop moves it, or the program places it anew for a display mode), so that place
// is then where the pointer stood in the window before the move, and a click without motion would
// act there. Once the window has moved since the last motion, the place is read again from the
// desktop's pointer and the window's position, until a motion agrees with that place again.
//
// Owner: the layer that holds it (the OS layer for the clicks' points, the device layer for the
// cursor), on the thread that pumps the window's events. It is told every event in the order it
// reads them: a motion notes where the window stood, a move of the window (told by SDL, or seen
// as a new position) sets that aside.
class SdlPointer {
public:
  void Take(const SDL_Event& e);

  // The pointer's place in `window`: SDL's own while the window stands where it stood at the
  // last motion, else the desktop pointer's place less the window's position.
  void Place(SDL_Window* window, int* x, int* y) const;

  // A button event's place in `window`: the event's own unless the window moved since the last
  // motion.
  void ButtonPlace(SDL_Window* window, const SDL_MouseButtonEvent& button, int* x, int* y) const;

private:
  bool Moved(SDL_Window* window) const;

  bool m_moved = false;
  bool m_placed = false;
  int m_windowX = 0;
  int m_windowY = 0;
};

} // namespace XK
