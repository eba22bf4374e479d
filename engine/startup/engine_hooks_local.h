#pragma once
// Shared by the hook registry and the services of the areas the engine links, which fill its
// defaults.

#include "engine/startup/engine_hooks.h"

namespace XK {

inline constexpr int kEngineHookCount = static_cast<int>(EngineHook::Count);

// Each writes an area's services into their slots of a hook table.
void xk_Engine_FoundationHooks(EngineHookFn (&hooks)[kEngineHookCount]);
void xk_Engine_ConsoleHooks(EngineHookFn (&hooks)[kEngineHookCount]);

} // namespace XK
