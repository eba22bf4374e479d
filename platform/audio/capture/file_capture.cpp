/*
 * Loads a whole WAV file, mixes it to mono and converts it once to the caller's rate, then serves
 * the result as an endless loop. The factory does the work that can fail, so a built FileCapture
 * only copies from memory when PacedCapture asks for samples. ParseWav gives a bare reason on
 * failure, and the factory puts the path in front of it.
 */
#include "platform/audio/capture.h"
#include "platform/audio/capture/paced_capture.h"
#include "platform/audio/resampler.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace XK {

namespace {

// Longer recordings are not what a stand-in microphone needs.
constexpr std::streamoff kMaxFileBytes = 64 << 20;

// Assembled byte by byte as little-endian, so neither the alignment of p nor the host's byte order
// matters.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The samples of a PCM WAV mixed to mono, or false with the reason.
bool ParseWav(const std::vector<uint8_t>& file, std::vector<int16_t>* mono, int* rate, std::string* error) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    *error = "not a RIFF WAVE file";
    return false;
  }
  int channels = 0, bits = 0;
  const uint8_t* data = nullptr;
  size_t dataBytes = 0;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint8_t* chunk = file.data() + at;
    const size_t size = Read32(chunk + 4);
    // The loop condition guarantees at + 8 <= file.size(), so this subtraction cannot wrap,
    // whereas adding an untested 32-bit size to the offset could where size_t is 32 bits.
    if (size > file.size() - at - 8) {
      *error = "a chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      if (Read16(chunk + 8) != 1) {
        *error = "not PCM";
        return false;
      }
      channels = Read16(chunk + 10);
      *rate = int(Read32(chunk + 12));
      bits = Read16(chunk + 22);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Only remembered here: conversion waits until every chunk has been walked, so "data" may
      // come before "fmt ".
      data = chunk + 8;
      dataBytes = size;
    }
    // RIFF pads odd-sized chunks to an even length, so a 5-byte chunk advances 8 + 5 + 1 = 14
    // bytes.
    at += 8 + size + (size & 1);
  }
  if (channels < 1 || channels > 8 || (bits != 8 && bits != 16) || *rate < 1000 || *rate > 192000) {
    *error = "unsupported format (PCM of 8 or 16 bits, 1 to 8 channels, 1000 to 192000 Hz)";
    return false;
  }
  const size_t frameBytes = size_t(channels) * size_t(bits / 8);
  // Integer division drops an incomplete frame at the end: 10 bytes of 16-bit stereo give 2
  // frames.
  const size_t frames = data ? dataBytes / frameBytes : 0;
  if (frames == 0) {
    *error = "no samples";
    return false;
  }
  mono->resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    int sum = 0;
    for (int c = 0; c < channels; ++c) {
      const uint8_t* s = data + f * frameBytes + size_t(c) * size_t(bits / 8);
      // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512.
      // Dividing the sum by the channel count keeps the mix within 16 bits.
      sum += bits == 8 ? (int(s[0]) - 128) * 256 : int(int16_t(Read16(s)));
    }
    (*mono)[f] = int16_t(sum / channels);
  }
  return true;
}

class FileCapture final : public PacedCapture {
 public:
  FileCapture(int rate, std::vector<int16_t> samples, CaptureClock clock)
    : PacedCapture(rate, std::move(clock)), m_samples(std::move(samples)) {}

 private:
  // The modulo needs at least one sample, which the factory ensures by refusing an empty result.
  // The place in the loop survives Stop and Start.
  void Generate(int16_t* out, int count) override {
    for (int i = 0; i < count; ++i) {
      out[i] = m_samples[m_next];
      m_next = (m_next + 1) % m_samples.size();
    }
  }

  std::vector<int16_t> m_samples;
  size_t m_next = 0;
};

} // namespace

std::unique_ptr<IAudioCapture> xk_Audio_CreateFileCapture(int sampleRate, const std::string& path,
                                                          std::string* error, CaptureClock clock) {
  // Opened at the end so that tellg gives the size before anything is read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    *error = "cannot open " + path;
    return nullptr;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileBytes) {
    *error = path + ": larger than 64 MiB";
    return nullptr;
  }
  in.seekg(0);
  std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<int16_t> mono;
  int rate = 0;
  std::string reason;
  if (!ParseWav(file, &mono, &rate, &reason)) {
    *error = path + ": " + reason;
    return nullptr;
  }
  AudioResampler resampler(rate, sampleRate);
  std::vector<int16_t> samples;
  samples.reserve(size_t(resampler.MaxOutput(int(mono.size()))));
  resampler.Process(mono.data(), int(mono.size()), &samples);
  // The resampler holds back output until it has enough input after each point, so a very short
  // file can yield nothing.
  if (samples.empty()) {
    *error = path + ": too short";
    return nullptr;
  }
  error->clear();
  return std::make_unique<FileCapture>(sampleRate, std::move(samples), std::move(clock));
}

} // namespace XK
