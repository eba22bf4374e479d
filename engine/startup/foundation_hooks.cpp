// The engine foundation's own start-up and shut-down services. The foundation is always
// linked with the engine, so these are the defaults of their hooks; an application may still
// install its own over them before start-up.

#include "engine/startup/engine_hooks_local.h"

#include "engine/foundation/core/text.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/data/script_file.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/wad.h"
#include "engine/foundation/log/debug_log.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/random/random.h"
#include "engine/startup/startup.h"

#include <memory>
#include <utility>

namespace XK {
namespace {

// Lives from the last steps of start-up to the third step of shut-down.
std::unique_ptr<DebugLog> g_debugLog;

// Named after the data folder ("DATA" when the application gave none).
int CreateDebugLog(const EngineSettings*) {
  g_debugLog = std::make_unique<DebugLog>();
  xk_DebugLog_Create(g_debugLog.get());
  xk_DebugLog_SetName(xk_Engine_DataFolderName().c_str());
  return 0;
}

int DestroyDebugLog(const EngineSettings*) {
  xk_DebugLog_Destroy(g_debugLog.get());
  g_debugLog.reset();
  return 0;
}

} // namespace

void xk_Engine_FoundationHooks(EngineHookFn (&hooks)[kEngineHookCount]) {
  using enum EngineHook;
  const std::pair<EngineHook, EngineHookFn> services[] = {
      {TextPools, xk_Engine_CallService<xk_Text_StartUp>},
      {FileLayer, xk_Engine_CallService<xk_FileIO_Init>},
      {DataPathManager, xk_Engine_CallService<xk_DataPath_Construct>},
      {RandomNumbers, xk_Engine_CallService<xk_Random_Init>},
      {DebugLogManager, CreateDebugLog},
      {DestroyDebugLogManager, DestroyDebugLog},
      {DestroyDataPathManager, xk_Engine_CallService<xk_DataPath_Destroy>},
      {ArchivesShutdown, xk_Engine_CallService<xk_WAD_Shutdown>},
      {TokenReaderBufferFree, xk_Engine_CallService<xk_Script_FreeLineBuffer>},
      {TextPoolsDestroy, xk_Engine_CallService<xk_Text_ShutDown>},
      // A log that holds text is left where it is: no program is opened to show it.
      {LogFileClose, xk_Engine_CallService<xk_Log_Close>},
  };
  for (const auto& [hook, fn] : services) {
    hooks[static_cast<int>(hook)] = fn;
  }
}

} // namespace XK
