/*
 * Keeps one table of service functions indexed by EngineHook, and runs them by number for the rest
 * of the engine. The table is filled with the linked areas' defaults on first use;
 * xk_Engine_SetHook then replaces single slots and xk_Engine_ResetHooks rebuilds them all.
 * xk_Engine_RunHook ties the table to the optional trace, a pointer shared by all calls. Nothing
 * here locks.
 */
#include "engine/startup/engine_hooks_local.h"

namespace XK {
namespace {

constexpr int kHookCount = kEngineHookCount;

// Indexed by the hook's number, so the order must follow EngineHook exactly. A name left out
// shifts those after it and leaves a null at the end, which still compiles.
constexpr const char* kNames[kHookCount] = {
    "material reader handlers", "screen tint", "console state flag", "text pools", "static text iterator",
    "lump type counters", "debug print panel", "replay recording state", "file layer", "data-path manager",
    "debug console", "instance batches", "viewport list", "depth sorter", "image loader state",
    "default material", "random numbers", "replay event DENT", "particle emitter pool", "particle emitters",
    "mesh dents", "device object", "keyboard character table", "instance grids", "dynamics",
    "debug log manager",
    "stop data distribution", "destroy debug log manager", "sound shut-down", "screen fade release",
    "polyline material release", "procedural particles shut-down", "dynamics shut-down",
    "mesh dents shut-down", "replay shut-down", "destroy data-path manager", "image loader fallback release",
    "models release", "default material release", "effect materials release",
    "shared effect parameters release", "device textures release", "instance grids free", "input shut-down",
    "display release", "archives shut-down", "draw list pool free", "particle emitter pool destroy",
    "particle emitters shut-down", "debug console shut-down", "depth sorter shut-down",
    "token reader buffer free", "debug print panel clear", "input method shut-down", "text pools destroy",
    "log file close",
    "animations update", "pre-update links", "particles update", "begin scene", "render worlds",
    "render overlays", "post-process", "draw list", "sound update", "present", "input re-enumerate", "input poll", "replay update",
    "update links", "quad batch reset", "tick links",
};

struct HookTable {
  EngineHookFn fns[kHookCount] = {};
};

// Slots that no area fills stay null. The areas write in turn, so if two filled the same slot the
// later call would win.
HookTable DefaultHooks() {
  HookTable table;
  xk_Engine_FoundationHooks(table.fns);
  xk_Engine_ConsoleHooks(table.fns);
  xk_Engine_SceneHooks(table.fns);
  xk_Engine_ImagesHooks(table.fns);
  xk_Engine_InputHooks(table.fns);
  return table;
}

// Made on first use, so hooks may be installed from anywhere before start-up.
HookTable& Hooks() {
  static HookTable table = DefaultHooks();
  return table;
}

EngineTrace* g_trace = nullptr;

// Turns Count and anything else out of range into -1, which the callers treat as no hook.
int Index(EngineHook hook) {
  int i = static_cast<int>(hook);
  return i >= 0 && i < kHookCount ? i : -1;
}

} // namespace

void xk_Engine_SetHook(EngineHook hook, EngineHookFn fn) {
  if (int i = Index(hook); i >= 0) {
    Hooks().fns[i] = fn;
  }
}

EngineHookFn xk_Engine_GetHook(EngineHook hook) {
  int i = Index(hook);
  return i >= 0 ? Hooks().fns[i] : nullptr;
}

void xk_Engine_ResetHooks() {
  Hooks() = DefaultHooks();
}

const char* xk_Engine_HookName(EngineHook hook) {
  int i = Index(hook);
  return i >= 0 ? kNames[i] : "";
}

void xk_Engine_SetTrace(EngineTrace* trace) {
  // Only the pointer is kept and count is not reset, so a trace used before is appended to.
  g_trace = trace;
}

void xk_Engine_TraceStep(const char* name) {
  // Steps beyond kMaxSteps are dropped without a report.
  if (g_trace && g_trace->count < EngineTrace::kMaxSteps) {
    // Stores the pointer, not the text, so a name must outlive the trace.
    g_trace->steps[g_trace->count++] = name;
  }
}

int xk_Engine_RunHook(EngineHook hook, const EngineSettings* settings) {
  // Recorded before the call, so a service that never returns is still the last name in the trace.
  xk_Engine_TraceStep(xk_Engine_HookName(hook));
  EngineHookFn fn = xk_Engine_GetHook(hook);
  return fn ? fn(settings) : 0;
}

} // namespace XK
