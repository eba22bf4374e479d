#pragma once
// LSB-first bit packing into byte buffers, and little-endian readers over a memory cursor.
//
// A field's lowest bit is written first, from bit 0 upwards in each byte. Writing clears the bits
// of the current byte at and above the cursor, overwrites the bytes it enters later and leaves the
// bits above the last written one 0. The networked state records of the dynamics layer use this
// layout, so every width and bit order here is part of transmitted data.
//
// Every cursor knows the end of its buffer: an operation that would go past it does nothing,
// returns false or 0 and sets the cursor's sticky `overrun` flag, so a caller can check once after
// a run of reads or writes. No locks; one thread uses a cursor at a time.

#include <cstddef>
#include <cstdint>

namespace XK {

struct BitWriter {
    uint8_t* at;
    const uint8_t* end;
    int bit = 0;  // 0 to 7, 0 the least significant
    bool overrun = false;
};

struct BitReader {
    const uint8_t* at;
    const uint8_t* end;
    int bit = 0;
    bool overrun = false;
};

struct MemReader {
    const uint8_t* at;
    const uint8_t* end;
    bool overrun = false;
};

inline constexpr size_t MEM_STRING_FIELD = 32;

} // namespace XK

// Writes the lowest `count` bits (1 to 32) of value. False when they do not fit.
bool xk_Bits_WriteBits(XK::BitWriter* writer, int count, uint32_t value);
bool xk_Bits_WriteBit(XK::BitWriter* writer, uint32_t bit);
bool xk_Bits_WriteByte(XK::BitWriter* writer, uint8_t byte);
// The next `count` bits (1 to 32), the first read the lowest; 0 when they are not all there.
uint32_t xk_Bits_ReadBits(XK::BitReader* reader, int count);
uint32_t xk_Bits_ReadBitsB(XK::BitReader* reader, int count);
uint32_t xk_Bits_ReadBit(XK::BitReader* reader);
uint8_t xk_Bits_ReadByte(XK::BitReader* reader);

// Little-endian values at the cursor; 0 when the buffer ends first.
int8_t xk_Mem_ReadByte(XK::MemReader* reader);
uint16_t xk_Mem_ReadU16(XK::MemReader* reader);
int32_t xk_Mem_ReadInt(XK::MemReader* reader);
int64_t xk_Mem_ReadInt64(XK::MemReader* reader);
float xk_Mem_ReadFloat(XK::MemReader* reader);
// Copies a zero-terminated string into a 32-byte field, keeping its first 32 bytes (terminator
// included; a string of 32 characters or more leaves the field unterminated) and consuming all of
// it. Returns the bytes consumed; 0 with the field emptied when the buffer ends before the
// terminator.
size_t xk_Mem_ReadString(XK::MemReader* reader, char field[XK::MEM_STRING_FIELD]);
// An unsigned integer of 7-bit groups, most significant group first, continued while a byte's top
// bit is set (value = value x 128 + (byte & 0x7F), wrapping at 32 bits).
uint32_t xk_Mem_ReadVarInt(XK::MemReader* reader);
