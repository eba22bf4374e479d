#pragma once
// A list of sounds played one after another, each as its own instance. A controller, when
// installed, chooses the next entry; otherwise the entries play in order.

#include "engine/sound/sound_types.h"

#include <cstddef>
#include <vector>

namespace XK {

class PlayListController {
 public:
  virtual ~PlayListController() = default;
  // The position of the entry to play next; entries.size() plays nothing.
  virtual size_t SelectNext(size_t position, const std::vector<SoundData*>& entries) = 0;
};

class SoundPlayList {
 public:
  SoundPlayList() = default;
  virtual ~SoundPlayList();
  SoundPlayList(const SoundPlayList&) = delete;
  SoundPlayList& operator=(const SoundPlayList&) = delete;

  // Loads `name` streamed and appends it (a null entry when it cannot be loaded).
  void Add(const char* name);
  void PlayNext();
  void Pause();
  void Stop();
  void SetVolume(float volume);
  void SetController(PlayListController* controller) { m_controller = controller; }
  void SetLoop(bool loop) { m_loop = loop; }
  void SetEntryFlags(uint32_t flags) { m_flags = flags; }

  SoundInstance* Current() const { return m_current; }
  size_t Position() const { return m_position; }
  const std::vector<SoundData*>& Entries() const { return m_entries; }
  float Volume() const { return m_volume; }

 private:
  static void OnFinished(SoundInstance* instance);

  SoundInstance* m_current = nullptr;
  std::vector<SoundData*> m_entries;
  size_t m_position = 0; // one past the last entry: none
  PlayListController* m_controller = nullptr;
  bool m_loop = false;
  float m_volume = 1.0f;
  uint32_t m_flags = 0;
};

} // namespace XK
