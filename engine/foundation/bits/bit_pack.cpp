#include "engine/foundation/bits/bit_pack.h"

#include <cstring>

namespace {

uint64_t LowMask(int count) { return count >= 64 ? ~0ULL : (1ULL << count) - 1; }

// Bytes a field of `count` bits starting at bit `bit` touches.
size_t BytesTouched(int bit, int count) { return size_t(bit + count + 7) / 8; }

bool Fail(bool* overrun)
{
    *overrun = true;
    return false;
}

template <class T>
T ReadLittleEndian(XK::MemReader* reader)
{
    if (size_t(reader->end - reader->at) < sizeof(T)) {
        reader->overrun = true;
        return T{};
    }
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= uint64_t(reader->at[i]) << (8 * i);
    reader->at += sizeof(T);
    T result;
    std::memcpy(&result, &value, sizeof result);  // the low bytes on a little-endian machine
    return result;
}

} // namespace

bool xk_Bits_WriteBits(XK::BitWriter* writer, int count, uint32_t value)
{
    if (count < 1 || count > 32)
        return false;
    if (size_t(writer->end - writer->at) < BytesTouched(writer->bit, count))
        return Fail(&writer->overrun);
    const int total = writer->bit + count;
    const uint64_t bits = (uint64_t(value) & LowMask(count)) << writer->bit;
    writer->at[0] = uint8_t((writer->at[0] & LowMask(writer->bit)) | (bits & 0xFF));
    for (int k = 1; 8 * k < total; ++k)
        writer->at[k] = uint8_t(bits >> (8 * k));
    writer->at += total / 8;
    writer->bit = total % 8;
    return true;
}

bool xk_Bits_WriteBit(XK::BitWriter* writer, uint32_t bit) { return xk_Bits_WriteBits(writer, 1, bit); }

bool xk_Bits_WriteByte(XK::BitWriter* writer, uint8_t byte) { return xk_Bits_WriteBits(writer, 8, byte); }

uint32_t xk_Bits_ReadBits(XK::BitReader* reader, int count)
{
    if (count < 1 || count > 32)
        return 0;
    const size_t bytes = BytesTouched(reader->bit, count);
    if (size_t(reader->end - reader->at) < bytes) {
        reader->overrun = true;
        return 0;
    }
    uint64_t window = 0;
    for (size_t i = 0; i < bytes; ++i)
        window |= uint64_t(reader->at[i]) << (8 * i);
    const int total = reader->bit + count;
    const uint32_t value = uint32_t((window >> reader->bit) & LowMask(count));
    reader->at += total / 8;
    reader->bit = total % 8;
    return value;
}

uint32_t xk_Bits_ReadBitsB(XK::BitReader* reader, int count) { return xk_Bits_ReadBits(reader, count); }

uint32_t xk_Bits_ReadBit(XK::BitReader* reader) { return xk_Bits_ReadBits(reader, 1); }

uint8_t xk_Bits_ReadByte(XK::BitReader* reader) { return uint8_t(xk_Bits_ReadBits(reader, 8)); }

int8_t xk_Mem_ReadByte(XK::MemReader* reader) { return ReadLittleEndian<int8_t>(reader); }

uint16_t xk_Mem_ReadU16(XK::MemReader* reader) { return ReadLittleEndian<uint16_t>(reader); }

int32_t xk_Mem_ReadInt(XK::MemReader* reader) { return ReadLittleEndian<int32_t>(reader); }

int64_t xk_Mem_ReadInt64(XK::MemReader* reader) { return ReadLittleEndian<int64_t>(reader); }

float xk_Mem_ReadFloat(XK::MemReader* reader) { return ReadLittleEndian<float>(reader); }

size_t xk_Mem_ReadString(XK::MemReader* reader, char field[XK::MEM_STRING_FIELD])
{
    const size_t available = size_t(reader->end - reader->at);
    // An empty reader may hold null pointers, which memchr must never see.
    const void* terminator = available ? std::memchr(reader->at, 0, available) : nullptr;
    if (!terminator) {
        field[0] = 0;
        reader->overrun = true;
        return 0;
    }
    const size_t consumed = size_t(static_cast<const uint8_t*>(terminator) - reader->at) + 1;
    std::memcpy(field, reader->at, consumed < XK::MEM_STRING_FIELD ? consumed : XK::MEM_STRING_FIELD);
    reader->at += consumed;
    return consumed;
}

uint32_t xk_Mem_ReadVarInt(XK::MemReader* reader)
{
    uint32_t value = 0;
    const uint8_t* at = reader->at;
    for (;;) {
        if (at == reader->end) {
            reader->overrun = true;
            return 0;
        }
        const uint8_t byte = *at++;
        value = value * 128 + (byte & 0x7F);
        if (!(byte & 0x80))
            break;
    }
    reader->at = at;
    return value;
}
