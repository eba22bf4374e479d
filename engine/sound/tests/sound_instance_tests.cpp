/*
 * Checks playing instances from both sides: the fields the sound system keeps for them, and the
 * samples it mixes on the null device. A play call creates the instance, and the tests look at its
 * voice only after an update, which is why Advance(0.0f) follows so many calls: it runs the update
 * without moving time. Other tests cover speaker gains, the sharing out of voices, pausing,
 * clamping and looped positions. The last one leaves the fixture and opens a device through SDL.
 */
#include "engine/sound/tests/sound_fixture.h"

#include "engine/foundation/system/window.h"
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace XK::Test {
namespace {

using SoundInstances = SoundTest;

// The frequency with the most energy in the left channel between lo and hi (1 Hz steps).
float PeakFrequency(const std::vector<float>& stereo, float lo, float hi) {
  // Correlates the left channel with a cosine and a sine at each candidate frequency and keeps the
  // one with the greatest power. Comparing squared sums needs no square root, and on a tie the
  // lower frequency stays. Each candidate costs a pass over all frames, so keep the range narrow.
  float best = lo;
  double bestPower = -1.0;
  const size_t frames = stereo.size() / 2;
  for (float f = lo; f <= hi; f += 1.0f) {
    // The phase step per frame at the null device's 48 kHz; another output rate would shift every
    // result.
    const double w = 2.0 * std::numbers::pi * f / 48000.0;
    double re = 0.0;
    double im = 0.0;
    for (size_t i = 0; i < frames; ++i) {
      re += stereo[2 * i] * std::cos(w * double(i));
      im += stereo[2 * i] * std::sin(w * double(i));
    }
    if (re * re + im * im > bestPower) {
      bestPower = re * re + im * im;
      best = f;
    }
  }
  return best;
}

TEST_F(SoundInstances, MixAtRatioTwoDoublesThePitch) {
  WriteData("TONE.WAV", MakeWav({1, 1, 22050, 16}, Pcm16(Sine(440.0f, 22050, 1.0f))));
  SoundData* data = xk_Sound_Load("TONE", nullptr, false);
  SoundInstance* instance = xk_Sound_PlayWith(data, 1.0f, 2.0f);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->frequencyRatio, 2.0f);
  Advance(0.0f);
  ASSERT_NE(instance->voice, nullptr);
  std::vector<float> out = Render(0.3f);
  // The searched range leaves out the unshifted 440 Hz, and 0.3 s of output is long enough to tell
  // 880 Hz from its neighbours.
  EXPECT_NEAR(PeakFrequency(out, 700.0f, 1100.0f), 880.0f, 5.0f);
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.1f);
}

TEST_F(SoundInstances, LoopingStreamedOggHasNoGapAtItsLoopPoints) {
  // 0.3 s of a 440 Hz sine: a whole number of cycles, looped over three loop points.
  WriteData("LOOP.OGG", MakeOgg(Sine(440.0f, 44100, 0.3f, 0.5f, 2), 2, 44100));
  SoundData* data = xk_Sound_Load("LOOP", nullptr, true);
  ASSERT_NE(data, nullptr);
  SoundInstance* instance = xk_Sound_PlayLooped(data);
  ASSERT_NE(instance, nullptr);
  Advance(0.0f);
  // Both counters live outside the chunk loop, so a silent run that crosses from one render to the
  // next is counted whole.
  int silent = 0;
  int longestSilence = 0;
  for (int chunk = 0; chunk < 24; ++chunk) { // 1.2 s in 50 ms steps
    for (float v : Render(0.05f)) {
      silent = std::fabs(v) < 1e-4f ? silent + 1 : 0;
      longestSilence = std::max(longestSilence, silent);
    }
    // The test refills the stream itself after each chunk, which keeps the timing of the refills
    // the same on every run.
    xk_Sound_UpdateStreams();
    Advance(0.05f);
  }
  // The run counts interleaved samples, two to a frame, hence the halving: 96 frames at 48 kHz are
  // 2 ms.
  EXPECT_LT(longestSilence / 2, 96) << "no silent run over 2 ms";
  EXPECT_EQ(instance->state, kSoundPlaying) << "a loop never ends on its own";
  EXPECT_EQ(instance->endTime, 0.0f);
}

TEST_F(SoundInstances, PositionalGainAndSpeakerLevels) {
  WriteData("TONE.WAV", MakeWav({}, Pcm16(Sine(440.0f, 22050, 1.0f))));
  SoundData* data = xk_Sound_Load("TONE", nullptr, false);
  // The expected level is distance gain times speaker share. Straight ahead at distance 5 that is
  // 0.999375 * 0.7071, about 0.7067. The distance is squared against the maximum, so even at the
  // minimum distance the gain in mode 0 is slightly below 1.
  const struct {
    xkV3 at;
    float gain;    // distance gain (mode 0, min 5, max 200)
    float frontL;  // the front-left speaker's share
  } cases[] = {
    {{0, 0, 5}, 1.0f - 25.0f / 40000.0f, std::sqrt(0.5f)},  // straight ahead
    {{0, 0, 200}, 0.0f, std::sqrt(0.5f)},
    {{5, 0, 0}, 1.0f - 25.0f / 40000.0f, 0.0f},             // hard right
    {{0, 5, 0}, 1.0f - 25.0f / 40000.0f, 0.5f},             // straight above: centred
  };
  for (const auto& c : cases) {
    xkV3 position = c.at;
    SoundInstance* instance = xk_Sound_PlayAt(data, &position);
    Advance(0.0f);
    ASSERT_NE(instance->voice, nullptr);
    EXPECT_NEAR(instance->sourceVoice->GetOutputLevel(0, 0), c.gain * c.frontL, 1e-5) << c.at.x << c.at.y << c.at.z;
    // Stopping the instance and running an update clears it away before the next position is
    // tried.
    xk_SoundInstance_Stop(instance);
    Advance(0.0f);
  }
  EXPECT_NEAR(xk_Sound_AttenuationGain(0, 5.0f, 5.0f, 200.0f), 1.0f - 25.0f / 40000.0f, 1e-5);
  EXPECT_EQ(xk_Sound_AttenuationGain(0, 200.0f, 5.0f, 200.0f), 0.0f);
  EXPECT_EQ(xk_Sound_AttenuationGain(1, 50.0f, 100.0f, 100.0f), 1.0f) << "min = max: full gain inside";
  EXPECT_EQ(xk_Sound_AttenuationGain(1, 150.0f, 100.0f, 100.0f), 0.0f);
  // Halfway through the range, mode 1 gives the square of what remains: (1 - 0.5) squared is 0.25.
  EXPECT_NEAR(xk_Sound_AttenuationGain(1, 50.0f, 0.0f, 100.0f), 0.25f, 1e-6);
}

TEST(SpeakerGains, ModesAndPans) {
  float s[kSpeakerCount];
  xk_Sound_ComputeSpeakerGains(-1.0f, 1.0f, 1, 3, s); // hard left, front, LFE off, mode 3
  EXPECT_FLOAT_EQ(s[kSpeakerFL], 1.0f);
  EXPECT_FLOAT_EQ(s[kSpeakerFR], 0.0f);
  EXPECT_FLOAT_EQ(s[kSpeakerC], 0.0f);
  EXPECT_FLOAT_EQ(s[kSpeakerLFE], 0.0f);
  EXPECT_FLOAT_EQ(s[kSpeakerRL], 0.0f);
  xk_Sound_ComputeSpeakerGains(0.0f, 0.0f, 3, 1, s); // LFE only
  // Exactly one speaker may be non-zero, and the next check shows that it is the LFE.
  EXPECT_EQ(std::count(s, s + kSpeakerCount, 0.0f), kSpeakerCount - 1);
  EXPECT_FLOAT_EQ(s[kSpeakerLFE], 1.0f);
  // Pans outside -1 to 1 are cut to the nearest limit, so 5 and -5 act as 1 and -1.
  xk_Sound_ComputeSpeakerGains(5.0f, -5.0f, 0, 0, s); // clamped: right, rear
  EXPECT_FLOAT_EQ(s[kSpeakerRR], 1.0f);
  EXPECT_FLOAT_EQ(s[kSpeakerFR], 0.0f);
}

// Puts the loudest first, so that the quietest are the ones left without a voice. The stable sort
// keeps equal volumes in the order they came in.
void SortByVolume(int count, int, SoundInstance** instances) {
  std::stable_sort(instances, instances + count,
                   [](const SoundInstance* a, const SoundInstance* b) { return a->volume > b->volume; });
}

TEST_F(SoundInstances, SixtyFiveOneShotsLeaveTheQuietestWaiting) {
  WriteData("TONE.WAV", MakeWav({}, Pcm16(Sine(440.0f, 22050, 1.0f))));
  SoundData* data = xk_Sound_Load("TONE", nullptr, false);
  xk_Sound_SetSortCallback(SortByVolume);
  // The quiet sound is started first, so it is its volume and not a late start that leaves it
  // waiting.
  SoundInstance* quiet = xk_Sound_PlayWith(data, 0.05f, 1.0f);
  std::vector<SoundInstance*> loud;
  for (int i = 0; i < 64; ++i) {
    // The volumes rise from 0.5 to 0.563, which makes loud[0] the quietest of the sounds that hold
    // a voice.
    loud.push_back(xk_Sound_PlayWith(data, 0.5f + 0.001f * float(i), 1.0f));
  }
  Advance(0.0f);
  const VoiceGroup* group = xk_Sound_GetVoiceGroup(0);
  EXPECT_EQ(group->freeCount, 0);
  EXPECT_EQ(quiet->voice, nullptr);
  EXPECT_TRUE(std::all_of(loud.begin(), loud.end(), [](SoundInstance* i) { return i->voice != nullptr; }));

  // A louder sound takes the quietest voice; the robbed voice stops and drops its buffers.
  SoundInstance* robbed = loud[0];
  SoundInstance* louder = xk_Sound_PlayWith(data, 0.9f, 1.0f);
  Advance(0.01f);
  EXPECT_NE(louder->voice, nullptr);
  EXPECT_EQ(robbed->voice, nullptr);
  EXPECT_FALSE(robbed->sourceVoice->IsStarted());
  EXPECT_EQ(robbed->sourceVoice->QueuedBuffers(), 0);

  // A voice freed before the quiet sound's end time goes to it.
  for (int i = 1; i < 3; ++i) {
    xk_SoundInstance_Stop(loud[size_t(i)]);
  }
  Advance(0.01f);
  Advance(0.01f);
  EXPECT_NE(quiet->voice, nullptr);
}

TEST_F(SoundInstances, PauseAndResumeKeepTheEndTime) {
  WriteData("TONE.WAV", MakeWav({}, Pcm16(Sine(440.0f, 22050, 1.0f))));
  SoundData* data = xk_Sound_Load("TONE", nullptr, false);
  // A lambda without captures can count only in a static variable. It is set to zero separately so
  // that a repeated run in the same process starts afresh.
  static int finished = 0;
  finished = 0;
  SoundInstance* instance = xk_Sound_PlayOnce(data);
  xk_SoundInstance_SetFinishedCallback(instance, [](SoundInstance*) { ++finished; }, nullptr);
  Advance(0.0f);
  Advance(0.25f);
  EXPECT_NEAR(instance->endTime, 1.0f, 1e-6);
  xk_SoundInstance_Pause(instance);
  EXPECT_NEAR(instance->position, 0.25f, 1e-6);
  Advance(0.0f);
  EXPECT_FALSE(instance->sourceVoice->IsStarted());
  // The clock now stands at 2.25 s, well past the end time of 1 s. Resuming does not move that end
  // time, so the next update finishes the sound and calls the callback once.
  Advance(2.0f);
  xk_SoundInstance_Resume(instance);
  EXPECT_EQ(instance->state, kSoundPlaying);
  EXPECT_NEAR(instance->endTime, 1.0f, 1e-6) << "the old end time stands";
  Advance(0.01f);
  EXPECT_EQ(finished, 1) << "resumed late, it is cut at once";
  EXPECT_EQ(xk_Sound_InstanceCount(), 0);
}

TEST_F(SoundInstances, SettingsAreClamped) {
  WriteData("HIGH.WAV", MakeWav({1, 1, 44100, 16}, Pcm16(Sine(440.0f, 44100, 0.1f))));
  SoundInstance* instance = xk_SoundInstance_Create(xk_Sound_Load("HIGH", nullptr, false));
  xk_SoundInstance_SetFrequencyRatio(instance, 10.0f);
  // The ceiling is the device rate divided by the file rate, here about 1.088. A 22050 Hz file may
  // go to about 2.177 by the same rule, which is why the ratio of 2 in the pitch test is kept.
  EXPECT_FLOAT_EQ(instance->frequencyRatio, 48000.0f / 44100.0f);
  xk_SoundInstance_MarkForRelease(instance);
  xk_Sound_SetMasterVolume(1.5f);
  EXPECT_EQ(xk_Sound_GetMasterVolume(), 1.0f);
  xkV3 p{};
  // Five listeners are offered, and only four are kept.
  for (int i = 0; i < 5; ++i) {
    xk_Sound_AddListener(nullptr, &p);
  }
  EXPECT_EQ(xk_Sound_ListenerCount(), 4);
}

TEST_F(SoundInstances, LoopedPositionWrapsInsideTheWindow) {
  WriteData("TONE.WAV", MakeWav({}, Pcm16(Sine(440.0f, 22050, 1.0f))));
  SoundInstance* instance = xk_SoundInstance_Create(xk_Sound_Load("TONE", nullptr, false));
  xk_SoundInstance_SetStartEnd(instance, 0.2f, 0.7f);
  xk_SoundInstance_SetPosition(instance, 1.95f);
  EXPECT_NEAR(instance->position, 0.7f, 1e-5) << "not looping: stops at the end";
  xk_SoundInstance_SetFlags(instance, kSoundLoop);
  xk_SoundInstance_SetPosition(instance, 1.95f);
  // The window from 0.2 to 0.7 is 0.5 s long. 1.95 lies 1.75 past its start, which leaves 0.25
  // after three full turns, and 0.2 + 0.25 is 0.45.
  EXPECT_NEAR(instance->position, 0.45f, 1e-5);
  xk_SoundInstance_MarkForRelease(instance);
}

TEST_F(SoundInstances, WindowLosingTheFocusPausesEverySound) {
  WriteData("TONE.WAV", MakeWav({}, Pcm16(Sine(440.0f, 22050, 1.0f))));
  SoundInstance* instance = xk_Sound_PlayOnce(xk_Sound_Load("TONE", nullptr, false));
  Advance(0.0f);
  ASSERT_TRUE(instance->sourceVoice->IsStarted());
  const WindowHooks hooks = xk_Window_GetHooks();
  ASSERT_NE(hooks.pauseSound, nullptr);
  // The hook is called directly, with no update after it, so the pause must reach the voice at
  // once.
  hooks.pauseSound();
  EXPECT_EQ(instance->state, kSoundPaused);
  EXPECT_FALSE(instance->sourceVoice->IsStarted());
}

TEST(SoundDevice, RealDeviceStartsAndStopsOnTheDummyDriver) {
  // Must come before initialisation: without the fixture no null device factory is set, and SDL's
  // dummy driver lets the normal device open on a machine without sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  xk_Sound_Initialise();
  EXPECT_TRUE(xk_Sound_IsInitialised());
  EXPECT_GE(xk_Sound_OutputChannels(), 1);
  xk_Sound_Shutdown();
  EXPECT_FALSE(xk_Sound_IsInitialised());
}

} // namespace
} // namespace XK::Test
