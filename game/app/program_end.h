#pragma once
// Ending the program when its shut-down cannot finish.
//
// The program ends one way: its loop ends, the application shuts down and is destroyed, the
// engine shuts down and the entry returns. Two things can keep that way from finishing, and
// both come from a display that went away under the running program: a worker that waits for
// ever inside the window system's library for an answer that will never come (the library
// wakes no thread but the one that met the break), and the main thread itself held the same
// way or waiting for the render lock such a worker holds. Nothing can wake such a thread, and
// everything it holds (the render lock, the device, the game it builds) stays in use, so no
// destructor may run: the process ends where it stands, with its status. What must be kept is
// kept already: a worker runs only while the program loads or builds a game, when no game result
// waits to be kept, and every saved file is written whole under a new name and then renamed as
// it changes, so even a write cut short leaves the file before it. The log is written line by line and flushed. The user folder's lock
// is a lock on a file the process holds open: the process's end lets it go.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Flushes the log and the standard streams, says "ended with `status`" on standard output
// and ends the process at once, running no destructor and no exit handler. Any thread; not
// after the engine's shut-down has closed the log.
[[noreturn]] void xk_App_EndWithoutTeardown(int status);

// The bound on the end once the display went away: from the moment `displayLost` first holds,
// the program has `boundMs` to end its own way; past it, the watch ends it with `status`
// (xk_App_EndWithoutTeardown). The program entry makes it once the engine runs and destroys it
// before the engine shuts down. The watch is a thread of its own that asks `displayLost` ten
// times a second (a lost display may be noticed on any thread, even one that never comes back
// to tell); the destructor stops and joins it.
class CDisplayLossDeadline {
public:
  CDisplayLossDeadline(std::function<bool()> displayLost, uint32_t boundMs, int status);
  ~CDisplayLossDeadline();
  CDisplayLossDeadline(const CDisplayLossDeadline&) = delete;
  CDisplayLossDeadline& operator=(const CDisplayLossDeadline&) = delete;

private:
  void Watch(const std::function<bool()>& displayLost, uint32_t boundMs, int status);

  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stop = false;  // under m_lock
  std::thread m_thread;
};
