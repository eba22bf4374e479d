#pragma once
// Profiling counters and the frame statistics overlay. Eight counters, each gathering a
// value through the frame and keeping a ring of up to 32 samples with their average.
// The overlay's drawing belongs to the 2D layer, which installs a drawer. Main thread.

#include <cstdint>

namespace XK {

constexpr int kStatsCounters = 8;
constexpr int kStatsSamples = 32;

struct StatsCounter {
  bool active = false;
  char name[32] = {};
  uint32_t index = 0;
  int32_t value = 0;  // gathered this frame
  uint32_t mask = 0;  // ring size less one
  int32_t samples[kStatsSamples] = {};
  float average = 0.0f;
};

// Clears the counters and activates counter 4 as "S DRAW:     " with a ring of 32.
void xk_Stats_Reset();
StatsCounter* xk_Stats_Counter(int index);
// Rolls every active counter: stores this frame's value in its ring and, when the ring is
// full, refreshes its average.
void xk_Time_UpdateAverages();

void xk_Stats_Enable();
void xk_Stats_Disable();
bool xk_Stats_IsEnabled();
// Installs the overlay drawer (the 2D layer); null removes it.
void xk_Stats_SetDrawer(void (*draw)());
// Draws the overlay when it is on and a drawer is installed.
void xk_Stats_Draw();

} // namespace XK
