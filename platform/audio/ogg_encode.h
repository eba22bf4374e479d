#pragma once
// Encodes 16-bit PCM as Ogg Vorbis (the content tools and the tests make their sound files so).

#include <cstdint>
#include <vector>

namespace XK {

// Interleaved samples of `channels` channels at `sampleRate`; quality -0.1 .. 1.0. Empty on failure.
std::vector<uint8_t> xk_Audio_EncodeOggVorbis(const std::vector<int16_t>& samples, int channels, int sampleRate,
                                              float quality = 0.4f);

} // namespace XK
