#pragma once
// A modal message box shown by a child process, so that the program can end it at once.
//
// A box waits for the user in a loop the program does not own, and the window system's own
// box code may fork again to show it. The child therefore leads a process group of its own:
// a stop signal (stop_signals.h) kills the whole group, the child kills its group when it
// gets SIGTERM or SIGINT itself, and it gets SIGTERM when the program dies first, so no box
// outlives the program. Main thread only.

#include <functional>

namespace XK {

enum class OsBoxEnd {
  Closed,    // the user closed the box
  NotShown,  // the box could not be shown (no window system, no fonts): print it instead
  Stopped,   // a stop signal came before or while the box was up
};

// Runs `show` in the child; it answers whether it showed the box and the user closed it.
OsBoxEnd xk_Os_RunMessageBoxProcess(const std::function<bool()>& show);

} // namespace XK
