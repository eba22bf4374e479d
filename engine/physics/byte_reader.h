#pragma once
// Little-endian reads over a whole file image for the animation and collision readers: every
// read past the end fails, leaves its output zero and keeps the reader failed, so a caller may
// read a whole record and test once.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace XK {

struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool failed = false;

    size_t Left() const { return failed ? 0 : size - at; }
    bool Take(void* out, size_t n)
    {
        if (failed || n > size - at) {
            failed = true;
            return false;
        }
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
    bool Skip(size_t n)
    {
        if (failed || n > size - at) {
            failed = true;
            return false;
        }
        at += n;
        return true;
    }
    uint8_t U8()
    {
        uint8_t b = 0;
        Take(&b, 1);
        return b;
    }
    uint16_t U16()
    {
        uint8_t b[2] = {};
        Take(b, 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    uint32_t U32()
    {
        uint8_t b[4] = {};
        Take(b, 4);
        return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    }
    float F32()
    {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

} // namespace XK
