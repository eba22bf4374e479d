// The input area's start-up, frame and shut-down services: the engine links input, so these
// are the defaults of their hooks. The devices themselves start with the display
// (xk_Input_Initialise); the frame refreshes them after a device change and polls them.

#include "engine/startup/engine_hooks_local.h"

#include "engine/input/ime_store.h"
#include "engine/input/input.h"
#include "engine/input/key_events.h"

#include <utility>

namespace XK {

void xk_Engine_InputHooks(EngineHookFn (&hooks)[kEngineHookCount]) {
  using enum EngineHook;
  const std::pair<EngineHook, EngineHookFn> services[] = {
      {KeyboardCharacterTable, xk_Engine_CallService<xk_Keyboard_InitCharTable>},
      {InputShutdown, xk_Engine_CallService<xk_Input_Shutdown>},
      {InputMethodShutdown, xk_Engine_CallService<xk_Ime_Shutdown>},
      {InputReenumerate, xk_Engine_CallService<xk_Input_Update>},
      {InputPoll, xk_Engine_CallService<xk_Input_Poll>},
  };
  for (const auto& [hook, fn] : services) {
    hooks[static_cast<int>(hook)] = fn;
  }
}

} // namespace XK
