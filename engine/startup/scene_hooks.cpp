// The scene graph's start-up service: the engine links the scene, so this is the default of its
// hook, beside the foundation's and the console's.

#include "engine/startup/engine_hooks_local.h"

#include "engine/scene/lump.h"

namespace XK {

void xk_Engine_SceneHooks(EngineHookFn (&hooks)[kEngineHookCount]) {
  hooks[static_cast<int>(EngineHook::LumpTypeCounters)] = xk_Engine_CallService<Lump_ResetTypeCounters>;
}

} // namespace XK
