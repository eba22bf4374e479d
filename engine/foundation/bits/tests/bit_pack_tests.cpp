#include "engine/foundation/bits/bit_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(BitPack, FieldsGoLowestBitFirst)
{
    uint8_t buffer[2] = {0, 0};
    XK::BitWriter writer{buffer, buffer + 2};
    EXPECT_TRUE(xk_Bits_WriteBits(&writer, 3, 5));
    EXPECT_TRUE(xk_Bits_WriteBits(&writer, 6, 63));
    EXPECT_EQ(buffer[0], 0xFD);
    EXPECT_EQ(buffer[1], 0x01);
    EXPECT_EQ(writer.at, buffer + 1);
    EXPECT_EQ(writer.bit, 1);
}

TEST(BitPack, WritingClearsAboveTheCursorAndOverwritesLaterBytes)
{
    uint8_t buffer[3] = {0xFF, 0xFF, 0xFF};
    XK::BitWriter writer{buffer, buffer + 3, 2};
    EXPECT_TRUE(xk_Bits_WriteBits(&writer, 9, 0));
    EXPECT_EQ(buffer[0], 0x03);  // bits below the cursor kept
    EXPECT_EQ(buffer[1], 0x00);  // entered later: overwritten, bits above the field 0
    EXPECT_EQ(buffer[2], 0xFF);
}

TEST(BitPack, RoundTripOfMixedWidths)
{
    struct Field {
        int bits;
        uint32_t value;
    };
    const Field fields[] = {{1, 1}, {32, 0xDEADBEEF}, {7, 0x55}, {8, 0xA5}, {13, 0x1ABC}, {32, 0xFFFFFFFF}, {5, 0}};
    std::vector<uint8_t> buffer(14, 0xEE);
    XK::BitWriter writer{buffer.data(), buffer.data() + buffer.size()};
    for (const Field& f : fields)
        ASSERT_TRUE(xk_Bits_WriteBits(&writer, f.bits, f.value));
    xk_Bits_WriteBit(&writer, 1);
    xk_Bits_WriteByte(&writer, 0x3C);
    XK::BitReader reader{buffer.data(), buffer.data() + buffer.size()};
    for (const Field& f : fields)
        EXPECT_EQ(xk_Bits_ReadBits(&reader, f.bits), f.value) << f.bits;
    EXPECT_EQ(xk_Bits_ReadBit(&reader), 1u);
    EXPECT_EQ(xk_Bits_ReadByte(&reader), 0x3C);
    EXPECT_FALSE(reader.overrun);
}

TEST(BitPack, TheBufferEndIsNeverCrossed)
{
    uint8_t buffer[2] = {0xAA, 0xAA};
    XK::BitWriter writer{buffer, buffer + 2, 4};
    EXPECT_FALSE(xk_Bits_WriteBits(&writer, 13, 0));  // needs a third byte
    EXPECT_TRUE(writer.overrun);
    EXPECT_EQ(buffer[0], 0xAA);  // nothing written
    EXPECT_TRUE(xk_Bits_WriteBits(&writer, 12, 0xFFF));
    EXPECT_EQ(writer.at, buffer + 2);
    EXPECT_FALSE(xk_Bits_WriteBit(&writer, 1));

    XK::BitReader reader{buffer, buffer + 2, 3};
    EXPECT_EQ(xk_Bits_ReadBits(&reader, 14), 0u);
    EXPECT_TRUE(reader.overrun);
    EXPECT_EQ(reader.at, buffer);
    EXPECT_EQ(buffer[0], 0xFA);
    EXPECT_EQ(xk_Bits_ReadBitsB(&reader, 13), 0x1FFFu);  // exactly what is left
}

TEST(MemReader, LittleEndianValuesAndTheirEnd)
{
    const uint8_t bytes[] = {0xFE, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F,
                             0x01, 0,    0,    0,    0,    0,    0,    0x80};
    XK::MemReader reader{bytes, bytes + sizeof bytes};
    EXPECT_EQ(xk_Mem_ReadByte(&reader), -2);
    EXPECT_EQ(xk_Mem_ReadU16(&reader), 0x1234);
    EXPECT_EQ(xk_Mem_ReadInt(&reader), 0x12345678);
    EXPECT_EQ(xk_Mem_ReadFloat(&reader), 1.0f);
    EXPECT_EQ(xk_Mem_ReadInt64(&reader), int64_t(0x8000000000000001ULL));
    EXPECT_FALSE(reader.overrun);
    EXPECT_EQ(xk_Mem_ReadU16(&reader), 0);
    EXPECT_TRUE(reader.overrun);
    EXPECT_EQ(reader.at, bytes + sizeof bytes);
}

TEST(MemReader, VarIntsMostSignificantGroupFirst)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t value;
        bool overrun;
    };
    const Case cases[] = {
        {{0x81, 0x00}, 128, false},
        {{0x7F}, 127, false},
        {{0x00}, 0, false},
        {{0x83, 0xFF, 0x7F}, 0xFFFF, false},
        {{0x81, 0x80}, 0, true},  // continued past the end
        {{}, 0, true},
    };
    for (const Case& c : cases) {
        XK::MemReader reader{c.bytes.data(), c.bytes.data() + c.bytes.size()};
        EXPECT_EQ(xk_Mem_ReadVarInt(&reader), c.value);
        EXPECT_EQ(reader.overrun, c.overrun);
    }
}

TEST(MemReader, StringsIntoTheFixedField)
{
    std::string source = "short";
    source.push_back('\0');
    const std::string longName(40, 'n');
    source += longName;
    source.push_back('\0');
    source += "cut";
    XK::MemReader reader{reinterpret_cast<const uint8_t*>(source.data()),
                         reinterpret_cast<const uint8_t*>(source.data() + source.size())};
    char field[XK::MEM_STRING_FIELD];
    EXPECT_EQ(xk_Mem_ReadString(&reader, field), 6u);
    EXPECT_STREQ(field, "short");
    EXPECT_EQ(xk_Mem_ReadString(&reader, field), 41u);  // all consumed, 32 bytes kept
    EXPECT_EQ(std::memcmp(field, longName.data(), XK::MEM_STRING_FIELD), 0);
    EXPECT_EQ(xk_Mem_ReadString(&reader, field), 0u);  // no terminator before the end
    EXPECT_EQ(field[0], 0);
    EXPECT_TRUE(reader.overrun);

    XK::MemReader empty{nullptr, nullptr};  // nothing to search, not even an address
    std::memset(field, 'x', sizeof field);
    EXPECT_EQ(xk_Mem_ReadString(&empty, field), 0u);
    EXPECT_EQ(field[0], 0);
    EXPECT_TRUE(empty.overrun);
}

} // namespace
