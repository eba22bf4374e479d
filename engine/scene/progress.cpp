// Loading progress: nested stages, each subdividing one step of its parent.

#include "engine/scene/progress.h"

#include <algorithm>

namespace XK {
namespace {

// One open stage as a slice of the overall 0 to 1 range: its bounds, the size of one step and the
// value reached.
struct Stage {
  float start;
  float end;
  float step;
  float current;
};

struct ProgressState {
  int depth = 0;
  Stage stages[XK_PROGRESS_MAX_STAGES] = {};
  ProgressHooks hooks;
};
ProgressState g_progress;

} // namespace

void xk_Progress_SetHooks(const ProgressHooks& hooks) { g_progress.hooks = hooks; }

void xk_Progress_BeginStage(int steps) {
  // A step count below one is taken as one, which keeps the division defined.
  const float count = float(std::max(steps, 1));
  const int depth = g_progress.depth;
  if (depth == 0) {
    g_progress.stages[0] = {0.0f, 1.0f, 1.0f / count, 0.0f};
    if (g_progress.hooks.begin) {
      g_progress.hooks.begin(std::max(steps, 1));
    }
  } else if (depth < XK_PROGRESS_MAX_STAGES) {
    // If the parent has four steps and has done one, a sub-stage of five runs from 0.25 to 0.5 in
    // steps of 0.05.
    const Stage& parent = g_progress.stages[depth - 1];
    g_progress.stages[depth] = {parent.current, parent.current + parent.step, parent.step / count, parent.current};
  }
  // Depth also grows past the last record, so that every end still matches its begin.
  ++g_progress.depth;
}

void xk_Progress_Step() {
  const int depth = g_progress.depth;
  if (depth <= 0 || depth > XK_PROGRESS_MAX_STAGES) {
    return;
  }
  Stage& stage = g_progress.stages[depth - 1];
  // The cap absorbs rounding and surplus steps, so a stage cannot run into its parent's next step.
  stage.current = std::min(stage.current + stage.step, stage.end);
  if (g_progress.hooks.step) {
    g_progress.hooks.step(stage.current);
  }
}

void xk_Progress_EndStage() {
  if (g_progress.depth <= 0) {
    return; // unbalanced end: nothing open
  }
  // The parent's value is not moved here; the parent takes its own step afterwards.
  if (--g_progress.depth == 0 && g_progress.hooks.end) {
    g_progress.hooks.end();
  }
}

int xk_Progress_SetText(const char* text) { return g_progress.hooks.text ? g_progress.hooks.text(text) : 0; }

float xk_Progress_Current() {
  const int depth = std::min(g_progress.depth, XK_PROGRESS_MAX_STAGES);
  return depth > 0 ? g_progress.stages[depth - 1].current : 0.0f;
}

int xk_Progress_Depth() { return g_progress.depth; }

} // namespace XK
