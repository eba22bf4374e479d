#pragma once
// The built-in font's data: a 256 x 64 one-bit bitmap of 8 x 15 cells, 32 a row, for the codes
// 0-127 (the printable ASCII characters drawn; the others empty).

#include <cstdint>

namespace XK {

extern const uint32_t kDefaultFontBits[64][8];

inline constexpr int kDefaultFontCellWidth = 8;
inline constexpr int kDefaultFontCellHeight = 15;

}  // namespace XK
