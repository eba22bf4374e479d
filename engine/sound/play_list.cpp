/*
 * Plays a list of sounds by chaining instances: when the current one finishes, its callback starts
 * the next entry. m_current ties the callback to the list, so only the instance being played can
 * advance it.
 */
#include "engine/sound/play_list.h"

#include "engine/sound/sound.h"

namespace XK {

SoundPlayList::~SoundPlayList() {
  // Stopping first detaches the callback, so no instance can call into a destroyed list.
  Stop();
  for (SoundData* data : m_entries) {
    xk_SoundData_Release(data);
  }
}

void SoundPlayList::Add(const char* name) {
  m_entries.push_back(xk_Sound_Load(name, nullptr, true));
  // Puts the position past the end, so the next PlayNext without a controller starts at entry 0,
  // even if the list was already playing.
  m_position = m_entries.size();
}

void SoundPlayList::OnFinished(SoundInstance* instance) {
  auto* list = static_cast<SoundPlayList*>(instance->userData);
  if (list && list->m_current == instance) {
    list->PlayNext();
  }
}

void SoundPlayList::PlayNext() {
  if (m_entries.empty()) {
    return;
  }
  if (m_current) {
    SoundInstance* previous = m_current;
    // Cleared before the old instance is told to stop, so OnFinished ignores its late callback.
    m_current = nullptr;
    if (previous->state != kSoundIdle) {
      previous->state = kSoundStopping;
      previous->position = previous->start;
    }
  }
  const size_t count = m_entries.size();
  if (m_controller) {
    m_position = m_controller->SelectNext(m_position, m_entries);
  } else if (m_position >= count) {
    m_position = 0;
  } else if (++m_position >= count && m_loop) {
    m_position = 0;
  }
  if (m_position < count) {
    if (SoundInstance* instance = xk_Sound_PlayOnce(m_entries[m_position])) {
      xk_SoundInstance_SetVolumeRecorded(instance, m_volume);
      xk_SoundInstance_SetFlags(instance, m_flags);
      xk_SoundInstance_SetFinishedCallback(instance, &SoundPlayList::OnFinished, this);
      m_current = instance;
    }
  }
  xk_Sound_UpdateStreams();
}

void SoundPlayList::Pause() {
  if (m_current && m_current->state == kSoundPlaying) {
    xk_SoundInstance_Pause(m_current);
  }
}

void SoundPlayList::Stop() {
  if (!m_current) {
    return;
  }
  xk_SoundInstance_SetFinishedCallback(m_current, nullptr, nullptr);
  xk_SoundInstance_Stop(m_current);
  m_current = nullptr;
}

void SoundPlayList::SetVolume(float volume) {
  m_volume = volume;
  if (m_current) {
    xk_SoundInstance_SetVolumeRecorded(m_current, volume);
  }
}

} // namespace XK
