/*
 * Tests loading, curve evaluation and playback of RB2 animations on images built in memory.
 * Rb2Writer turns lists of keys and channels into bytes and Parse hands them to the parser under
 * an owning pointer. Tests then evaluate a curve directly, or create an instance on a small lump
 * tree and move its time. The instance list and the pause flag are global, so the fixture clears
 * the pause and frees the animation, with its instances, before the lumps.
 */
#include "engine/physics/rb2.h"

#include "engine/scene/lump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Handles go into the image only for Bezier keys: a plain {time, value} pair is a linear key of 9
// bytes, a Bezier key takes 25. Handle times and values are absolute, not offsets from the key.
struct Key {
    float time, value;
    uint8_t interpolation = XK::RB2_LINEAR;
    xkRB2Handle out{}, in{};
};

struct Channel {
    uint16_t id;
    std::vector<Key> keys;
};

// Writes .RB2 images in the file's own layout.
struct Rb2Writer {
    std::vector<uint8_t> bytes;

    void U16(uint16_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void U32(uint32_t v)
    {
        for (int s = 0; s < 32; s += 8)
            bytes.push_back(uint8_t(v >> s));
    }
    void F32(float f)
    {
        // Copying the bits keeps the float's exact pattern without breaking the aliasing rules;
        // U32 then writes it low byte first on any host.
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Curve(const std::vector<Key>& keys)
    {
        U16(uint16_t(keys.size()));
        for (const Key& k : keys) {
            F32(k.time);
            F32(k.value);
            bytes.push_back(k.interpolation);
            if (k.interpolation == XK::RB2_BEZIER) {
                F32(k.out.time);
                F32(k.out.value);
                F32(k.in.time);
                F32(k.in.value);
            }
        }
    }
    // The object count and the name count come from two separate lists, so a test can write a file
    // in which they disagree. Channels carry no count of their own; an id of 0 ends the list of
    // each object.
    static std::vector<uint8_t> File(float duration, const std::vector<std::vector<Channel>>& objects,
                                     const std::vector<const char*>& names, uint16_t version = 256)
    {
        Rb2Writer w;
        w.U16(version);
        w.U16(0);
        w.F32(duration);
        w.U32(uint32_t(objects.size()));
        for (const auto& object : objects) {
            for (const Channel& c : object) {
                w.U16(c.id);
                w.Curve(c.keys);
            }
            w.U16(0);
        }
        w.U32(uint32_t(names.size()));
        for (const char* name : names) {
            char field[XK::RB2_NAME_SIZE] = {};
            // Stopping one byte short of the zeroed field keeps a terminator even when the name is
            // too long.
            std::strncpy(field, name, sizeof field - 1);
            w.bytes.insert(w.bytes.end(), field, field + sizeof field);
        }
        return w.bytes;
    }
};

// Channels 4, 5 and 6 turn about X, Y and Z, and the parser demands at least one key in each. The
// defaults are single keys of 0 degrees, so a test spells out just the axes it needs.
std::vector<Channel> Rotation(std::vector<Key> x = {{0, 0}}, std::vector<Key> y = {{0, 0}},
                              std::vector<Key> z = {{0, 0}})
{
    return {{4, std::move(x)}, {5, std::move(y)}, {6, std::move(z)}};
}

// Freeing an animation also frees the instances made from it, so an instance pointer is dead once
// its AnimPtr is reset or reassigned.
struct AnimDeleter {
    void operator()(xkRB2Anim* a) const { xk_RB2_Free(a); }
};
using AnimPtr = std::unique_ptr<xkRB2Anim, AnimDeleter>;

AnimPtr Parse(const std::vector<uint8_t>& bytes) { return AnimPtr(xk_RB2_Parse(bytes.data(), bytes.size())); }

// Sends the keys through the parser as channel 1, which ends up in curve slot 0. The curve is
// evaluated directly, so the file's duration of 1 does not limit t.
float Eval(std::vector<Key> keys, float t)
{
    std::vector<Channel> object = Rotation();
    object.push_back({1, std::move(keys)});
    AnimPtr anim = Parse(Rb2Writer::File(1, {object}, {"a"}));
    EXPECT_NE(anim, nullptr);
    // EXPECT_NE does not leave the function, hence the second check; NAN then fails the caller's
    // comparison as well.
    return anim ? xk_RB2_EvaluateCurve(*anim->channelSets[0].curves[0], t) : NAN;
}

TEST(Rb2Curve, LinearHoldAndEnds)
{
    const std::vector<Key> linear = {{0, 0}, {1, 10}, {3, 30}};
    // Interpolation 2 on the middle key holds 10 until time 3; linear blending would give 29 at
    // 2.9.
    const std::vector<Key> hold = {{0, 0, 1}, {1, 10, 2}, {3, 30, 7}};
    struct Case {
        const char* name;
        const std::vector<Key>* keys;
        float t, expected;
    };
    const Case cases[] = {
        {"on an inner key", &linear, 1.0f, 10.0f}, {"between keys", &linear, 2.0f, 20.0f},
        {"before the first", &linear, -5.0f, 0.0f}, {"after the last", &linear, 9.0f, 30.0f},
        {"hold between", &hold, 2.9f, 10.0f},       {"hold before", &hold, -1.0f, 0.0f},
        {"hold after", &hold, 4.0f, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Eval(*c.keys, c.t), c.expected);
    }
}

TEST(Rb2Curve, BezierReproducesTheCubicAndClampsItsHandles)
{
    // Handles one third and two thirds along the segment: the ordinary cubic Bezier.
    const float p0 = 1, a = 5, b = -2, p3 = 4;
    // The times 0, 1, 2 and 3 are evenly spaced, so the curve parameter is t / 3 and the value at
    // 3 * u can be compared with the cubic at u.
    const std::vector<Key> thirds = {{0, p0, XK::RB2_BEZIER, {1, a}, {}},
                                     {3, p3, XK::RB2_BEZIER, {}, {2, b}}};
    for (float u : {0.0f, 1.0f / 3, 0.5f, 2.0f / 3, 1.0f}) {
        const float v = 1 - u;
        const float cubic = p0 * v * v * v + 3 * a * u * v * v + 3 * b * u * u * v + p3 * u * u * u;
        EXPECT_NEAR(Eval(thirds, 3 * u), cubic, 1e-4f) << u;
    }
    // A handle on its key clamps to 100; one behind its key or far away to 0.01.
    const float u = 0.5f, v = 0.5f;
    const std::vector<Key> onKey = {{0, 0, XK::RB2_BEZIER, {0, 1}, {}}, {1, 0, XK::RB2_BEZIER, {}, {1, 0}}};
    // The out-handle's value 1 gets weight 100 where an evenly spaced handle gets 3: 100 * 0.125 =
    // 12.5. The in-handle's value is 0 and adds nothing.
    EXPECT_NEAR(Eval(onKey, u), 100 * 1 * u * v * v, 1e-3f);
    const std::vector<Key> behind = {{0, 0, XK::RB2_BEZIER, {-1, 1}, {}}, {1, 0, XK::RB2_BEZIER, {}, {500, 1}}};
    EXPECT_NEAR(Eval(behind, u), 0.01f * u * v * v + 0.01f * u * u * v, 1e-6f);
    // Bezier on the last key holds its value.
    EXPECT_FLOAT_EQ(Eval(thirds, 7.0f), p3);
}

TEST(Rb2Parse, RejectsMalformedFilesAndSkipsUnknownChannels)
{
    // Channel 12 is unknown to the parser and stands before the rotation, so its keys have to be
    // stepped over correctly for channels 4 to 6 to be found.
    const std::vector<uint8_t> good =
        Rb2Writer::File(2, {Rotation(), {{1, {{0, 1}}}, {12, {{0, 5}}}, {4, {{0, 0}}}, {5, {{0, 0}}}, {6, {{0, 0}}}}},
                        {"one", "two"});
    AnimPtr anim = Parse(good);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->objectCount, 2u);
    EXPECT_STREQ(anim->names[1], "two");
    EXPECT_NE(anim->channelSets[1].curves[0], nullptr);

    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(Parse(std::vector<uint8_t>(good.begin(), good.begin() + long(n))), nullptr) << n;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each image departs from an acceptable one in a single respect. In the last, a Bezier key is
    // followed by a linear key, which carries no handles, so the segment lacks its second control
    // point.
    const Case bad[] = {
        {"version", Rb2Writer::File(2, {Rotation()}, {"a"}, 255)},
        {"name count", Rb2Writer::File(2, {Rotation()}, {"a", "b"})},
        {"no rotation Y", Rb2Writer::File(2, {{{4, {{0, 0}}}, {6, {{0, 0}}}}}, {"a"})},
        {"rotation without keys", Rb2Writer::File(2, {Rotation({{0, 0}}, {}, {{0, 0}})}, {"a"})},
        {"Bezier into a key without in-handle",
         Rb2Writer::File(2, {Rotation({{0, 0, XK::RB2_BEZIER, {0.3f, 0}, {}}, {1, 1}})}, {"a"})},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.bytes), nullptr);
    }
}

// Builds table > root > Die and plays one-object animations on root. The object is called "die"
// and still poses the lump "Die", so name matching has to ignore case.
class Rb2Play : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "root");
        die_ = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "Die");
        XK::Lump_AttachToParent(die_, root_);
        parent_ = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "table");
        XK::Lump_AttachToParent(root_, parent_);
        xk_RB2_SetPaused(false);
    }
    void TearDown() override
    {
        anim_.reset();
        // After RB2_UNLINK_AT_END has taken effect root_ is no longer below parent_ and must be
        // deleted by itself; while attached it goes with parent_.
        if (!root_->parent)
            delete root_;
        delete parent_;
    }
    xkRB2Instance* Play(std::vector<Channel> object, float duration = 2)
    {
        // The assignment frees the animation of an earlier Play call together with its instance,
        // so pointers from that call must not be used again.
        anim_ = Parse(Rb2Writer::File(duration, {object}, {"die"}));
        EXPECT_NE(anim_, nullptr);
        return xk_RB2_CreateInstance(anim_.get(), root_);
    }
    XK::Lump* parent_ = nullptr;
    XK::Lump* root_ = nullptr;
    XK::Lump* die_ = nullptr;
    AnimPtr anim_;
};

TEST_F(Rb2Play, PlayOnceStopsExactlyAtEitherEnd)
{
    for (float speed : {1.0f, -1.0f}) {
        SCOPED_TRACE(speed);
        xkRB2Instance* inst = Play(Rotation());
        xk_RB2_SetInstanceFlags(inst, XK::RB2_PLAY_ONCE);
        // Either end is 1.0 away from here and is passed in the fourth step of 0.3. The time must
        // then be the exact limit, hence EXPECT_EQ without a tolerance.
        xk_RB2_SetInstanceTime(inst, 1.0f);
        xk_RB2_SetInstanceSpeed(inst, speed);
        for (int frame = 0; frame < 7; ++frame)
            xk_RB2_UpdateAllBy(0.3f);
        EXPECT_EQ(xk_RB2_GetInstanceTime(inst), speed > 0 ? 2.0f : 0.0f);
        EXPECT_TRUE(inst->flags & XK::RB2_STOPPED);
        EXPECT_EQ(root_->parent, parent_);
    }
}

TEST_F(Rb2Play, LoopingWrapsAndTimeStandsStillWhenPausedOrWithoutFrameTime)
{
    xkRB2Instance* inst = Play(Rotation());
    // RB2_PLAY_ONCE is not set, so 3 wraps to 1 on a duration of 2.
    EXPECT_TRUE(xk_RB2_SetInstanceTime(inst, 3.0f));
    EXPECT_FLOAT_EQ(xk_RB2_GetInstanceTime(inst), 1.0f);
    xk_RB2_SetInstanceSpeed(inst, 1.0f);
    xk_RB2_UpdateAllBy(0.0f);
    xk_RB2_SetPaused(true);
    xk_RB2_UpdateAllBy(0.5f);
    EXPECT_FLOAT_EQ(xk_RB2_GetInstanceTime(inst), 1.0f);
    xk_RB2_SetPaused(false);
    xk_RB2_UpdateAllBy(0.5f);
    EXPECT_FLOAT_EQ(xk_RB2_GetInstanceTime(inst), 1.5f);

    // A duration of 0 holds the time at 0 instead of dividing by it.
    Play(Rotation(), 0.0f);
    xkRB2Instance* still = xk_RB2_FirstInstance();
    EXPECT_FALSE(xk_RB2_SetInstanceTime(still, 5.0f));
    EXPECT_EQ(xk_RB2_GetInstanceTime(still), 0.0f);
}

TEST_F(Rb2Play, PosesRotationScaleAndKeepsPositionWithoutTranslation)
{
    die_->local.t = XK::xkV3{7, 8, 9};
    std::vector<Channel> object = Rotation({{0, 0}}, {{0, 0}}, {{0, 0}, {2, 90}});
    object.push_back({7, {{0, 2}}});
    xkRB2Instance* inst = Play(object);
    // Stays just below the duration, where a looping instance would wrap; the Z angle is then
    // almost 90.
    xk_RB2_SetInstanceTime(inst, 2.0f - 1e-6f);
    // About Z by (nearly) 90 degrees: the X row turns to +Y, then scales by 2.
    EXPECT_NEAR(die_->local.m[0][0], 0.0f, 1e-4f);
    EXPECT_NEAR(die_->local.m[0][1], 2.0f, 1e-4f);
    // Channel 7 scales the X row alone, so this row keeps length 1.
    EXPECT_NEAR(die_->local.m[1][0], -1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(die_->local.t.x, 7.0f);
    EXPECT_FLOAT_EQ(die_->local.t.z, 9.0f);
}

TEST_F(Rb2Play, RotationKeysAtDifferentTimesBlendWithTheZChannelFraction)
{
    // X turns 90 degrees from t 0 to 1, Z has keys at 0 and 4: at t = 1 the X channel's
    // bracketing keys are both its last (90), the fraction comes from Z (0.25).
    xkRB2Instance* inst = Play(Rotation({{0, 0}, {1, 90}}, {{0, 0}}, {{0, 0}, {4, 0}}), 4);
    xk_RB2_SetInstanceTime(inst, 1.0f);
    EXPECT_NEAR(die_->local.m[1][1], 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(die_->local.m[1][2]), 1.0f, 1e-4f);
    // At t = 0.5 the X keys are 0 and 90, blended by Z's fraction 0.125: 11.25 degrees.
    xk_RB2_SetInstanceTime(inst, 0.5f);
    // Blending X by its own keys would give 45 degrees here.
    EXPECT_NEAR(die_->local.m[1][1], std::cos(11.25f * 3.14159265f / 180), 1e-4f);
}

TEST_F(Rb2Play, UnlinkAtEndDetachesTheRootAndFreeingTheAnimationFreesItsInstances)
{
    xkRB2Instance* inst = Play(Rotation());
    xk_RB2_SetInstanceFlags(inst, XK::RB2_PLAY_ONCE | XK::RB2_UNLINK_AT_END);
    xk_RB2_SetInstanceSpeed(inst, 1.0f);
    xk_RB2_UpdateAllBy(5.0f);
    EXPECT_EQ(root_->parent, nullptr);
    xk_RB2_FreeInstance(xk_RB2_CreateInstance(anim_.get(), root_)); // an instance alone
    // This instance and the stopped one are still listed when the animation goes; the empty list
    // shows that both were freed.
    xk_RB2_CreateInstance(anim_.get(), root_);
    anim_.reset();
    EXPECT_EQ(xk_RB2_FirstInstance(), nullptr);
}

} // namespace

namespace {

// Mutated images either fail to parse or play without fault (the sanitizer build checks reads).
TEST(Rb2Parse, MutatedFilesFailCleanlyOrPlay)
{
    std::vector<Channel> object = Rotation({{0, 0, XK::RB2_BEZIER, {0.3f, 1}, {0, 0}}, {1, 90, XK::RB2_BEZIER, {}, {0.6f, 2}}});
    object.push_back({2, {{0, 1}, {2, 3}}});
    const std::vector<uint8_t> good = Rb2Writer::File(2, {object, Rotation()}, {"root", "die"});
    // The fixed seed produces the same 3000 images in each run, so a failing round can be
    // repeated.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int flips = 1 + int(next() % 4); flips > 0; --flips)
            bytes[next() % bytes.size()] = uint8_t(next() >> 24);
        if (next() % 4 == 0)
            bytes.resize(next() % bytes.size());
        AnimPtr anim = Parse(bytes);
        if (!anim)
            continue;
        auto* root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "root");
        XK::Lump_AttachToParent(new XK::Lump(XK::XK_LUMP_TYPE_NULL, "die"), root);
        xkRB2Instance* instance = xk_RB2_CreateInstance(anim.get(), root);
        for (float t : {-1.0f, 0.0f, 0.5f, 1.5f, 1000.0f})
            xk_RB2_SetInstanceTime(instance, t);
        anim.reset();
        delete root;
    }
    EXPECT_EQ(xk_RB2_FirstInstance(), nullptr);
}

} // namespace
