// Creating, playing and controlling sound instances.

#include "engine/sound/sound_local.h"
#include "engine/sound/sound_stream.h"

#include "engine/foundation/core/memory.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace XK {

namespace {

// Adds to the bits already waiting, so one setter does not lose another's change. Without a voice
// nothing is marked and the new value simply stays in the instance.
void MarkVoice(SoundInstance* instance, uint16_t bits) {
  if (instance->voice) {
    instance->voice->dirty |= bits;
  }
}

// A reader that already reached the end (a short sound's first buffer is read as the
// instance is made, before its flags) carries on from the top once the instance loops.
void ContinueAsLoop(SoundInstance* instance) {
  SoundStreamInstance* reader = instance->reader.get();
  if (!reader) {
    return;
  }
  // Held over the rewind and both flags, so no other holder of the lock sees a rewound reader
  // still marked as ended.
  std::lock_guard lock(reader->lock);
  if (reader->reachedEnd) {
    reader->Rewind();
    reader->ended = false;
    reader->reachedEnd = false;
  }
}

// Can be zero or negative, as nothing keeps the end after the start; callers test it before
// dividing by it.
float WindowLength(const SoundInstance* instance) {
  return instance->end - instance->start;
}

} // namespace

// Copies the record's defaults, then makes the reader and the voice, and only then links the
// instance. Later changes to the record's defaults do not reach instances already made.
SoundInstance* xk_SoundInstance_Create(SoundData* data) {
  if (!g_sound.initialised || !data) {
    return nullptr;
  }
  void* block = xk_Pool_Alloc(g_sound.instancePool, 0);
  if (!block) {
    return nullptr;
  }
  auto* instance = new (block) SoundInstance();
  instance->data = data;
  instance->state = kSoundIdle;
  instance->flags = data->defaultFlags;
  xk_SoundInstance_SetVolumeUnrecorded(instance, data->volume);
  instance->frequencyRatio = data->frequencyRatio;
  instance->durationScale = data->durationScale;
  instance->start = data->start;
  instance->end = data->end;
  instance->position = data->position;
  instance->maxDuration = data->maxDuration;
  // These distances last only for a record that is not positional by default; a positional one
  // puts its own over them below.
  instance->minDistance = 5.0f;
  instance->maxDistance = 200.0f;
  instance->attenuationMode = g_sound.defaultAttenuation;
  if (data->defaultFlags & kSoundAnyPositional) {
    instance->minDistance = data->minDistance;
    instance->maxDistance = data->maxDistance;
    instance->positionPtr = data->positionPtr;
    instance->facingPtr = data->facingPtr;
    instance->velocityPtr = data->velocityPtr;
  } else if (data->defaultFlags & kSoundPanned) {
    instance->panX = data->panX;
    instance->panY = data->panY;
  }
  instance->frontMode = data->frontMode;
  instance->lowFrequencyMode = data->lowFrequencyMode;
  instance->priority = data->defaultPriority;
  if (data->source) {
    // Undoes the multiplication in FinishFormat and gives back the whole-frame half second.
    const uint32_t halfSecond = data->streamSize / kStreamBufferCount;
    instance->reader = xk_Sound_CreateStreamReader(instance, *data->source, halfSecond);
  }
  // No reader is fine for a record without a source, but a source whose reader could not be made
  // is a failure. The instance is not yet linked or counted, so destroying it and returning the
  // block is enough.
  if ((data->source && !instance->reader) || !xk_Voice_CreateForSound(instance)) {
    instance->~SoundInstance();
    xk_Pool_Free(g_sound.instancePool, instance);
    return nullptr;
  }
  {
    SoundLockScope lock(g_soundListLock);
    instance->next = g_sound.instances;
    g_sound.instances = instance;
    ++data->instanceCount;
    ++g_sound.instanceCount;
  }
  xk_StreamInstance_Refill(instance); // one buffer now; the rest as the voice starts
  return instance;
}

// A zero volume, ratio, duration, start or end means "keep the default", so a volume of 0 plays at
// the record's volume and not silently. Flags are only added to the record's defaults; none can be
// switched off from here.
SoundInstance* xk_Sound_Play(SoundData* data, uint32_t flags, float volume, float frequencyRatio, float duration,
                             float start, float end, const xkV3* position, int frontMode, float panX, float panY) {
  SoundLockScope lock(g_soundLock);
  SoundInstance* instance = xk_SoundInstance_Create(data);
  if (!instance) {
    return nullptr;
  }
  xk_SoundInstance_SetFlags(instance, flags | kSoundReleaseWhenFinished);
  if (volume != 0.0f) {
    xk_SoundInstance_SetVolumeUnrecorded(instance, volume);
  }
  if (frequencyRatio != 0.0f) {
    xk_SoundInstance_SetFrequencyRatio(instance, frequencyRatio);
  }
  if (duration != 0.0f) {
    xk_SoundInstance_SetDuration(instance, duration);
  }
  // Either one given is enough. With a start of 2 and an end of 0, a 10-second sound plays from 2
  // to 10, since xk_SoundInstance_SetStartEnd reads an end of 0 as the full length.
  if (start != 0.0f || end != 0.0f) {
    xk_SoundInstance_SetStartEnd(instance, start != 0.0f ? start : instance->start, end);
  }
  // Goes by the flags passed in, not by the record's defaults. The pan is looked at only when no
  // positional flag was passed.
  if (flags & kSoundAnyPositional) {
    xk_SoundInstance_SetSource3D(instance, position, nullptr, nullptr);
  } else if (panX != 0.0f || panY != 0.0f) {
    xk_SoundInstance_SetPan(instance, panX, panY);
  }
  instance->frontMode = frontMode;
  instance->lowFrequencyMode = 0;
  // Comes last because the end time is worked out from the window, position and scale set above.
  // The lock is recursive, so it can be taken again inside.
  xk_SoundInstance_Start(instance);
  return instance;
}

SoundInstance* xk_Sound_PlayWith(SoundData* data, float volume, float frequencyRatio) {
  return data ? xk_Sound_Play(data, 0, volume, frequencyRatio, 0, 0, 0, nullptr, 0, 0, 0) : nullptr;
}
// The position is kept as a pointer and not copied, so it has to stay valid for as long as the
// instance uses it.
SoundInstance* xk_Sound_PlayAt(SoundData* data, const xkV3* position) {
  return data ? xk_Sound_Play(data, kSoundPositional, 1.0f, 0, 0, 0, 0, position, 0, 0, 0) : nullptr;
}
SoundInstance* xk_Sound_PlayLooped(SoundData* data) {
  return data ? xk_Sound_Play(data, kSoundLoop, 1.0f, 0, 0, 0, 0, nullptr, 0, 0, 0) : nullptr;
}
SoundInstance* xk_Sound_PlayOnce(SoundData* data) {
  return data ? xk_Sound_Play(data, 0, 1.0f, 0, 0, 0, 0, nullptr, 0, 0, 0) : nullptr;
}

// With a start time of 100, a position of 4, an end of 10 and a scale of 0.5, the 6 seconds left
// take 3 and the end time is 103, unless maxDuration is shorter. A looping sound gets 0, as it has
// no end.
void xk_SoundInstance_UpdateEndTime(SoundInstance* instance) {
  if (instance->flags & kSoundLoop) {
    instance->endTime = 0.0f;
    return;
  }
  instance->endTime = instance->startTime + std::min(instance->maxDuration,
                                                     (instance->end - instance->position) * instance->durationScale);
}

void xk_SoundInstance_Start(SoundInstance* instance) {
  if (!instance) {
    return;
  }
  SoundLockScope lock(g_soundLock);
  const int32_t state = instance->state;
  // An instance that is already playing or scheduled is left alone, so a second call does not
  // restart its clock.
  if (state != kSoundIdle && state != kSoundPaused && state != kSoundStopping) {
    return;
  }
  const float now = xk_Sound_Now();
  // The delay needs a positional sound whose record asks for it, the replay's consent, and exactly
  // one listener, with both positions known; otherwise the sound starts at once.
  if ((instance->flags & kSoundAnyPositional) && instance->data &&
      (instance->data->flags & kSoundDataDelayByDistance) && g_sound.listenerCount == 1 &&
      xk_Sound_ReplayDelaysByDistance() && instance->positionPtr && g_sound.listeners[0].position) {
    const xkV3& p = *instance->positionPtr;
    const xkV3& l = *g_sound.listeners[0].position;
    const float d = std::sqrt((p.x - l.x) * (p.x - l.x) + (p.y - l.y) * (p.y - l.y) + (p.z - l.z) * (p.z - l.z));
    instance->state = kSoundScheduled;
    // Sound takes time to arrive: at a distance of 172 the start is put off by 172 / 344 = 0.5
    // seconds.
    instance->startTime = now + d / kSpeedOfSound;
  } else {
    instance->state = kSoundPlaying;
    instance->startTime = now;
  }
  // Has to follow the start time, which the end time is counted from.
  xk_SoundInstance_UpdateEndTime(instance);
  xk_Sound_RecordStartEvent(instance, false);
}

void xk_SoundInstance_Pause(SoundInstance* instance) {
  if (!instance || instance->state != kSoundPlaying) {
    return;
  }
  instance->state = kSoundPaused;
  // Elapsed time counts at the playing rate: from position 1, 2 seconds at a ratio of 1.5 lead to
  // position 4.
  instance->position += (xk_Sound_Now() - instance->startTime) * instance->frequencyRatio;
}

void xk_SoundInstance_Resume(SoundInstance* instance) {
  if (!instance || instance->state != kSoundPaused || !instance->voice) {
    return;
  }
  // Marked before the voice starts, so the volume and rate are already waiting for it.
  MarkVoice(instance, kVoiceDirtyVolume | kVoiceDirtyFrequency);
  xk_Voice_Start(instance);
  instance->state = kSoundPlaying;
}

// Only the state and position change here. The position goes back to the start of the window, so a
// later xk_SoundInstance_Start, which accepts a stopping instance, plays from the top.
void xk_SoundInstance_Stop(SoundInstance* instance) {
  if (!instance || instance->state == kSoundIdle) {
    return;
  }
  instance->state = kSoundStopping;
  instance->position = instance->start;
}

// Only a request: the instance is neither unlinked nor freed here.
void xk_SoundInstance_MarkForRelease(SoundInstance* instance) {
  if (instance) {
    instance->state = kSoundReleaseRequested;
  }
}

bool xk_SoundInstance_IsPaused(const SoundInstance* instance) {
  return instance && instance->state == kSoundPaused;
}

// A negative volume becomes 0. An unchanged volume returns early, so it records no replay event
// and marks no voice.
void xk_SoundInstance_SetVolume(SoundInstance* instance, float volume, bool record) {
  if (!instance) {
    return;
  }
  SoundLockScope lock(g_soundLock);
  volume = std::max(volume, 0.0f);
  if (volume == instance->volume) {
    return;
  }
  if (record) {
    // Must come before the assignment, as the event carries both the old and the new volume.
    xk_Sound_RecordChangeEvent(0, instance->volume, volume);
  }
  instance->volume = volume;
  // A voice gets the change through its dirty bit; an instance that has only a source voice is set
  // directly.
  if (instance->voice) {
    instance->voice->dirty |= kVoiceDirtyVolume;
  } else if (instance->sourceVoice) {
    instance->sourceVoice->SetVolume(xk_SoundInstance_ComputeVolume(instance));
  }
}

void xk_SoundInstance_SetVolumeRecorded(SoundInstance* instance, float volume) {
  xk_SoundInstance_SetVolume(instance, volume, true);
}

void xk_SoundInstance_SetVolumeUnrecorded(SoundInstance* instance, float volume) {
  xk_SoundInstance_SetVolume(instance, volume, false);
}

void xk_SoundInstance_SetFrequencyRatio(SoundInstance* instance, float ratio) {
  if (!instance || !instance->data || instance->data->sampleRate <= 0.0f) {
    return;
  }
  const float rate = instance->data->sampleRate;
  // Keeps the resulting rate between 100 and 48000 Hz: on a 24000 Hz record a ratio of 4 is cut to
  // 2. The rate was checked above, so the divisions are by more than zero.
  instance->frequencyRatio = std::clamp(ratio, 100.0f / rate, 48000.0f / rate);
  MarkVoice(instance, kVoiceDirtyFrequency);
}

// Zero is ignored because the scale is its inverse. When pitch and duration are tied, a ratio of 2
// gives a scale of 0.5.
void xk_SoundInstance_SetPitch(SoundInstance* instance, float ratio) {
  if (!instance || ratio == 0.0f) {
    return;
  }
  xk_SoundInstance_SetFrequencyRatio(instance, ratio);
  if (g_sound.durationScaleDrivesPitch) {
    instance->durationScale = 1.0f / ratio;
  }
}

// Asking for 22050 Hz on a 44100 Hz record is a ratio of 0.5, and with pitch and duration tied the
// sound lasts twice as long.
void xk_SoundInstance_SetFrequency(SoundInstance* instance, float hz) {
  if (instance && instance->data && instance->data->sampleRate > 0.0f) {
    xk_SoundInstance_SetPitch(instance, hz / instance->data->sampleRate);
  }
}

// The counterpart of xk_SoundInstance_SetPitch: a scale of 2 halves the rate when the two are
// tied. Each sets the other's value without calling the other, so they cannot loop.
void xk_SoundInstance_SetDurationScale(SoundInstance* instance, float scale) {
  if (!instance || scale == 0.0f) {
    return;
  }
  instance->durationScale = scale;
  if (g_sound.durationScaleDrivesPitch) {
    xk_SoundInstance_SetFrequencyRatio(instance, 1.0f / scale);
  }
}

// Stretches the window to the time wanted: 6 seconds for a 4-second window is a scale of 1.5. An
// empty or reversed window is ignored, and so is a duration of 0, which would be a scale of 0.
void xk_SoundInstance_SetDuration(SoundInstance* instance, float seconds) {
  if (instance && WindowLength(instance) > 0.0f) {
    xk_SoundInstance_SetDurationScale(instance, seconds / WindowLength(instance));
  }
}

void xk_SoundInstance_SetStartEnd(SoundInstance* instance, float start, float end) {
  if (!instance) {
    return;
  }
  instance->start = start;
  instance->end = end == 0.0f && instance->data ? instance->data->lengthSeconds : end;
  instance->durationScale = 1.0f;
  // The inner max keeps the bounds in order, as std::clamp requires: with a start of 5 and an end
  // of 3 the position becomes 5.
  instance->position = std::clamp(instance->position, instance->start, std::max(instance->start, instance->end));
}

void xk_SoundInstance_SetPosition(SoundInstance* instance, float seconds) {
  if (!instance) {
    return;
  }
  const float window = WindowLength(instance);
  if (seconds < instance->start) {
    instance->position = instance->start;
  } else if (seconds > instance->end) {
    // Wrapping divides by the window, so a loop with an empty window stops at the end like a sound
    // that does not loop.
    if ((instance->flags & kSoundLoop) && window > 0.0f) {
      const float over = seconds - instance->end;
      // Drops the whole turns: in a window from 2 to 6, 15 is 9 past the end, two turns take off
      // 8, and the position is 2 + 1 = 3.
      instance->position = instance->start + over - std::floor(over / window) * window;
    } else {
      instance->position = instance->end;
    }
  } else {
    instance->position = seconds;
  }
}

void xk_SoundInstance_SetFlags(SoundInstance* instance, uint32_t flags) {
  if (!instance) {
    return;
  }
  // Worked out before the flags are merged, so the steps below run only for flags that were not
  // yet set. Passing fewer flags clears nothing.
  const uint32_t added = flags & ~instance->flags;
  instance->flags |= flags;
  // Positional sound and panning exclude each other, and the newly added positional flag wins.
  if (added & kSoundAnyPositional) {
    instance->flags &= ~kSoundPanned;
  }
  if (added & kSoundLoop) {
    ContinueAsLoop(instance);
  }
  if (added & kSoundMuted) {
    MarkVoice(instance, kVoiceDirtyVolume);
  }
  if (added & 0x1F0) {
    MarkVoice(instance, kVoiceDirtyPositional);
  }
  if (added & kSoundPanned) {
    MarkVoice(instance, kVoiceDirtyPan);
  }
  // The loop flag decides whether there is an end time at all, so it is worked out again here.
  xk_SoundInstance_UpdateEndTime(instance);
}

// Sets the flag directly instead of through xk_SoundInstance_SetFlags, which marks the voice only
// when the flag is new; a changed pan has to mark it each time.
void xk_SoundInstance_SetPan(SoundInstance* instance, float x, float y) {
  if (!instance) {
    return;
  }
  instance->flags |= kSoundPanned;
  instance->panX = x;
  instance->panY = y;
  MarkVoice(instance, kVoiceDirtyPan);
}

// Stores the pointers, so the vectors must outlive their use by the instance. A null argument
// leaves the earlier pointer in place and cannot clear it.
void xk_SoundInstance_SetSource3D(SoundInstance* instance, const xkV3* position, const xkV3* facing,
                                  const xkV3* velocity) {
  if (!instance) {
    return;
  }
  if (position) {
    instance->positionPtr = position;
  }
  if (facing) {
    instance->facingPtr = facing;
  }
  if (velocity) {
    instance->velocityPtr = velocity;
  }
  MarkVoice(instance, kVoiceDirtyPositional);
}

void xk_SoundInstance_SetDistances(SoundInstance* instance, float minDistance, float maxDistance) {
  if (instance) {
    instance->minDistance = minDistance;
    instance->maxDistance = maxDistance;
    MarkVoice(instance, kVoiceDirtyPositional);
  }
}

void xk_SoundInstance_SetSpeakerModes(SoundInstance* instance, int lowFrequencyMode, int frontMode) {
  if (instance) {
    instance->lowFrequencyMode = lowFrequencyMode;
    instance->frontMode = frontMode;
    // Both bits are marked, so the change is pending whether the sound is positional or panned.
    MarkVoice(instance, kVoiceDirtyPositional | kVoiceDirtyPan);
  }
}

// Does not move the end time; that happens when xk_SoundInstance_UpdateEndTime next runs, as it
// does on a start or a flag change.
void xk_SoundInstance_SetMaxDuration(SoundInstance* instance, float seconds) {
  if (instance) {
    instance->maxDuration = seconds;
  }
}

void xk_SoundInstance_SetFinishedCallback(SoundInstance* instance, SoundFinishedCallback callback, void* userData) {
  if (instance) {
    instance->finished = callback;
    instance->userData = userData;
  }
}

// False means either that there is no source voice to take the buffer or that the voice refused
// it; the caller cannot tell which.
bool xk_Voice_SubmitBuffer(SoundInstance* instance, uint32_t bytes, const void* data, bool endOfStream) {
  return instance && instance->sourceVoice && instance->sourceVoice->SubmitBuffer(data, bytes, endOfStream);
}

} // namespace XK
