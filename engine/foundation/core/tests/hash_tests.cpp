#include "engine/foundation/core/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(Hash, KnownValues)
{
    struct Case {
        const char* text;
        uint64_t string64;
        uint32_t string32;
        uint32_t buffer;
    };
    // "a" and "foobar" under FNV-1 are the published test vectors; "caf\xe9" shows the
    // sign extension of the 64-bit string hash (textbook FNV-1 gives 0x1cb6e57ef1042262).
    const Case cases[] = {
        {"", 0xCBF29CE484222325ULL, 0x050C5D1Fu, 0x811C9DC5u},
        {"a", 0xAF63BD4C8601B7BEULL, 0x70772D5Au, 0x050C5D7Eu},
        {"foobar", 0x340D8765A4DDA9C2ULL, 0xFFE8D046u, 0x31F0B262u},
        {"caf\xe9", 0xE3491A810EFBDD62ULL, 0x437D37C6u, 0xE5B6A3E2u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(xk_Hash_String64(c.text), c.string64);
        EXPECT_EQ(xk_Hash_String(c.text), c.string32);
        EXPECT_EQ(xk_Hash_StringNoCase(c.text), c.string32);
        EXPECT_EQ(xk_Hash_Buffer(std::strlen(c.text), c.text), c.buffer);
    }
    uint8_t record[XK::HASH_BLOCK64_SIZE];
    for (size_t i = 0; i < sizeof record; ++i)
        record[i] = uint8_t(i);
    EXPECT_EQ(xk_Hash_Block64(record), 0x27938804545BC9A5ULL);
    // The same hash over any bytes, in one piece or continued.
    EXPECT_EQ(xk_Hash_Bytes64(xk_Hash_Bytes64Start, record, sizeof record), 0x27938804545BC9A5ULL);
    EXPECT_EQ(xk_Hash_Bytes64(xk_Hash_Bytes64(xk_Hash_Bytes64Start, record, 30), record + 30, sizeof record - 30),
              0x27938804545BC9A5ULL);
}

TEST(Hash, NoCaseVariants)
{
    EXPECT_EQ(xk_Hash_StringNoCase("Material_Red"), xk_Hash_StringNoCase("MATERIAL_red"));
    EXPECT_NE(xk_Hash_String("Material_Red"), xk_Hash_String("MATERIAL_red"));

    struct Case {
        const char* name;
        uint32_t expected;
    };
    const Case cases[] = {{"a", 0x82u}, {"abcd", 0x88868482u}, {"abcde", 0x110D098Fu}, {"Tank01.img", 0x7E4AC079u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xk_Hash_NameNoCase(c.name), c.expected);
    }
    EXPECT_EQ(xk_Hash_NameNoCase("tank01.IMG"), xk_Hash_NameNoCase("TANK01.img"));
    // Bit 5 is dropped from every byte, letters or not: '1' (0x31) and 0x11 hash alike.
    EXPECT_EQ(xk_Hash_NameNoCase("x1"), xk_Hash_NameNoCase("x\x11"));
}

} // namespace
