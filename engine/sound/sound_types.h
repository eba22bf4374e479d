#pragma once
// The sound system's records: loaded sound data, playing instances and their stream sources.

#include "engine/maths/types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XK {

struct SharedSoundFile;
struct SoundInstance;
struct Voice;
struct VoiceGroup;
struct SoundListener;
class IAudioVoice;
class SoundStreamInstance;

// Instance flags.
enum : uint32_t {
  kSoundLoop = 0x1,
  kSoundMuted = 0x2,
  kSoundReleaseWhenFinished = 0x4,
  kSoundPositional = 0x20,
  kSoundPositionalFacing = 0x40,
  kSoundRecomputeMix = 0x200,
  kSoundPanned = 0x400,
  kSoundCatchUp = 0x800,
  kSoundNoMasterVolume = 0x2000,
  kSoundTopPriority = 0x4000,
  kSoundVoiceStarted = 0x8000,
  kSoundAnyPositional = kSoundPositional | kSoundPositionalFacing,
};

// Instance states.
enum : int32_t {
  kSoundIdle = 0,
  kSoundScheduled = 1,
  kSoundPlaying = 2,
  kSoundPaused = 3,
  kSoundStopping = 4,
  kSoundReleaseRequested = 5,
};

// Sound data flags.
enum : uint32_t {
  kSoundDataLoaded = 0x1,
  kSoundDataDelayByDistance = 0x2,
};

// Stream source kinds.
enum : uint32_t {
  kStreamSourceFile = 0x1,
  kStreamSourceMemory = 0x2,
  kStreamSourceFileName = 0x4,
  kStreamSourceOgg = 0x20,
  kStreamSourceWav = 0x40,
};

// Where every instance of a sound reads its samples from. A WAV source keeps the file's name
// and the "data" chunk read once at load, which every instance's reader shares; an Ogg source
// keeps the open file (streamed) or the whole file in memory.
struct SoundStreamSource {
  uint32_t kind = 0;
  std::shared_ptr<SharedSoundFile> file;               // kStreamSourceFile: closed on destroy
  std::shared_ptr<const std::vector<uint8_t>> memory;  // kStreamSourceMemory, and a WAV's PCM
  std::string fileName;                                // kStreamSourceFileName
};

struct SoundWaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t averageBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};

struct SoundData {
  uint32_t flags = 0;
  char shortName[32] = {};
  std::string fullName;  // resolved path without extension: the lookup key
  int32_t refCount = 1;
  uint32_t dataLength = 0;
  float sampleRate = 0.0f;
  int32_t samplesPerMs = 0;
  float lengthSeconds = 0.0f;
  uint16_t bitsPerSample = 0;
  uint16_t blockSize = 0;
  uint16_t channels = 0;
  uint16_t formatTag = 0;
  uint32_t streamSize = 0;
  int32_t defaultPriority = 5;
  std::unique_ptr<SoundStreamSource> source;
  // Defaults for new instances.
  uint32_t defaultFlags = 0xA00;
  float volume = 1.0f;
  float frequencyRatio = 1.0f;
  float durationScale = 1.0f;
  float start = 0.0f;
  float end = 0.0f;
  float position = 0.0f;
  float maxDuration = 0.0f;
  int32_t frontMode = 0;
  int32_t lowFrequencyMode = 0;
  float panX = 0.0f;
  float panY = 0.0f;
  const xkV3* positionPtr = nullptr;
  const xkV3* facingPtr = nullptr;
  const xkV3* velocityPtr = nullptr;
  float minDistance = 1.0f;
  float maxDistance = 1000.0f;
  SoundData* next = nullptr;
  int32_t instanceCount = 0;
  SoundWaveFormat waveFormat;
  int32_t bytesPerSecond = 0;
  uint32_t replayId = 0;  // names the record in replay events
};

using SoundFinishedCallback = void (*)(SoundInstance* instance);
// Orders instances[0..count) in place, most important first.
using SoundSortCallback = void (*)(int count, int capacity, SoundInstance** instances);

// The streaming pass (the music thread, and a play list stepping on the main thread) reads an
// instance's flags and state while the main thread changes them: both are atomic.
struct SoundInstance {
  std::atomic<uint32_t> flags{0};
  float volume = 0.0f;
  float frequencyRatio = 1.0f;
  float durationScale = 1.0f;
  float start = 0.0f;
  float end = 0.0f;
  float position = 0.0f;
  float maxDuration = 0.0f;
  int32_t frontMode = 0;
  int32_t lowFrequencyMode = 0;
  int32_t priority = 5;
  float panX = 0.0f;
  float panY = 0.0f;
  const xkV3* positionPtr = nullptr;
  const xkV3* facingPtr = nullptr;
  const xkV3* velocityPtr = nullptr;
  xkV3 relative = {0.0f, 0.0f, 0.0f};
  float minDistance = 5.0f;
  float maxDistance = 200.0f;
  int32_t attenuationMode = 0;
  SoundFinishedCallback finished = nullptr;
  SoundData* data = nullptr;
  Voice* voice = nullptr;
  VoiceGroup* group = nullptr;
  std::atomic<int32_t> state{kSoundIdle};
  // Streaming passes refilling the instance now; guarded by the list lock. The instance leaves
  // the list (and may be destroyed) only while this is 0.
  int32_t streamPasses = 0;
  SoundInstance* next = nullptr;
  SoundInstance* nextWaiting = nullptr;
  float startTime = 0.0f;
  float endTime = 0.0f;
  const SoundListener* listener = nullptr;
  uint32_t tag = 0;
  void* userData = nullptr;
  std::unique_ptr<SoundStreamInstance> reader;
  std::unique_ptr<IAudioVoice> sourceVoice;
};

// Voice dirty bits.
enum : uint16_t {
  kVoiceDirtyVolume = 0x1,
  kVoiceDirtyFrequency = 0x2,
  kVoiceDirtyPositional = 0x10,
  kVoiceDirtyPan = 0x40,
  kVoiceDirtyAll = 0xFFFF,
};

struct Voice {
  SoundInstance* instance = nullptr;
  uint8_t group = 0;
  uint8_t slot = 0;
  uint16_t dirty = 0;
  float volume = 0.0f;
  Voice* prev = nullptr;
  Voice* next = nullptr;
};

struct VoiceGroup {
  int capacity = 0;
  int freeCount = 0;
  Voice* freeList = nullptr;
  Voice* usedList = nullptr;
  int waitingCount = 0;
  SoundInstance* waiting = nullptr;
  Voice* records[64] = {};
};

struct SoundListener {
  const xkM34* orientation = nullptr;
  const xkV3* position = nullptr;
  float weight = 1.0f;
};

} // namespace XK
