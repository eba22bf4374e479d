#pragma once
// The sound system's part in the engine: the display start-up starts it (xk_Sound_Initialise),
// the frame updates it and the engine's shut-down shuts it down.

namespace XK {

// Installs the display's sound start-up, the frame's sound update and the shut-down hook; call
// before xk_Engine_Start.
void xk_Sound_InstallEngineHooks();

} // namespace XK
