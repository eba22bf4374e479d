// The sound system's action-replay events.

#include "engine/sound/sound_local.h"

#include <cmath>
#include <cstring>

namespace XK {

namespace {

// Connects the sound system to an action-replay recorder that it reaches through hooks. Starts and
// stops of sounds are packed into fixed-size records naming the sound by a replay id; played back,
// a record looks up the loaded sound by that id and plays it again, at the recorded position or
// with its pitch tied to the replay speed. The hooks must be set before the events are registered,
// since registration gets its type handles from them, and a null handle switches off recording of
// that event.
SoundReplayHooks g_hooks;
void* g_soundEvent = nullptr;
void* g_revSoundEvent = nullptr;
void* g_changeEvent = nullptr;
// Raised before use, so the first id is 1 and 0 is left to mean that no id was given.
uint32_t g_nextReplayId = 0;

// Positions of positional events played back: the instances keep pointers to them.
constexpr int kReplayPositions = 64;
// Used as a ring: the 65th positional event writes slot 0 again, so a position stays untouched
// through the next 63 positional events.
xkV3 g_positions[kReplayPositions];
int g_nextPosition = 0;

// Written byte by byte, low byte first, so the record layout does not depend on the byte order of
// the machine.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = uint8_t(v >> (8 * i));
  }
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(p, bits);
}
float GetF32(const uint8_t* p) {
  const uint32_t bits = GetU32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

SoundData* FindByReplayId(uint32_t id) {
  SoundLockScope lock(g_soundListLock);
  for (SoundData* data = g_sound.loaded; data; data = data->next) {
    if (data->replayId == id) {
      return data;
    }
  }
  return nullptr;
}

// Without the hook the rate is 0, which also makes xk_Sound_ReplayDelaysByDistance answer false.
float PlaybackRate() {
  return g_hooks.playbackRate ? g_hooks.playbackRate() : 0.0f;
}

void PlayForward(const void* data) {
  xk_Sound_PlayRecordedEvent(static_cast<const uint8_t*>(data), false);
}
void PlayBackward(const void* data) {
  xk_Sound_PlayRecordedEvent(static_cast<const uint8_t*>(data), true);
}
// A volume or frequency change names no instance, so playing it back has nothing to apply to.
void ChangeNoInstance(const void*) {}

bool Recording() {
  return g_hooks.record && g_hooks.isRecording && g_hooks.isRecording();
}

} // namespace

// The hooks are copied, so the caller's struct need not outlive the call; null clears them.
void xk_Sound_SetReplayHooks(const SoundReplayHooks* hooks) {
  g_hooks = hooks ? *hooks : SoundReplayHooks();
}

void xk_Sound_RegisterReplayEvents() {
  g_soundEvent = g_revSoundEvent = g_changeEvent = nullptr;
  if (!g_hooks.registerEventType) {
    return;
  }
  g_soundEvent = g_hooks.registerEventType("Sound", kSoundEventSize, PlayForward, 0, nullptr);
  // This event is recorded as a sound stops. A replay running backwards meets that moment first,
  // so its handler sits in the backward slot and starts the sound there.
  g_revSoundEvent = g_hooks.registerEventType("RevSound", kSoundEventSize, nullptr, 5, PlayBackward);
  g_changeEvent = g_hooks.registerEventType("Sound Change", kSoundChangeEventSize, ChangeNoInstance, 5,
                                            ChangeNoInstance);
}

bool xk_Sound_ReplayDelaysByDistance() {
  return PlaybackRate() > 0.0f;
}

void xk_Sound_EncodeEvent(const SoundInstance* instance, uint8_t out[kSoundEventSize]) {
  std::memset(out, 0, kSoundEventSize);
  SoundData* data = instance->data;
  // Ids are handed out when a sound is first encoded, and the data keeps its id for later events.
  if (data && data->replayId == 0) {
    data->replayId = ++g_nextReplayId;
  }
  PutU32(out, data ? data->replayId : 0);
  const bool positional = (instance->flags & kSoundAnyPositional) && instance->positionPtr;
  out[4] = positional ? 1 : 0;
  // One byte of volume: 0.5 is stored as 128 and comes back as about 0.502. Anything above 1 is
  // recorded as 1.
  out[5] = uint8_t(std::lround(std::fmin(std::fmax(instance->volume, 0.0f), 1.0f) * 255.0f));
  // Fixed point with 8 fraction bits: a ratio of 1.5 is stored as 384, bytes 0x80 and 0x01. The
  // cap of 255 gives 65280, which still fits in 16 bits.
  const long ratio = std::lround(std::fmin(std::fmax(instance->frequencyRatio, 0.0f), 255.0f) * 256.0f);
  out[6] = uint8_t(ratio);
  out[7] = uint8_t(ratio >> 8);
  if (positional) {
    PutF32(out + 8, instance->positionPtr->x);
    PutF32(out + 12, instance->positionPtr->y);
    PutF32(out + 16, instance->positionPtr->z);
  }
}

void xk_Sound_RecordStartEvent(const SoundInstance* instance, bool reverse) {
  void* type = reverse ? g_revSoundEvent : g_soundEvent;
  // Checked before encoding, so no replay ids are handed out while nothing is being recorded.
  if (!type || !Recording()) {
    return;
  }
  uint8_t event[kSoundEventSize];
  xk_Sound_EncodeEvent(instance, event);
  g_hooks.record(type, event);
}

void xk_Sound_RecordChangeEvent(int kind, float oldValue, float newValue) {
  if (!g_changeEvent || !Recording()) {
    return;
  }
  uint8_t event[kSoundChangeEventSize];
  PutU32(event, uint32_t(kind));
  PutF32(event + 4, oldValue);
  PutF32(event + 8, newValue);
  g_hooks.record(g_changeEvent, event);
}

void xk_Sound_PlayRecordedEvent(const uint8_t data[kSoundEventSize], bool reverse) {
  const float rate = PlaybackRate();
  // Above ten times normal speed in the event's own direction nothing is started. The rate is
  // negative when running backwards, hence the sign change: -12 in reverse counts as 12.
  if ((reverse ? -rate : rate) > 10.0f) {
    return;
  }
  SoundData* sound = FindByReplayId(GetU32(data));
  if (!sound) {
    return;
  }
  const float volume = float(data[5]) / 255.0f;
  const float ratio = float(uint16_t(data[6] | data[7] << 8)) / 256.0f;
  // A positional sound plays at its recorded ratio whatever the replay speed; the rate and pause
  // below affect the others.
  if (data[4] == 1) {
    xkV3& position = g_positions[g_nextPosition];
    g_nextPosition = (g_nextPosition + 1) % kReplayPositions;
    position = {GetF32(data + 8), GetF32(data + 12), GetF32(data + 16)};
    xk_Sound_Play(sound, kSoundPositional, volume, ratio, 0, 0, 0, &position, 0, 0, 0);
    return;
  }
  const bool paused = g_hooks.isPaused && g_hooks.isPaused();
  // The sign change makes a backward rate positive: ratio 1.5 at rate -0.5 in reverse plays at
  // 0.75. While paused the sound is started with a ratio of 0.
  const float played = paused ? 0.0f : ratio * rate * (reverse ? -1.0f : 1.0f);
  xk_Sound_Play(sound, 0, volume, played, 0, 0, 0, nullptr, 0, 0, 0);
}

} // namespace XK
