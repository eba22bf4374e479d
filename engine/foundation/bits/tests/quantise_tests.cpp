/*
 * Pins the encoders to exact integers and the decoders to error bounds, or to exact bits where
 * vectors must rebuild identically. Scalars are checked at range ends, ties and degenerate input.
 * Vectors, normals and rotations are packed into small integer arrays, then unpacked and compared
 * with the source. The tests share no state, so they can run in any order.
 */
#include "engine/foundation/bits/quantise.h"

#include "engine/maths/quat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Quantise, RangesAndTheirEnds)
{
    // The got value is computed while the table is built; name is printed on a mismatch to
    // identify the row.
    struct Case {
        const char* name;
        uint32_t got;
        uint32_t expected;
    };
    // Top codes are 2^n - 2, an even count of steps, so a symmetric range has an exact centre: 0
    // over [-10, 10] is half of 65534, which is 32767. NaN and a zero-width range both give 0.
    const Case cases[] = {
        {"16 hi", xk_Quant_Range16(10.0f, -10.0f, 10.0f), 65534},
        {"16 lo", xk_Quant_Range16(-10.0f, -10.0f, 10.0f), 0},
        {"16 mid", xk_Quant_Range16(0.0f, -10.0f, 10.0f), 32767},
        {"16 clamped", xk_Quant_Range16(99.0f, -10.0f, 10.0f), 65534},
        {"16 nan", xk_Quant_Range16(NAN, -10.0f, 10.0f), 0},
        {"16 empty range", xk_Quant_Range16(1.0f, 2.0f, 2.0f), 0},
        {"14 hi", xk_Quant_Range14(1.0f, 0.0f, 1.0f), 16382},
        {"8 quarter", xk_Quant_Range8(0.25f, 0.0f, 1.0f), 64},  // 63.5 rounds up
        {"8 hi", xk_Quant_Range8(1.0f, 0.0f, 1.0f), 254},
        {"7 hi", xk_Quant_Range7(5.0f, -5.0f, 5.0f), 126},
        {"21 hi", xk_Quant_Float21(100.0f, -100.0f, 100.0f), 2097150},
        {"21 lo", xk_Quant_Float21(-100.0f, -100.0f, 100.0f), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(Quantise, SignedRoundsHalfAwayFromZero)
{
    EXPECT_EQ(xk_Quant_Signed30(1.0f, 1.0f), 1 << 30);
    // -2 lies beyond the limit of 1, so it clamps to the negative end.
    EXPECT_EQ(xk_Quant_Signed30(-2.0f, 1.0f), -(1 << 30));
    EXPECT_EQ(xk_Quant_Signed30(0.5f, 1.0f), 1 << 29);
    // With limit 3 one step is 3 / 2^30, so this input scales to exactly 0.5, a tie that exposes
    // the rounding direction.
    EXPECT_EQ(xk_Quant_Signed30(3.0f / 1073741824.0f * 0.5f, 3.0f), 1);   // +0.5 away from zero
    EXPECT_EQ(xk_Quant_Signed30(-3.0f / 1073741824.0f * 0.5f, 3.0f), -1);
    EXPECT_EQ(xk_Quant_Signed31(1.0f, 1.0f), INT32_MAX);  // 2^31 does not fit
    EXPECT_EQ(xk_Quant_Signed31(-1.0f, 1.0f), INT32_MIN);
    // A limit of zero gives 0 rather than the result of a division by zero.
    EXPECT_EQ(xk_Quant_Signed31(0.25f, 0.0f), 0);
}

TEST(Quantise, Vector21RoundTripWithinOneStep)
{
    const XK::xkV3 vectors[] = {{-100.0f, 0.0f, 100.0f}, {12.345f, -67.891f, 99.999f}, {0.001f, -0.001f, 50.5f}};
    for (const XK::xkV3& v : vectors) {
        uint32_t packed[2];
        xk_Quant_PackVector21(packed, v, -100.0f, 100.0f);
        // Three 21-bit fields fill 63 of the 64 bits; the spare top bit must stay clear.
        EXPECT_EQ(packed[1] >> 31, 0u);
        XK::xkV3 back;
        xk_Quant_UnpackVector21(packed, -100.0f, 100.0f, &back);
        const float step = 200.0f / 2097150.0f;  // one step: the packing rounds in single precision
        EXPECT_NEAR(back.x, v.x, step);
        EXPECT_NEAR(back.y, v.y, step);
        EXPECT_NEAR(back.z, v.z, step);
    }
    uint32_t packed[2];
    xk_Quant_PackVector21(packed, XK::xkV3{100.0f, 100.0f, 100.0f}, -100.0f, 100.0f);
    // All three fields are 0x1FFFFE. The second straddles the words: its low 11 bits (0x7FE) sit
    // in bits 21-31 of word 0 and its high 10 bits (0x3FF) in bits 0-9 of word 1, with the third
    // field above them from bit 10.
    EXPECT_EQ(packed[0], 0x1FFFFEu | (0x7FEu << 21));
    EXPECT_EQ(packed[1], (0x1FFFFEu >> 11) | (0x1FFFFEu << 10));
}

// Stored and sent vectors must rebuild to the same bits everywhere: each axis is
// lo + (hi - lo) x field / 2097150 in single precision, a true division (a reciprocal
// multiply differs in the last bit for about a third of the fields, e.g. 38914 over [-100, 100]).
TEST(Quantise, Vector21UnpacksByDivision)
{
    const float ranges[][2] = {{-100.0f, 100.0f}, {0.0f, 1.0f}, {-3.5f, 1024.25f}};
    for (const auto& range : ranges) {
        // volatile forces the span and the product into stored single-precision values, so extra
        // precision cannot leak from the product into the division.
        const volatile float lo = range[0], span = range[1] - range[0];
        for (uint32_t field = 0; field <= 0x1FFFFE; field += 7) {
            // The words are assembled by hand, with one field in all three axes, so that the
            // unpacker is tested independently of the packer.
            const uint32_t packed[2] = {field | ((field & 0x7FF) << 21), (field >> 11) | (field << 10)};
            XK::xkV3 out;
            xk_Quant_UnpackVector21(packed, range[0], range[1], &out);
            const volatile float scaled = span * float(field);
            const volatile float expected = lo + scaled / 2097150.0f;
            ASSERT_EQ(out.x, expected) << field;
            ASSERT_EQ(out.y, expected) << field;
            ASSERT_EQ(out.z, expected) << field;
        }
    }
}

TEST(Quantise, Vector16OverABox)
{
    const XK::xkV3 boxMin{-1.0f, 0.0f, 10.0f}, boxMax{1.0f, 4.0f, 20.0f};
    const XK::xkV3 v{0.5f, 1.0f, 20.0f};
    uint16_t packed[3];
    xk_Quant_PackVector16(packed, v, boxMin, boxMax);
    // z lies on the box maximum and takes the top code, so its round trip below is held to less
    // than one step (10 / 65534, about 0.00015).
    EXPECT_EQ(packed[2], 65534);
    XK::xkV3 back;
    // The unpacker takes the maximum before the minimum, the reverse of the packer; both have the
    // same type, so a swap would still compile.
    xk_Quant_UnpackVector16(boxMax, boxMin, packed, &back);
    EXPECT_NEAR(back.x, 0.5f, 2.0f / 65534.0f);
    EXPECT_NEAR(back.y, 1.0f, 4.0f / 65534.0f);
    EXPECT_NEAR(back.z, 20.0f, 1e-4f);
    xk_Quant_UnpackVector16Range(packed, 0.0f, 2.0f, &back);
    EXPECT_NEAR(back.z, 2.0f, 1e-5f);
}

// Byte 0 holds the signs in its top three bits (128 for negative x, 64 for y, 32 for z) and a code
// from 0 to 5 in its low nibble. For example, (0, -1, 0) packs to 2 + 64 = 66, with both other
// bytes 0.
TEST(Quantise, NormalsCodesSignsAndUnitResults)
{
    struct Case {
        XK::xkV3 normal;
        uint8_t byte0;
    };
    // Axis vectors come back exactly.
    const Case axes[] = {{{1, 0, 0}, 1}, {{0, -1, 0}, 2 + 64}, {{0, 0, -1}, 4 + 32}, {{-1, 0, 0}, 1 + 128}};
    for (const Case& c : axes) {
        uint8_t packed[3];
        xk_Quant_PackNormal(c.normal, packed);
        EXPECT_EQ(packed[0], c.byte0);
        EXPECT_EQ(packed[1], 0);
        EXPECT_EQ(packed[2], 0);
        XK::xkV3 back;
        xk_Quant_UnpackNormal(&back, packed);
        EXPECT_FLOAT_EQ(back.x, c.normal.x);
        EXPECT_FLOAT_EQ(back.y, c.normal.y);
        EXPECT_FLOAT_EQ(back.z, c.normal.z);
    }
    for (int i = 0; i < 50; ++i) {
        const float a = float(i) * 0.37f, b = float(i) * 0.91f;
        const XK::xkV3 n{std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), -std::sin(b)};
        uint8_t packed[3];
        xk_Quant_PackNormal(n, packed);
        EXPECT_LE(packed[0] & 0x0F, 5);
        EXPECT_EQ(packed[0] & 0x10, 0);
        EXPECT_LE(packed[1], 202);  // t within [0, pi/4]
        EXPECT_LE(packed[2], 159);  // o within [0, 0.62]
        XK::xkV3 back;
        xk_Quant_UnpackNormal(&back, packed);
        EXPECT_NEAR(back.x * back.x + back.y * back.y + back.z * back.z, 1.0f, 1e-5f);
        // Comparing with < 0 counts -0 as non-negative, which matters at i = 0, where z is
        // -sin(0).
        EXPECT_EQ(back.x < 0, n.x < 0);
        EXPECT_EQ(back.z < 0, n.z < 0);
    }
}

TEST(Quantise, Rotations)
{
    const uint16_t middle[4] = {32767, 32767, 32767, 32767};
    XK::xkM33 m;
    xk_Quant_UnpackRotation(middle, &m);  // components of about 0: normalised to the identity
    EXPECT_NEAR(m.m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[0][1], 0.0f, 1e-6f);

    XK::xkQuat q{0.2f, -0.4f, 0.1f, 0.0f};
    // w is solved for unit length: 1 - 0.04 - 0.16 - 0.01 = 0.79, so w is about 0.889.
    q.w = std::sqrt(1.0f - q.x * q.x - q.y * q.y - q.z * q.z);
    XK::xkM33 rotation;
    XK::xk_Quat_ToM33(&rotation, q);
    uint16_t packed[4];
    xk_Quant_PackRotation(rotation, packed);
    XK::xkM33 back;
    xk_Quant_UnpackRotation(packed, &back);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back.m[r][c], rotation.m[r][c], 1e-3f) << r << c;
}

} // namespace
