/*
 * Brings the engine up and takes it down as two long, fixed sequences of steps. Start-up copies
 * the application's settings into one shared record, g_engine, and mixes direct calls to the
 * foundation with hooks that reach the services above it; both kinds of step are traced by name.
 * Shut-down reads the same record for the application's callback, the working directory to restore
 * and the OS layer. The small accessors at the end read that record too, so their answers depend
 * on how far start-up has come.
 */
#include "engine/startup/startup.h"

#include "engine/foundation/core/engine_state.h"
#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/system/app.h"
#include "engine/foundation/system/language.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/tasks/task.h"
#include "engine/foundation/time/clock.h"
#include "engine/startup/engine_hooks.h"
#include "engine/startup/frame.h"
#include "platform/os/null/null_os.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <vector>

namespace XK {
namespace {

constexpr size_t kDataFolderNameMax = 255;
constexpr const char* kDefaultDataFolder = "DATA";

struct EngineValues {
  std::string dataFolder = kDefaultDataFolder;
  int minimumPixelShaderLevel = 0;
  bool runtimeShaderCompilation = true;
  bool noSound = false;
  bool keepFpuPrecision = false;
  std::vector<bool (*)()> startupCallbacks;
  void (*shutdownCallback)() = nullptr;
  std::filesystem::path workingDirectory;
  std::unique_ptr<IOs> ownOs;  // the null backend when the application gives none
  IOs* os = nullptr;
};

// Shut-down clears only the OS pointers here; the other values stay readable until the next start
// overwrites them.
EngineValues g_engine;
void (*g_messageHook)(const OsEvent&) = nullptr;

// The life-cycle test compares the traced steps with a checked-in order file, so adding, renaming
// or moving a step means changing that file too.
void Step(const char* name) {
  xk_Engine_TraceStep(name);
}

// Runs hooks in the order given. Their codes are dropped: these hooks report their own faults.
void RunHooks(std::initializer_list<EngineHook> hooks, const EngineSettings* settings) {
  for (EngineHook hook : hooks) {
    xk_Engine_RunHook(hook, settings);
  }
}

// The application's window message hook, seen by the windowed procedure first.
void ForwardMessageHook(const OsEvent& event) {
  // The forwarder is installed even when the application gives no hook, so null is a normal case
  // here.
  if (g_messageHook) {
    g_messageHook(event);
  }
}

} // namespace

int xk_Engine_Start(const EngineSettings* settings) {
  if (!settings) {
    return ERR_INVALID_PARAMETER;
  }
  const EngineSettings& s = *settings;
  using enum EngineHook;

  Step("take render lock");
  // Start-up gives back only a lock it took itself: a caller that already holds the lock still
  // holds it on return.
  bool tookLock = xk_RenderLock_Owner() == 0;
  if (tookLock) {
    xk_RenderLock_Enter();
  }
  // Releases the lock on every way out, as the last step does.
  struct LockRelease {
    bool held;
    ~LockRelease() {
      if (held) {
        xk_RenderLock_Leave();
      }
    }
  } release{tookLock};

  Step("store shader settings");
  g_engine.minimumPixelShaderLevel = s.minimumPixelShaderLevel;
  // The setting is a negative and is stored inverted, so a zero flag means compilation is allowed.
  g_engine.runtimeShaderCompilation = !s.noRuntimeShaderCompilation;

  Step("start-up callback list");
  // Without this, a second start in the same process would keep the callback of the first.
  g_engine.startupCallbacks.clear();
  if (s.startupCallback) {
    g_engine.startupCallbacks.push_back(s.startupCallback);
  }

  Step("record main thread");
  xk_MainThread_Record();

  Step("task scheduler");
  // A negative count starts no workers.
  xk_Task_InitScheduler(s.workerThreads);

  Step("store sound and precision flags");
  g_engine.noSound = s.noSound;
  g_engine.keepFpuPrecision = s.keepFpuPrecision;

  Step("data folder name");
  // A null or empty name gives "DATA"; a name of 300 characters is cut to its first 255.
  g_engine.dataFolder = s.dataFolderName && *s.dataFolderName
                            ? std::string(s.dataFolderName).substr(0, kDataFolderNameMax)
                            : std::string(kDefaultDataFolder);
  std::error_code ec;
  // With an error code this overload does not throw: on failure the path is empty, and shut-down
  // then leaves the directory alone.
  g_engine.workingDirectory = std::filesystem::current_path(ec);

  Step("memory manager");
  MemorySettings memory;
  memory.alignment = s.allocationAlignment;
  memory.heapLimit = s.heapLimit;
  memory.tempStackSize = s.tempStackSize;
  memory.memoryCorruptionSize = s.memoryCorruptionSize;
  if (int code = xk_Mem_Init(&memory); code != 0) {
    return code;
  }

  RunHooks({MaterialReaderHandlers, ScreenTint, ConsoleStateFlag, TextPools, StaticTextIterator,
            LumpTypeCounters, DebugPrintPanel, ReplayRecordingState, FileLayer, DataPathManager}, settings);

  Step("memory manager lock");
  xk_Mem_EnsureInit();

  RunHooks({DebugConsole, InstanceBatches}, settings);

  Step("language from the user's locale");
  xk_Language_FromSystem();

  Step("store window hook and shut-down callback");
  g_messageHook = s.windowMessageHook;
  g_engine.shutdownCallback = s.shutdownCallback;
  xk_Engine_RunHook(ViewportList, settings);

  Step("application identity");
  if (s.os) {
    g_engine.os = s.os;
  } else {
    g_engine.ownOs = std::make_unique<NullOs>();
    g_engine.os = g_engine.ownOs.get();
  }
  xk_Window_Reset();
  // The OS layer must be chosen by now, since it is handed over together with the name. A null
  // name is passed on as an empty one.
  if (int code = xk_App_SetIdentity(s.applicationName ? s.applicationName : "", g_engine.os); code != 0) {
    return code;
  }
  WindowHooks windowHooks;
  windowHooks.messageHook = ForwardMessageHook;
  xk_Window_SetHooks(&windowHooks);

  RunHooks({DepthSorter, ImageLoaderState, DefaultMaterial}, settings);

  Step("timing");
  xk_Time_Init(s.frameRateMode, s.frameRate);

  RunHooks({RandomNumbers, ReplayDentEvent, ParticleEmitterPool, ParticleEmitters, MeshDents, DeviceObject,
            KeyboardCharacterTable, InstanceGrids}, settings);

  Step("engine started");
  // The flag goes up before the last two hooks, so the dynamics and the debug-log manager start in
  // an engine that already counts as started.
  xk_Engine_SetStarted(true);

  // Unlike the hooks run in lists, this one can stop start-up: a nonzero code skips the debug-log
  // manager and the cursor and goes back to the caller.
  if (int code = xk_Engine_RunHook(Dynamics, settings); code != 0) {
    return code;
  }
  xk_Engine_RunHook(DebugLogManager, settings);

  Step("cursor");
  g_engine.os->ShowCursor(s.showCursor);

  // Only the trace entry is made here; the lock itself is released by the destructor of release as
  // the function returns.
  Step("release render lock");
  return 0;
}

void xk_Engine_Shutdown(const EngineSettings*) {
  using enum EngineHook;
  Step("shut-down callback");
  // The callback comes first, while the services are still up, so the application can use them a
  // last time.
  if (g_engine.shutdownCallback) {
    g_engine.shutdownCallback();
  }
  RunHooks({StopDataDistribution, DestroyDebugLogManager, SoundShutdown, ScreenFadeRelease,
            PolylineMaterialRelease, ProceduralParticlesShutdown, DynamicsShutdown, MeshDentsShutdown,
            ReplayShutdown}, nullptr);

  Step("flush standard output");
  std::fflush(stdout);

  RunHooks({DestroyDataPathManager, ImageLoaderFallbackRelease, ModelsRelease, DefaultMaterialRelease,
            EffectMaterialsRelease, SharedEffectParametersRelease, DeviceTexturesRelease, InstanceGridsFree,
            InputShutdown}, nullptr);

  // Render tasks may still use the device: the workers stop before it goes.
  Step("stop task workers");
  xk_Task_ShutdownScheduler();

  {
    RenderLockScope lock;
    xk_Engine_RunHook(DisplayRelease, nullptr);
    Step("close window");
    xk_Window_Destroy();
  }

  Step("restore working directory");
  if (!g_engine.workingDirectory.empty()) {
    std::error_code ec;
    std::filesystem::current_path(g_engine.workingDirectory, ec);
  }

  RunHooks({ArchivesShutdown, DrawListPoolFree, ParticleEmitterPoolDestroy, ParticleEmittersShutdown,
            DebugConsoleShutdown}, nullptr);

  Step("reset frame globals");
  xk_Frame_ResetGlobals();

  RunHooks({DepthSorterShutdown, TokenReaderBufferFree, DebugPrintPanelClear, InputMethodShutdown,
            TextPoolsDestroy}, nullptr);

  Step("forget application identity");
  xk_Window_SetHooks(nullptr);
  xk_App_ClearIdentity();
  g_engine.os = nullptr;
  // The null backend can go only now, after the window is destroyed and the identity that was
  // given it is cleared. The plain pointer is emptied first, so it never points at a deleted
  // object.
  g_engine.ownOs.reset();

  Step("memory manager shut-down");
  // Nothing may be freed after this step, so any new step that releases memory belongs above it.
  xk_Mem_Shutdown();

  xk_Engine_RunHook(LogFileClose, nullptr);

  Step("clear engine started");
  // Cleared last, so every service going down still sees the engine as started.
  xk_Engine_SetStarted(false);
}

const std::string& xk_Engine_DataFolderName() {
  return g_engine.dataFolder;
}

int xk_GetMinimumPixelShaderLevel() {
  return g_engine.minimumPixelShaderLevel;
}

bool xk_Shader_RuntimeCompileFlag() {
  return g_engine.runtimeShaderCompilation;
}

bool xk_Engine_NoSound() {
  return g_engine.noSound;
}

// Null until start-up reaches the application identity, and again after shut-down.
IOs* xk_Engine_Os() {
  return g_engine.os;
}

} // namespace XK
