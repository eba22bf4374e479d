#pragma once
// The display going away under the running program. The window system's library ends the
// process when its connection breaks, on whichever thread met the break, while the program's
// threads still run: nothing would be joined or written out. The SDL backend asks it instead
// to note the loss and go on; the backend then ends its events with a Quit and the program
// leaves the way it always does.
//
// A lost connection is never closed (the library would end the process then): the backend
// leaves its window and its video subsystem as they are.
//
// Threads: the loss may be noted on any thread; the query from any thread.

struct SDL_Window;

namespace XK {

// Watches the connection the window was made on (an X11 window; others are not watched).
void xk_Os_WatchDisplayLoss(SDL_Window* window);
// Whether a watched connection broke.
bool xk_Os_IsDisplayLost();

} // namespace XK
