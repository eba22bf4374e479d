#include "engine/foundation/bits/bit_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct StreamDeleter {
    void operator()(XK::BitStream* stream) const { xk_BitStream_Destroy(stream); }
};
using StreamPtr = std::unique_ptr<XK::BitStream, StreamDeleter>;

TEST(BitStream, WritesMostSignificantBitFirstAndReadsItBack)
{
    const int live = xk_BitStream_LiveCount();
    StreamPtr writer(xk_BitStream_CreateWriter(nullptr, 0, 1));
    ASSERT_TRUE(writer);
    EXPECT_EQ(xk_BitStream_LiveCount(), live + 1);
    EXPECT_EQ(writer->growthStep, 32u);
    EXPECT_TRUE(xk_BitStream_WriteValue(3, 5, writer.get(), true));   // 1 0 1
    EXPECT_TRUE(xk_BitStream_WriteValue(3, 5, writer.get(), false));  // top bits of 5: 0 0 0
    const uint8_t source[] = {0xF0, 0x0F, 0x80};
    EXPECT_TRUE(xk_BitStream_WriteBits(writer.get(), source, 17));
    EXPECT_GE(writer->capacity, 32u);
    EXPECT_EQ(writer->data[0], 0xA3);  // 101 000 11
    EXPECT_EQ(xk_BitStream_LengthBits(writer.get()), 23u);

    uint8_t out[3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(xk_BitStream_ReadBit(writer.get()), 1u);
    EXPECT_TRUE(xk_BitStream_ReadBits(writer.get(), out, 5));
    EXPECT_EQ(out[0], 0x40);  // 0 1 0 0 0, left-aligned
    EXPECT_TRUE(xk_BitStream_ReadBits(writer.get(), out, 17));
    EXPECT_EQ(out[0], 0xF0);
    EXPECT_EQ(out[1], 0x0F);
    EXPECT_EQ(out[2], 0x80);
    EXPECT_FALSE(xk_BitStream_ReadBits(writer.get(), out, 1));  // nothing more was written
    EXPECT_EQ(xk_BitStream_ReadBit(writer.get()), 0u);
    EXPECT_TRUE(writer->overrun);
    xk_BitStream_Rewind(writer.get());
    EXPECT_EQ(xk_BitStream_ReadUnary(writer.get()), 1u);
    writer.reset();
    EXPECT_EQ(xk_BitStream_LiveCount(), live);
}

TEST(BitStream, GrowsInStepsAndKeepsItsBits)
{
    StreamPtr writer(xk_BitStream_CreateWriter(nullptr, 0, 40));
    EXPECT_EQ(writer->growthStep, 64u);
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 37);
    for (size_t i = 0; i < bytes.size(); i += 3)
        ASSERT_TRUE(xk_BitStream_WriteBits(writer.get(), &bytes[i], 24));
    EXPECT_EQ(writer->capacity % 64, 0u);
    std::vector<uint8_t> back(300);
    ASSERT_TRUE(xk_BitStream_ReadBits(writer.get(), back.data(), 2400));
    EXPECT_EQ(back, bytes);
    // A writer made from initial bits starts with them.
    StreamPtr copy(xk_BitStream_CreateWriter(bytes.data(), 12, 0));
    EXPECT_EQ(xk_BitStream_LengthBits(copy.get()), 12u);
    uint8_t first[2];
    ASSERT_TRUE(xk_BitStream_ReadBits(copy.get(), first, 12));
    EXPECT_EQ(first[0], bytes[0]);
    EXPECT_EQ(first[1], bytes[1] & 0xF0);
}

TEST(BitStream, ReadersStopAtTheirLengthAndRefuseWrites)
{
    const uint8_t data[] = {0xFF, 0xE0};  // eleven 1 bits, then 0s
    StreamPtr reader(xk_BitStream_CreateReader(data, 12));
    EXPECT_EQ(reader->capacity, 2u);
    EXPECT_FALSE(xk_BitStream_WriteBits(reader.get(), data, 1));
    EXPECT_EQ(xk_BitStream_ReadUnary(reader.get()), 11u);
    EXPECT_EQ(xk_BitStream_ReadPosition(reader.get()), 12u);
    EXPECT_EQ(xk_BitStream_ReadUnary(reader.get()), 0u);
    // A run of 1 bits to the end stops there.
    StreamPtr ones(xk_BitStream_CreateReader(data, 8));
    EXPECT_EQ(xk_BitStream_ReadUnary(ones.get()), 8u);
    uint8_t out[2] = {0x11, 0x22};
    xk_BitStream_Rewind(ones.get());
    EXPECT_FALSE(xk_BitStream_ReadBits(ones.get(), out, 9));
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(xk_BitStream_ReadPosition(ones.get()), 0u);
    EXPECT_FALSE(xk_BitStream_ReadBits(nullptr, out, 1));
    EXPECT_EQ(xk_BitStream_ReadUnary(nullptr), 0u);
    EXPECT_FALSE(xk_BitStream_WriteValue(9, 0, ones.get(), true));
    xk_BitStream_Destroy(nullptr);
}

} // namespace
