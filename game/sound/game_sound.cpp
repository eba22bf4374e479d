/*
 * Plays the game's effects and picks its music on top of the xk_Sound functions. Initialise comes
 * first: it registers the listener and sort callback, fills the cue table and starts the music
 * thread. UpdateMusicDucking, stepped by the frame time, moves the duck level and calls Update,
 * which mutes or restores the volumes, asks DesiredMood what should play and, on a change, runs
 * StopMood and then StartMood. One-shot instances sit in m_oneShots until they finish or are
 * released, and the static callbacks reach that list through g_instance. m_musicLock keeps the
 * thread's stream update apart from starting and stopping music.
 */
#include "game/sound/game_sound.h"

#include "engine/foundation/system/thread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace XK {

namespace {

// Set by the constructor, so the latest CSound made is the one the static callbacks use.
CSound* g_instance = nullptr;

constexpr const char* kEffectsFolder = "DATA_CORE\\DATA_ALL_PLATFORMS\\SOUNDS\\DEFAULT";
constexpr float kMixLevel = 0.71f;
constexpr float kMusicLevel = 0.6f;
constexpr float kDuckedLevel = 0.4f;
constexpr uint32_t kMusicFlags = kSoundNoMasterVolume;
// Two steps of the system's scale below normal (the engine's scale is 2184 a step).
constexpr int16_t kMusicThreadPriority = -2 * 2184;

constexpr const char* kCommon = "Ingame_Effects\\Common";
// The position in this table is the slot number callers pass, so entries cannot be reordered or
// removed. The null entry at 62 holds its place to keep the later numbers right.
const EffectSlotName kEffectSlots[kSoundEffectSlots] = {
  {kCommon, "Choose_Territory1_2"}, {kCommon, "Enemy_Select_Territory1_1"},
  {kCommon, "Player_Select_Territory1_1"}, {kCommon, "Populate_Territory1_1"}, {kCommon, "Zoom_In1_1"},
  {kCommon, "Zoom_Out1_1"}, {kCommon, "Launch_Attack1_2"}, {kCommon, "Confirm_Action1_1"},
  {kCommon, "Browse_Attack_Territory1_1"}, {kCommon, "In_Game_Select1_1"}, {kCommon, "In_Game_Cancel1_1"},
  {kCommon, "Trade_Counting1_2"},
  {"Ingame_Effects\\Military", "Military_Draft_Troop1_1"}, {"Ingame_Effects\\Military", "Military_Draft_Troop2_1"},
  {"Ingame_Effects\\Cats", "Cat_Draft_Troop1_4"}, {"Ingame_Effects\\Cats", "Cat_Draft_Troop2_4"},
  {"Ingame_Effects\\Cats", "Cat_Draft_Troop3_4"}, {"Ingame_Effects\\Cats", "Cat_Draft_Troop4_4"},
  {"Ingame_Effects\\Cats", "Cat_Draft_Troop5_4"}, {"Ingame_Effects\\Cats", "Cat_Draft_Troop6_4"},
  {"Ingame_Effects\\Cats", "Cat_Draft_Troop7_4"}, {"Ingame_Effects\\Cats", "Cat_Draft_Troop8_4"},
  {"Ingame_Effects\\Cats", "Cat_Draft_Troop9_4"},
  {"Ingame_Effects\\Robots", "Robot_Draft_Troop1_3"}, {"Ingame_Effects\\Robots", "Robot_Draft_Troop2_3"},
  {"Ingame_Effects\\Zombies", "Zombie_Draft_Troop1_1"}, {"Ingame_Effects\\Zombies", "Zombie_Draft_Troop2_1"},
  {"Ingame_Effects\\Yetis", "Yeti_Draft_Troop1_2"}, {"Ingame_Effects\\Yetis", "Yeti_Draft_Troop2_2"},
  {"Common", "Troop_Manouevre1_2"}, {"Common", "Ocean_Ambience1_1"}, {"Common", "Wind_Ambience1_1"},
  {"Common", "Wind_Gust1_1"}, {"Common", "Wind_Gust2_1"}, {"Common", "Wind_Gust3_1"}, {"Common", "Seagulls1_1"},
  {"Common", "Seagulls2_1"}, {"Common", "Seagulls3_1"}, {"Common", "Territory_Takeover1_1"},
  {"Common", "Territory_Takeover2_1"}, {"Common", "Territory_Takeover3_1"}, {"Common", "Territory_Takeover4_1"},
  {"Common", "Invade_Reward1_2"}, {"Common", "Invade_Big_Reward1_2"},
  {"Common", "Game_Start1_1"},
  {"Common", "Game_Win_Loop1_1"}, {"Common", "Volcano_Erupt1_2"}, {"Common", "Volcano_Not_Erupt1_1"},
  {"Common", "Dam_Flood1_2"}, {"Common", "Map_Explosion1_1"}, {"Common", "Map_Explosion2_1"},
  {"Common", "Map_Explosion3_1"}, {"Common", "Map_Explosion4_1"}, {"Common", "Map_Explosion5_1"},
  {"Common", "Map_Explosion6_1"}, {"Common", "Missile_Move1_2"}, {"Common", "Missile_Launch1_2"},
  {"Common", "In_Game_Select1_1 "}, {"Common", "Airplane1_1"}, {"Common", "Airstrip1_1"},
  {"Common", "Solar_Ray1_1"}, {"Common", "Mine1_1"},
  {nullptr, nullptr},
  {"Common", "Crypt_Activated1_1"}, {"Common", "Crypt_Lightning1_1"}, {"Common", "Crypt_Freeze_Territory1_1"},
  {"Common", "Temple_Convert_Territory1_1"}, {"Common", "Map_Flash1_1"},
};
// Index of Game_Start1_1 in kEffectSlots; it has to move with the table.
constexpr int kGameStartSlot = 44;

// SelectNextTrack picks by index from this order: 0 to 9 normal, 10 to 15 win, 16 to 20 lose.
// Adding or moving a segment means changing those ranges too.
const char* const kInGameCues[] = {
  "Tolm_NormalLoop_Segment01", "Tolm_NormalLoop_Segment02", "Tolm_NormalLoop_Segment03",
  "Tolm_NormalLoop_Segment04", "Tolm_NormalLoop_Segment05", "Tolm_NormalLoop_Segment06",
  "Tolm_NormalLoop_Segment07", "Tolm_NormalLoop_Segment08", "Tolm_NormalLoop_Segment09",
  "Tolm_NormalLoop_Segment10", "Tolm_WinLoop_Segment01",    "Tolm_WinLoop_Segment02",
  "Tolm_WinLoop_Segment03",    "Tolm_WinLoop_Segment04",    "Tolm_WinLoop_Segment05",
  "Tolm_WinLoop_Segment06",    "Tolm_LoseLoop_Segment01",   "Tolm_LoseLoop_Segment02",
  "Tolm_LoseLoop_Segment03",   "Tolm_LoseLoop_Segment04",   "Tolm_LoseLoop_Segment05",
};

std::string MusicPath(const char* cue) {
  return std::string("MUSIC\\") + cue;
}

// The weight of an instance in the voice sort: its volume, over its squared distance to the
// listener when it is positional.
float Weight(const SoundInstance* instance, const xkV3& listener) {
  if (!(instance->flags & kSoundPositional) || !instance->positionPtr) {
    return instance->volume;
  }
  const xkV3& p = *instance->positionPtr;
  // Squared distance is enough for ordering and saves a square root. Volume 0.8 at distance 2
  // weighs 0.8 / 4 = 0.2.
  const float d2 = (p.x - listener.x) * (p.x - listener.x) + (p.y - listener.y) * (p.y - listener.y) +
                   (p.z - listener.z) * (p.z - listener.z);
  // The floor keeps a sound placed exactly at the listener from dividing by zero; it just gets a
  // very large weight.
  return instance->volume / std::max(d2, 1e-6f);
}

} // namespace

// A slot out of range gives a static entry with null names, so the returned reference stays valid
// and callers test the name.
const EffectSlotName& xk_GameSound_EffectSlot(int slot) {
  static const EffectSlotName none{nullptr, nullptr};
  return slot >= 0 && slot < kSoundEffectSlots ? kEffectSlots[slot] : none;
}

CSound::CSound() {
  g_instance = this;
  // The listener starts with an identity rotation at the origin.
  m_listener.m[0][0] = m_listener.m[1][1] = m_listener.m[2][2] = 1.0f;
}

// The thread is joined first so that no stream update runs during the teardown. Instances are
// stopped and the play list is dropped before the sound data is released.
CSound::~CSound() {
  StopMusicThread();
  ReleaseAllOneShots();
  if (m_playList) {
    m_playList->Stop();
  }
  if (m_music) {
    xk_SoundInstance_Stop(m_music);
  }
  m_playList.reset();
  xk_Sound_Update();
  ReleaseEffects();
  for (SoundData* data : m_musicData) {
    xk_SoundData_Release(data);
  }
  xk_Sound_SetSortCallback(nullptr);
  // A newer CSound may have taken the pointer, in which case it is left alone.
  if (g_instance == this) {
    g_instance = nullptr;
  }
}

CSound* CSound::Instance() {
  return g_instance;
}

void CSound::Initialise(ISoundApplication* application) {
  m_application = application;
  xk_Sound_SetDefaultAttenuation(0);
  xk_Sound_SetSortCallback(&CSound::SortSounds);
  // The sound system is given pointers into this object, not a value to keep up to date.
  xk_Sound_AddListener(&m_listener, &m_listener.t);
  m_effects[kGameStartSlot] = LoadEffect(kEffectSlots[kGameStartSlot].name);
  m_effectsVolume = m_musicVolume = 0.5f;
  m_savedEffectsVolume = m_savedMusicVolume = 0.5f;
  m_duck = 1.0f;
  m_fade = m_fadeTarget = 1.0f;
  m_fadeStep = 0.0f;
  m_cues[kMoodFrontEnd][0] = "Tolm_MenuLoop_Mix01";
  m_cueCount[kMoodFrontEnd] = 1;
  for (int i = 0; i < int(std::size(kInGameCues)); ++i) {
    m_cues[kMoodInGame][i] = kInGameCues[i];
  }
  m_cueCount[kMoodInGame] = int(std::size(kInGameCues));
  m_desiredMood = m_currentMood = m_previousMood = kMoodNone;
  m_windowMuted = false;
  m_musicOff = false;
  m_threadStop = false;
  // Running from the moment it is started, not from when the scheduler first gives it a turn.
  m_threadRunning = true;
  xk_Thread_Start(this, &CSound::MusicThread, 0, &m_thread, kMusicThreadPriority);
  // With no thread to join, MusicThread will not run to clear the flag, so it is cleared here.
  if (!m_thread.joinable()) {
    m_threadRunning = false;
  }
  ApplyVolumes();
}

void CSound::MusicThread(void* self) {
  auto* sound = static_cast<CSound*>(self);
  while (!sound->m_threadStop) {
    // The sleep comes before the lock is taken, so the main thread can start and stop music
    // meanwhile. A stop request can wait about 100 ms to be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(sound->m_musicLock);
    xk_Sound_UpdateStreams();
  }
  sound->m_threadRunning = false;
}

void CSound::StopMusicThread() {
  m_threadStop = true;
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

// Returns null without a sound system or a name. The slot is found by comparing name pointers, not
// text, so pass the pointer from kEffectSlots to be sure of getting the slot's folder; a name with
// no match is looked up directly under kEffectsFolder.
SoundData* CSound::LoadEffect(const char* name) {
  if (!xk_Sound_IsInitialised() || !name) {
    return nullptr;
  }
  const int slot = int(std::find_if(std::begin(kEffectSlots), std::end(kEffectSlots),
                                    [name](const EffectSlotName& e) { return e.name == name; }) -
                       std::begin(kEffectSlots));
  const char* folder = slot < kSoundEffectSlots ? kEffectSlots[slot].folder : nullptr;
  const std::string path = std::string(kEffectsFolder) + "\\" + (folder ? std::string(folder) + "\\" : "") + name;
  return xk_Sound_Load(path.c_str(), nullptr, false);
}

// The flag makes later calls return at once, so an effect that failed to load is not tried again
// until ReleaseEffects clears it. The game start slot is skipped because Initialise loads it.
void CSound::LoadInGameEffects() {
  if (m_effectsLoaded) {
    return;
  }
  m_effectsLoaded = true;
  for (int slot = 0; slot < kSoundEffectSlots; ++slot) {
    if (slot != kGameStartSlot && kEffectSlots[slot].name && !m_effects[slot]) {
      m_effects[slot] = LoadEffect(kEffectSlots[slot].name);
    }
  }
}

void CSound::ReleaseEffects() {
  for (SoundData*& data : m_effects) {
    xk_SoundData_Release(data);
    data = nullptr;
  }
  m_effectsLoaded = false;
}

// The instance is not added to m_oneShots, so PauseEffects and ReleaseAllOneShots do not reach it.
SoundInstance* CSound::PlayEffect(int slot) {
  return xk_Sound_PlayOnce(Effect(slot));
}

SoundInstance* CSound::PlayEffectOneShot(int slot) {
  return PlayOneShot(Effect(slot));
}

// Both a one-shot and tracked: the instance is paused with the others, and the handle is cleared
// when it finishes. If nothing plays, the handle keeps its old value.
SoundInstance* CSound::PlayEffectTracked(int slot, SoundHandle* handle) {
  SoundInstance* instance = xk_Sound_PlayOnce(Effect(slot));
  if (instance) {
    AddOneShot(instance, handle);
    *handle = instance;
  }
  return instance;
}

SoundInstance* CSound::PlayEffectIntoHandle(int slot, SoundHandle* handle) {
  return PlayIntoHandle(Effect(slot), handle);
}

SoundInstance* CSound::PlayOneShot(SoundData* data) {
  SoundInstance* instance = xk_Sound_PlayOnce(data);
  if (instance) {
    AddOneShot(instance);
  }
  return instance;
}

SoundInstance* CSound::PlayOneShotWithParams(SoundData* data, const xkV3* position) {
  SoundInstance* instance = xk_Sound_PlayAt(data, position);
  if (instance) {
    AddOneShot(instance);
  }
  return instance;
}

// Follows the instance through the handle alone, without listing it as a one-shot. The handle must
// outlive the sound, because the finished callback writes to it.
SoundInstance* CSound::PlayIntoHandle(SoundData* data, SoundHandle* handle) {
  SoundInstance* instance = xk_Sound_PlayOnce(data);
  if (instance) {
    Track(instance, handle);
  }
  return instance;
}

SoundInstance* CSound::PlayLooping(SoundData* data, SoundHandle* out) {
  SoundInstance* instance = xk_Sound_PlayOnce(data);
  if (instance) {
    xk_SoundInstance_SetFlags(instance, kSoundLoop);
    Track(instance, out);
  }
  return instance;
}

void CSound::Track(SoundInstance* instance, SoundHandle* handle) {
  // A one-shot keeps its own callback, since replacing it would leave the finished instance in
  // m_oneShots.
  if (instance->finished != &CSound::OnOneShotFinished) {
    xk_SoundInstance_SetFinishedCallback(instance, &CSound::OnTrackedFinished, handle);
  }
  *handle = instance;
}

void CSound::OnTrackedFinished(SoundInstance* instance) {
  auto* handle = static_cast<SoundHandle*>(instance->userData);
  // The handle may have been reused for a newer sound, so it is cleared only if it still refers to
  // this one.
  if (handle && *handle == instance) {
    *handle = nullptr;
  }
}

// Does nothing on an empty handle. The callback is removed before the stop, so its work, leaving
// m_oneShots and clearing the handle, is done here by hand.
void CSound::StopAndRelease(SoundHandle* handle) {
  SoundInstance* instance = *handle;
  if (!instance) {
    return;
  }
  xk_SoundInstance_SetFinishedCallback(instance, nullptr, nullptr);
  std::erase(m_oneShots, instance);
  xk_SoundInstance_Stop(instance);
  xk_SoundInstance_MarkForRelease(instance);
  *handle = nullptr;
}

void CSound::AddOneShot(SoundInstance* instance, SoundHandle* handle) {
  xk_SoundInstance_SetFinishedCallback(instance, &CSound::OnOneShotFinished, handle);
  m_oneShots.push_back(instance);
}

// Clears the handle first, if one was given, then drops the instance from the list.
void CSound::OnOneShotFinished(SoundInstance* instance) {
  OnTrackedFinished(instance);
  if (g_instance) {
    std::erase(g_instance->m_oneShots, instance);
  }
}

void CSound::PauseEffects(bool pause) {
  for (SoundInstance* instance : m_oneShots) {
    if (pause) {
      xk_SoundInstance_Pause(instance);
    } else {
      xk_SoundInstance_Resume(instance);
    }
  }
}

void CSound::ReleaseAllOneShots() {
  // The list is moved out before the loop because OnOneShotFinished erases from m_oneShots, which
  // would upset a loop running over it.
  const std::vector<SoundInstance*> shots = std::move(m_oneShots);
  m_oneShots.clear();
  for (SoundInstance* instance : shots) {
    xk_SoundInstance_MarkForRelease(instance);
  }
  xk_Sound_Update();
}

// Music carries its own mix level and ducking instead of relying on the master volume. At the
// default volume 0.5, unducked, it is 0.5 * 1 * 0.6 * 0.71 = 0.213.
float CSound::MusicLevel() const {
  return m_musicVolume * m_duck * kMusicLevel * kMixLevel;
}

// Stops the play list, then loops a single cue. Returns what the sound system gave, which can be
// null.
SoundInstance* CSound::PlayMusic(const char* cue) {
  std::lock_guard lock(m_musicLock);
  if (m_playList) {
    m_playList->Stop();
  }
  SoundData* data = xk_Sound_Load(MusicPath(cue).c_str(), nullptr, true);
  // Each load takes a reference, so replaying a cue gives the extra one back. The destructor then
  // releases each cue once.
  if (std::find(m_musicData.begin(), m_musicData.end(), data) != m_musicData.end()) {
    xk_SoundData_Release(data); // one reference a cue is kept
  } else if (data) {
    m_musicData.push_back(data);
  }
  SoundInstance* instance = xk_Sound_PlayOnce(data);
  if (instance) {
    xk_SoundInstance_SetVolumeRecorded(instance, MusicLevel());
    xk_SoundInstance_SetFlags(instance, kSoundLoop | kMusicFlags);
  }
  return instance;
}

// The list is built on the first call; later calls just move it to its next segment. It returns
// null because the play list holds the instances, which leaves m_music for the single cue.
SoundInstance* CSound::StartPlayList() {
  std::lock_guard lock(m_musicLock);
  if (!m_playList) {
    m_playList = std::make_unique<SoundPlayList>();
    for (int i = 0; i < m_cueCount[kMoodInGame]; ++i) {
      m_playList->Add(MusicPath(m_cues[kMoodInGame][i]).c_str());
    }
    m_playList->SetController(this);
    m_playList->SetVolume(MusicLevel() * m_fade);
    m_playList->SetEntryFlags(kMusicFlags);
  }
  m_playList->PlayNext();
  return nullptr;
}

// A null instance means the play list.
void CSound::StopMusic(SoundInstance* instance) {
  std::lock_guard lock(m_musicLock);
  if (instance) {
    xk_SoundInstance_Stop(instance);
  } else if (m_playList) {
    m_playList->Stop();
  }
}

void CSound::FadeMusicVolume(float target, float seconds) {
  m_fadeTarget = target;
  // The step is a rate per second that DesiredMood multiplies by the frame time. From 1 to 0 in 2
  // seconds it is -0.5, so a 0.1 second frame moves the fade by -0.05.
  m_fadeStep = seconds > 0.0f ? (target - m_fade) / seconds : target - m_fade;
}

void CSound::ApplyVolumes() {
  xk_Sound_SetMasterVolume(m_effectsVolume * m_duck * kMixLevel);
  if (m_playList) {
    m_playList->SetVolume(MusicLevel() * m_fade);
  } else if (m_currentMood != kMoodNone && m_music) {
    xk_SoundInstance_SetVolumeRecorded(m_music, MusicLevel());
  }
}

// Once a main controller is set, calls for another controller change nothing and return false.
// Before that, any controller is accepted.
bool CSound::ApplyProfileVolumes(int controller) {
  const int main = m_application ? m_application->GetMainController() : -1;
  if (main != -1 && controller != main) {
    return false;
  }
  int effects = 0;
  int music = 0;
  if (m_application && m_application->GetProfileVolumes(&effects, &music)) {
    // Profile levels run from 0 to 10, so 7 becomes 0.7.
    m_savedEffectsVolume = float(effects) / 10.0f;
    m_savedMusicVolume = float(music) / 10.0f;
    // While the window is muted only the saved levels change; Update puts them in force when the
    // window is active again.
    if (!m_windowMuted) {
      m_effectsVolume = m_savedEffectsVolume;
      m_musicVolume = m_savedMusicVolume;
    }
  }
  ApplyVolumes();
  return true;
}

// Ducking drops at once to 0.4 when someone talks and climbs back at 2.0 a second, so full level
// returns after 0.3 seconds.
void CSound::UpdateMusicDucking() {
  if (m_application && m_application->IsAnyoneTalking()) {
    if (m_duck != kDuckedLevel) {
      m_duck = kDuckedLevel;
      ApplyVolumes();
    }
  } else if (m_duck < 1.0f) {
    const float frame = m_application ? m_application->GetFrameSeconds() : 0.0f;
    m_duck = std::min(1.0f, m_duck + 2.0f * frame);
    ApplyVolumes();
  }
  Update();
}

// More than a query: in game it also advances the fade and pauses or resumes the music, so an
// extra call in a frame would speed up the fade.
int CSound::DesiredMood() {
  // Zero volume normally means no music, but not when the window mute caused it; otherwise losing
  // focus would stop the music and restart it.
  if ((m_musicVolume == 0.0f && !m_windowMuted) || m_musicOff) {
    return kMoodNone;
  }
  switch (m_application ? m_application->GetScreenMode() : 0) {
    case kScreenFrontEnd:
      return kMoodFrontEnd;
    case kScreenInGame: {
      // Fully faded out with no fade in pending: the music is paused once, and the last wanted
      // mood is returned so that Update sees no change and does not stop it.
      if (m_fade < 0.0001f && m_fadeTarget < 0.0001f) {
        if (!m_musicPaused) {
          m_musicPaused = true;
          xk_SoundInstance_Pause(m_music);
          if (m_playList) {
            m_playList->Pause();
          }
        }
        return m_desiredMood;
      }
      const float step = m_fadeStep * (m_application ? m_application->GetFrameSeconds() : 0.0f);
      // Lands on the target when less than one step is left, so it cannot overshoot: 0.03 from the
      // target with a step of 0.05 goes straight there.
      m_fade = std::fabs(m_fadeTarget - m_fade) < std::fabs(step) || step == 0.0f ? m_fadeTarget : m_fade + step;
      ApplyVolumes();
      if (m_musicPaused) {
        m_musicPaused = false;
        xk_SoundInstance_Resume(m_music);
        if (m_playList) {
          // The play list comes back with a new segment instead of the one that was paused.
          m_playList->PlayNext();
        }
      }
      return kMoodInGame;
    }
    case kScreenPaused:
      return kMoodInGame;
    default:
      return kMoodNone;
  }
}

// Must run before m_currentMood changes, since it records that value as the previous mood.
void CSound::StopMood() {
  m_previousMood = m_currentMood;
  m_previousMusic = m_music;
  m_moodChangeTime = xk_Sound_Now();
  if (m_music) {
    StopMusic(m_music);
    m_music = nullptr;
  } else if (m_playList) {
    StopMusic(nullptr);
  }
}

void CSound::StartMood(int mood) {
  // Silence, a mood outside the table and a row without cues all start nothing.
  if (mood <= kMoodNone || mood >= kMusicCueRows || m_cueCount[mood] == 0) {
    return;
  }
  // The music is read from the signed archive like the rest of the data (the sound system keeps
  // an archive's sound in memory, so the music thread never reads the archive).
  if (mood == kMoodFrontEnd) {
    std::uniform_int_distribution<int> pick(0, m_cueCount[mood] - 1);
    m_music = PlayMusic(m_cues[mood][pick(m_random)]);
  } else {
    StartPlayList();
  }
}

void CSound::Update() {
  if (m_application) {
    const bool active = m_application->IsWindowActive();
    // The flag lets the levels be saved just once per loss of focus; saving again would overwrite
    // them with the zeros set here.
    if (!active && !m_windowMuted) {
      m_savedEffectsVolume = m_effectsVolume;
      m_savedMusicVolume = m_musicVolume;
      m_effectsVolume = m_musicVolume = 0.0f;
      m_windowMuted = true;
      ApplyVolumes();
    } else if (active && m_windowMuted) {
      m_effectsVolume = m_savedEffectsVolume;
      m_musicVolume = m_savedMusicVolume;
      m_windowMuted = false;
      ApplyVolumes();
    }
  }
  m_desiredMood = DesiredMood();
  if (m_desiredMood != m_currentMood) {
    // Cleared so the new mood starts unpaused; left set, the next in-game update would skip to
    // another segment.
    m_musicPaused = false;
    StopMood();
    m_currentMood = m_desiredMood;
    StartMood(m_currentMood);
  }
}

void CSound::SortSounds(int count, int, SoundInstance** instances) {
  // Loudest weight first. The stable sort keeps the given order among equals, so voices do not
  // swap places without cause.
  std::stable_sort(instances, instances + count, &CSound::CompareSoundPriority);
}

// Top priority sounds come before all others and rank equal among themselves, which keeps this a
// strict ordering as the sort requires.
bool CSound::CompareSoundPriority(const SoundInstance* a, const SoundInstance* b) {
  if (a->flags & kSoundTopPriority) {
    return !(b->flags & kSoundTopPriority);
  }
  if (b->flags & kSoundTopPriority) {
    return false;
  }
  const xkV3 listener = g_instance ? g_instance->m_listener.t : xkV3{0.0f, 0.0f, 0.0f};
  return Weight(a, listener) > Weight(b, listener);
}

// The play list asks its controller for each next segment.
size_t CSound::SelectNext(size_t position, const std::vector<SoundData*>& entries) { return SelectNextTrack(position, entries); }

// Tension 1 to 3 picks at random within a range of kInGameCues, and the same segment may come up
// twice running. The ranges are fixed and not checked against entries, so the list must hold all
// 21 segments in order.
size_t CSound::SelectNextTrack(size_t position, const std::vector<SoundData*>& entries) {
  const auto pick = [this](size_t first, size_t last) {
    return std::uniform_int_distribution<size_t>(first, last)(m_random);
  };
  switch (m_application ? m_application->GetTensionLevel() : 0) {
    case 1:
      return pick(16, 20);
    case 2:
      return pick(0, 9);
    case 3:
      return pick(10, 15);
    default:
      // Without a tension level the list plays in order and wraps: after position 20 of 21 comes
      // 0.
      return position + 1 >= entries.size() ? 0 : position + 1;
  }
}

} // namespace XK
