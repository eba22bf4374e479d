#include "testsupport/disk_flushes.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<uint64_t> g_flushes{0};

} // namespace

// Stands in for the C library's fsync for the whole program (a definition in the program comes
// before the shared library's).
extern "C" int fsync(int fd) {
  g_flushes.fetch_add(1, std::memory_order_relaxed);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

uint64_t XK::Test::DiskFlushes() { return g_flushes.load(std::memory_order_relaxed); }
