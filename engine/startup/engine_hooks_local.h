#pragma once
// Shared by the hook registry and the foundation's services that fill its defaults.

#include "engine/startup/engine_hooks.h"

namespace XK {

inline constexpr int kEngineHookCount = static_cast<int>(EngineHook::Count);

// Writes the foundation's own services into their slots of a hook table.
void xk_Engine_FoundationHooks(EngineHookFn (&hooks)[kEngineHookCount]);

} // namespace XK
