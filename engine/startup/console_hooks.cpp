// The debug console's start-up and shut-down services: the engine links the console, so these
// are the defaults of their hooks, beside the foundation's.

#include "engine/startup/engine_hooks_local.h"

#include "engine/console/console.h"
#include "engine/console/debug_print.h"

#include <utility>

namespace XK {

void xk_Engine_ConsoleHooks(EngineHookFn (&hooks)[kEngineHookCount]) {
  using enum EngineHook;
  // Start-up closes the console before it starts it.
  const std::pair<EngineHook, EngineHookFn> services[] = {
      {ConsoleStateFlag, [](const EngineSettings*) { xk_Console_SetOpen(false); return 0; }},
      {DebugPrintPanel, xk_Engine_CallService<xk_DebugPrint_ClearAll>},
      {DebugConsole, xk_Engine_CallService<xk_Console_Initialise>},
      {DebugConsoleShutdown, xk_Engine_CallService<xk_Console_Shutdown>},
      {DebugPrintPanelClear, xk_Engine_CallService<xk_DebugPrint_ClearAll>},
  };
  for (const auto& [hook, fn] : services) {
    hooks[static_cast<int>(hook)] = fn;
  }
}

} // namespace XK
