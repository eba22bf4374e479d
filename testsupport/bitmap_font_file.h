// The engine's built-in 8 x 15 bitmap font written as a font file: a texture whose data block
// holds a version-8 glyph table. Every glyph advances 8 pixels; lines are 15 pixels high and
// drawn 16 apart. Tests register it as a menu font wherever text must draw.
#pragma once

#include "engine/render/text/default_font.h"
#include "platform/gpu/gpu_types.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace XK::Test {

inline std::vector<std::uint8_t> BitmapFontFile()
{
    std::vector<std::uint8_t> out;
    const auto put16 = [&out](std::uint32_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    const auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    const auto putFloat = [&](float f) {
        std::uint32_t w;
        std::memcpy(&w, &f, 4);
        put32(w);
    };
    constexpr int kWidth = 256, kHeight = 64, kFirst = 32, kLast = 126;
    std::vector<std::uint8_t> block;
    std::swap(out, block);
    put32(8u << 16);
    put32(0), put32(0), put32(0);
    put32(kLast - kFirst + 1);
    // widest digit, widest glyph, spacing, line gap, x height, baseline, capital height, descent,
    // ascender: a line 15 high, its glyphs' cells starting at the top anchor.
    for (float v : {8.0f, 8.0f, 0.0f, 0.0f, 8.0f, 0.0f, 11.5f, 3.0f, 12.0f})
        putFloat(v);
    for (int code = kFirst; code <= kLast; ++code) {
        const float x = float(code % 32 * kDefaultFontCellWidth), y = float(code / 32 * kDefaultFontCellHeight);
        for (float v : {x / kWidth, (x + kDefaultFontCellWidth) / kWidth, y / kHeight, (y + kDefaultFontCellHeight) / kHeight,
                        8.0f, 0.0f, 12.0f})
            putFloat(v);
        put32(std::uint32_t(code));
        put32(0);
    }
    std::swap(out, block);
    put16(0x0200), put16(kWidth), put16(kHeight), put16(1);
    out.insert(out.end(), {0x08 | 0x40 | 0x80, 0x01 | 0x02 | 0x04, 0, 0});  // alpha, uncompressed, 8 bits; extra block, one level
    put32(std::uint32_t(GpuFormat::A8R8G8B8));
    put32(std::uint32_t(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool set = (kDefaultFontBits[y][x / 32] >> (x % 32)) & 1;
            put32(set ? 0xFFFFFFFFu : 0x00FFFFFFu);
        }
    }
    return out;
}

}  // namespace XK::Test
