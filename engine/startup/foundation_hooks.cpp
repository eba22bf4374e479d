// The engine foundation's own start-up and shut-down services. The foundation is always
// linked with the engine, so these are the defaults of their hooks; an application may still
// install its own over them before start-up.

#include "engine/startup/engine_hooks_local.h"

#include "engine/foundation/core/text.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/wad.h"
#include "engine/foundation/log/debug_log.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/random/random.h"
#include "engine/startup/startup.h"

#include <memory>

namespace XK {
namespace {

// Lives from the last steps of start-up to the third step of shut-down.
std::unique_ptr<DebugLog> g_debugLog;

int StartTextPools(const EngineSettings*) {
  return xk_Text_StartUp();
}

int StartFileLayer(const EngineSettings*) {
  xk_FileIO_Init();
  return 0;
}

int CreateDataPathManager(const EngineSettings*) {
  xk_DataPath_Construct();
  return 0;
}

int SeedRandomNumbers(const EngineSettings*) {
  xk_Random_Init();
  return 0;
}

// Named after the data folder ("DATA" when the application gave none).
int CreateDebugLogManager(const EngineSettings*) {
  g_debugLog = std::make_unique<DebugLog>();
  xk_DebugLog_Create(g_debugLog.get());
  xk_DebugLog_SetName(xk_Engine_DataFolderName().c_str());
  return 0;
}

int DestroyDebugLogManager(const EngineSettings*) {
  xk_DebugLog_Destroy(g_debugLog.get());
  g_debugLog.reset();
  return 0;
}

int DestroyDataPathManager(const EngineSettings*) {
  xk_DataPath_Destroy();
  return 0;
}

int ShutDownArchives(const EngineSettings*) {
  xk_WAD_Shutdown();
  return 0;
}

int DestroyTextPools(const EngineSettings*) {
  xk_Text_ShutDown();
  return 0;
}

// A log that holds text is left where it is: no program is opened to show it.
int CloseLogFile(const EngineSettings*) {
  xk_Log_Close();
  return 0;
}

} // namespace

void xk_Engine_FoundationHooks(EngineHookFn (&hooks)[kEngineHookCount]) {
  hooks[static_cast<int>(EngineHook::TextPools)] = StartTextPools;
  hooks[static_cast<int>(EngineHook::FileLayer)] = StartFileLayer;
  hooks[static_cast<int>(EngineHook::DataPathManager)] = CreateDataPathManager;
  hooks[static_cast<int>(EngineHook::RandomNumbers)] = SeedRandomNumbers;
  hooks[static_cast<int>(EngineHook::DebugLogManager)] = CreateDebugLogManager;
  hooks[static_cast<int>(EngineHook::DestroyDebugLogManager)] = DestroyDebugLogManager;
  hooks[static_cast<int>(EngineHook::DestroyDataPathManager)] = DestroyDataPathManager;
  hooks[static_cast<int>(EngineHook::ArchivesShutdown)] = ShutDownArchives;
  hooks[static_cast<int>(EngineHook::TextPoolsDestroy)] = DestroyTextPools;
  hooks[static_cast<int>(EngineHook::LogFileClose)] = CloseLogFile;
}

} // namespace XK
