/*
 * Keeps per-frame counters in a fixed table and averages each over a ring of samples. Code fetches
 * a counter by index and gathers into its value; the frame update then stores that value and
 * zeroes it. A separate flag and drawer pointer decide whether the overlay is drawn.
 */
#include "engine/foundation/time/stats.h"

#include <cstring>

namespace XK {
namespace {

StatsCounter g_counters[kStatsCounters];
bool g_enabled = false;
void (*g_draw)() = nullptr;

} // namespace

void xk_Stats_Reset() {
  for (StatsCounter& c : g_counters) {
    c = StatsCounter{};
  }
  StatsCounter& draw = g_counters[4];
  draw.active = true;
  std::strncpy(draw.name, "S DRAW:     ", sizeof draw.name - 1);
  draw.mask = kStatsSamples - 1;
}

StatsCounter* xk_Stats_Counter(int index) {
  return index >= 0 && index < kStatsCounters ? &g_counters[index] : nullptr;
}

void xk_Time_UpdateAverages() {
  for (StatsCounter& c : g_counters) {
    if (!c.active) {
      continue;
    }
    uint32_t mask = c.mask & (kStatsSamples - 1);  // the ring never outgrows its samples
    // Wraps the increment left by the previous roll: with mask 31, index 32 becomes 0.
    c.index &= mask;
    c.samples[c.index] = c.value;
    c.value = 0;
    // The average changes only when the last slot fills, so it holds still for a whole ring.
    if (c.index == mask) {
      int64_t sum = 0;
      for (uint32_t i = 0; i <= mask; ++i) {
        sum += c.samples[i];
      }
      c.average = static_cast<float>(sum) / static_cast<float>(mask + 1);
    }
    ++c.index;
  }
}

void xk_Stats_Enable() {
  g_enabled = true;
}

void xk_Stats_Disable() {
  g_enabled = false;
}

bool xk_Stats_IsEnabled() {
  return g_enabled;
}

void xk_Stats_SetDrawer(void (*draw)()) {
  g_draw = draw;
}

void xk_Stats_Draw() {
  if (g_enabled && g_draw) {
    g_draw();
  }
}

} // namespace XK
