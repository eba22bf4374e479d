// Mixing many streamed voices, and Vorbis decoding through the engine against vorbisfile alone.

#include "engine/foundation/data/data_path.h"
#include "engine/sound/ogg_source.h"
#include "engine/sound/sound.h"
#include "engine/sound/vorbis_setup.h"
#include "platform/audio/audio.h"
#include "platform/audio/ogg_encode.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace {

// Builds the shared test tune on first use and keeps it in a function-local static, so later calls
// return the same encoded block without encoding again. The two sines peak at 0.3 + 0.2 = 0.5, so
// a left sample stays within about 16383 and the int16_t conversion cannot overflow.
std::shared_ptr<const std::vector<uint8_t>> MusicOgg() {
  static std::shared_ptr<const std::vector<uint8_t>> ogg = [] {
    std::vector<int16_t> pcm;
    for (int i = 0; i < 44100 * 4; ++i) {
      const double t = double(i) / 44100.0;
      const double v = 0.3 * std::sin(2 * std::numbers::pi * 220 * t) + 0.2 * std::sin(2 * std::numbers::pi * 331 * t);
      pcm.push_back(int16_t(v * 32767));
      pcm.push_back(int16_t(v * 30000));
    }
    return std::make_shared<const std::vector<uint8_t>>(XK::xk_Audio_EncodeOggVorbis(pcm, 2, 44100));
  }();
  return ogg;
}

// A 16-bit stereo WAV of the same music, decoded once.
std::string MusicWav() {
  OggVorbis_File vf;
  // fmemopen takes a non-const pointer, but mode "rb" only reads, so the shared block stays
  // unchanged.
  FILE* memory = fmemopen(const_cast<uint8_t*>(MusicOgg()->data()), MusicOgg()->size(), "rb");
  ov_open_callbacks(memory, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT);
  std::string pcm;
  char buffer[8192];
  int link = 0;
  for (long got; (got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &link)) > 0;) {
    pcm.append(buffer, size_t(got));
  }
  // OV_CALLBACKS_DEFAULT includes fclose, so this also closes the memory stream; a separate fclose
  // would close it twice.
  ov_clear(&vf);
  // Emits the low byte first, as RIFF requires: 44100 is 0xAC44 and becomes 44 AC 00 00.
  const auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // The format fields describe PCM with 2 channels of 16 bits, so a frame is 4 bytes and a second
  // is 176400. The RIFF size written below covers all of body, which is 36 bytes of headers plus
  // the samples.
  const std::string body = "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(44100) + u32(44100 * 4) + u16(4) + u16(16) +
                           "data" + u32(uint32_t(pcm.size())) + pcm;
  return "RIFF" + u32(uint32_t(body.size())) + body;
}

// 64 looping voices of one file mixed to 48 kHz stereo; one iteration is one second of audio,
// streaming every 100 ms as the music thread does. Its time is the share of one core. With
// the Ogg file each voice also decodes its own stream; with the WAV file only mixing is left.
void BM_Mix64StreamedVoices(benchmark::State& state) {
  const bool ogg = state.range(0) == 1;
  const auto folder = std::filesystem::temp_directory_path() / "xk_sound_bench";
  std::filesystem::create_directories(folder / "Data");
  if (ogg) {
    std::ofstream(folder / "Data" / "MUSIC.OGG", std::ios::binary)
      .write(reinterpret_cast<const char*>(MusicOgg()->data()), std::streamsize(MusicOgg()->size()));
  } else {
    std::ofstream(folder / "Data" / "MUSIC.WAV", std::ios::binary) << MusicWav();
  }
  // The working directory is process-wide, so it is saved here and put back before the temporary
  // folder is removed.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  xk_DataPath_Construct();
  // The factory must be installed before start-up, which opens the device; the null device keeps
  // real audio hardware out of the timing.
  XK::xk_Sound_SetDeviceFactory([] { return XK::xk_Audio_CreateNullDevice(2, 48000); });
  XK::xk_Sound_Initialise();
  XK::SoundData* data = XK::xk_Sound_Load("MUSIC", nullptr, true);
  for (int i = 0; i < 64; ++i) {
    XK::xk_Sound_PlayLooped(data);
  }
  XK::xk_Sound_Update();
  // 4800 frames at 48 kHz are 100 ms, so the ten steps below render one second per iteration.
  std::vector<float> out(4800 * 2);
  for (auto _ : state) {
    for (int step = 0; step < 10; ++step) {
      XK::xk_Sound_UpdateStreams();
      XK::xk_Sound_Update();
      XK::xk_Sound_GetDevice()->Render(out.data(), 4800);
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Reports how many of the 64 voices are still in use, which shows whether the full load was
  // really mixed. It has to be read before shutdown.
  state.counters["voices"] = double(64 - XK::xk_Sound_GetVoiceGroup(0)->freeCount);
  XK::xk_Sound_Shutdown();
  xk_DataPath_Destroy();
  std::filesystem::current_path(previous);
  // Removing the folder lets the run for the other format start with only its own music file.
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Mix64StreamedVoices)->Arg(1)->Arg(0)->ArgName("ogg")->Unit(benchmark::kMillisecond);

// Each iteration opens, fully decodes and closes the stream, so the engine's header check is part
// of the time. The buffer holds half a second (88200 bytes), and the first short read ends the
// loop; a length that divides evenly ends with a read of 0.
void BM_VorbisThroughEngine(benchmark::State& state) {
  std::vector<uint8_t> buffer(44100 * 2);
  for (auto _ : state) {
    XK::OggSource* source = XK::xk_OggSource_OpenMemory(MusicOgg());
    while (XK::xk_OggSource_Read(buffer.data(), uint32_t(buffer.size()), source) == buffer.size()) {
    }
    XK::xk_OggSource_Close(source);
  }
}
BENCHMARK(BM_VorbisThroughEngine)->Unit(benchmark::kMillisecond);

// The baseline for BM_VorbisThroughEngine: same data and buffer size, but without the engine's
// callbacks and header check. ov_read may return less than the buffer holds, so the loop runs
// until it gives 0 or an error.
void BM_VorbisFileAlone(benchmark::State& state) {
  std::vector<char> buffer(44100 * 2);
  for (auto _ : state) {
    const auto ogg = MusicOgg();
    FILE* memory = fmemopen(const_cast<uint8_t*>(ogg->data()), ogg->size(), "rb");
    OggVorbis_File vf;
    ov_open_callbacks(memory, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT);
    int link = 0;
    while (ov_read(&vf, buffer.data(), int(buffer.size()), 0, 2, 1, &link) > 0) {
    }
    ov_clear(&vf);
  }
}
BENCHMARK(BM_VorbisFileAlone)->Unit(benchmark::kMillisecond);

// The strict header check every open pays before the decoder sees the stream.
void BM_VorbisHeaderCheck(benchmark::State& state) {
  const auto ogg = MusicOgg();
  for (auto _ : state) {
    // The check moves the cursor forward as it reads, so each iteration needs a new one at
    // position 0.
    XK::OggMemoryCursor cursor{ogg->data(), int64_t(ogg->size()), 0};
    benchmark::DoNotOptimize(XK::xk_Vorbis_CheckHeaders(XK::xk_Vorbis_ReadCallback, &cursor));
  }
}
BENCHMARK(BM_VorbisHeaderCheck)->Unit(benchmark::kMicrosecond);

} // namespace
