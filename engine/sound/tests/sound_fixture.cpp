/*
 * Gives each sound test its own data folder, a clock starting at zero and a null output device,
 * and builds WAV and OGG input in memory. Time and output are separate: Advance moves the clock
 * and runs the update, while Render only mixes samples. A test that follows playback therefore has
 * to call both with matching durations.
 */
#include "engine/sound/tests/sound_fixture.h"

#include "engine/foundation/data/data_path.h"
#include "platform/audio/audio.h"
#include "platform/audio/ogg_encode.h"

#include <cmath>
#include <numbers>

namespace XK::Test {

// Static, because the clock callback is a lambda without captures and could not reach a member of
// the fixture object.
float SoundTest::s_now = 0.0f;

namespace {

void PutU16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8));
}
void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    s.push_back(char((v >> (8 * i)) & 0xFF));
  }
}

std::unique_ptr<IAudioDevice> NullDevice() {
  return xk_Audio_CreateNullDevice(2, 48000);
}

} // namespace

std::string MakeWav(const WavSpec& spec, const std::vector<uint8_t>& pcm) {
  std::string body = "WAVE";
  body += "fmt ";
  PutU32(body, 16);
  PutU16(body, spec.formatTag);
  PutU16(body, spec.channels);
  PutU32(body, spec.rate);
  // Nothing in the spec is checked, so tests can also build headers with zero channels, rate or
  // bits.
  PutU32(body, spec.rate * spec.channels * spec.bits / 8);
  PutU16(body, uint16_t(spec.channels * spec.bits / 8));
  PutU16(body, spec.bits);
  body += "data";
  PutU32(body, uint32_t(pcm.size()));
  body.append(pcm.begin(), pcm.end());
  std::string file = "RIFF";
  // The RIFF size counts everything after itself, "WAVE" included: 36 bytes plus the samples.
  PutU32(file, uint32_t(body.size()));
  return file + body;
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) {
    out.push_back(uint8_t(uint16_t(s) & 0xFF));
    out.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return out;
}

std::vector<int16_t> Sine(float hz, int rate, float seconds, float amplitude, int channels) {
  const int frames = int(float(rate) * seconds);
  std::vector<int16_t> out;
  for (int i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate);
    for (int c = 0; c < channels; ++c) {
      // The default amplitude 0.5 peaks near 16384; an amplitude above 1 would not fit in 16 bits.
      out.push_back(int16_t(std::lround(v * 32767.0)));
    }
  }
  return out;
}

std::string MakeOgg(const std::vector<int16_t>& samples, int channels, int rate) {
  const std::vector<uint8_t> bytes = xk_Audio_EncodeOggVorbis(samples, channels, rate);
  return std::string(bytes.begin(), bytes.end());
}

void SoundTest::SetUp() {
  m_previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  xk_DataPath_Construct();
  s_now = 0.0f;
  xk_Sound_SetClock([] { return s_now; });
  // Clock and device factory are set before initialisation, so that the system starts on the null
  // device.
  xk_Sound_SetDeviceFactory(NullDevice);
  xk_Sound_Initialise();
  ASSERT_TRUE(xk_Sound_IsInitialised());
}

void SoundTest::TearDown() {
  xk_Sound_Shutdown();
  xk_Sound_SetDeviceFactory(nullptr);
  xk_Sound_SetClock(nullptr);
  xk_Sound_SetSortCallback(nullptr);
  xk_DataPath_Destroy();
  std::filesystem::current_path(m_previous);
}

void SoundTest::WriteData(const std::string& relative, const std::string& bytes) {
  dir.Write("Data/" + relative, bytes);
}

void SoundTest::Advance(float seconds) {
  s_now += seconds;
  xk_Sound_Update();
}

std::vector<float> SoundTest::Render(float seconds) {
  // The rate and the two channels must match NullDevice: 0.1 s is 4800 frames, or 9600 floats.
  const int frames = int(48000.0f * seconds);
  std::vector<float> out(size_t(frames) * 2);
  xk_Sound_GetDevice()->Render(out.data(), frames);
  return out;
}

} // namespace XK::Test
