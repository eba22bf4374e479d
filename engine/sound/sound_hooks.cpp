/*
 * Wraps sound update and shut-down as engine hooks that ignore the settings and return 0, and
 * gives the display the sound start-up function to call.
 */
#include "engine/sound/sound_hooks.h"

#include "engine/render/display.h"
#include "engine/sound/sound.h"
#include "engine/startup/engine_hooks.h"

namespace XK {

namespace {

int SoundUpdateHook(const EngineSettings*) {
  xk_Sound_Update();
  return 0;
}

int SoundShutdownHook(const EngineSettings*) {
  xk_Sound_Shutdown();
  return 0;
}

} // namespace

void xk_Sound_InstallEngineHooks() {
  xk_Display_SetSoundStart(&xk_Sound_Initialise);
  xk_Engine_SetHook(EngineHook::SoundUpdate, SoundUpdateHook);
  xk_Engine_SetHook(EngineHook::SoundShutdown, SoundShutdownHook);
}

} // namespace XK
