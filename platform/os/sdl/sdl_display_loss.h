#pragma once
// The display going away under the running program. The window system's library ends the
// process when its connection breaks, on whichever thread met the break, while the program's
// threads still run: nothing would be joined or written out. It does the same when the server
// refuses a request on a window that is gone (destroyed under the program: a session closing
// it, a tool, a window manager that kills it). The SDL backend asks it instead to note the loss
// and go on; the backend then ends its events with a Quit and the program leaves the way it
// always does.
//
// A lost connection is never closed (the library would end the process then): the backend
// leaves its window and its video subsystem as they are. Other refused requests are reported on
// standard error and end nothing: the request failed, the program goes on.
//
// Threads: the loss may be noted on any thread; the query from any thread.

struct SDL_Window;

namespace XK {

// Watches the connection the window was made on and the window itself (an X11 window; others
// are not watched). Null forgets the window: called before the window is destroyed on purpose,
// so that what the server still says of it is no loss.
void xk_Os_WatchDisplayLoss(SDL_Window* window);
// Whether a watched connection broke or the watched window was lost.
bool xk_Os_IsDisplayLost();

} // namespace XK
