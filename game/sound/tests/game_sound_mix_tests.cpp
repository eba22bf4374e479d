// The in-game mix at full volume, heard on the mixer's output (the null device mixes offline):
// the effects the content build staged, over the board's ambience and under the in-game music.
#include "game/sound/game_sound.h"
#include "game/sound/tests/fake_sound_application.h"

#include "engine/sound/tests/sound_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#ifndef XK_CONTENT_STAGE
#error "XK_CONTENT_STAGE names the staged content"
#endif

namespace XK::Test {
namespace {

// The board's two ambience loops and the effects its two channels play now and then.
constexpr int kAmbienceLoops[2] = {30, 31};
constexpr int kFirstAmbience = 30;
constexpr int kLastAmbience = 37;
// The dice throws, as the board plays them: up to four of the attacker's from the left, the
// defender's (up to three) from the right half a second later.
constexpr int kDiceRecordings = 12;
constexpr xkV3 kAttackerDice{-1.0f, 0.0f, 0.2f};
constexpr xkV3 kDefenderDice{1.0f, 0.0f, 0.2f};

constexpr float kFrame = 0.05f;
constexpr int kRate = 48000;

// What a stretch of output measures: its peak over both channels, its level over the whole
// stretch and its loudest 100 ms (root mean square over both channels).
struct Level {
  float peak = 0.0f;
  double mean = 0.0, loudest = 0.0;
};

double Rms(const std::vector<float>& out, size_t from, size_t count) {
  double sum = 0.0;
  for (size_t i = from; i < from + count; ++i) sum += double(out[i]) * out[i];
  return std::sqrt(sum / double(count));
}

Level Measure(const std::vector<float>& out) {
  Level level;
  for (float v : out) level.peak = std::max(level.peak, std::fabs(v));
  level.mean = Rms(out, 0, out.size());
  const size_t window = 2 * kRate / 10;
  for (size_t at = 0; at + window <= out.size(); at += window / 4) level.loudest = std::max(level.loudest, Rms(out, at, window));
  return level;
}

double Decibels(double level, double reference) { return 20.0 * std::log10(level / reference); }

class GameSoundMix : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    const std::filesystem::path stage = std::filesystem::path(XK_CONTENT_STAGE) / "DATA_CORE";
    std::filesystem::create_directories(dir.Path() / "Data");
    std::filesystem::create_directory_symlink(stage, dir.Path() / "Data" / "DATA_CORE");
    std::filesystem::create_directory_symlink(stage / "DATA_ALL_PLATFORMS" / "MUSIC", dir.Path() / "Data" / "MUSIC");
    app.screen = kScreenInGame;
    app.tension = 2;
    sound = std::make_unique<CSound>();
    sound->Initialise(&app);
    // The streams are fed frame by frame here, in step with the offline mix.
    sound->StopMusicThread();
    sound->SeedMusicChoice(7);
    sound->LoadInGameEffects();
    for (int r = 0; r < kDiceRecordings; ++r) {
      dice[r] = sound->LoadEffect(("Ingame_Effects\\Common\\Generic_Dice" + std::to_string(r + 1) + "_1").c_str());
      ASSERT_NE(dice[r], nullptr) << r + 1;
    }
  }
  void TearDown() override {
    StopAmbience();
    for (SoundData* data : dice) xk_SoundData_Release(data);
    sound.reset();
    SoundTest::TearDown();
  }

  // A player in a game at full effects volume, and full music volume when asked (else none).
  void Volumes(bool withMusic) {
    app.effects = 10;
    app.music = withMusic ? 10 : 0;
    sound->ApplyProfileVolumes(0);
  }
  // The mixer's output over `seconds`, a frame of the manager and the sound system at a time.
  std::vector<float> Play(float seconds) {
    std::vector<float> out;
    for (int frame = 0; frame < int(seconds / kFrame + 0.5f); ++frame) {
      sound->UpdateMusicDucking();
      xk_Sound_UpdateStreams();
      Advance(kFrame);
      const std::vector<float> mixed = Render(kFrame);
      out.insert(out.end(), mixed.begin(), mixed.end());
    }
    return out;
  }
  void StartAmbience() {
    for (int i = 0; i < 2; ++i) ASSERT_NE(sound->PlayLooping(sound->Effect(kAmbienceLoops[i]), &loops[i]), nullptr);
  }
  void StopAmbience() {
    for (SoundHandle& loop : loops) sound->StopAndRelease(&loop);
  }
  // A dice roll as the board throws it, the attacker's dice from the recording `first` on.
  std::vector<float> ThrowDice(int first, int attackers, int defenders) {
    for (int k = 0; k < attackers; ++k) sound->PlayOneShotWithParams(dice[(first + k) % kDiceRecordings], &kAttackerDice);
    std::vector<float> out = Play(0.5f);
    for (int k = 0; k < defenders; ++k)
      sound->PlayOneShotWithParams(dice[(first + attackers + k) % kDiceRecordings], &kDefenderDice);
    const std::vector<float> rest = Play(1.5f);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  }

  FakeApplication app;
  std::unique_ptr<CSound> sound;
  SoundHandle loops[2] = {};
  SoundData* dice[kDiceRecordings] = {};
};

// Every effect of a game stands clearly above the board's ambience: the two loops through two of
// their swells, a gust and a gull call over them. Each effect's loudest 100 ms is at least 10 dB
// above the ambience's level and 4 dB above the ambience's own loudest 100 ms, a lone die's throw
// as well as every slot's effect. With the ambience as loud as the effects, they stood -2 to +7
// dB above its level and all under its loudest, a lone die 3 to 6 dB under its level.
TEST_F(GameSoundMix, EveryEffectStandsClearlyAboveTheBoardsAmbience) {
  Volumes(false);
  StartAmbience();
  Play(1.0f);
  sound->PlayEffect(32);
  std::vector<float> bed = Play(4.0f);
  sound->PlayEffect(36);
  const std::vector<float> more = Play(4.0f);
  bed.insert(bed.end(), more.begin(), more.end());
  const Level ambience = Measure(bed);
  StopAmbience();
  Play(3.0f);
  ASSERT_GT(ambience.mean, 0.0);

  const auto expectAbove = [&](const Level& effect, const std::string& what) {
    EXPECT_GE(Decibels(effect.loudest, ambience.mean), 10.0) << what;
    EXPECT_GE(Decibels(effect.loudest, ambience.loudest), 4.0) << what;
  };
  for (int slot = 0; slot < kSoundEffectSlots; ++slot) {
    if (slot >= kFirstAmbience && slot <= kLastAmbience) continue;
    const EffectSlotName& name = xk_GameSound_EffectSlot(slot);
    if (!name.name) continue;
    ASSERT_NE(sound->PlayEffect(slot), nullptr) << name.name;
    expectAbove(Measure(Play(2.5f)), name.name);
    Play(1.0f);
  }
  for (int r = 0; r < kDiceRecordings; ++r) {
    expectAbove(Measure(ThrowDice(r, 1, 0)), "one die, recording " + std::to_string(r + 1));
    Play(1.0f);
  }
}

// Nothing clips at full effects and music volume: with the in-game music and the board's
// ambience playing, every effect in turn and every first dice roll of four attacker's and three
// defender's dice (from each recording on) stay below full scale. The rolls peaked at 1.24 to
// 1.47, four dice landing together at full level.
TEST_F(GameSoundMix, NothingClipsAtFullVolume) {
  Volumes(true);
  StartAmbience();
  float peak = Measure(Play(2.0f)).peak;
  ASSERT_NE(sound->MusicPlayList(), nullptr) << "the in-game music plays";
  for (int slot = 0; slot < kSoundEffectSlots; ++slot) {
    if (sound->PlayEffect(slot)) peak = std::max(peak, Measure(Play(0.5f)).peak);
  }
  for (int r = 0; r < kDiceRecordings; ++r) {
    const float roll = Measure(ThrowDice(r, 4, 3)).peak;
    EXPECT_LT(roll, 1.0f) << "the dice from recording " << r + 1;
    peak = std::max(peak, roll);
  }
  EXPECT_LT(peak, 1.0f);
}

} // namespace
} // namespace XK::Test
