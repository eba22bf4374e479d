// The program's exit() for every thread but the main one.
//
// A library working on one of the program's worker threads may end the process with exit(): the
// X library when the display connection is lost, the software rasteriser's shader compiler on a
// fatal error. exit() runs the exit handlers on the thread that calls it, so the engine's static
// objects (the device, the caches of shader programs, the loaders' queues) would be destroyed
// there while the main thread goes on drawing with them. This definition takes the C library's
// place for every caller in the process (the program exports it, so the shared libraries it loads
// bind to it too): on the main thread it is the library's exit(); on any other thread it writes
// out what the output buffers hold and the calls that led there (the library's name shows who
// ended the program) and ends the process at once with the same status, running no exit handler.

#include "engine/foundation/core/engine_state.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" [[noreturn]] void exit(int status) noexcept
{
  if (!XK::IsMainThread()) {
    std::fprintf(stderr, "tolmaran: a library ended the program from a worker thread (status %d)\n", status);
    std::fflush(nullptr);
    void* calls[32];
    backtrace_symbols_fd(calls, backtrace(calls, 32), STDERR_FILENO);
    std::_Exit(status);
  }
  using ExitFunction = void (*)(int);
  static const auto libraryExit = reinterpret_cast<ExitFunction>(dlsym(RTLD_NEXT, "exit"));
  if (libraryExit)
    libraryExit(status);
  std::_Exit(status);
}
