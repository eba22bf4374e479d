#pragma once
// XK::BitStream: an MSB-first bit buffer (bit 7 of each byte first) that grows as it is written.
// Saved-game records and shader-cache data are packed with it.
//
// A reader reads the caller's data (never owned, never written); a writer owns its buffer from its
// first growth. Reads stop at the end of the data: a reader's length in bits, or what a writer has
// written. A stream is used by one thread at a time.

#include <cstddef>
#include <cstdint>

namespace XK {

struct BitStream {
    uint8_t* data;
    uint32_t writeIndex;
    uint8_t writeMask;   // 0x80 down to 0x01: the next bit to write
    uint8_t ownsData;
    uint32_t readIndex;
    uint32_t readBit;    // 7 down to 0: the next bit to read
    uint32_t capacity;   // bytes
    uint32_t growthStep; // bytes, a multiple of 32; 0 for a reader
    uint32_t readerBits; // a reader's length in bits
    bool overrun;        // a read ran past the end of the data
};

} // namespace XK

// A stream reading `bits` bits of the caller's data, which must outlive it. Null when out of memory.
XK::BitStream* xk_BitStream_CreateReader(const void* data, uint32_t bits);
// An empty writer growing by growthStep bytes (rounded up to a multiple of 32, at least 32); the
// initial bits, when given, are written first. Null when out of memory.
XK::BitStream* xk_BitStream_CreateWriter(const void* initial, uint32_t bits, uint32_t growthStep);
// Frees the data when the stream owns it, then the stream. Null does nothing.
void xk_BitStream_Destroy(XK::BitStream* stream);
// Reading starts again from the first bit.
void xk_BitStream_Rewind(XK::BitStream* stream);
// Appends `count` bits of source, MSB-first. False for a null stream or source, a count of 0, a
// reader, or when the buffer cannot grow (the stream is then unchanged).
bool xk_BitStream_WriteBits(XK::BitStream* stream, const void* source, uint32_t count);
// Appends `count` (at most 8) bits of byte: the lowest ones when lowAligned, else the highest.
bool xk_BitStream_WriteValue(uint32_t count, uint8_t byte, XK::BitStream* stream, bool lowAligned);
// Replaces the buffer by a zero-filled one of capacity + extra bytes holding the old contents; the
// stream then owns it. False when out of memory.
bool xk_BitStream_Grow(XK::BitStream* stream, uint32_t extra);
// The next bit; 0 past the end (and `overrun` is set).
uint32_t xk_BitStream_ReadBit(XK::BitStream* stream);
// The next `count` bits stored MSB-first from bit 7 of output[0]; unused low bits of the last
// output byte are 0. False for a null stream or output, or when fewer bits remain (the output and
// the read position are then unchanged).
bool xk_BitStream_ReadBits(XK::BitStream* stream, void* output, uint32_t count);
// Reads bits up to and including the first 0 and returns the number of 1 bits before it; stops at
// the end of the data. 0 for a null stream.
uint32_t xk_BitStream_ReadUnary(XK::BitStream* stream);
// Bits a stream holds for reading, and bits already read.
uint32_t xk_BitStream_LengthBits(const XK::BitStream* stream);
uint32_t xk_BitStream_ReadPosition(const XK::BitStream* stream);
// Bit streams alive in the process.
int xk_BitStream_LiveCount();
