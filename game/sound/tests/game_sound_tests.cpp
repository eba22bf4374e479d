/*
 * Tests the sound manager against a fake application whose volumes, tension, speech and window
 * state each test sets. The fixture writes a few small tones as game data, starts the manager on
 * them and then steps time by hand, so a change to the fake shows up in the manager after the next
 * frame or an explicit profile call. A separate content test needs no manager and compares the
 * effect slot table with the synthesiser's source lists.
 */
#include "game/sound/game_sound.h"
#include "game/sound/tests/fake_sound_application.h"

#include "engine/sound/sound_stream.h"
#include "engine/sound/tests/sound_fixture.h"
#include "platform/audio/audio.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace XK::Test {
namespace {

class GameSound : public SoundTest {
 protected:
  // The tones must exist before Initialise, which already loads the game-start effect. Slots whose
  // files are not written here stay empty, and the tests rely on that. The fixed seed makes the
  // music choice repeatable.
  void SetUp() override {
    SoundTest::SetUp();
    const std::string tone = MakeWav({}, Pcm16(Sine(220.0f, 22050, 0.2f)));
    WriteData("MUSIC/Tolm_MenuLoop_Mix01.WAV", tone);
    WriteData("DATA_CORE/DATA_ALL_PLATFORMS/SOUNDS/DEFAULT/Common/Game_Start1_1.WAV", tone);
    WriteData("DATA_CORE/DATA_ALL_PLATFORMS/SOUNDS/DEFAULT/Ingame_Effects/Cats/Cat_Draft_Troop9_4.WAV", tone);
    sound = std::make_unique<CSound>();
    sound->Initialise(&app);
    sound->SeedMusicChoice(3);
  }
  // The manager goes before the base fixture that was set up ahead of it.
  void TearDown() override {
    sound.reset();
    SoundTest::TearDown();
  }
  // One frame of the manager and the sound system.
  void Frame() {
    // The manager sets its volumes first, so the sound system's update already uses them. The step
    // equals the fake's GetFrameSeconds, keeping both clocks together.
    sound->UpdateMusicDucking();
    Advance(0.1f);
  }

  // Declared before the manager, which is given its address, so it outlives it.
  FakeApplication app;
  std::unique_ptr<CSound> sound;
};

TEST_F(GameSound, EffectSlotsLoadFromTheirFolders) {
  EXPECT_NE(sound->Effect(44), nullptr) << "the game-start effect loads at initialisation";
  sound->LoadInGameEffects();
  EXPECT_NE(sound->Effect(22), nullptr);
  EXPECT_EQ(sound->Effect(0), nullptr) << "a missing file leaves its slot empty";
  EXPECT_EQ(sound->PlayEffect(62), nullptr);
  EXPECT_EQ(sound->PlayEffect(0), nullptr);
  SoundHandle handle = nullptr;
  EXPECT_NE(sound->PlayEffectTracked(22, &handle), nullptr);
  EXPECT_EQ(sound->OneShots().size(), 1u);
  for (int i = 0; i < 4; ++i) {
    Frame();
  }
  EXPECT_EQ(handle, nullptr) << "the finished one-shot cleared its handle";
  EXPECT_TRUE(sound->OneShots().empty());
  EXPECT_TRUE(sound->IsMusicThreadRunning());
}

// With six winning segments, 10 to 15, 200 draws make it practically certain that each turns up.
// Without tension the choice is sequential: after entry 20 of 21 comes 0.
TEST_F(GameSound, WinningTensionPicksWinSegments) {
  std::vector<SoundData*> entries(21, nullptr);
  app.tension = 3;
  std::set<size_t> seen;
  for (int i = 0; i < 200; ++i) {
    const size_t next = sound->SelectNextTrack(0, entries);
    EXPECT_GE(next, 10u);
    EXPECT_LE(next, 15u);
    seen.insert(next);
  }
  EXPECT_EQ(seen.size(), 6u);
  app.tension = 0;
  EXPECT_EQ(sound->SelectNextTrack(20, entries), 0u) << "no game: the next entry, wrapping";
}

// A profile step is a tenth, so 5 gives 0.5 and a music volume of 0.5 * 0.6 * 0.71 = 0.213. The
// flag keeps the master volume from scaling the music a second time.
TEST_F(GameSound, MusicVolumeZeroStopsTheMusicAndRaisingItRestartsIt) {
  Frame();
  EXPECT_EQ(sound->CurrentMood(), kMoodFrontEnd);
  ASSERT_NE(sound->MusicInstance(), nullptr);
  EXPECT_TRUE(sound->MusicInstance()->flags & kSoundNoMasterVolume);
  EXPECT_NEAR(sound->MusicInstance()->volume, 0.5f * 0.6f * 0.71f, 1e-6);

  app.music = 0;
  EXPECT_TRUE(sound->ApplyProfileVolumes(0));
  EXPECT_FALSE(sound->ApplyProfileVolumes(1)) << "another controller than the main one";
  Frame();
  EXPECT_EQ(sound->CurrentMood(), kMoodNone);
  EXPECT_EQ(sound->MusicInstance(), nullptr);
  Frame();
  EXPECT_EQ(xk_Sound_InstanceCount(), 0);

  app.music = 7;
  sound->ApplyProfileVolumes(0);
  Frame();
  EXPECT_EQ(sound->CurrentMood(), kMoodFrontEnd);
  ASSERT_NE(sound->MusicInstance(), nullptr);
  EXPECT_NEAR(sound->MusicInstance()->volume, 0.7f * 0.6f * 0.71f, 1e-6);
}

// Speech drops the level to 0.4 at once. Recovery adds 0.2 per 0.1 s frame: 0.6, 0.8, then 1.0.
TEST_F(GameSound, DuckingRecoversOverThreeTenthsOfASecond) {
  app.talking = true;
  Frame();
  EXPECT_FLOAT_EQ(sound->DuckLevel(), 0.4f);
  EXPECT_NEAR(xk_Sound_GetMasterVolume(), 0.5f * 0.4f * 0.71f, 1e-6);
  app.talking = false;
  Frame();
  Frame();
  EXPECT_NEAR(sound->DuckLevel(), 0.8f, 1e-6);
  Frame();
  EXPECT_FLOAT_EQ(sound->DuckLevel(), 1.0f);
  EXPECT_NEAR(xk_Sound_GetMasterVolume(), 0.5f * 0.71f, 1e-6);
}

TEST_F(GameSound, InactiveWindowMutesAndRestores) {
  app.active = false;
  Frame();
  EXPECT_TRUE(sound->IsWindowMuted());
  EXPECT_EQ(sound->EffectsVolume(), 0.0f);
  EXPECT_EQ(xk_Sound_GetMasterVolume(), 0.0f);
  EXPECT_EQ(sound->CurrentMood(), kMoodFrontEnd) << "muting is not a music volume of 0";
  app.effects = 8;
  sound->ApplyProfileVolumes(0);
  EXPECT_EQ(sound->EffectsVolume(), 0.0f) << "profile changes go to the saved copies";
  app.active = true;
  Frame();
  EXPECT_FLOAT_EQ(sound->EffectsVolume(), 0.8f);
  EXPECT_NEAR(xk_Sound_GetMasterVolume(), 0.8f * 0.71f, 1e-6);
}

// The quiet sound starts first, so only the sort by weight, not the starting order, can leave it
// without a voice. Advancing by zero assigns voices without letting a sound finish, and the
// waiting one still counts as playing.
TEST_F(GameSound, SixtyFiveOneShotsWithTheGameSortLeaveTheQuietestWaiting) {
  SoundData* data = sound->Effect(44);
  ASSERT_NE(data, nullptr);
  SoundInstance* quiet = xk_Sound_PlayWith(data, 0.05f, 1.0f);
  for (int i = 0; i < 64; ++i) {
    xk_Sound_PlayWith(data, 0.5f + 0.001f * float(i), 1.0f);
  }
  Advance(0.0f);
  EXPECT_EQ(xk_Sound_GetVoiceGroup(0)->freeCount, 0) << "64 voices busy";
  EXPECT_EQ(quiet->voice, nullptr) << "the quietest waits";
  EXPECT_EQ(quiet->state, kSoundPlaying);
}

TEST_F(GameSound, SortPutsTopPriorityFirstThenWeight) {
  SoundInstance quiet, loud, top, far;
  quiet.volume = 0.2f;
  loud.volume = 0.9f;
  top.volume = 0.01f;
  top.flags = kSoundTopPriority;
  xkV3 distant{0.0f, 0.0f, 10.0f};
  far.volume = 1.0f;
  far.flags = kSoundPositional;
  // The instance keeps only a pointer, so the position must live until the sort is done.
  far.positionPtr = &distant; // weight 1 / 100
  SoundInstance* list[] = {&quiet, &far, &loud, &top};
  CSound::SortSounds(4, 256, list);
  EXPECT_EQ(list[0], &top);
  EXPECT_EQ(list[1], &loud);
  EXPECT_EQ(list[2], &quiet);
  EXPECT_EQ(list[3], &far);
}

} // namespace
} // namespace XK::Test

namespace XK::Test {
namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadSource(const char* name) {
  std::ifstream in(std::string(XK_SOUND_SOURCES) + "/" + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The content's synthesiser sources name every effect and every music cue the manager plays.
TEST(GameSoundContent, SourcesCoverEveryEffectAndCue) {
  const std::string effects = ReadSource("effects.txt");
  const std::string music = ReadSource("music.txt");
  ASSERT_FALSE(effects.empty());
  for (int slot = 0; slot < kSoundEffectSlots; ++slot) {
    const EffectSlotName& e = xk_GameSound_EffectSlot(slot);
    if (!e.name || std::string(e.name).back() == ' ') {
      continue; // the empty slot, and the name with a trailing space no file can carry
    }
    // The newline before and the space after make the search match a whole first word of a line,
    // so a name ending in 1 is not satisfied by one ending in 10.
    std::string path = std::string(e.folder) + "/" + e.name + " ";
    std::replace(path.begin(), path.end(), '\\', '/');
    EXPECT_NE(effects.find("\n" + path), std::string::npos) << path;
  }
  for (const char* cue : {"Tolm_MenuLoop_Mix01", "Tolm_NormalLoop_Segment10", "Tolm_WinLoop_Segment06",
                          "Tolm_LoseLoop_Segment05"}) {
    EXPECT_NE(music.find(std::string("\n") + cue + " "), std::string::npos) << cue;
  }
}

} // namespace
} // namespace XK::Test
