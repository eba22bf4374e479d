// The debug console's start-up and shut-down services: the engine links the console, so these
// are the defaults of their hooks, beside the foundation's.

#include "engine/startup/engine_hooks_local.h"

#include "engine/console/console.h"
#include "engine/console/debug_print.h"

namespace XK {
namespace {

int CloseConsole(const EngineSettings*) {
  xk_Console_SetOpen(false);
  return 0;
}

int ClearDebugPrintPanel(const EngineSettings*) {
  xk_DebugPrint_ClearAll();
  return 0;
}

int StartConsole(const EngineSettings*) {
  return xk_Console_Initialise();
}

int ShutDownConsole(const EngineSettings*) {
  xk_Console_Shutdown();
  return 0;
}

} // namespace

void xk_Engine_ConsoleHooks(EngineHookFn (&hooks)[kEngineHookCount]) {
  hooks[static_cast<int>(EngineHook::ConsoleStateFlag)] = CloseConsole;
  hooks[static_cast<int>(EngineHook::DebugPrintPanel)] = ClearDebugPrintPanel;
  hooks[static_cast<int>(EngineHook::DebugConsole)] = StartConsole;
  hooks[static_cast<int>(EngineHook::DebugConsoleShutdown)] = ShutDownConsole;
  hooks[static_cast<int>(EngineHook::DebugPrintPanelClear)] = ClearDebugPrintPanel;
}

} // namespace XK
