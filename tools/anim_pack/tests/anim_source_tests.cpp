#include "tools/anim_pack/anim_source.h"

#include "engine/physics/rb2.h"
#include "engine/physics/rba.h"
#include "engine/scene/lump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(XK_ANIM_SOURCES) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rb2Deleter {
    void operator()(xkRB2Anim* a) const { xk_RB2_Free(a); }
};
using Rb2Ptr = std::unique_ptr<xkRB2Anim, Rb2Deleter>;

Rb2Ptr BuildRb2(const std::string& text)
{
    std::vector<uint8_t> bytes;
    bool isRb2 = false;
    std::string error;
    EXPECT_TRUE(XK::xk_AnimSource_Build(text, &bytes, &isRb2, &error)) << error;
    EXPECT_TRUE(isRb2);
    return Rb2Ptr(xk_RB2_Parse(bytes.data(), bytes.size()));
}

TEST(AnimSource, MalformedSourcesNameTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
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
    bool isRb2 = true;
    std::string error;
    ASSERT_TRUE(XK::xk_AnimSource_Build(text, &bytes, &isRb2, &error)) << error;
    EXPECT_FALSE(isRb2);
    xkRBAAnim* anim = xk_RBA_Parse(bytes.data(), bytes.size());
    ASSERT_NE(anim, nullptr);
    EXPECT_STREQ(anim->names[1], "Hinge");
    XK::xkV3 position{};
    ASSERT_TRUE(xk_RBA_EvaluateTrack(*anim->objects[0].translation, 1.5f, &position));
    EXPECT_FLOAT_EQ(position.y, 5.0f); // the step holds
    XK::xkQuat q{};
    ASSERT_TRUE(xk_RBA_EvaluateTrack(*anim->objects[0].rotation, 2.0f, &q));
    EXPECT_NEAR(q.y, 0.70710678f, 1e-6f);
    xkRBAHierarchyKey key{};
    ASSERT_TRUE(xk_RBA_EvaluateTrack(*anim->objects[1].hierarchy, 0.0f, &key));
    EXPECT_EQ(key.parent, 0u);
    EXPECT_FLOAT_EQ(key.matrix.t.z, 3.0f);
    xk_RBA_Free(anim);
}

// The battle dice: a throw plays once to rest, then the slide carries the die off and leaves the
// scene while the roll copy is detached.
TEST(DiceSequence, ThrowThenSlide)
{
    for (int roll = 1; roll <= 12; ++roll) {
        SCOPED_TRACE(roll);
        char path[64];
        std::snprintf(path, sizeof path, "models/dice/dice_animation/%02d/roll.txt", roll);
        Rb2Ptr rollAnim = BuildRb2(ReadSource(path));
        Rb2Ptr slideAnim = BuildRb2(ReadSource("models/dice/dice_animation/dice_slide/slide.txt"));
        ASSERT_NE(rollAnim, nullptr);
        ASSERT_NE(slideAnim, nullptr);

        auto* board = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "Dice root");
        auto* rollCopy = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "roll");
        XK::Lump* rollPivot = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "dice-node_PIVOT");
        XK::Lump_AttachToParent(rollPivot, rollCopy);
        auto* slideCopy = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "slide");
        XK::Lump* slidePivot = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "dice-node_PIVOT");
        XK::Lump_AttachToParent(slidePivot, slideCopy);

        xkRB2Instance* rollPlay = xk_RB2_CreateInstance(rollAnim.get(), rollCopy);
        xkRB2Instance* slidePlay = xk_RB2_CreateInstance(slideAnim.get(), slideCopy);
        xk_RB2_SetInstanceFlags(rollPlay, XK::RB2_PLAY_ONCE);
        xk_RB2_SetInstanceFlags(slidePlay, XK::RB2_PLAY_ONCE);
        // Seek far past the end to read the rest pose, then back to the start pose.
        xk_RB2_SetInstanceTime(rollPlay, 1000.0f);
        EXPECT_EQ(rollPlay->time, rollAnim->duration);
        const XK::xkM34 rest = rollPivot->local;
        EXPECT_NEAR(rest.t.y, 0.0f, 1e-6f);
        EXPECT_NEAR(std::fabs(rest.m[1][0]) + std::fabs(rest.m[1][1]) + std::fabs(rest.m[1][2]), 1.0f, 1e-4f)
            << "the die rests flat on a face";
        xk_RB2_SetInstanceTime(rollPlay, 0.0f);
        EXPECT_GT(rollPivot->local.t.y, 0.5f);

        // Throw: play once to the end and stop there.
        XK::Lump_AttachToParent(rollCopy, board);
        xk_RB2_SetInstanceTime(rollPlay, 0.0f);
        xk_RB2_SetInstanceSpeed(rollPlay, 1.0f);
        xk_RB2_ClearInstanceFlags(rollPlay, XK::RB2_STOPPED);
        for (int frame = 0; frame < 200 && !(rollPlay->flags & XK::RB2_STOPPED); ++frame)
            xk_RB2_UpdateAllBy(1.0f / 60.0f);
        EXPECT_TRUE(rollPlay->flags & XK::RB2_STOPPED);
        EXPECT_EQ(rollPlay->time, rollAnim->duration);
        EXPECT_EQ(std::memcmp(&rollPivot->local, &rest, sizeof rest), 0);

        // Slide: the roll copy is detached, the slide copy leaves the scene at its end.
        XK::Lump_AttachToParent(slideCopy, board);
        xk_RB2_SetInstanceTime(slidePlay, 0.0f);
        xk_RB2_SetInstanceSpeed(slidePlay, 1.0f);
        xk_RB2_ClearInstanceFlags(slidePlay, XK::RB2_STOPPED);
        xk_RB2_SetInstanceFlags(slidePlay, XK::RB2_UNLINK_AT_END);
        XK::Lump_Unlink(rollCopy);
        EXPECT_EQ(rollCopy->parent, nullptr);
        for (int frame = 0; frame < 100 && slideCopy->parent; ++frame)
            xk_RB2_UpdateAllBy(1.0f / 60.0f);
        EXPECT_EQ(slideCopy->parent, nullptr);
        EXPECT_GT(slidePivot->local.t.x, 2.9f);
        EXPECT_EQ(board->firstChild, nullptr);

        xk_RB2_FreeInstance(rollPlay);
        xk_RB2_FreeInstance(slidePlay);
        delete rollCopy;
        delete slideCopy;
        delete board;
    }
}

} // namespace
