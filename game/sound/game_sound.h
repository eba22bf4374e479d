#pragma once
// CSound: the game's sound and music manager. It loads the in-game effects into numbered
// slots, keeps the player's effects and music volumes, mutes while the window is inactive,
// ducks while someone talks on voice chat, and chooses the music: a menu loop in the front
// end and, in game, a play list of segments that follow the game's tension. A music thread
// keeps the streamed music fed.
//
// The application owns the one CSound and reaches it through CSound::Instance(); CSound
// reaches the application through ISoundApplication.

#include "engine/sound/play_list.h"
#include "engine/sound/sound.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace XK {

// What the sound manager asks of the application, the game and the voice chat.
class ISoundApplication {
 public:
  virtual ~ISoundApplication() = default;
  // 6 front end, 11 in game, 12 in game paused; anything else has no music.
  virtual int GetScreenMode() const = 0;
  virtual bool IsWindowActive() const = 0;
  // The main player's effects and music levels (0..10); false before a profile is chosen.
  virtual bool GetProfileVolumes(int* effects, int* music) const = 0;
  // The main controller, -1 while none is set.
  virtual int GetMainController() const = 0;
  // 1 losing, 2 even, 3 winning; 0 without a game.
  virtual int GetTensionLevel() const = 0;
  virtual bool IsAnyoneTalking() const = 0;
  // Seconds since the last frame.
  virtual float GetFrameSeconds() const = 0;
};

constexpr int kSoundEffectSlots = 68;
constexpr int kMusicCueRows = 3;
constexpr int kMusicCuesPerRow = 64;

enum : int { kMoodNone = 0, kMoodFrontEnd = 1, kMoodInGame = 2 };
enum : int { kScreenFrontEnd = 6, kScreenInGame = 11, kScreenPaused = 12 };

// The folder and file name of an effect slot (null name: the slot stays empty).
struct EffectSlotName {
  const char* folder;
  const char* name;
};
const EffectSlotName& xk_GameSound_EffectSlot(int slot);

// A handle: a pointer-sized slot that refers to one instance, cleared when it finishes.
using SoundHandle = SoundInstance*;

class CSound : public PlayListController {
 public:
  CSound();
  ~CSound() override;
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;
  static CSound* Instance();

  void Initialise(ISoundApplication* application);
  void LoadInGameEffects();
  SoundData* LoadEffect(const char* name);
  void ReleaseEffects();

  SoundInstance* PlayEffect(int slot);
  SoundInstance* PlayEffectOneShot(int slot);
  SoundInstance* PlayEffectTracked(int slot, SoundHandle* handle);
  SoundInstance* PlayEffectIntoHandle(int slot, SoundHandle* handle);
  SoundInstance* PlayOneShot(SoundData* data);
  SoundInstance* PlayOneShotWithParams(SoundData* data, const xkV3* position);
  SoundInstance* PlayIntoHandle(SoundData* data, SoundHandle* handle);
  SoundInstance* PlayLooping(SoundData* data, SoundHandle* out);
  void StopAndRelease(SoundHandle* handle);

  void AddOneShot(SoundInstance* instance, SoundHandle* handle = nullptr);
  void PauseEffects(bool pause);
  void ReleaseAllOneShots();

  SoundInstance* PlayMusic(const char* cue);
  SoundInstance* StartPlayList();
  void StopMusic(SoundInstance* instance);
  void FadeMusicVolume(float target, float seconds);
  void StopMusicThread();

  bool ApplyProfileVolumes(int controller);
  void ApplyVolumes();
  void UpdateMusicDucking();
  void Update();

  static void SortSounds(int count, int capacity, SoundInstance** instances);
  static bool CompareSoundPriority(const SoundInstance* a, const SoundInstance* b);
  size_t SelectNextTrack(size_t position, const std::vector<SoundData*>& entries);
  size_t SelectNext(size_t position, const std::vector<SoundData*>& entries) override;

  void SetMusicOff(bool off) { m_musicOff = off; }
  void SeedMusicChoice(uint32_t seed) { m_random.seed(seed); }

  // State the application's screens and the tests read.
  float EffectsVolume() const { return m_effectsVolume; }
  float MusicVolume() const { return m_musicVolume; }
  float DuckLevel() const { return m_duck; }
  float FadeLevel() const { return m_fade; }
  int CurrentMood() const { return m_currentMood; }
  bool IsWindowMuted() const { return m_windowMuted; }
  bool IsMusicPaused() const { return m_musicPaused; }
  SoundInstance* MusicInstance() const { return m_music; }
  SoundPlayList* MusicPlayList() const { return m_playList.get(); }
  SoundData* Effect(int slot) const { return slot >= 0 && slot < kSoundEffectSlots ? m_effects[slot] : nullptr; }
  const std::vector<SoundInstance*>& OneShots() const { return m_oneShots; }
  bool IsMusicThreadRunning() const { return m_threadRunning; }

 private:
  static void MusicThread(void* self);
  static void OnOneShotFinished(SoundInstance* instance);
  static void OnTrackedFinished(SoundInstance* instance);
  void Track(SoundInstance* instance, SoundHandle* handle);
  float MusicLevel() const;
  void StopMood();
  void StartMood(int mood);
  int DesiredMood();

  ISoundApplication* m_application = nullptr;
  const char* m_cues[kMusicCueRows][kMusicCuesPerRow] = {};
  int m_cueCount[kMusicCueRows] = {};
  SoundData* m_effects[kSoundEffectSlots] = {};
  float m_effectsVolume = 0.5f;
  float m_musicVolume = 0.5f;
  float m_savedEffectsVolume = 0.5f;
  float m_savedMusicVolume = 0.5f;
  bool m_windowMuted = false;
  bool m_musicOff = false;
  float m_duck = 1.0f;
  int m_desiredMood = kMoodNone;
  int m_currentMood = kMoodNone;
  int m_previousMood = kMoodNone;
  bool m_musicPaused = false;
  SoundInstance* m_music = nullptr;
  SoundInstance* m_previousMusic = nullptr;
  std::unique_ptr<SoundPlayList> m_playList;
  std::vector<SoundData*> m_musicData; // single music cues loaded so far
  float m_moodChangeTime = 0.0f;
  bool m_effectsLoaded = false;
  xkM34 m_listener{};
  float m_fade = 1.0f;
  float m_fadeTarget = 1.0f;
  float m_fadeStep = 0.0f;

  std::recursive_mutex m_musicLock;
  std::atomic<bool> m_threadRunning{false};
  std::atomic<bool> m_threadStop{false};
  std::thread m_thread;
  std::vector<SoundInstance*> m_oneShots;
  std::mt19937 m_random{std::random_device{}()};
};

} // namespace XK
