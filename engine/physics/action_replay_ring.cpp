#include "engine/physics/action_replay_local.h"

#include <cstring>

namespace XK {
namespace {

constexpr size_t kHeader = 4;

uint16_t PreviousWords(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The tail moves on by one chunk. Reaching the wrap point it goes back to the start and the
// wrap point follows the head; reaching the head, the ring holds nothing older.
void AdvanceTail()
{
    ARState& s = AR();
    uint8_t* next = s.tail + AR_ChunkSize(s.tail);
    if (next >= s.wrapPoint) {
        next = s.start;
        s.wrapPoint = s.head;
    }
    s.tail = next == s.head ? nullptr : next;
}

} // namespace

xkARType* AR_ChunkType(const uint8_t* p) { return AR().table[p[2]]; }
int AR_ChunkCount(const uint8_t* p) { return p[3]; }

size_t AR_ItemSize(const xkARType* type, const uint8_t* q)
{
    const size_t lumpBytes = (type->options & AR_OPTION_NO_LUMP) ? 0 : sizeof(Lump*);
    if (type->dataSize)
        return lumpBytes + type->dataSize;
    Lump* lump = nullptr;
    if (lumpBytes)
        std::memcpy(&lump, q, sizeof lump);
    return lumpBytes + ((type->sizeCallback(lump, q + lumpBytes) + 3u) & ~3u);
}

size_t AR_ChunkSize(const uint8_t* p)
{
    const xkARType* type = AR_ChunkType(p);
    size_t size = kHeader;
    for (int i = 0; i < AR_ChunkCount(p); ++i)
        size += AR_ItemSize(type, p + size);
    return size;
}

uint8_t* AR_NextChunk(uint8_t* p)
{
    ARState& s = AR();
    uint8_t* next = p + AR_ChunkSize(p);
    if (next == s.head)
        return s.head;
    return next >= s.wrapPoint && p > s.head ? s.start : next;
}

uint8_t* AR_PreviousChunk(uint8_t* p)
{
    ARState& s = AR();
    if (!s.tail || p == s.tail)
        return nullptr;
    const uint8_t* from = p == s.start ? s.wrapPoint : p;
    const uint16_t words = p == s.head ? s.lastWords : PreviousWords(p);
    return const_cast<uint8_t*>(from) - size_t{words} * 4;
}

void AR_Commit(xkARType* type, int count, const uint8_t* data, size_t bytes)
{
    ARState& s = AR();
    const size_t need = bytes + kHeader;
    if (need > size_t(s.end - s.start) / 2 || need / 4 > 0xFFFF)
        return; // a chunk never takes more than half the ring
    if (s.head + need > s.end) {
        // Wrap: what lies beyond the old head is older than what lies before it and goes.
        s.wrapPoint = s.head;
        s.head = s.start;
        if (s.tail)
            s.tail = s.start;
    }
    while (s.tail && s.tail >= s.head && s.tail < s.head + need)
        AdvanceTail();
    if (!s.tail)
        s.tail = s.head;
    uint8_t* p = s.head;
    p[0] = uint8_t(s.lastWords);
    p[1] = uint8_t(s.lastWords >> 8);
    p[2] = uint8_t(type->index);
    p[3] = uint8_t(count);
    std::memcpy(p + kHeader, data, bytes);
    s.head = p + need;
    s.lastWords = uint16_t(need / 4);
    if (s.head > s.wrapPoint)
        s.wrapPoint = s.head;
    if (s.tail == s.head)
        AdvanceTail();
    if (!s.tail)
        s.tail = p;
    type->itemsRecorded += count;
    type->grossBytes += int32_t(need);
}

void AR_EmptyRing()
{
    ARState& s = AR();
    s.head = s.start;
    s.wrapPoint = s.end;
    s.tail = nullptr;
    s.cursor = nullptr;
    s.lastWords = 0;
}

} // namespace XK
