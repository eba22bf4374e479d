#pragma once
// The flushes to the disk a test program makes. A program linked with xk_test_disk_flushes has
// its calls of fsync (a file's or a folder's) come to a stand-in for the C library's, which
// counts them and asks the system as the library does: a test reads what the code under test
// really asked of the system.

#include <cstdint>

namespace XK::Test {

// The fsync calls this process has made so far.
uint64_t DiskFlushes();

} // namespace XK::Test
