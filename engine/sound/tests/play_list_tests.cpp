/*
 * Drives SoundPlayList on the fixture's simulated clock. Tests add entries, start the list with
 * PlayNext and then move time with Advance, whose update is where a finished entry gives way to
 * the next. The clips last 0.1 s, so a step of 0.11 s outlasts exactly one entry.
 */
#include "engine/sound/play_list.h"
#include "engine/sound/tests/sound_fixture.h"

namespace XK::Test {
namespace {

class PlayList : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    for (const char* name : {"A", "B", "C"}) {
      WriteData(std::string("MUSIC/") + name + ".WAV", MakeWav({}, Pcm16(Sine(220.0f, 22050, 0.1f))));
    }
  }
  // The entry playing now, by its short name ("" for none).
  std::string Playing(const SoundPlayList& list) {
    return list.Current() ? list.Current()->data->shortName : "";
  }
};

TEST_F(PlayList, PlaysInOrderThenStopsOrLoops) {
  for (bool loop : {false, true}) {
    SoundPlayList list;
    list.SetLoop(loop);
    for (const char* name : {"MUSIC\\A", "MUSIC\\B", "MUSIC\\C"}) {
      list.Add(name);
    }
    list.PlayNext();
    std::string order;
    // Four steps for three entries: the last shows either A again or no name, which leaves a bare
    // comma at the end.
    for (int step = 0; step < 4; ++step) {
      order += Playing(list) + ",";
      Advance(0.11f);
    }
    EXPECT_EQ(order, loop ? "A,B,C,A," : "A,B,C,,");
    list.Stop();
    Advance(0.0f);
  }
}

TEST_F(PlayList, StoppingDoesNotStartTheNextEntry) {
  SoundPlayList list;
  list.Add("MUSIC\\A");
  list.Add("MUSIC\\B");
  list.SetVolume(0.5f);
  list.PlayNext();
  EXPECT_EQ(list.Current()->volume, 0.5f);
  list.Stop();
  Advance(0.2f);
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(xk_Sound_InstanceCount(), 0);
}

TEST_F(PlayList, MissingEntryPlaysNothingAndTheListStops) {
  SoundPlayList list;
  list.Add("MUSIC\\A");
  list.Add("MUSIC\\MISSING");
  list.Add("MUSIC\\C");
  EXPECT_EQ(list.Entries()[1], nullptr);
  list.PlayNext();
  Advance(0.11f);
  EXPECT_EQ(list.Current(), nullptr);
  Advance(0.11f);
  EXPECT_EQ(list.Current(), nullptr);
  // The list stopped at the missing second entry, and PlayNext goes on from there to C instead of
  // returning to A.
  list.PlayNext();
  EXPECT_EQ(Playing(list), "C");
}

} // namespace
} // namespace XK::Test
