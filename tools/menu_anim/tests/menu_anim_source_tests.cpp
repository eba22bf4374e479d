/*
 * Feeds timeline source text to the encoder and checks what comes out. One test passes the bytes
 * to the engine's own loader and walks the records, so writer and reader have to agree on the
 * layout. The others give source that must be refused and compare the whole message, line number
 * included.
 */
#include "tools/menu_anim/menu_anim_source.h"

#include "engine/menu/anim/animation_data.h"

#include <gtest/gtest.h>

#include <cstring>

namespace XK::Test {

namespace {

// Copies the bits instead of casting the pointer, which would break the aliasing rules.
float Bits(std::uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

TEST(MenuAnimSource, TimelinesRoundTripThroughTheLoader)
{
    const std::string source = "# a fade and a move\n"
                               "layer 3\n"
                               "  set_alpha 4 3            # whole numbers up to 255 go inline\n"
                               "  move 4 3.5 300 -1 \"ease in\"\n"
                               "  set_image 4 \"i:BUTTON\"\n"
                               "  content_end 0\n"
                               "layer 1\n"
                               "  85 2 0.25 \"ease in\"\n"
                               "  timeline_end 0\n";
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(xk_MenuAnim_Encode(source, &bytes, &error)) << error;
    // "ease in" is used twice but stored once, as string 0; "i:BUTTON" follows as string 1.
    EXPECT_EQ(bytes[0], 2) << "two distinct strings";
    EXPECT_EQ(bytes[1], 8) << "\"ease in\" and its zero byte";

    CLubeAnimationData set;
    ASSERT_TRUE(set.Parse(bytes.data(), bytes.size()));
    EXPECT_STREQ(set.GetString(1), "i:BUTTON");

    const std::uint32_t* record = set.FindLayer(3);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(xk_LubeRecord_Opcode(*record), 46u);
    EXPECT_TRUE(xk_LubeRecord_IsInline(*record));
    EXPECT_EQ(xk_LubeRecord_InlineValue(*record), 3u);

    record = set.Next(record);
    EXPECT_EQ(xk_LubeRecord_Count(*record), 4u);
    EXPECT_EQ(xk_LubeRecord_Index(*record), 4u);
    // After the header word each argument takes two words, a tag and then its value. The numbers
    // 3.5, 300 and -1 have their values in words 2, 4 and 6; word 7 is the tag of the string
    // argument.
    EXPECT_EQ(record[1], 0u);
    EXPECT_EQ(Bits(record[2]), 3.5f);
    EXPECT_EQ(Bits(record[4]), 300.0f);
    EXPECT_EQ(Bits(record[6]), -1.0f);
    EXPECT_EQ(record[7], 0x80u);

    record = set.Next(set.Next(record));
    EXPECT_EQ(xk_LubeRecord_Opcode(*record), 100u);
    // Layers follow each other in source order, not by number: stepping past the end of layer 3
    // lands on layer 1.
    EXPECT_EQ(set.Next(record), set.FindLayer(1));
    EXPECT_EQ(xk_LubeRecord_Opcode(*set.FindLayer(1)), 85u);
}

TEST(MenuAnimSource, BadTimelinesNameTheirLine)
{
    struct Case {
        const char* source;
        const char* error;
    };
    // A missing end record is reported at the next layer's line, or at the last record when the
    // source ends. The long move has part 0 and then 32 arguments, one over the limit.
    const Case cases[] = {
        {"wait 0 1\n", "line 1: a record outside a layer"},
        {"layer 1\nfly 0\n", "line 2: unknown opcode 'fly'"},
        {"layer 1\n128 0\n", "line 2: unknown opcode '128'"},
        {"layer 256\n", "line 1: a layer needs one number from 0 to 255"},
        {"layer 1\nwait\n", "line 2: a record needs a part id from 0 to 255"},
        {"layer 1\nwait 0 x1\n", "line 2: 'x1' is neither a number nor a quoted string"},
        {"layer 1\nset_image 0 \"open\n", "line 2: a string has no closing quote"},
        {"layer 1\nwait 0 1\n", "line 2: the last layer has no end record"},
        {"layer 1\nwait 0 1\nlayer 2\n", "line 3: the previous layer has no end record"},
        {"layer 1\nmove 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32\n",
         "line 2: more than 31 arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Starts with three bytes so that a failed encode which cleared or filled the vector would
        // show.
        std::vector<std::uint8_t> bytes{1, 2, 3};
        std::string error;
        EXPECT_FALSE(xk_MenuAnim_Encode(c.source, &bytes, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(bytes.size(), 3u) << "nothing is written";
    }
}

TEST(MenuAnimSource, AtMost128StringsCanBeReferenced)
{
    std::string source = "layer 0\n";
    for (int i = 0; i < 129; ++i)
        source += "set_image 0 \"s" + std::to_string(i) + "\"\n";
    source += "timeline_end 0\n";
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(xk_MenuAnim_Encode(source, &bytes, &error));
    EXPECT_EQ(error, "line 130: more than 128 strings");
}

}  // namespace

}  // namespace XK::Test
