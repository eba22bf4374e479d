#pragma once
// What the real program plays, heard: SDL's disk audio driver writes the mixer's output to a file
// of the test's own (32-bit float stereo at 48 kHz, as the program opens its device), and a sound
// of the content is found in it by its waveform (testsupport/sound_match.h), the effect decoded
// from the staged content the archive was packed from.

#include "engine/sound/ogg_source.h"
#include "testsupport/sound_match.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifndef XK_CONTENT_STAGE
#error "XK_CONTENT_STAGE names the staged content"
#endif

namespace XK::ProgramSound {

inline constexpr int kOutputRate = 48000;

// The environment that sends the program's sound to `file`.
inline std::string DiskAudio(const std::filesystem::path& file)
{
  return " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + file.string() + " ";
}

// The recording as one channel: the mean of left and right.
inline std::vector<float> ReadRecording(const std::filesystem::path& file)
{
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<float> mono(bytes.size() / (2 * sizeof(float)));
  for (size_t i = 0; i < mono.size(); ++i) {
    float frame[2];
    std::memcpy(frame, bytes.data() + i * sizeof frame, sizeof frame);
    mono[i] = 0.5f * (frame[0] + frame[1]);
  }
  return mono;
}

// A sound of the staged content (a path below DATA_ALL_PLATFORMS, without ".OGG") decoded and
// brought to the output rate; empty when it is missing.
inline std::vector<float> Decoded(const std::string& path)
{
  std::ifstream in(std::string(XK_CONTENT_STAGE) + "/DATA_CORE/DATA_ALL_PLATFORMS/" + path + ".OGG", std::ios::binary);
  auto block = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  OggSource* source = xk_OggSource_OpenMemory(block);
  if (!source)
    return {};
  const int rate = int(xk_OggSource_Info(source).rate);
  const size_t channels = std::max(1u, unsigned(xk_OggSource_Info(source).channels));
  std::vector<int16_t> pcm;
  int16_t chunk[4096];
  while (const uint32_t bytes = xk_OggSource_Read(reinterpret_cast<uint8_t*>(chunk), sizeof chunk, source))
    pcm.insert(pcm.end(), chunk, chunk + bytes / 2);
  xk_OggSource_Close(source);
  // One channel, as the recording is read: the mean of a frame's channels.
  std::vector<float> samples(pcm.size() / channels);
  for (size_t i = 0; i < samples.size(); ++i) {
    float sum = 0.0f;
    for (size_t c = 0; c < channels; ++c)
      sum += float(pcm[i * channels + c]) / 32768.0f;
    samples[i] = sum / float(channels);
  }
  return XK::Test::Resample(samples, rate, kOutputRate);
}

// An effect ("Common/Territory_Takeover1_1"), as the game and the menus play it.
inline std::vector<float> Effect(const std::string& name)
{
  return Decoded("SOUNDS/DEFAULT/" + name);
}

// The opening `seconds` of a music cue ("Tolm_MenuLoop_Mix01").
inline std::vector<float> MusicOpening(const std::string& cue, double seconds)
{
  std::vector<float> music = Decoded("MUSIC/" + cue);
  music.resize(std::min(music.size(), size_t(seconds * kOutputRate)));
  return music;
}

// The best match of any of the effects in the recording.
inline XK::Test::SoundMatch FindAnyEffect(const std::vector<float>& recording, const std::vector<std::string>& names)
{
  XK::Test::SoundMatch best;
  for (const std::string& name : names) {
    const XK::Test::SoundMatch match = XK::Test::FindSound(recording, Effect(name));
    if (match.score > best.score)
      best = match;
  }
  return best;
}

} // namespace XK::ProgramSound
