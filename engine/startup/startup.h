#pragma once
// The engine's life cycle: start-up brings every engine service up in a fixed order,
// shut-down takes them down again, ending with the archives, the memory manager and the
// log file. Services of areas above the foundation are reached through the hooks of
// engine_hooks.h. Both run on the main thread; start-up holds the render lock throughout,
// so no other thread enters a render-locked section while the engine is being set up.

#include "engine/startup/engine_settings.h"

#include <string>

namespace XK {

// Starts the engine. 0, ERR_INVALID_PARAMETER without settings, or the code of a failing
// start of the application identity or the dynamics (the steps after it do not run).
int xk_Engine_Start(const EngineSettings* settings);
// Shuts the engine down; the argument is not used. Safe to call when not started.
void xk_Engine_Shutdown(const EngineSettings* settings);

// Engine-wide values set by start-up.
const std::string& xk_Engine_DataFolderName();
int xk_GetMinimumPixelShaderLevel();
bool xk_Shader_RuntimeCompileFlag();
bool xk_Engine_NoSound();
// The OS layer the engine runs on (the application's, or the engine's own null backend).
IOs* xk_Engine_Os();

} // namespace XK
