#pragma once
// The text and iterator pools, shared by the text source files.

#include <atomic>

namespace XK::TextPools {

extern std::atomic<int> g_textPool;
extern std::atomic<int> g_iterPool;
// Creates the pools on first use. Returns 0 or an error code.
int EnsureCreated();

} // namespace XK::TextPools
