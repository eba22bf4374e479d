/*
 * Runs the text formatter over tables of format strings and compares the result with the exact
 * expected characters. The Format helper turns each variadic call into a plain string, so a table
 * row is just a call and its expected text. The tables cover integers, fixed-point numbers, and
 * characters and strings; further tests cover malformed specifications and the output limit.
 */
#include "engine/foundation/core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Formats into a local text and returns a std::u16string copy, which compares directly with the
// u"" literals in the tables.
std::u16string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    xkText text;
    xk_Text_FormatIntoV(&text, format, args);
    va_end(args);
    return std::u16string(text.begin(), text.end());
}

TEST(TextFormat, Integers)
{
    struct Row {
        std::u16string got;
        const char16_t* expected;
    };
    // Padding goes between sign and digits, so "%5d" of -42 gives the minus, two spaces and 42. A
    // plus flag marks positive values only and leaves 0 bare. The h size keeps the low 16 bits:
    // 0x18000 becomes 0x8000, read as -32768 signed or 32768 unsigned. L takes a 64-bit argument,
    // and a star takes the width from the arguments.
    const Row rows[] = {
        {Format("%5d", -42), u"-   42"},
        {Format("%05d", -42), u"-00042"},
        {Format("%-5d|", 42), u"42   |"},
        {Format("%+d %+d", 0, 7), u"0 +7"},
        {Format("%+ d", 7), u"+ 7"},
        {Format("% d", 7), u"7"},
        {Format("%10d", 5), u"         5"},
        {Format("%i,%u", -3, 4000000000u), u"-3,4000000000"},
        {Format("%hd", 0x18000), u"-32768"},
        {Format("%hu", 0x18000), u"32768"},
        {Format("%Ld", -1234567890123LL), u"-1234567890123"},
        {Format("%Lu", 18446744073709551615ULL), u"18446744073709551615"},
        {Format("%d", INT32_MIN), u"-2147483648"},
        {Format("%*d|%-*d|", 4, 1, 3, 2), u"   1|2  |"},
        {Format("%ld %#d", 8, 9), u"8 9"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.expected);
}

TEST(TextFormat, FixedPoint)
{
    struct Row {
        std::u16string got;
        const char16_t* expected;
    };
    // Digits past the precision are rounded when there is at least one decimal, with the carry
    // running into the whole part: 9.999 at two places gives 10.00. At precision 0 the fraction is
    // dropped instead, so 2.7 gives 2.
    const Row rows[] = {
        {Format("%.1f", 0.96), u"1.0"},
        {Format("%.0f", 2.7), u"2"},
        {Format("%f", 1.5), u"1.500000"},
        {Format("%.f", 1.5), u"1.500000"},  // a point without digits keeps the default
        {Format("%.2f", -3.14159), u"-3.14"},
        {Format("%.2f", 9.999), u"10.00"},
        {Format("%8.2f|", 3.5), u"    3.50|"},
        {Format("%08.2f", -3.5), u"-00003.50"},
        {Format("%-7.1f|", 2.25), u"2.3    |"},  // the half left over rounds up
        {Format("%+.1f %+.1f", 0.0, 2.0), u"0.0 +2.0"},
        {Format("%.1f", 5000000000.5), u"5000000000.5"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.expected);
}

TEST(TextFormat, CharactersAndStrings)
{
    const xkText name = u"\u0141ukasz";
    struct Row {
        std::u16string got;
        const char16_t* expected;
    };
    // Bytes from %s and from the format itself widen unsigned, so 0xE9 arrives as U+00E9. %z takes
    // a pointer to a text; a null one prints nothing, not even the padding its width asks for.
    const Row rows[] = {
        {Format("%c%c", 'A', 0xE9), u"A\u00e9"},
        {Format("%5c|", 'x'), u"x|"},  // width ignored
        {Format("%y", 0x20AC), u"\u20ac"},
        {Format("[%s] [%6s] [%-6s]", "caf\xe9", "ab", "ab"), u"[caf\u00e9] [    ab] [ab    ]"},
        {Format("%.1s", "abc"), u"abc"},  // precision ignored
        {Format("<%z> <%8z>", &name, &name), u"<\u0141ukasz> <  \u0141ukasz>"},
        {Format("<%5z>", static_cast<const xkText*>(nullptr)), u"<>"},
        {Format("\xe9t\xe9 100%%"), u"\u00e9t\u00e9 100%"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.expected);
}

TEST(TextFormat, UnknownConversionsAndTrailingPercent)
{
    // Each unknown conversion vanishes together with its letter, leaving only the literal
    // characters between them.
    EXPECT_EQ(Format("a%xb%Xc%ed%gf%pg%oh", 1, 2, 3.0, 4.0, nullptr, 5), u"abcdfgh");
    EXPECT_EQ(Format("end%"), u"end");
    // The string ends inside the specification, so the flag and width read so far are dropped.
    EXPECT_EQ(Format("end%-5"), u"end");
    EXPECT_EQ(Format("a%{b"), u"ab");
    EXPECT_EQ(Format("a%\x01z"), u"az");
}

TEST(TextFormat, OutputIsBoundedAndNewTextsHoldIt)
{
    const std::string longText(3000, 'x');
    EXPECT_EQ(Format("%s", longText.c_str()).size(), XK::TEXT_FORMAT_CAPACITY);
    // The width alone asks for two billion characters, so padding has to stop at the capacity just
    // as copied text does. The precision below tests the same for decimals.
    EXPECT_EQ(Format("%2000000000d", 1).size(), XK::TEXT_FORMAT_CAPACITY);
    EXPECT_EQ(Format("%.2000000000f", 1.0).size(), XK::TEXT_FORMAT_CAPACITY);

    xkText* made = xk_Text_FormatV("%d-%s", 12, "ab");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*made, u"12-ab");
    xk_Text_FormatInto(made, "%d", 3);  // replaces the content
    EXPECT_EQ(*made, u"3");
    // The text came from the pool and is owned here, so it has to go back through xk_Text_Delete.
    xk_Text_Delete(made);
}

} // namespace
