#pragma once
// Shared by the hook registry and the services of the areas the engine links, which fill its
// defaults.

#include "engine/startup/engine_hooks.h"

#include <type_traits>

namespace XK {

inline constexpr int kEngineHookCount = static_cast<int>(EngineHook::Count);

// The hook of a service that takes nothing: returns the service's code when it gives an int,
// 0 otherwise (other results are the service's own business).
template <auto Service>
int xk_Engine_CallService(const EngineSettings*) {
  if constexpr (std::is_same_v<decltype(Service()), int>) {
    return Service();
  } else {
    Service();
    return 0;
  }
}

// Each writes an area's services into their slots of a hook table.
void xk_Engine_FoundationHooks(EngineHookFn (&hooks)[kEngineHookCount]);
void xk_Engine_ConsoleHooks(EngineHookFn (&hooks)[kEngineHookCount]);
void xk_Engine_SceneHooks(EngineHookFn (&hooks)[kEngineHookCount]);
void xk_Engine_ImagesHooks(EngineHookFn (&hooks)[kEngineHookCount]);
void xk_Engine_InputHooks(EngineHookFn (&hooks)[kEngineHookCount]);

} // namespace XK
