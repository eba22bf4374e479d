/*
 * Mixes text or raw bytes into a running 32- or 64-bit value, one byte per step except in
 * xk_Hash_NameNoCase, which takes groups of four. The loops look alike but differ in start value,
 * in the order of multiply and xor, or in sign extension, so merging them would change results.
 * xk_Hash_String and xk_Hash_StringNoCase share one loop and differ only in the fold passed to it.
 */
#include "engine/foundation/core/hash.h"

namespace {

constexpr uint64_t kFnv64Basis = 0xCBF29CE484222325ULL;
constexpr uint64_t kFnv64Prime = 0x100000001B3ULL;
constexpr uint32_t kFnv32Basis = 0x811C9DC5u;
constexpr uint32_t kFnv32Prime = 0x01000193u;
constexpr uint32_t kStringBasis = 0x050C5D1Fu;

// A byte of an 8-bit string taken as signed and extended to the width of T.
template <class T>
T Signed(char byte)
{
    // Going through signed char gives the same result whether plain char is signed or not: 0x80
    // becomes 0xFFFFFF80 in 32 bits, while 0x41 stays 0x41.
    return T(static_cast<int64_t>(static_cast<signed char>(byte)));
}

char FoldToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

template <class Fold>
uint32_t HashString32(const char* text, Fold fold)
{
    uint32_t hash = kStringBasis;
    for (; *text; ++text)
        hash = (hash ^ Signed<uint32_t>(fold(*text))) * kFnv32Prime;
    return hash;
}

} // namespace

uint64_t xk_Hash_String64(const char* text)
{
    uint64_t hash = kFnv64Basis;
    for (; *text; ++text)
        hash = (hash * kFnv64Prime) ^ Signed<uint64_t>(*text);
    return hash;
}

uint64_t xk_Hash_Block64(const void* record)
{
    const auto* bytes = static_cast<const uint8_t*>(record);
    uint64_t hash = kFnv64Basis;
    for (size_t i = 0; i < XK::HASH_BLOCK64_SIZE; ++i)
        hash = (hash * kFnv64Prime) ^ bytes[i];
    return hash;
}

uint64_t xk_Hash_Bytes64(uint64_t hash, const void* bytes, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i)
        hash = (hash * kFnv64Prime) ^ p[i];
    return hash;
}

uint32_t xk_Hash_String(const char* text)
{
    return HashString32(text, [](char c) { return c; });
}

uint32_t xk_Hash_StringNoCase(const char* text) { return HashString32(text, FoldToLower); }

uint32_t xk_Hash_Buffer(size_t length, const void* bytes)
{
    const auto* at = static_cast<const uint8_t*>(bytes);
    uint32_t hash = kFnv32Basis;
    for (size_t i = 0; i < length; ++i)
        hash = (hash * kFnv32Prime) ^ at[i];
    return hash;
}

uint32_t xk_Hash_NameNoCase(const char* name)
{
    uint32_t hash = 0;
    for (;;) {
        uint32_t group = 0;
        bool ended = false;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<uint8_t>(name[i]);
            if (byte == 0) {
                ended = true;
                break;
            }
            // The first byte lands lowest: "ab" gives 0x41 | 0x42 << 8 = 0x4241, and the rotation
            // below makes it 0x8482.
            group |= uint32_t(byte & 0xDF) << (8 * i);
        }
        hash ^= group;
        hash = (hash << 1) | (hash >> 31);
        // name[4] is read only when the four bytes before it were all nonzero, so the scan stays
        // inside the string.
        if (ended || name[4] == 0)
            return hash;
        name += 4;
    }
}
