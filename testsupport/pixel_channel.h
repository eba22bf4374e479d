#pragma once
// Reading one 8-bit channel of a 0xAARRGGBB pixel, as the picture tests probe them.

#include <cstdint>

namespace XK::Test {

// The channel at bit `shift` (24 alpha, 16 red, 8 green, 0 blue) of an ARGB pixel.
inline int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

} // namespace XK::Test
