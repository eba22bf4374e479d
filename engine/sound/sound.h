#pragma once
// The engine's sound system: loaded sound data shared by name, sound instances played on a
// group of 64 voices, distance attenuation and speaker panning, streaming and play lists.
//
// Every operation does nothing (or answers null) before xk_Sound_Initialise succeeded and
// for null data or instances. Instances are released by xk_Sound_Update once they stop with
// their release flag, never by their callers.
//
// Threads: the main thread plays and updates under the sound lock; the music thread runs
// xk_Sound_UpdateStreams under the list lock.

#include "engine/sound/sound_types.h"

#include <memory>

namespace XK {

class IAudioDevice;

// --- System -----------------------------------------------------------------------------------

// Start-up: always answers 0; a failed start leaves the system uninitialised.
int xk_Sound_Initialise();
void xk_Sound_Shutdown();
bool xk_Sound_IsInitialised();
// Starts the output device: 0, 6 when no audio engine could be made, 10 for the platform's
// thread set-up (never here).
int xk_Sound_InitialiseDevice();
int xk_Sound_StartAudioEngine();
int xk_Sound_CreatePools();
// The device start-up opens: by default the system's audio output. Tests and headless runs
// install xk_Audio_CreateNullDevice-style factories; null restores the default.
using SoundDeviceFactory = std::unique_ptr<IAudioDevice> (*)();
void xk_Sound_SetDeviceFactory(SoundDeviceFactory factory);
IAudioDevice* xk_Sound_GetDevice();
int xk_Sound_OutputChannels();
bool xk_Sound_HasAudioError();
// The clock instances are timed by (game seconds by default); null restores it.
void xk_Sound_SetClock(float (*clock)());
float xk_Sound_Now();

void xk_Sound_SetMasterVolume(float volume);
float xk_Sound_GetMasterVolume();
void xk_Sound_SetDefaultAttenuation(int mode);
void xk_Sound_SetSortCallback(SoundSortCallback callback);
void xk_Sound_AddListener(const xkM34* orientation, const xkV3* position);
int xk_Sound_ListenerCount();
void xk_Sound_SetDurationScaleDrivesPitch(bool on);
void xk_Sound_PauseAll();
void xk_Sound_StopAll();
// The first voice group (tests and the game's diagnostics read it).
const VoiceGroup* xk_Sound_GetVoiceGroup(int index);
int xk_Sound_InstanceCount();

// --- Sound data ---------------------------------------------------------------------------------

SoundData* xk_Sound_Load(const char* name, const char* displayName, bool streamed);
SoundData* xk_Sound_LoadByExtension(const char* path, bool streamed);
SoundData* xk_Sound_LoadWav(const char* path);
SoundData* xk_Sound_LoadOgg(const char* path, bool streamed);
// An empty record (reference count 1, not yet listed) for sound whose PCM its owner submits
// itself through xk_Voice_SubmitBuffer: set its format (channels, sampleRate, bitsPerSample,
// blockSize) and then list it with xk_SoundData_Setup. Null before start-up or when the pool is
// full. Released like any record.
SoundData* xk_SoundData_CreateEmpty(const char* fullName);
void xk_SoundData_Setup(SoundData* data, const char* displayName);
void xk_SoundData_AddRef(SoundData* data);
void xk_SoundData_Release(SoundData* data);
void xk_SoundData_Destroy(SoundData* data);
SoundData* xk_SoundData_Find(const char* fullName);
bool xk_SoundData_CheckPcm(SoundData* data);

// --- Instances ----------------------------------------------------------------------------------

SoundInstance* xk_SoundInstance_Create(SoundData* data);
SoundInstance* xk_Sound_Play(SoundData* data, uint32_t flags, float volume, float frequencyRatio, float duration,
                             float start, float end, const xkV3* position, int frontMode, float panX, float panY);
SoundInstance* xk_Sound_PlayWith(SoundData* data, float volume, float frequencyRatio);
SoundInstance* xk_Sound_PlayAt(SoundData* data, const xkV3* position);
SoundInstance* xk_Sound_PlayLooped(SoundData* data);
SoundInstance* xk_Sound_PlayOnce(SoundData* data);

void xk_SoundInstance_Start(SoundInstance* instance);
void xk_SoundInstance_Pause(SoundInstance* instance);
void xk_SoundInstance_Resume(SoundInstance* instance);
void xk_SoundInstance_Stop(SoundInstance* instance);
void xk_SoundInstance_MarkForRelease(SoundInstance* instance);
bool xk_SoundInstance_IsPaused(const SoundInstance* instance);
void xk_SoundInstance_SetVolume(SoundInstance* instance, float volume, bool record);
void xk_SoundInstance_SetVolumeRecorded(SoundInstance* instance, float volume);
void xk_SoundInstance_SetVolumeUnrecorded(SoundInstance* instance, float volume);
void xk_SoundInstance_SetFrequencyRatio(SoundInstance* instance, float ratio);
void xk_SoundInstance_SetPitch(SoundInstance* instance, float ratio);
void xk_SoundInstance_SetFrequency(SoundInstance* instance, float hz);
void xk_SoundInstance_SetDurationScale(SoundInstance* instance, float scale);
void xk_SoundInstance_SetDuration(SoundInstance* instance, float seconds);
void xk_SoundInstance_SetStartEnd(SoundInstance* instance, float start, float end);
void xk_SoundInstance_SetPosition(SoundInstance* instance, float seconds);
void xk_SoundInstance_SetFlags(SoundInstance* instance, uint32_t flags);
void xk_SoundInstance_SetPan(SoundInstance* instance, float x, float y);
void xk_SoundInstance_SetSource3D(SoundInstance* instance, const xkV3* position, const xkV3* facing,
                                  const xkV3* velocity);
void xk_SoundInstance_SetDistances(SoundInstance* instance, float minDistance, float maxDistance);
void xk_SoundInstance_SetSpeakerModes(SoundInstance* instance, int lowFrequencyMode, int frontMode);
void xk_SoundInstance_SetMaxDuration(SoundInstance* instance, float seconds);
void xk_SoundInstance_SetFinishedCallback(SoundInstance* instance, SoundFinishedCallback callback, void* userData);
void xk_SoundInstance_UpdateEndTime(SoundInstance* instance);
float xk_SoundInstance_ComputeVolume(const SoundInstance* instance);
void xk_SoundInstance_UpdateRelative(SoundInstance* instance);
bool xk_Voice_SubmitBuffer(SoundInstance* instance, uint32_t bytes, const void* data, bool endOfStream);

// --- Per frame and streaming ------------------------------------------------------------------

void xk_Sound_Update();
void xk_Sound_UpdateStreams();

// --- Mixing -------------------------------------------------------------------------------------

// Speaker order of the gains and of the output matrix.
enum : int { kSpeakerFL, kSpeakerFR, kSpeakerC, kSpeakerLFE, kSpeakerRL, kSpeakerRR, kSpeakerCount };
void xk_Sound_ComputeSpeakerGains(float panX, float panY, int lowFrequencyMode, int frontMode,
                                  float speakers[kSpeakerCount]);
// The distance gain of a relative position for an attenuation mode (see sound_mix.cpp).
float xk_Sound_AttenuationGain(int mode, float distance, float minDistance, float maxDistance);
void xk_Sound_ApplyAttenuation(SoundInstance* instance);
void xk_Voice_SetOutputMatrix(SoundInstance* instance, const float speakers[kSpeakerCount], float gain);

} // namespace XK

namespace XK {

// --- Action replay --------------------------------------------------------------------------

// What the sound system needs of the action replay, installed by the replay system when it
// starts (none installed: nothing is recorded and nothing delays).
struct SoundReplayHooks {
  // Registers an event type; answers its handle (null when the replay system is not started).
  void* (*registerEventType)(const char* name, int dataSize, void (*forward)(const void* data), int modeWord,
                             void (*backward)(const void* data)) = nullptr;
  bool (*isRecording)() = nullptr;
  void (*record)(void* eventType, const void* data) = nullptr;
  // Signed playback rate while a replay plays back (0 otherwise), and the paused flag.
  float (*playbackRate)() = nullptr;
  bool (*isPaused)() = nullptr;
};
void xk_Sound_SetReplayHooks(const SoundReplayHooks* hooks);

// The 20 bytes of a "Sound" or "RevSound" event.
constexpr int kSoundEventSize = 20;
constexpr int kSoundChangeEventSize = 12;
void xk_Sound_EncodeEvent(const SoundInstance* instance, uint8_t out[kSoundEventSize]);
// Plays a recorded event back (forwards for "Sound", backwards for "RevSound").
void xk_Sound_PlayRecordedEvent(const uint8_t data[kSoundEventSize], bool reverse);

} // namespace XK
