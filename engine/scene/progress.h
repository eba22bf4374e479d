#pragma once
// Loading progress: nested stages. A load declares its step count, steps, and may open a sub-stage
// inside one step, which subdivides it; the overall value runs from 0 to 1. Up to 16 stage
// records; deeper stages only count depth. Four optional hooks show the progress.
//
// Process-wide state for the one load that runs at a time (main thread or a loading thread).

#include <cstdint>

namespace XK {

struct ProgressHooks {
  void (*begin)(int steps) = nullptr;          // a stage opens at depth 0
  void (*step)(float current) = nullptr;       // after every step
  int (*text)(const char* message) = nullptr;  // loaders' messages ("Loading objects...")
  void (*end)() = nullptr;                     // the outermost stage closes
};
inline constexpr int XK_PROGRESS_MAX_STAGES = 16;

void xk_Progress_SetHooks(const ProgressHooks& hooks);
void xk_Progress_BeginStage(int steps);
void xk_Progress_Step();
void xk_Progress_EndStage();
int xk_Progress_SetText(const char* text);
// The current overall value (0 at depth 0) and the number of open stages.
float xk_Progress_Current();
int xk_Progress_Depth();

} // namespace XK
