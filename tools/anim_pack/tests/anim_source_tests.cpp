/*
 * Runs animation sources given as text through xk_AnimSource_Build. One test compares exact error
 * messages; the other parses the bytes it built with the engine's own RBA reader and samples the
 * tracks, so text, writer and reader have to agree.
 */
#include "tools/anim_pack/anim_source.h"

#include "engine/physics/rba.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AnimSource, MalformedSourcesNameTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // The last three sources get through the parser and are refused by the writer, so their
    // messages have no line number. SixteenCharsName has 16 characters, one over the limit.
    const Case cases[] = {
        {"duration 1\n", "line 1: a source starts with its kind: rb2 or rba"},
        {"rb2\nduration 0\n", "line 2: the duration must be positive"},
        {"rb2\nduration 1\nchannel tx\n", "line 3: a channel belongs to an object"},
        {"rb2\nduration 1\nobject a\nchannel qq\n", "line 4: unknown channel \"qq\""},
        {"rb2\nduration 1\nobject a\nchannel tx\nkey 0 x\n", "line 5: \"x\" is not a number"},
        {"rba\nduration 1\nobject a\ntrack rotation\nkey 0 1 2 3\n",
         "line 5: a rotation key is: <time> axis <x y z> <degrees> [ease <in> <out>]"},
        {"rb2\nduration 1\nobject a\nchannel tx\nkey 0 1\n", "object \"a\" needs keys on rx, ry and rz"},
        {"rba\nduration 1\nobject a\ntrack hierarchy\nkey 0 parent 3\n", "object \"a\": hierarchy parent out of range"},
        {"rba\nduration 1\nobject SixteenCharsName\n", "name \"SixteenCharsName\" is longer than 15 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> bytes;
        bool isRb2 = false;
        std::string error;
        EXPECT_FALSE(XK::xk_AnimSource_Build(c.text, &bytes, &isRb2, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(AnimSource, KeyframeSourceBuildsAPlayableRbaFile)
{
    const char* text = R"(rba
duration 2
object "Lid"
  track rotation
    key 0 axis 0 1 0 0
    key 2 axis 0 1 0 90 ease 0.2 0.2
  track translation
    key 0 0 0 0
    key 1 0 5 0 step
    key 2 0 0 0
object "Hinge"
  track hierarchy
    key 0 parent 0 position 1 2 3
)";
    std::vector<uint8_t> bytes;
    // Starts true so that the check below proves the build wrote it.
    bool isRb2 = true;
    std::string error;
    ASSERT_TRUE(XK::xk_AnimSource_Build(text, &bytes, &isRb2, &error)) << error;
    EXPECT_FALSE(isRb2);
    xkRBAAnim* anim = xk_RBA_Parse(bytes.data(), bytes.size());
    ASSERT_NE(anim, nullptr);
    EXPECT_STREQ(anim->names[1], "Hinge");
    XK::xkV3 position{};
    // Time 1.5 lies halfway between the keys at 1 and 2, where a straight line from 5 to 0 would
    // give 2.5.
    ASSERT_TRUE(xk_RBA_EvaluateTrack(*anim->objects[0].translation, 1.5f, &position));
    EXPECT_FLOAT_EQ(position.y, 5.0f); // the step holds
    XK::xkQuat q{};
    ASSERT_TRUE(xk_RBA_EvaluateTrack(*anim->objects[0].rotation, 2.0f, &q));
    // A turn of 90 degrees about y has the sine of 45 degrees as its y part; time 2 is the last
    // key.
    EXPECT_NEAR(q.y, 0.70710678f, 1e-6f);
    xkRBAHierarchyKey key{};
    ASSERT_TRUE(xk_RBA_EvaluateTrack(*anim->objects[1].hierarchy, 0.0f, &key));
    EXPECT_EQ(key.parent, 0u);
    EXPECT_FLOAT_EQ(key.matrix.t.z, 3.0f);
    xk_RBA_Free(anim);
}

} // namespace
