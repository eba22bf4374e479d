#pragma once
// The sound tests' fixture: a temporary data folder, the sound system on a null device
// (stereo, 48 kHz, mixed offline) and a clock the test moves.

#include "engine/sound/sound.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace XK::Test {

struct WavSpec {
  uint16_t formatTag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
};

// A RIFF/WAVE file holding `pcm` as its data chunk.
std::string MakeWav(const WavSpec& spec, const std::vector<uint8_t>& pcm);
// 16-bit samples as little-endian bytes.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples);
// A sine of `hz` at `rate`, `seconds` long, amplitude `amplitude` of full scale.
std::vector<int16_t> Sine(float hz, int rate, float seconds, float amplitude = 0.5f, int channels = 1);
std::string MakeOgg(const std::vector<int16_t>& samples, int channels, int rate);

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file below the data folder ("Data/<relative>").
  void WriteData(const std::string& relative, const std::string& bytes);
  // Moves the clock and runs the update.
  void Advance(float seconds);
  // Mixes `seconds` of output and returns it (interleaved stereo).
  std::vector<float> Render(float seconds);

  TempDir dir;
  static float s_now;

 private:
  std::filesystem::path m_previous;
};

} // namespace XK::Test
