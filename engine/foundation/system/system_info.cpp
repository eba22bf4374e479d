/*
 * Answers questions about the machine through the OS layer, with a process-wide override for the
 * core count, and wraps a few number and sorting helpers with range and null checks.
 */
#include "engine/foundation/system/system_info.h"

#include "platform/os/system_info.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>

namespace XK {
namespace {

std::atomic<int> g_processorOverride{0};

} // namespace

int xk_System_CountProcessors() {
  int forced = g_processorOverride.load();
  return forced > 0 ? forced : xk_Os_CountCores();
}

void xk_System_OverrideProcessorCount(int count) {
  g_processorOverride.store(count > 0 ? count : 0);
}

std::string xk_System_GetComputerName() {
  return xk_Os_ComputerName();
}

uint32_t xk_NextPowerOfTwo(int32_t value) {
  uint32_t power = 2;
  // 1025 doubles up to 2048; 2^30 + 1 stops the loop at 2^30, still too small, and gets 2^31. The
  // 64-bit comparison keeps a negative value from turning into a huge unsigned one.
  while (power < (1u << 30) && static_cast<int64_t>(power) < value) {
    power <<= 1;
  }
  return static_cast<int64_t>(power) < value ? (1u << 31) : power;
}

void xk_Qsort(int (*compare)(const void*, const void*), size_t count, size_t size, void* array) {
  if (array && count > 1) std::qsort(array, count, size, compare);
}

int xk_Atoi(const char* text) {
  if (!text) return 0;
  const long long value = std::strtoll(text, nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace XK
