/*
 * Checks how sound files become shared SoundData records, and how the loader and the decoders
 * treat damaged or odd input. Most tests write a generated WAV or OGG into the temporary data
 * folder, load it by name without extension, and inspect the record or play it. Playing needs a
 * loop of Render, Advance and xk_Sound_UpdateStreams, since mixing, the clock and stream refilling
 * are separate steps here. The last tests cover the memory cursor under the OGG decoder, calls
 * made while the system is off, and streaming from an archive.
 */
#include "engine/sound/fuzz/wav_fuzz_entry.h"
#include "engine/sound/ogg_source.h"
#include "engine/sound/tests/sound_fixture.h"
#include "tools/wad_pack/tests/mount_signed_archive.h"

#include <ogg/ogg.h>

#include <cstdio>
#include <numeric>
#include <random>

namespace XK::Test {
namespace {

using SoundData_ = SoundTest;

std::string ShortWav() {
  return MakeWav({}, Pcm16(Sine(440.0f, 22050, 0.1f)));
}

TEST_F(SoundData_, SameNameSharesOneRecordUntilReleasedTwice) {
  WriteData("SOUNDS/BEEP.WAV", ShortWav());
  SoundData* a = xk_Sound_Load("SOUNDS\\BEEP", nullptr, false);
  // Other letter case and another short name still find the first record, which keeps the short
  // name BEEP it got from its file name.
  SoundData* b = xk_Sound_Load("sounds\\beep", "Beep", false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refCount, 2);
  EXPECT_STREQ(a->shortName, "BEEP");
  EXPECT_EQ(a->channels, 1);
  EXPECT_EQ(a->sampleRate, 22050.0f);
  EXPECT_NEAR(a->lengthSeconds, 0.1f, 1e-4);
  // 22050 frames a second, one channel, 2 bytes a sample: 44100.
  EXPECT_EQ(a->bytesPerSecond, 44100);
  // Copied out, because the last lookup needs the name after the record has been released.
  const std::string fullName = a->fullName;
  xk_SoundData_Release(a);
  EXPECT_EQ(xk_SoundData_Find(fullName.c_str()), a);
  xk_SoundData_Release(b);
  EXPECT_EQ(xk_SoundData_Find(fullName.c_str()), nullptr);
}

TEST_F(SoundData_, WavIsPreferredOverOgg) {
  WriteData("SOUNDS/BOTH.WAV", ShortWav());
  WriteData("SOUNDS/BOTH.OGG", MakeOgg(Sine(440.0f, 44100, 0.2f, 0.5f, 2), 2, 44100));
  WriteData("SOUNDS/ONLY.OGG", MakeOgg(Sine(440.0f, 44100, 0.2f, 0.5f, 2), 2, 44100));
  SoundData* both = xk_Sound_Load("SOUNDS\\BOTH", nullptr, false);
  ASSERT_NE(both, nullptr);
  // The kind combines a format bit with a bit for where the data is kept, so only the format bit
  // is compared here.
  EXPECT_EQ(both->source->kind & kStreamSourceWav, kStreamSourceWav);
  EXPECT_EQ(both->channels, 1);
  SoundData* only = xk_Sound_Load("SOUNDS\\ONLY", nullptr, true);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->source->kind, kStreamSourceOgg | kStreamSourceFile);
  EXPECT_EQ(only->channels, 2);
  EXPECT_EQ(only->sampleRate, 44100.0f);
  EXPECT_NEAR(only->lengthSeconds, 0.2f, 0.01f);
  // The length is that of the decoded samples, not of the OGG file: 0.2 s at 44100 Hz is 8820
  // frames, times 2 channels and 2 bytes gives 35280.
  EXPECT_EQ(only->dataLength, 2u * 2u * 8820u);
}

TEST_F(SoundData_, RefusesWavFormatsItCannotPlay) {
  const std::vector<uint8_t> pcm = Pcm16(Sine(440.0f, 22050, 0.05f));
  const struct {
    const char* what;
    WavSpec spec;
  } refused[] = {
    {"float samples", {3, 1, 22050, 32}},
    {"zero bits", {1, 1, 22050, 0}},
    {"zero channels", {1, 0, 22050, 16}},
    {"zero rate", {1, 1, 0, 16}},
  };
  for (const auto& c : refused) {
    WriteData("BAD.WAV", MakeWav(c.spec, pcm));
    EXPECT_EQ(xk_Sound_Load("BAD", nullptr, false), nullptr) << c.what;
  }
  // A 24-bit file loads, but no voice plays it.
  WriteData("WIDE.WAV", MakeWav({1, 1, 22050, 24}, std::vector<uint8_t>(300, 0)));
  SoundData* wide = xk_Sound_Load("WIDE", nullptr, false);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(xk_SoundInstance_Create(wide), nullptr);
  EXPECT_EQ(xk_Sound_InstanceCount(), 0);
}

TEST_F(SoundData_, DataChunkLongerThanTheFileIsClamped) {
  std::string wav = ShortWav();
  // In a MakeWav file the data size is at bytes 40 to 43, low byte first. The true size 4410
  // (0x113A) becomes 0x7F0011FF, still positive as a signed 32-bit number, and the loader must cut
  // it back to 4410.
  wav[40] = char(0xFF); // data size byte 0: claims more than the file holds
  wav[43] = char(0x7F);
  WriteData("LONG.WAV", wav);
  SoundData* data = xk_Sound_Load("LONG", nullptr, false);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->dataLength, 2u * 2205u);
}

TEST_F(SoundData_, DamagedFilesFailCleanlyOrPlaySilence) {
  const std::string wav = ShortWav();
  const std::string ogg = MakeOgg(Sine(330.0f, 22050, 0.5f), 1, 22050);
  // The fixed seed gives the same damage on every run, so a failing round number can be
  // reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    // Truncations first, then random byte changes.
    std::string w = wav;
    std::string o = ogg;
    if (round < 60) {
      // Round 0 leaves an empty file and round 59 leaves 59/60 of it; round 30 keeps 2227 of the
      // WAV's 4454 bytes.
      w.resize(size_t(round) * w.size() / 60);
      o.resize(size_t(round) * o.size() / 60);
    } else {
      for (int k = 0; k < 4; ++k) {
        w[random() % w.size()] = char(random());
        o[random() % o.size()] = char(random());
      }
    }
    xk_SoundFuzz_LoadWav(reinterpret_cast<const uint8_t*>(w.data()), w.size(), ".");
    WriteData("DAMAGED.OGG", o);
    // Even rounds stream the file and odd rounds load it whole. A refused load is a good outcome
    // too; only a load that succeeds has to play to its end.
    if (SoundData* data = xk_Sound_Load("DAMAGED", nullptr, round % 2 == 0)) {
      SoundInstance* instance = xk_Sound_PlayOnce(data);
      // Eight steps make 0.8 s, longer than the undamaged clip of 0.5 s, so no instance may be
      // left afterwards.
      for (int step = 0; step < 8; ++step) {
        Render(0.1f);
        Advance(0.1f);
        xk_Sound_UpdateStreams();
      }
      EXPECT_EQ(xk_Sound_InstanceCount(), 0) << "round " << round << " ended " << (instance != nullptr);
      // Every round reuses the name DAMAGED, so the record must go before the next round or that
      // load would share the old data.
      xk_SoundData_Release(data);
    }
  }
}

// Flips bits of the setup header (the packet after the comment packet, on the second page, as
// the encoder writes it) at offsets from the packet's start, and mends the page's checksum.
std::string DamageSetup(std::string ogg, size_t offset, uint8_t mask) {
  auto* bytes = reinterpret_cast<uint8_t*>(ogg.data());
  // An Ogg page starts with a 27-byte header whose last byte counts the segments. That many length
  // bytes follow, and their sum is the size of the body, so header, table and body together give
  // the start of the second page.
  const size_t page = 27 + bytes[26] + size_t(std::accumulate(bytes + 27, bytes + 27 + bytes[26], 0));
  const size_t segments = bytes[page + 26], body = page + 27 + segments;
  size_t comment = 0;
  for (size_t s = 0; s < segments; ++s) {
    comment += bytes[page + 27 + s];
    // A packet ends at the first segment shorter than 255 bytes: lengths 255, 255, 40 make a
    // comment packet of 550 bytes, and the setup packet begins right after it.
    if (bytes[page + 27 + s] < 255) break;
  }
  bytes[body + comment + offset] ^= mask;
  size_t bodyLength = 0;
  for (size_t s = 0; s < segments; ++s) bodyLength += bytes[page + 27 + s];
  // The view points into the string itself, so the new checksum lands in the page header in place.
  // With the old checksum libogg would drop the page, and the damaged setup would never reach the
  // Vorbis decoder.
  ogg_page pageView{bytes + page, long(27 + segments), bytes + body, long(bodyLength)};
  ogg_page_checksum_set(&pageView);
  return ogg;
}

TEST_F(SoundData_, DamagedSetupIsRefusedStreamedAndFromMemory) {
  // Each flip leaves a codebook whose code lengths no longer make a complete code: the decoder
  // took such a file, played it once and divided by zero when it was rewound for the loop.
  const std::string ogg = MakeOgg(Sine(330.0f, 22050, 0.5f), 1, 22050);
  // The offsets fit only the setup header that the encoder writes for this mono 22050 Hz clip. If
  // the encoder or its settings change, they have to be found again.
  const struct {
    size_t offset;
    uint8_t mask;
  } damages[] = {{2074, 1}, {1134, 2}, {1537, 1}};
  for (bool streamed : {false, true}) {
    // The undamaged file must load first, so that a refusal below can be put down to the flipped
    // bits.
    WriteData("FINE.OGG", ogg);
    SoundData* fine = xk_Sound_Load("FINE", nullptr, streamed);
    ASSERT_NE(fine, nullptr);
    xk_SoundData_Release(fine);
    for (const auto& d : damages) {
      const std::string name = "BROKEN" + std::to_string(d.offset) + (streamed ? "S" : "M");
      SCOPED_TRACE(name);
      WriteData(name + ".OGG", DamageSetup(ogg, d.offset, d.mask));
      SoundData* data = xk_Sound_Load(name.c_str(), nullptr, streamed);
      EXPECT_EQ(data, nullptr);
      // Should a damaged file load after all, it is looped for 1.5 s, three times its length, so
      // that the rewind is exercised as well.
      if (!data) continue;
      xk_Sound_PlayLooped(data);
      for (int step = 0; step < 15; ++step) {
        Render(0.1f);
        Advance(0.1f);
        xk_Sound_UpdateStreams();
      }
      xk_SoundData_Release(data);
    }
  }
}

TEST_F(SoundData_, EmptyAndVerySlowWavsPlayWithoutFault) {
  const struct {
    WavSpec spec;
    std::vector<uint8_t> pcm;
  } cases[] = {
    {{1, 1, 8790, 16}, {}},         // an empty data chunk
    {{1, 1, 1, 8}, {128, 200, 60}}, // one frame a second: half a second is under one frame
  };
  for (const auto& c : cases) {
    const std::string wav = MakeWav(c.spec, c.pcm);
    EXPECT_TRUE(xk_SoundFuzz_LoadWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), "."));
  }
  EXPECT_EQ(xk_Sound_InstanceCount(), 0);
}

TEST(OggMemorySeek, ClampsAndRefusesUnknownOrigins) {
  uint8_t bytes[100] = {};
  OggMemoryCursor cursor{bytes, 100, 40};
  const struct {
    int64_t offset;
    int origin;
    int answer;
    int64_t position;
  } cases[] = {
    {10, SEEK_SET, 0, 10}, {500, SEEK_SET, 0, 100}, {-5, SEEK_SET, 0, 0}, {30, SEEK_CUR, 0, 30},
    {-80, SEEK_CUR, 0, 0}, {-10, SEEK_END, 0, 90}, {10, SEEK_END, 0, 100}, {3, 99, -1, 100},
  };
  // The cases share one cursor and depend on their order: 30 from SEEK_CUR starts at the 0 left by
  // the case before it. The unknown origin 99 must return -1 and leave the position at 100.
  for (const auto& c : cases) {
    EXPECT_EQ(xk_Vorbis_SeekCallback(&cursor, c.offset, c.origin), c.answer);
    EXPECT_EQ(cursor.position, c.position) << c.offset << " from " << c.origin;
  }
  uint8_t out[8];
  cursor.position = 96;
  // Only 4 of the 8 bytes asked for remain between 96 and 100, so the read is short and ends
  // exactly at the end.
  EXPECT_EQ(xk_Vorbis_ReadCallback(out, 1, 8, &cursor), 4u);
  EXPECT_EQ(xk_Vorbis_TellCallback(&cursor), 100);
}

// A plain TEST without the fixture, so nothing has initialised the sound system. Loading, playing,
// stopping a null instance and updating must all be harmless in that state.
TEST(SoundSystemOff, LoadsAndPlaysNothing) {
  ASSERT_FALSE(xk_Sound_IsInitialised());
  EXPECT_EQ(xk_Sound_Load("ANY", nullptr, false), nullptr);
  EXPECT_EQ(xk_Sound_PlayOnce(nullptr), nullptr);
  xk_SoundInstance_Stop(nullptr);
  xk_Sound_Update();
}

// A streamed sound of a signed archive is kept in memory, a loose one is read from its file as it
// plays: the music thread feeds the streams and must not read the archive.
TEST_F(SoundData_, AStreamedSoundOfTheArchiveIsDecodedFromMemory) {
  const std::string ogg = MakeOgg(Sine(330.0f, 22050, 0.5f), 1, 22050);
  WriteData("LOOSE.OGG", ogg);
  TempDir source;
  source.Write("MUSIC/PACKED.OGG", ogg);
  // The packed file lies in a temporary folder of its own, outside the data folder, so the load
  // below can find it only through the archive.
  ASSERT_TRUE(MountSignedArchive(source.Path() / "MUSIC", ".", "SONGS"));

  for (const auto& [name, kind] : {std::pair{"MUSIC\\PACKED", kStreamSourceMemory}, std::pair{"LOOSE", kStreamSourceFile}}) {
    SCOPED_TRACE(name);
    SoundData* data = xk_Sound_Load(name, nullptr, true);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->source->kind & kind, 0u);
    SoundInstance* instance = xk_Sound_PlayOnce(data);
    ASSERT_NE(instance, nullptr);
    float peak = 0.0f;
    for (int step = 0; step < 3; ++step) {
      for (float v : Render(0.1f)) peak = std::max(peak, std::fabs(v));
      Advance(0.1f);
      xk_Sound_UpdateStreams();
    }
    EXPECT_GT(peak, 0.1f) << "nothing was played";
    xk_SoundData_Release(data);
  }
  // The fixture's TearDown makes neither of these calls, so the archive and its key are dropped
  // here, before another test runs.
  xk_WAD_Shutdown();
  xk_WAD_SetPublicKey(nullptr, 0);
}

} // namespace
} // namespace XK::Test
