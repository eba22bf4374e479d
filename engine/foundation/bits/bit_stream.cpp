#include "engine/foundation/bits/bit_stream.h"

#include "engine/foundation/core/memory.h"

#include <atomic>
#include <bit>
#include <cstring>

using XK::BitStream;

namespace {

std::atomic<int> g_live{0};

BitStream* NewStream()
{
    auto* stream = static_cast<BitStream*>(xk_Mem_Alloc(sizeof(BitStream), XK::MEM_ZERO));
    if (stream) {
        stream->writeMask = 0x80;
        stream->readBit = 7;
        ++g_live;
    }
    return stream;
}

// Bits written so far: whole bytes, then the bits above the write mask in the current byte.
uint32_t WrittenBits(const BitStream& stream) { return stream.writeIndex * 8 + uint32_t(7 - std::countr_zero(stream.writeMask)); }

bool IsReader(const BitStream& stream) { return stream.growthStep == 0; }

} // namespace

BitStream* xk_BitStream_CreateReader(const void* data, uint32_t bits)
{
    BitStream* stream = NewStream();
    if (stream) {
        stream->data = static_cast<uint8_t*>(const_cast<void*>(data));
        stream->capacity = (bits + 7) / 8;
        stream->readerBits = bits;
    }
    return stream;
}

BitStream* xk_BitStream_CreateWriter(const void* initial, uint32_t bits, uint32_t growthStep)
{
    BitStream* stream = NewStream();
    if (!stream)
        return nullptr;
    stream->growthStep = growthStep <= 32 ? 32 : (growthStep + 31) / 32 * 32;
    if (initial && bits && !xk_BitStream_WriteBits(stream, initial, bits)) {
        xk_BitStream_Destroy(stream);
        return nullptr;
    }
    return stream;
}

void xk_BitStream_Destroy(BitStream* stream)
{
    if (!stream)
        return;
    if (stream->ownsData)
        xk_Mem_Free(stream->data);
    xk_Mem_Free(stream);
    --g_live;
}

void xk_BitStream_Rewind(BitStream* stream)
{
    if (!stream)
        return;
    stream->readIndex = 0;
    stream->readBit = 7;
    stream->overrun = false;
}

bool xk_BitStream_Grow(BitStream* stream, uint32_t extra)
{
    const uint64_t capacity = uint64_t(stream->capacity) + extra;
    if (capacity > UINT32_MAX)
        return false;
    auto* grown = static_cast<uint8_t*>(xk_Mem_Alloc(size_t(capacity), XK::MEM_ZERO));
    if (!grown)
        return false;
    if (stream->data && stream->capacity)
        std::memcpy(grown, stream->data, stream->capacity);
    if (stream->ownsData)
        xk_Mem_Free(stream->data);
    stream->data = grown;
    stream->capacity = uint32_t(capacity);
    stream->ownsData = 1;
    return true;
}

bool xk_BitStream_WriteBits(BitStream* stream, const void* source, uint32_t count)
{
    if (!stream || !source || count == 0 || IsReader(*stream))
        return false;
    const uint64_t bytes = (uint64_t(count) + 7) / 8;
    if (stream->capacity < stream->writeIndex + bytes + 1) {
        const uint64_t extra = uint64_t(stream->growthStep) * (bytes / stream->growthStep + 1);
        if (extra > UINT32_MAX || !xk_BitStream_Grow(stream, uint32_t(extra)))
            return false;
    }
    const auto* from = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i) {
        const bool set = (from[i / 8] >> (7 - i % 8)) & 1;
        uint8_t& target = stream->data[stream->writeIndex];
        target = uint8_t(set ? target | stream->writeMask : target & ~stream->writeMask);
        stream->writeMask >>= 1;
        if (!stream->writeMask) {
            ++stream->writeIndex;
            stream->writeMask = 0x80;
        }
    }
    return true;
}

bool xk_BitStream_WriteValue(uint32_t count, uint8_t byte, BitStream* stream, bool lowAligned)
{
    if (count > 8)
        return false;
    const uint8_t aligned = lowAligned ? uint8_t(byte << (8 - count)) : byte;
    return xk_BitStream_WriteBits(stream, &aligned, count);
}

uint32_t xk_BitStream_LengthBits(const BitStream* stream)
{
    return IsReader(*stream) ? stream->readerBits : WrittenBits(*stream);
}

uint32_t xk_BitStream_ReadPosition(const BitStream* stream) { return stream->readIndex * 8 + (7 - stream->readBit); }

uint32_t xk_BitStream_ReadBit(BitStream* stream)
{
    if (xk_BitStream_ReadPosition(stream) >= xk_BitStream_LengthBits(stream)) {
        stream->overrun = true;
        return 0;
    }
    const uint32_t bit = (stream->data[stream->readIndex] >> stream->readBit) & 1;
    if (stream->readBit == 0) {
        ++stream->readIndex;
        stream->readBit = 7;
    } else {
        --stream->readBit;
    }
    return bit;
}

bool xk_BitStream_ReadBits(BitStream* stream, void* output, uint32_t count)
{
    if (!stream || !output)
        return false;
    if (uint64_t(xk_BitStream_ReadPosition(stream)) + count > xk_BitStream_LengthBits(stream)) {
        stream->overrun = true;
        return false;
    }
    auto* to = static_cast<uint8_t*>(output);
    std::memset(to, 0, (size_t(count) + 7) / 8);
    for (uint32_t i = 0; i < count; ++i)
        to[i / 8] |= uint8_t(xk_BitStream_ReadBit(stream) << (7 - i % 8));
    return true;
}

uint32_t xk_BitStream_ReadUnary(BitStream* stream)
{
    if (!stream)
        return 0;
    uint32_t ones = 0;
    while (xk_BitStream_ReadPosition(stream) < xk_BitStream_LengthBits(stream) && xk_BitStream_ReadBit(stream))
        ++ones;
    return ones;
}

int xk_BitStream_LiveCount() { return g_live.load(); }
