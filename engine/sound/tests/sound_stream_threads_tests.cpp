// The streaming pass on its own thread, as the music thread runs it, against the main thread's
// work on the same instances. Also run under the thread sanitizer (scripts/test --san).
#include "engine/sound/play_list.h"
#include "engine/sound/tests/sound_fixture.h"

#include <atomic>
#include <thread>

namespace XK::Test {
namespace {

class SoundStreamThreads : public SoundTest {};

// One thread refills every streamed instance in a loop while the main thread starts streamed
// sounds, stops and releases them and steps a play list whose entries end by themselves (a
// stepping list refills from the main thread too). No refill may reach an instance, its voice
// or its reader after the main thread destroyed it.
TEST_F(SoundStreamThreads, RefillsNeverReachAnInstanceTheMainThreadReleased) {
  const char* names[] = {"MUSIC\\A", "MUSIC\\B", "MUSIC\\C"};
  for (const char* file : {"MUSIC/A.OGG", "MUSIC/B.OGG", "MUSIC/C.OGG"})
    WriteData(file, MakeOgg(Sine(330.0f, 22050, 0.05f), 1, 22050));
  SoundData* streamed[3] = {};
  for (int i = 0; i < 3; ++i) {
    streamed[i] = xk_Sound_Load(names[i], nullptr, true);
    ASSERT_NE(streamed[i], nullptr);
  }
  SoundPlayList list;
  list.SetLoop(true);
  for (const char* name : names) list.Add(name);

  std::atomic<int> passes{0};
  // Asked to stop and joined when it leaves scope, so a failed assertion below returns with the
  // thread ended and the program goes on to its other tests.
  std::jthread music([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      xk_Sound_UpdateStreams();
      ++passes;
    }
  });
  while (passes == 0) std::this_thread::yield();

  list.PlayNext();
  for (int round = 0; round < 300; ++round) {
    SoundInstance* looped = xk_Sound_PlayLooped(streamed[round % 3]);
    SoundInstance* once = xk_Sound_PlayOnce(streamed[(round + 1) % 3]);
    ASSERT_NE(looped, nullptr);
    ASSERT_NE(once, nullptr);
    Render(0.02f);
    Advance(0.02f);
    xk_SoundInstance_Stop(looped);
    if (round % 5 == 0) {
      xk_SoundInstance_MarkForRelease(once);
    }
    if (round % 7 == 0) {
      list.PlayNext();
    }
    Render(0.02f);
    Advance(0.02f);
  }
  music.request_stop();
  music.join();

  list.Stop();
  for (int step = 0; step < 20 && xk_Sound_InstanceCount() > 0; ++step) {
    Render(0.05f);
    Advance(0.05f);
  }
  EXPECT_EQ(xk_Sound_InstanceCount(), 0) << "every stopped or ended instance was released";
  for (SoundData* data : streamed) xk_SoundData_Release(data);
}

}  // namespace
}  // namespace XK::Test
