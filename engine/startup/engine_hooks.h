#pragma once
// The services that engine start-up, the frame functions and shut-down call in other areas.
//
// Start-up and shut-down call every service in a fixed order (see startup.cpp). The services
// of the areas the engine links are the defaults of their hooks: the foundation's (text pools,
// file layer, data paths, random numbers, debug-log manager, archives, log file), the debug
// console's (console, debug print panel), the scene's (lump type counters) and input's
// (character table, device refresh and poll, shut-down). The others belong to areas the
// engine library does not link (materials, render, sound, dynamics, network), so each is a
// hook that
// its area installs when it is linked in. A hook that is not installed
// is skipped: start-up runs with whatever areas exist. A start-up hook returns 0 or an error code; only the dynamics' code stops
// start-up (the others report their own faults). Install hooks before xk_Engine_Start,
// on the main thread.

namespace XK {

struct EngineSettings;

enum class EngineHook : int {
  // Start-up
  MaterialReaderHandlers,
  ScreenTint,
  ConsoleStateFlag,
  TextPools,
  StaticTextIterator,
  LumpTypeCounters,
  DebugPrintPanel,
  ReplayRecordingState,
  FileLayer,
  DataPathManager,
  DebugConsole,
  InstanceBatches,
  ViewportList,
  DepthSorter,
  ImageLoaderState,
  DefaultMaterial,
  RandomNumbers,
  ReplayDentEvent,
  ParticleEmitterPool,
  ParticleEmitters,
  MeshDents,
  DeviceObject,
  KeyboardCharacterTable,
  InstanceGrids,
  Dynamics,
  DebugLogManager,
  // Shut-down
  StopDataDistribution,
  DestroyDebugLogManager,
  SoundShutdown,
  ScreenFadeRelease,
  PolylineMaterialRelease,
  ProceduralParticlesShutdown,
  DynamicsShutdown,
  MeshDentsShutdown,
  ReplayShutdown,
  DestroyDataPathManager,
  ImageLoaderFallbackRelease,
  ModelsRelease,
  DefaultMaterialRelease,
  EffectMaterialsRelease,
  SharedEffectParametersRelease,
  DeviceTexturesRelease,
  InstanceGridsFree,
  InputShutdown,
  DisplayRelease,
  ArchivesShutdown,
  DrawListPoolFree,
  ParticleEmitterPoolDestroy,
  ParticleEmittersShutdown,
  DebugConsoleShutdown,
  DepthSorterShutdown,
  TokenReaderBufferFree,
  DebugPrintPanelClear,
  InputMethodShutdown,
  TextPoolsDestroy,
  LogFileClose,
  // Frame
  AnimationsUpdate,
  PreUpdateLinks,
  ParticlesUpdate,
  BeginScene,
  RenderWorlds,
  RenderOverlays,
  PostProcess,
  DrawList,
  SoundUpdate,
  Present,
  InputReenumerate,
  InputPoll,
  ReplayUpdate,
  UpdateLinks,
  QuadBatchReset,
  TickLinks,
  Count
};

using EngineHookFn = int (*)(const EngineSettings* settings);

// Installs (or, with null, removes) the service of one hook.
void xk_Engine_SetHook(EngineHook hook, EngineHookFn fn);
EngineHookFn xk_Engine_GetHook(EngineHook hook);
// Puts every hook back to its default: the linked areas' services, nothing for the others.
void xk_Engine_ResetHooks();
// The hook's name as start-up records it ("file layer").
const char* xk_Engine_HookName(EngineHook hook);

// The names of the start-up and shut-down steps as they ran, hooks included whether
// installed or not. Fixed storage: the last steps run after the memory manager has shut
// down, when nothing may be allocated.
struct EngineTrace {
  static constexpr int kMaxSteps = 128;
  const char* steps[kMaxSteps] = {};
  int count = 0;
};
// Starts recording into `trace` (it must outlive the recording); null stops recording.
void xk_Engine_SetTrace(EngineTrace* trace);
// Runs one hook (skipped when not installed) and records its name; returns its code.
int xk_Engine_RunHook(EngineHook hook, const EngineSettings* settings);
// Records a built-in step's name.
void xk_Engine_TraceStep(const char* name);

} // namespace XK
