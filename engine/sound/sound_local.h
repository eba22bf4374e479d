#pragma once
// The sound system's global state and the operations its source files share.

#include "engine/sound/sound.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_engines.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace XK {

constexpr int kSoundMaxListeners = 4;
constexpr int kSoundVoicesPerGroup = 64;
constexpr int kSoundMaxSorted = 256;
constexpr float kSpeedOfSound = 344.0f;

struct SoundGlobals {
  bool initialised = false;
  SoundData* loaded = nullptr;
  int loadedCount = 0;
  SoundInstance* instances = nullptr;
  int instanceCount = 0;
  float masterVolume = 1.0f;
  int defaultAttenuation = 0;
  SoundSortCallback sort = nullptr;
  int groupCount = 0;
  VoiceGroup* groups = nullptr;
  bool durationScaleDrivesPitch = true;
  SoundListener listeners[kSoundMaxListeners];
  int listenerCount = 0;
  int dataPool = 0;
  int instancePool = 0;
  int voicePool = 0;
  std::unique_ptr<IAudioDevice> device;
  AudioMusicEngine musicEngine;
  Audio3DHandle audio3D;
  int outputChannels = 0;
};

extern SoundGlobals g_sound;
// Kept outside the zeroed state: set while shutting down, and the flag the voice-chat player reads.
extern std::atomic<bool> g_soundShuttingDown;
extern std::atomic<bool> g_soundAudioError;
// Created at start-up, deleted at shut-down.
extern std::unique_ptr<std::recursive_mutex> g_soundLock;
extern std::unique_ptr<std::recursive_mutex> g_soundListLock;

// Scoped holds on the two locks that do nothing while the lock does not exist.
class SoundLockScope {
 public:
  explicit SoundLockScope(std::unique_ptr<std::recursive_mutex>& lock) : m_lock(lock.get()) {
    if (m_lock) {
      m_lock->lock();
    }
  }
  ~SoundLockScope() {
    if (m_lock) {
      m_lock->unlock();
    }
  }
  SoundLockScope(const SoundLockScope&) = delete;
  SoundLockScope& operator=(const SoundLockScope&) = delete;

 private:
  std::recursive_mutex* m_lock;
};

// Instances and voices (sound_update.cpp, sound_voice.cpp).
void xk_SoundInstance_Destroy(SoundInstance* instance);
bool xk_Voice_CreateForSound(SoundInstance* instance);
void xk_Voice_Attach(Voice* voice, SoundInstance* instance);
void xk_Voice_Detach(SoundInstance* instance);
void xk_Voice_Update(SoundInstance* instance);
void xk_Voice_Start(SoundInstance* instance);
void xk_VoiceGroup_AssignVoices(VoiceGroup* group);
void xk_StreamInstance_Refill(SoundInstance* instance);

// Replay events (sound_replay.cpp).
void xk_Sound_RecordStartEvent(const SoundInstance* instance, bool reverse);
void xk_Sound_RecordChangeEvent(int kind, float oldValue, float newValue);
void xk_Sound_RegisterReplayEvents();
bool xk_Sound_ReplayDelaysByDistance();

} // namespace XK
