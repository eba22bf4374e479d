// Sound system start-up, shut-down and global settings.

#include "engine/sound/sound_local.h"
#include "engine/sound/sound_stream.h"

#include "engine/foundation/core/memory.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/time/clock.h"
#include "engine/startup/startup.h"

#include <algorithm>
#include <new>

namespace XK {

// Owns the sound system's global state and brings it up and down. Start-up goes from device to
// pools to voices; a failed step takes down what was built and Initialise still answers 0, so the
// game runs on in silence. Initialise replaces g_sound as a whole, so listeners, the sort callback
// and the default attenuation have to be set after it, while the device factory and the clock live
// outside and survive. Shutdown stops the sounds first, then frees voices, pools, device and
// finally the locks.
SoundGlobals g_sound;
std::atomic<bool> g_soundShuttingDown{false};
std::atomic<bool> g_soundAudioError{false};
// Recursive, because a finished callback runs inside the update with this lock held and may call
// functions that take it again.
std::unique_ptr<std::recursive_mutex> g_soundLock;
std::unique_ptr<std::recursive_mutex> g_soundListLock;

namespace {

SoundDeviceFactory g_deviceFactory = nullptr;
float (*g_clock)() = nullptr;

constexpr int kErrorPlatform = 10;
constexpr int kErrorAudioEngine = 6;
constexpr int kErrorMemory = 14;

void FreeGroups() {
  for (int g = 0; g < g_sound.groupCount; ++g) {
    for (Voice* voice : g_sound.groups[g].records) {
      // Slots are null when CreateGroups ran out of memory half way. The voices were built in pool
      // blocks, so the destructor is called by hand, and this must happen before the pools go.
      if (voice) {
        voice->~Voice();
        xk_Pool_Free(g_sound.voicePool, voice);
      }
    }
  }
  delete[] g_sound.groups;
  g_sound.groups = nullptr;
  g_sound.groupCount = 0;
}

bool CreateGroups() {
  g_sound.groups = new VoiceGroup[1];
  g_sound.groupCount = 1;
  VoiceGroup& group = g_sound.groups[0];
  group.capacity = kSoundVoicesPerGroup;
  // Counting down while pushing to the front leaves the free list in slot order, with slot 0 taken
  // first.
  for (int slot = kSoundVoicesPerGroup - 1; slot >= 0; --slot) {
    void* block = xk_Pool_Alloc(g_sound.voicePool, 0);
    if (!block) {
      // The half-built group is left in place for the caller to free with FreeGroups.
      return false;
    }
    auto* voice = new (block) Voice();
    voice->group = 0;
    voice->slot = uint8_t(slot);
    voice->next = group.freeList;
    if (group.freeList) {
      group.freeList->prev = voice;
    }
    group.freeList = voice;
    group.records[slot] = voice;
    ++group.freeCount;
  }
  return true;
}

// The window pauses every sound as it loses the focus in full screen.
void PauseForWindow() {
  xk_Sound_PauseAll();
  // The update stops the source voices of paused instances, so running it here silences them
  // without waiting for the next frame.
  xk_Sound_Update();
}

// Edits a copy of the whole hook set, so the window's other hooks are kept. On removal the pause
// hook is cleared only while it is still this one, which leaves a later owner's hook in place.
void SetWindowHook(bool installed) {
  WindowHooks hooks = xk_Window_GetHooks();
  if (installed) {
    hooks.pauseSound = PauseForWindow;
  } else if (hooks.pauseSound == PauseForWindow) {
    hooks.pauseSound = nullptr;
  }
  xk_Window_SetHooks(&hooks);
}

void DestroyPools() {
  for (int* pool : {&g_sound.dataPool, &g_sound.instancePool, &g_sound.voicePool}) {
    // Zero means no pool, so this also cleans up after a partial creation, and a second call does
    // nothing.
    if (*pool) {
      xk_Pool_Destroy(*pool);
      *pool = 0;
    }
  }
}

} // namespace

void xk_Sound_SetDeviceFactory(SoundDeviceFactory factory) {
  g_deviceFactory = factory;
}

IAudioDevice* xk_Sound_GetDevice() {
  return g_sound.device.get();
}

int xk_Sound_OutputChannels() {
  return g_sound.outputChannels;
}

bool xk_Sound_HasAudioError() {
  return g_soundAudioError.load();
}

void xk_Sound_SetClock(float (*clock)()) {
  g_clock = clock;
}

float xk_Sound_Now() {
  // Without a clock of its own the sound system follows the game time.
  return g_clock ? g_clock() : xk_Time_GameSeconds();
}

int xk_Sound_StartAudioEngine() {
  g_sound.musicEngine.Initialise(750);
  std::unique_ptr<IAudioDevice> device;
  // A device that fails to open gets one more try before the error.
  for (int attempt = 0; attempt < 2 && !device; ++attempt) {
    device = g_deviceFactory ? g_deviceFactory() : xk_Audio_CreateSdlDevice();
  }
  if (!device) {
    return kErrorAudioEngine;
  }
  g_sound.outputChannels = device->OutputChannels();
  g_sound.device = std::move(device);
  return 0;
}

int xk_Sound_InitialiseDevice() {
  if (int code = xk_Sound_StartAudioEngine(); code != 0) {
    return code;
  }
  xk_Audio3D_Initialise(63, kSpeedOfSound, &g_sound.audio3D);
  return 0;
}

int xk_Sound_CreatePools() {
  g_sound.dataPool = xk_Pool_Create(sizeof(SoundData), 64, 6);
  g_sound.instancePool = xk_Pool_Create(sizeof(SoundInstance), 16, 4);
  g_sound.voicePool = xk_Pool_Create(sizeof(Voice), 16, 1);
  // After this call either the three pools exist or none does.
  if (!g_sound.dataPool || !g_sound.instancePool || !g_sound.voicePool) {
    DestroyPools();
    return kErrorMemory;
  }
  return 0;
}

int xk_Sound_Initialise() {
  g_soundShuttingDown = false;
  g_soundAudioError = false;
  g_sound = SoundGlobals();
  // Made before the early exits, so the locks exist in a silent run as well.
  g_soundLock = std::make_unique<std::recursive_mutex>();
  g_soundListLock = std::make_unique<std::recursive_mutex>();
  if (xk_Engine_NoSound() || xk_Sound_InitialiseDevice() != 0) {
    return 0;
  }
  if (xk_Sound_CreatePools() != 0) {
    g_sound.device.reset();
    return 0;
  }
  g_sound.masterVolume = 1.0f;
  g_sound.durationScaleDrivesPitch = true;
  if (!CreateGroups()) {
    FreeGroups();
    DestroyPools();
    g_sound.device.reset();
    return 0;
  }
  // Set once everything stands: until then the update, the streaming pass and the master volume
  // setter return at once.
  g_sound.initialised = true;
  xk_Sound_RegisterReplayEvents();
  SetWindowHook(true);
  return 0;
}

void xk_Sound_Shutdown() {
  // Comes before the stops so that no finished callback runs into a game that is closing down.
  g_soundShuttingDown = true;
  if (g_sound.initialised) {
    // Removed first, so that losing the focus can't start a pause on sounds being torn down.
    SetWindowHook(false);
    xk_Sound_StopAll();
    xk_Sound_Update();
    // Loaded data the game still held goes with the pools.
    while (g_sound.loaded) {
      // The loop ends because destroying the data takes it off the head of the list.
      xk_SoundData_Destroy(g_sound.loaded);
    }
    xk_Sound_Update();
    FreeGroups();
    DestroyPools();
    g_sound.device.reset();
    g_sound.initialised = false;
  }
  g_soundListLock.reset();
  g_soundLock.reset();
}

bool xk_Sound_IsInitialised() {
  return g_sound.initialised;
}

void xk_Sound_SetMasterVolume(float volume) {
  if (!g_sound.initialised) {
    return;
  }
  SoundLockScope lock(g_soundLock);
  g_sound.masterVolume = std::clamp(volume, 0.0f, 1.0f);
  for (int g = 0; g < g_sound.groupCount; ++g) {
    for (Voice* voice : g_sound.groups[g].records) {
      // The next update of an attached voice recomputes its volume. Marking free voices too does
      // no harm, as attaching sets every dirty bit anyway.
      voice->dirty |= kVoiceDirtyVolume;
    }
  }
}

float xk_Sound_GetMasterVolume() {
  return g_sound.masterVolume;
}

void xk_Sound_SetDefaultAttenuation(int mode) {
  g_sound.defaultAttenuation = mode;
}

void xk_Sound_SetSortCallback(SoundSortCallback callback) {
  g_sound.sort = callback;
}

// Stores the pointers, not the values, so the caller's matrix and vector must live as long as the
// listener is used, and moving them moves the listener. Past the limit the call is ignored.
void xk_Sound_AddListener(const xkM34* orientation, const xkV3* position) {
  if (g_sound.listenerCount >= kSoundMaxListeners) {
    return;
  }
  g_sound.listeners[g_sound.listenerCount++] = {orientation, position, 1.0f};
}

int xk_Sound_ListenerCount() {
  return g_sound.listenerCount;
}

void xk_Sound_SetDurationScaleDrivesPitch(bool on) {
  g_sound.durationScaleDrivesPitch = on;
}

void xk_Sound_PauseAll() {
  SoundLockScope lock(g_soundLock);
  for (SoundInstance* instance = g_sound.instances; instance; instance = instance->next) {
    xk_SoundInstance_Pause(instance);
  }
}

void xk_Sound_StopAll() {
  {
    SoundLockScope lock(g_soundLock);
    for (SoundInstance* instance = g_sound.instances; instance; instance = instance->next) {
      // A release request is left as it is: the update below stops and destroys that instance by
      // itself.
      if (instance->state != kSoundIdle && instance->state != kSoundReleaseRequested) {
        xk_SoundInstance_Stop(instance);
      }
    }
  }
  // Carries the stops through at once instead of leaving them to the next frame. It takes the lock
  // itself.
  xk_Sound_Update();
}

const VoiceGroup* xk_Sound_GetVoiceGroup(int index) {
  return index >= 0 && index < g_sound.groupCount ? &g_sound.groups[index] : nullptr;
}

int xk_Sound_InstanceCount() {
  return g_sound.instanceCount;
}

} // namespace XK
