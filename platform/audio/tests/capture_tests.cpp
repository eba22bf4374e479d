/*
 * Checks the tone and file captures against a clock moved by hand, so the sample counts are exact
 * and no test has to wait. Wav builds small files in memory, which TempDir puts on disk for the
 * file capture to open. The last test covers refusals: a bad file gives no capture, while a bad
 * setting gives a silent one, both with a reason.
 */
#include "platform/audio/capture.h"

#include "testsupport/temp_dir.h"
#include "testsupport/tone_analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The clock keeps a pointer to this object, so it must outlive the capture; the tests declare it
// first.
struct ManualTime {
  double now = 100.0;
  XK::CaptureClock Clock() {
    return [this] { return now; };
  }
};

// Builds a 44-byte header with a 16-byte fmt chunk, then the data. Numbers go low byte first, as
// RIFF asks, and the first size is 36 + data because it leaves out its own 8 bytes of tag and
// length. The arguments are not checked, which lets a test make files that must be refused.
std::string Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data) {
  auto u32 = [](std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i))); };
  auto u16 = [](std::string& s, uint16_t v) { s.push_back(char(v)); s.push_back(char(v >> 8)); };
  std::string s = "RIFF";
  u32(s, uint32_t(36 + data.size()));
  s += "WAVEfmt ";
  u32(s, 16);
  u16(s, format);
  u16(s, channels);
  u32(s, rate);
  u32(s, rate * channels * bits / 8);
  u16(s, uint16_t(channels * bits / 8));
  u16(s, bits);
  s += "data";
  u32(s, uint32_t(data.size()));
  s.append(data.begin(), data.end());
  return s;
}

// The tone delivers what the clock says has passed, keeps at most a second of backlog and
// nothing before Start.
TEST(AudioCapture, ToneFollowsTheClock) {
  ManualTime time;
  auto tone = XK::xk_Audio_CreateToneCapture(11025, 440.0f, 0.5f, time.Clock());
  // Holds more than the 33075 samples of three seconds, so the one-second cap and not the buffer
  // limits the late read.
  std::vector<int16_t> buffer(40000);
  EXPECT_EQ(tone->Read(buffer.data(), 100), 0) << "not started";
  ASSERT_TRUE(tone->Start());
  time.now += 0.5;
  EXPECT_EQ(tone->Read(buffer.data(), int(buffer.size())), 5512);
  time.now += 0.1;
  // 0.1 s is 1102.5 samples: 100 here and 1002 from the next read make 1102 whole ones.
  EXPECT_EQ(tone->Read(buffer.data(), 100), 100) << "a short read leaves the rest";
  EXPECT_EQ(tone->Read(buffer.data(), int(buffer.size())), 1002);
  time.now += 3.0;
  const int late = tone->Read(buffer.data(), int(buffer.size()));
  EXPECT_EQ(late, 11025) << "a reader three seconds late gets the last second";
  const XK::Test::ToneMeasure m = XK::Test::MeasureTone(std::vector<int16_t>(buffer.begin(), buffer.begin() + late), 11025);
  EXPECT_NEAR(m.hz, 440.0, 0.5);
  EXPECT_NEAR(m.rms, 0.5 * 32767 / std::sqrt(2.0), 50.0);
  tone->Stop();
  time.now += 1.0;
  EXPECT_EQ(tone->Read(buffer.data(), 100), 0);
}

// A stereo 8-bit file at another rate is mixed to mono, resampled and looped.
TEST(AudioCapture, FileIsMixedResampledAndLooped) {
  XK::Test::TempDir dir;
  // One second holds 500 whole cycles, so the loop joins without a jump. The bytes are unsigned
  // around 128, and both channels carry the same value, so mixing to mono keeps the tone.
  std::vector<uint8_t> data;
  for (int i = 0; i < 8000; ++i) {
    const uint8_t v = uint8_t(128 + std::lround(60 * std::sin(2.0 * M_PI * 500.0 * i / 8000.0)));
    data.push_back(v);
    data.push_back(v);
  }
  const auto path = dir.Write("voice.wav", Wav(1, 2, 8000, 8, data));
  ManualTime time;
  std::string error;
  auto file = XK::xk_Audio_CreateFileCapture(11025, path.string(), &error, time.Clock());
  ASSERT_NE(file, nullptr) << error;
  file->Start();
  time.now += 1.0;
  std::vector<int16_t> buffer(11025);
  ASSERT_EQ(file->Read(buffer.data(), int(buffer.size())), 11025);
  time.now += 0.5;
  buffer.resize(5512);
  ASSERT_EQ(file->Read(buffer.data(), int(buffer.size())), 5512) << "the file starts again";
  // Samples passed on without resampling would measure 500 * 11025 / 8000, about 689 Hz.
  EXPECT_NEAR(XK::Test::MeasureTone(buffer, 11025).hz, 500.0, 1.0);
}

// Bad files and bad settings are refused with a reason; the setting falls back to silence.
TEST(AudioCapture, BadInputIsRefusedWithAReason) {
  XK::Test::TempDir dir;
  const std::vector<uint8_t> pcm(100, 0);
  std::string truncated = Wav(1, 1, 8000, 16, pcm);
  // The header still promises 100 bytes of data, but 90 are left.
  truncated.resize(truncated.size() - 10);
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } files[] = {
    {"text.wav", "hello there, not a wave", "not a RIFF WAVE"},
    {"float.wav", Wav(3, 1, 8000, 32, pcm), "not PCM"},
    {"wide.wav", Wav(1, 9, 8000, 16, pcm), "unsupported format"},
    {"slow.wav", Wav(1, 1, 10, 16, pcm), "unsupported format"},
    {"cut.wav", truncated, "past the end"},
    {"empty.wav", Wav(1, 1, 8000, 16, {}), "no samples"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    std::string error;
    EXPECT_EQ(XK::xk_Audio_CreateFileCapture(11025, dir.Write(f.name, f.bytes).string(), &error), nullptr);
    EXPECT_NE(error.find(f.reason), std::string::npos) << error;
  }
  const char* settings[] = {"file:/no/such/voice.wav", "tone:0", "tone:9000", "tone:abc", "microphone"};
  for (const char* setting : settings) {
    SCOPED_TRACE(setting);
    std::string error;
    auto capture = XK::xk_Audio_CreateCapture(setting, 11025, &error);
    ASSERT_NE(capture, nullptr);
    EXPECT_FALSE(error.empty());
    capture->Start();
    int16_t sample = 0;
    EXPECT_EQ(capture->Read(&sample, 1), 0) << "silence in its place";
  }
  std::string error;
  EXPECT_NE(XK::xk_Audio_CreateCapture("tone:300", 11025, &error), nullptr);
  EXPECT_TRUE(error.empty()) << error;
}

} // namespace
