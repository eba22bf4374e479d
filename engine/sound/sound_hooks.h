#pragma once
// The sound system's part in the engine's frame and shut-down: the per-frame update and the
// shut-down. The display start-up starts the sound system (xk_Sound_Initialise).

namespace XK {

// Installs the frame's sound update and the shut-down hook; call before xk_Engine_Start.
void xk_Sound_InstallEngineHooks();

} // namespace XK
