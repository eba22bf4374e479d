/*
 * Drives voices through the device interface and checks the mixed samples. On the null device the
 * tests call Render themselves, so frame numbers and queue counts can be stated exactly. The last
 * test runs the SDL device on a driver that needs no hardware.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<int16_t> Constant(int frames, int channels, int16_t value) {
  return std::vector<int16_t>(size_t(frames * channels), value);
}

TEST(AudioMixer, QueueHoldsFiveBuffersAndDrainsInOrder) {
  auto device = XK::xk_Audio_CreateNullDevice(2, 1000);
  auto voice = device->CreateVoice({1, 1000, 16}, 2.0f);
  ASSERT_NE(voice, nullptr);
  const float levels[2] = {1.0f, 0.5f};
  voice->SetOutputMatrix(1, 2, levels);
  // Buffer i holds ten frames of the value 1000 * (i + 1). Each vector is gone before Render runs,
  // so the levels below also depend on the voice keeping its own samples.
  for (int i = 0; i < XK::kAudioMaxQueuedBuffers; ++i) {
    auto pcm = Constant(10, 1, int16_t(1000 * (i + 1)));
    EXPECT_TRUE(voice->SubmitBuffer(pcm.data(), 20, i == 4));
  }
  auto extra = Constant(10, 1, 0);
  EXPECT_FALSE(voice->SubmitBuffer(extra.data(), 20, false)) << "a sixth buffer does not fit";
  EXPECT_FALSE(voice->SubmitBuffer(extra.data(), 3, false)) << "not a whole frame";

  std::vector<float> out(2 * 60);
  device->Render(out.data(), 60);
  EXPECT_EQ(out[0], 0.0f) << "silent until started";
  EXPECT_EQ(voice->QueuedBuffers(), 5);

  voice->Start();
  device->Render(out.data(), 60);
  EXPECT_NEAR(out[0], 1000.0f / 32768.0f, 1e-6);
  EXPECT_NEAR(out[1], 500.0f / 32768.0f, 1e-6);
  // Source and device rates match, so output frame 25 is source frame 25, within the third
  // buffer's frames 20 to 29; the 2 steps over interleaved pairs.
  EXPECT_NEAR(out[2 * 25], 3000.0f / 32768.0f, 1e-6) << "third buffer";
  EXPECT_EQ(out[2 * 55], 0.0f) << "the queue ran dry after 50 frames";
  EXPECT_EQ(voice->QueuedBuffers(), 0);
  EXPECT_EQ(voice->FramesPlayed(), 50u);
}

TEST(AudioMixer, EightBitStereoResampledByRateAndRatio) {
  // 2000 Hz source on a 1000 Hz device at ratio 2: four source frames per output frame.
  auto device = XK::xk_Audio_CreateNullDevice(2, 1000);
  auto voice = device->CreateVoice({2, 2000, 8}, 4.0f);
  ASSERT_NE(voice, nullptr);
  voice->SetFrequencyRatio(10.0f);
  EXPECT_EQ(voice->GetFrequencyRatio(), 4.0f) << "clamped to the voice's maximum";
  voice->SetFrequencyRatio(2.0f);
  voice->SetVolume(0.5f);
  const float levels[4] = {1.0f, 0.0f, 0.0f, 1.0f}; // left to left, right to right
  voice->SetOutputMatrix(2, 2, levels);
  std::vector<uint8_t> pcm;
  for (int i = 0; i < 40; ++i) {
    pcm.push_back(uint8_t(128 + i));  // left rises
    pcm.push_back(uint8_t(255));      // right near full scale
  }
  ASSERT_TRUE(voice->SubmitBuffer(pcm.data(), uint32_t(pcm.size()), true));
  voice->Start();
  std::vector<float> out(2 * 12);
  device->Render(out.data(), 12);
  // Source frame 12 holds the byte 140: (140 - 128) / 128 is 0.09375, and the volume halves it to
  // 0.046875.
  EXPECT_NEAR(out[2 * 3], 0.5f * 12.0f / 128.0f, 1e-6) << "frame 3 reads source frame 12";
  EXPECT_NEAR(out[2 * 3 + 1], 0.5f * 127.0f / 128.0f, 1e-6);
  EXPECT_EQ(out[2 * 10], 0.0f) << "40 source frames last 10 output frames";
}

TEST(AudioMixer, RefusesFormatsNoVoiceCanPlay) {
  auto device = XK::xk_Audio_CreateNullDevice();
  EXPECT_EQ(device->CreateVoice({1, 22050, 24}, 2.0f), nullptr);
  EXPECT_EQ(device->CreateVoice({0, 22050, 16}, 2.0f), nullptr);
  EXPECT_EQ(device->CreateVoice({1, 0, 16}, 2.0f), nullptr);
}

TEST(AudioMixer, SdlDeviceOpensAndClosesOnTheDummyDriver) {
  // SDL picks its driver when the audio subsystem starts, so this must come before the device is
  // made.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The second round shows that the subsystem starts again after the first device has shut it
  // down.
  for (int round = 0; round < 2; ++round) {
    auto device = XK::xk_Audio_CreateSdlDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_GE(device->OutputChannels(), 1);
    auto voice = device->CreateVoice({1, 22050, 16}, 2.0f);
    auto pcm = Constant(2205, 1, 100);
    EXPECT_TRUE(voice->SubmitBuffer(pcm.data(), uint32_t(pcm.size() * 2), true));
    voice->Start();
  }
}

} // namespace
