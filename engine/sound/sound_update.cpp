// The per-frame update, voice assignment and the streaming pass.

#include "engine/sound/sound_local.h"
#include "engine/sound/sound_stream.h"

#include "engine/foundation/core/memory.h"
#include "engine/foundation/log/log.h"

#include <algorithm>
#include <thread>

namespace XK {

namespace {

// Runs the sounds frame by frame: the update steps the instances through their states, collects
// playing ones without a voice in their group's waiting list, then hands out voices. Voices are a
// limited set moving between a free and a used list; attaching one sends all settings to the
// instance's source voice, fills its queue and starts it. The same refill is called from the
// update and from the separate streaming pass, so it works under the reader's lock. The list lock
// together with streamPasses keeps an instance from being destroyed while a pass works on it.
VoiceGroup& GroupOf(const SoundInstance* instance) {
  return instance->group ? *instance->group : g_sound.groups[0];
}

// A voice without a predecessor is taken for the head, so the head passed in must belong to the
// list the voice is really in.
void Unlink(Voice*& head, Voice* voice) {
  if (voice->prev) {
    voice->prev->next = voice->next;
  } else {
    head = voice->next;
  }
  if (voice->next) {
    voice->next->prev = voice->prev;
  }
  voice->prev = voice->next = nullptr;
}

void PushFront(Voice*& head, Voice* voice) {
  voice->prev = nullptr;
  voice->next = head;
  if (head) {
    head->prev = voice;
  }
  head = voice;
}

// Null when the group has none left. The voice enters the used list with no instance yet, so it
// has to be attached at once: the sort in xk_VoiceGroup_AssignVoices reads the instance of the
// used voices.
Voice* TakeFreeVoice(VoiceGroup& group) {
  Voice* voice = group.freeList;
  if (!voice) {
    return nullptr;
  }
  Unlink(group.freeList, voice);
  PushFront(group.usedList, voice);
  --group.freeCount;
  return voice;
}

// Stops the instance's source voice and drops what it had queued; the reader starts again
// from the top when asked to.
void SilenceSourceVoice(SoundInstance* instance) {
  if (instance->sourceVoice) {
    instance->sourceVoice->Stop();
    instance->sourceVoice->FlushBuffers();
  }
  instance->flags &= ~kSoundVoiceStarted;
}

void RewindReader(SoundInstance* instance) {
  if (SoundStreamInstance* reader = instance->reader.get()) {
    // Keeps a refill on another thread from reading while the position and the end marks change.
    // If ended stayed set, the next play would queue nothing.
    std::lock_guard lock(reader->lock);
    reader->Rewind();
    reader->ended = false;
    reader->reachedEnd = false;
  }
}

// Waits until no streaming pass is refilling the instance, then takes it off the list, so no
// pass can reach it any more.
void UnlinkInstance(SoundInstance* instance) {
  for (;;) {
    {
      SoundLockScope lock(g_soundListLock);
      if (instance->streamPasses == 0) {
        for (SoundInstance** link = &g_sound.instances; *link; link = &(*link)->next) {
          if (*link == instance) {
            *link = instance->next;
            break;
          }
        }
        return;
      }
    }
    // The list lock is released between tries because the streaming pass needs it to drop its
    // mark.
    std::this_thread::yield();
  }
}

void HandleInstance(SoundInstance* instance, float now);

// Detaches before the callback, so the callback finds the instance silent and without a voice.
// Afterwards the instance is either rewound and idle, ready to play again, or destroyed, so
// callers must not touch it once this returns.
void HandleStopping(SoundInstance* instance) {
  xk_Sound_RecordStartEvent(instance, true);
  xk_Voice_Detach(instance);
  if (instance->finished && !g_soundShuttingDown) {
    instance->finished(instance);
  }
  // Read after the callback, so the callback can still ask for the release.
  if (instance->flags & kSoundReleaseWhenFinished) {
    xk_SoundInstance_Destroy(instance);
  } else {
    RewindReader(instance);
    instance->state = kSoundIdle;
  }
}

void HandleInstance(SoundInstance* instance, float now) {
  switch (instance->state) {
    case kSoundScheduled:
      // The instance looks for a voice in the following update, not in this one.
      if (now >= instance->startTime) {
        instance->state = kSoundPlaying;
      }
      break;
    case kSoundPlaying:
      if (instance->voice) {
        // An empty queue alone may just mean the refill is late; the reader must also have ended.
        // Without a reader, a playing instance stops here through endTime alone.
        const bool drained = instance->sourceVoice->QueuedBuffers() == 0 && instance->reader &&
                             instance->reader->ended;
        if (!drained) {
          xk_Voice_Update(instance);
        }
        // An endTime of 0 means no time limit.
        if (drained || (instance->endTime != 0.0f && now >= instance->endTime)) {
          instance->state = kSoundStopping;
          HandleStopping(instance);
        }
      } else if (instance->endTime == 0.0f || now < instance->endTime) {
        // The waiting list is rebuilt in each update and emptied by xk_VoiceGroup_AssignVoices. An
        // instance that finds no room, or gets no voice, simply tries again next time.
        VoiceGroup& group = GroupOf(instance);
        // The sort takes at most kSoundMaxSorted instances: the waiting list stops there.
        if (group.waitingCount < kSoundMaxSorted - group.capacity) {
          instance->nextWaiting = group.waiting;
          group.waiting = instance;
          ++group.waitingCount;
        }
      } else {
        // The time ran out while waiting for a voice: the sound finishes unheard, with its
        // callback and release as usual.
        instance->state = kSoundStopping;
        HandleStopping(instance);
      }
      break;
    case kSoundPaused:
      // Stops without flushing and keeps the voice attached, so the queued buffers are still there
      // when it resumes.
      if (instance->flags & kSoundVoiceStarted) {
        instance->sourceVoice->Stop();
        instance->flags &= ~kSoundVoiceStarted;
      }
      break;
    case kSoundStopping:
      HandleStopping(instance);
      break;
    case kSoundReleaseRequested:
      // Turns the request into an ordinary stop that ends in destruction, so the voice is detached
      // and the callback called on this path too.
      instance->flags |= kSoundReleaseWhenFinished;
      instance->state = kSoundStopping;
      HandleStopping(instance);
      break;
    default:
      break;
  }
}

} // namespace

bool xk_Voice_CreateForSound(SoundInstance* instance) {
  SoundData* data = instance->data;
  SoundWaveFormat& format = data->waveFormat;
  format.formatTag = 1;
  format.channels = std::min<uint16_t>(data->channels, 64);
  // Drops the fraction of the rate and keeps it between 1000 and 200000.
  format.samplesPerSecond = uint32_t(std::clamp(float(int64_t(data->sampleRate)), 1000.0f, 200000.0f));
  if (data->bitsPerSample != 8 && data->bitsPerSample != 16) {
    xk_Log_Printf("Couldn't load sound '%s' because bit depth was wongo", data->fullName.c_str());
    return false;
  }
  format.bitsPerSample = data->bitsPerSample;
  // Bytes for one sample of every channel: 16-bit stereo gives 2 * 16 / 8 = 4, and at 44100 Hz the
  // line below makes 176400 bytes a second.
  format.blockAlign = uint16_t(format.channels * format.bitsPerSample / 8);
  format.averageBytesPerSecond = format.samplesPerSecond * format.blockAlign;
  format.extraSize = 0;
  // Lets slow material be raised to at least 48000 Hz: 8000 Hz allows a ratio of 6, while 44100 Hz
  // would need just 1.09 and gets 2.
  const float maxRatio = std::max(2.0f, 48000.0f / float(format.samplesPerSecond));
  instance->sourceVoice = g_sound.device->CreateVoice(
    AudioFormat{format.channels, int(format.samplesPerSecond), format.bitsPerSample}, maxRatio);
  return instance->sourceVoice != nullptr;
}

// The voice must be detached first, since it would go on pointing at the freed instance. Don't
// call this with the list lock held: UnlinkInstance may have to wait for a streaming pass that
// needs the lock to finish.
void xk_SoundInstance_Destroy(SoundInstance* instance) {
  UnlinkInstance(instance);
  if (instance->data) {
    --instance->data->instanceCount;
  }
  --g_sound.instanceCount;
  instance->~SoundInstance(); // the source voice and the reader go with it
  xk_Pool_Free(g_sound.instancePool, instance);
}

void xk_Voice_Attach(Voice* voice, SoundInstance* instance) {
  // The voice may be taken from a less important instance. That one loses its queued buffers but
  // stays in its state, so if still playing it joins the waiting list again in the next update.
  if (SoundInstance* previous = voice->instance) {
    previous->voice = nullptr;
    SilenceSourceVoice(previous);
  }
  voice->instance = instance;
  instance->voice = voice;
  // Moves the position on by the time spent waiting: 2 seconds at a ratio of 1.5 add 3.
  if (instance->flags & kSoundCatchUp) {
    instance->position += (xk_Sound_Now() - instance->startTime) * instance->frequencyRatio;
  }
  // The source voice has seen none of this instance's settings yet, so the update below must send
  // the lot.
  voice->dirty = kVoiceDirtyAll;
  xk_Voice_Update(instance);
  if (instance->reader) {
    xk_Voice_Update(instance);
    xk_Voice_Update(instance);
  }
  xk_Voice_Start(instance);
}

void xk_Voice_Detach(SoundInstance* instance) {
  Voice* voice = instance->voice;
  if (!voice) {
    return;
  }
  SilenceSourceVoice(instance);
  // Found through the voice, because the voice has to return to the lists it came from.
  VoiceGroup& group = g_sound.groups[voice->group];
  Unlink(group.usedList, voice);
  PushFront(group.freeList, voice);
  ++group.freeCount;
  voice->instance = nullptr;
  instance->voice = nullptr;
}

void xk_Voice_Start(SoundInstance* instance) {
  // The source voice should have data queued before it starts.
  if (instance->sourceVoice->QueuedBuffers() == 0 && instance->reader) {
    xk_StreamInstance_Refill(instance);
  }
  instance->sourceVoice->Start();
  instance->flags |= kSoundVoiceStarted;
}

void xk_Voice_Update(SoundInstance* instance) {
  Voice* voice = instance->voice;
  // Follows moving sounds and listeners: the mix is worked out again in each update without anyone
  // setting a dirty bit.
  if (instance->flags & kSoundRecomputeMix) {
    voice->dirty |= kVoiceDirtyPositional;
  }
  if (voice->dirty) {
    if (voice->dirty & kVoiceDirtyVolume) {
      voice->volume = xk_SoundInstance_ComputeVolume(instance);
    }
    const bool positional = (instance->flags & kSoundAnyPositional) != 0;
    if (positional) {
      // Panning and attenuation both write the output matrix, so just one of the two bits is kept;
      // otherwise the second write would replace the first.
      voice->dirty &= uint16_t(~kVoiceDirtyPan);
      if (voice->dirty & kVoiceDirtyPositional) {
        xk_SoundInstance_UpdateRelative(instance);
      }
    } else {
      voice->dirty &= uint16_t(~kVoiceDirtyPositional);
    }
    IAudioVoice& out = *instance->sourceVoice;
    if (voice->dirty & kVoiceDirtyVolume) {
      // Comes after the relative update, which picks the listener whose weight is used here.
      out.SetVolume(voice->volume * (instance->listener ? instance->listener->weight : 1.0f));
    }
    if (voice->dirty & kVoiceDirtyFrequency) {
      out.SetFrequencyRatio(instance->frequencyRatio);
    }
    if (voice->dirty & kVoiceDirtyPan) {
      float speakers[kSpeakerCount];
      xk_Sound_ComputeSpeakerGains(instance->panX, instance->panY, instance->lowFrequencyMode, instance->frontMode,
                                   speakers);
      xk_Voice_SetOutputMatrix(instance, speakers, 1.0f);
    }
    if (voice->dirty & kVoiceDirtyPositional) {
      xk_Sound_ApplyAttenuation(instance);
    }
    voice->dirty = 0;
  }
  // Runs even when nothing is dirty, so the update keeps the queue full as well as the streaming
  // pass.
  xk_StreamInstance_Refill(instance);
}

void xk_VoiceGroup_AssignVoices(VoiceGroup* group) {
  if (group->waitingCount == 0) {
    return;
  }
  // Sorting matters when voices are short. Without a sort callback, the waiting instances take
  // free voices in list order, last added first, until none is left.
  if (group->freeCount < group->waitingCount && g_sound.sort) {
    SoundInstance* sorted[kSoundMaxSorted];
    int count = 0;
    // Both lists fit in the array, since HandleInstance stops adding waiting instances at
    // kSoundMaxSorted less the group's capacity.
    for (Voice* v = group->usedList; v && count < kSoundMaxSorted; v = v->next) {
      sorted[count++] = v->instance;
    }
    for (SoundInstance* w = group->waiting; w && count < kSoundMaxSorted; w = w->nextWaiting) {
      sorted[count++] = w;
    }
    g_sound.sort(count, kSoundMaxSorted, sorted);
    int robbed = count; // searches for a voice to take run below this entry
    // Just the most important instances, up to the group's capacity, are entitled to a voice.
    const int limit = std::min(group->capacity, count);
    for (int i = 0; i < limit; ++i) {
      SoundInstance* instance = sorted[i];
      if (instance->voice) {
        continue;
      }
      Voice* voice = TakeFreeVoice(*group);
      // With no free voice, takes one from the least important end. Say capacity is 2, A and B
      // have voices and C waits: sorted as C, A, B, C takes B's voice and A keeps its own. Entries
      // without a voice are passed over, and robbed doesn't go back up, as the entries it passed
      // have nothing left to take.
      while (!voice && --robbed > i) {
        voice = sorted[robbed]->voice;
      }
      if (!voice) {
        break;
      }
      xk_Voice_Attach(voice, instance);
    }
  } else {
    for (SoundInstance* w = group->waiting; w && group->freeCount > 0; w = w->nextWaiting) {
      xk_Voice_Attach(TakeFreeVoice(*group), w);
    }
  }
  for (SoundInstance* w = group->waiting; w;) {
    // Read before the link is cleared. A link left set would carry over into a later waiting list.
    SoundInstance* next = w->nextWaiting;
    w->nextWaiting = nullptr;
    w = next;
  }
  group->waiting = nullptr;
  group->waitingCount = 0;
}

void xk_Sound_Update() {
  if (!g_sound.initialised) {
    return;
  }
  SoundLockScope lock(g_soundLock);
  const float now = xk_Sound_Now();
  for (SoundInstance* instance = g_sound.instances; instance;) {
    SoundInstance* next = instance->next; // the instance may be destroyed below
    HandleInstance(instance, now);
    instance = next;
  }
  // Done after the whole walk, so voices freed by sounds that ended in this update can be reused
  // right away.
  for (int g = 0; g < g_sound.groupCount; ++g) {
    xk_VoiceGroup_AssignVoices(&g_sound.groups[g]);
  }
  g_sound.musicEngine.DoWork();
}

void xk_StreamInstance_Refill(SoundInstance* instance) {
  SoundStreamInstance* reader = instance->reader.get();
  if (!reader || !instance->sourceVoice) {
    return;
  }
  // The update and the streaming pass may both refill this instance; the lock keeps reads and
  // submits in order.
  std::lock_guard lock(reader->lock);
  // With fewer than the full count queued, the next buffer in the ring has been played out and may
  // be overwritten.
  while (!reader->ended && instance->sourceVoice->QueuedBuffers() < kStreamBufferCount) {
    uint8_t* buffer = reader->Buffer(reader->nextBuffer);
    const uint32_t got = reader->Read(buffer, reader->BufferBytes());
    const bool looping = (instance->flags & kSoundLoop) != 0;
    const bool ending = reader->reachedEnd && !looping;
    reader->ended = ending;
    // Submits the bytes really read, so the zero padding is not played. An empty last read queues
    // nothing, but ended is already set, so the update sees the sound as drained once the queue
    // runs out.
    if (got > 0) {
      instance->sourceVoice->SubmitBuffer(buffer, got, ending);
    }
    reader->nextBuffer = (reader->nextBuffer + 1) % kStreamBufferCount;
    // The short last piece is already queued, so the loop goes on from the top in the next buffer.
    if (reader->reachedEnd && looping) {
      reader->Rewind();
      reader->reachedEnd = false;
    }
    // Without this, a looping source that yields no data would be rewound and read for ever with
    // the lock held.
    if (got == 0) {
      break;
    }
  }
}

void xk_Sound_UpdateStreams() {
  if (!g_sound.initialised) {
    return;
  }
  // More than one pass may run at once (the music thread's, a play list's on the main thread):
  // each marks the instance it refills, and the instance stays listed until every mark is gone.
  SoundLockScope lock(g_soundListLock);
  for (SoundInstance* instance = g_sound.instances; instance; instance = instance->next) {
    if (instance->reader && instance->state != kSoundReleaseRequested) {
      // The mark is set before the list lock is released, so the instance can't be unlinked during
      // the refill, and the main thread isn't held up by decoding.
      ++instance->streamPasses;
      g_soundListLock->unlock();
      xk_StreamInstance_Refill(instance);
      // Retaken before the mark is dropped, because the lock guards the counter and the loop goes
      // on to read the next link.
      g_soundListLock->lock();
      --instance->streamPasses;
    }
  }
}

} // namespace XK
