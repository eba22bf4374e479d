/*
 * Tests RBA animations from single tracks up to a camera sequence. Most sources are described as
 * objects, tracks and keys, turned into bytes by the engine's own writer and parsed back; the
 * curve and event tests evaluate hand-built tracks instead. The fixture binds an animation to the
 * lumps below one root, moves the time and reads the pose from their local matrices. The instance
 * list, lump hooks, camera sequence and tint hook are global, so the order of setup and teardown
 * matters.
 */
#include "engine/physics/rba.h"
#include "engine/physics/rba_camera.h"
#include "engine/scene/camera.h"

#include "engine/maths/quat.h"
#include "engine/physics/physics_hooks.h"
#include "engine/physics/writer/anim_writer.h"
#include "engine/scene/lump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using XK::RbaKeySource;
using XK::RbaObjectSource;
using XK::RbaSource;
using XK::RbaTrackSource;

struct RbaDeleter {
    void operator()(xkRBAAnim* a) const { xk_RBA_Free(a); }
};
using RbaPtr = std::unique_ptr<xkRBAAnim, RbaDeleter>;

// The expectation prints the writer's message, so a source it refuses is explained here and not
// just seen later as a failed parse.
std::vector<uint8_t> Image(const RbaSource& source)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(XK::xk_RBA_Write(source, &bytes, &error)) << error;
    return bytes;
}

RbaPtr ParseRba(const std::vector<uint8_t>& bytes) { return RbaPtr(xk_RBA_Parse(bytes.data(), bytes.size())); }

RbaKeySource Scalar(float time, float value, float in, float out) { return {time, 0, {value, in, out}}; }

// The six zeros after the position are flat tangents, so movement between two such keys eases in
// and out: a quarter of the time covers 0.15625 of the distance.
RbaKeySource Vector(float time, float x, float y, float z)
{
    return {time, 0, {x, y, z, 0, 0, 0, 0, 0, 0}};
}

// The rotation is repeated in both control quaternions, which reduces the squad between such keys
// to a plain slerp.
RbaKeySource Rotation(float time, XK::xkQuat q, float easeIn = 0, float easeOut = 0)
{
    return {time, 0, {q.x, q.y, q.z, q.w, q.x, q.y, q.z, q.w, q.x, q.y, q.z, q.w, easeIn, easeOut}};
}

// The matrix is the identity followed by a translation. The parent is an index into the file's
// objects, not a position in the lump tree.
RbaKeySource Hierarchy(float time, uint32_t parent, float tx, float ty, float tz)
{
    return {time, parent, {1, 0, 0, 0, 1, 0, 0, 0, 1, tx, ty, tz}};
}

// A quaternion holds half the angle, hence 360 in place of 180: 90 degrees gives h of about 0.785.
XK::xkQuat AboutY(float degrees)
{
    const float h = degrees * 3.14159265f / 360.0f;
    return {0, std::sin(h), 0, std::cos(h)};
}

TEST(RbaCurves, HermiteStepsAndLinearScalars)
{
    // A scalar track of format 1 is carried in slot 4, read and dropped by the loader; evaluate it
    // through a track built the way the loader builds one.
    xkRBAScalarKey keys[] = {{1, 0, 3}, {4, 2, 0}, {7, 0, XK::RBA_STEP_TANGENT}, {9, 0, 0}};
    float times[] = {0, 1, 2, 3};
    const xkRBATrack track{4, 4, times, keys};
    struct Case {
        const char* name;
        float t, expected;
    };
    const float u = 0.25f;
    // The segment is 1 long, so the tangents enter unscaled. The terms are 0.84375 + 0.625 +
    // 0.421875 - 0.09375, which gives 1.796875.
    const float hermite = (2 * u * u * u - 3 * u * u + 1) * 1 + (3 * u * u - 2 * u * u * u) * 4 +
                          (u * u * u - 2 * u * u + u) * 3 + (u * u * u - u * u) * 2;
    const Case cases[] = {
        {"on a key", 1.0f, 4.0f},    {"before the first", -1.0f, 1.0f}, {"after the last", 5.0f, 9.0f},
        {"Hermite", 0.25f, hermite}, {"step holds", 2.99f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float value = 0;
        ASSERT_TRUE(xk_RBA_EvaluateTrack(track, c.t, &value));
        EXPECT_FLOAT_EQ(value, c.expected);
    }
    // A NaN time, or a NaN last key, keeps the key search inside the track (the fuzzer's finding).
    float nanTimes[] = {0, 1, 2, NAN};
    const xkRBATrack nanTrack{4, 4, nanTimes, keys};
    const xkRBATrack oneKey{4, 1, times, keys};
    float value = 0;
    // A NaN time compares false with each key time and must still end on the first key's value.
    // With the NaN last key just success is checked, since no fraction between 2 and NaN is
    // defined.
    EXPECT_TRUE(xk_RBA_EvaluateTrack(track, NAN, &value));
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_TRUE(xk_RBA_EvaluateTrack(nanTrack, 2.5f, &value));
    EXPECT_TRUE(xk_RBA_EvaluateTrack(oneKey, NAN, &value));
    EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST(RbaCurves, EaseRescalesAndSquadStartsOnTheLowerKey)
{
    // With no ease on either side the fraction comes back unchanged.
    EXPECT_FLOAT_EQ(xk_RBA_Ease(0.3f, 0, 0), 0.3f);
    EXPECT_FLOAT_EQ(xk_RBA_Ease(0.0f, 0.5f, 0.5f), 0.0f);
    // 0.8 + 0.8 scales to 0.5 + 0.5: g = 1, below a the ease is t^2 / a.
    EXPECT_FLOAT_EQ(xk_RBA_Ease(0.25f, 0.8f, 0.8f), 0.25f * 0.25f / 0.5f);
    EXPECT_FLOAT_EQ(xk_RBA_Ease(0.25f, 0.8f, 0.8f), xk_RBA_Ease(0.25f, 0.5f, 0.5f));
    // The middle stretch is linear with slope 2g.
    EXPECT_FLOAT_EQ(xk_RBA_Ease(0.5f, 0.2f, 0.2f), (1 / 1.6f) * (1.0f - 0.2f));

    xkRBARotationKey keys[2] = {};
    keys[0] = {AboutY(10), AboutY(10), AboutY(10), 0, 0, 0};
    keys[1] = {AboutY(90), AboutY(90), AboutY(90), 0, 0, 0};
    float times[] = {0, 1};
    const xkRBATrack track{XK::RBA_SLOT_ROTATION, 2, times, keys};
    XK::xkQuat q{};
    ASSERT_TRUE(xk_RBA_EvaluateTrack(track, 0.0f, &q));
    // At fraction 0 the lower key must come back bit for bit, not merely close to it.
    EXPECT_EQ(std::memcmp(&q, &keys[0].q, sizeof q), 0);
    ASSERT_TRUE(xk_RBA_EvaluateTrack(track, 0.5f, &q));
    // The control quaternions equal their keys, so half way between 10 and 90 degrees is simply
    // 50.
    const XK::xkQuat mid = AboutY(50);
    EXPECT_NEAR(q.y, mid.y, 1e-5f);
    EXPECT_NEAR(q.w, mid.w, 1e-5f);
    // Opposite quaternions are one rotation: no division by sin 0.
    XK::xkQuat flipped;
    xk_RBA_Slerp(&flipped, AboutY(30), XK::xkQuat{-AboutY(30).x, -AboutY(30).y, -AboutY(30).z, -AboutY(30).w}, 0.5f);
    EXPECT_TRUE(std::isfinite(flipped.w));
}

TEST(RbaParse, RejectsMalformedFiles)
{
    // Rotation, vector, scalar and hierarchy tracks are all present, so the truncation loop below
    // cuts through each of these key layouts.
    RbaSource good{2, {{"body", {{2, 3, {Rotation(0, AboutY(0))}}, {1, 2, {Vector(0, 1, 2, 3)}}, {4, 1, {Scalar(0, 1, 0, 0)}}}},
                       {"wheel", {{3, 4, {Hierarchy(0, 0, 0, 1, 0)}}}}}};
    const std::vector<uint8_t> bytes = Image(good);
    RbaPtr anim = ParseRba(bytes);
    ASSERT_NE(anim, nullptr);
    EXPECT_NE(anim->objects[0].rotation, nullptr);
    EXPECT_NE(anim->objects[0].translation, nullptr);
    EXPECT_NE(anim->objects[1].hierarchy, nullptr);
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(ParseRba(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))), nullptr) << n;

    // Files the writer would refuse, made by patching good ones: the first track's slot sits at
    // byte 12, its format at 14 and its first value at 22.
    const std::vector<uint8_t> vector = Image({1, {{"a", {{1, 2, {Vector(0, 0, 0, 0)}}}}}});
    const std::vector<uint8_t> hierarchy = Image({1, {{"a", {{3, 4, {Hierarchy(0, 0, 0, 0, 0)}}}}}});
    // Both files have to load before a byte is changed; this ties each rejection below to the
    // patched byte.
    ASSERT_NE(ParseRba(vector), nullptr);
    ASSERT_NE(ParseRba(hierarchy), nullptr);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        size_t at;
        uint8_t value;
    };
    // The first case moves the track from slot 1 to slot 2, which leaves vector format 2 where a
    // rotation is required. The last one makes a key name object 1 in a file that has object 0
    // alone.
    const Case bad[] = {
        {"rotation slot with a vector format", &vector, 12, 2},
        {"unknown format", &vector, 14, 8},
        {"hierarchy parent out of range", &hierarchy, 22, 1},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = *c.bytes;
        image[c.at] = c.value;
        EXPECT_EQ(ParseRba(image), nullptr);
    }
    // A name count that differs from the object count, and a wrong version.
    std::vector<uint8_t> names = bytes;
    // The 4-byte name count stands right before the two fixed-size names that end the file.
    // Writing 3 into its low byte makes it disagree with the two objects.
    const size_t nameCountAt = bytes.size() - 2 * XK::RBA_FILE_NAME_SIZE - 4;
    names[nameCountAt] = 3;
    EXPECT_EQ(ParseRba(names), nullptr);
    std::vector<uint8_t> version = bytes;
    version[1] = 0;
    EXPECT_EQ(ParseRba(version), nullptr);
}

// Instances are created on root_ and bind the file's objects to the lumps below it by name. An
// object "arm" finds the lump "Arm", so case does not matter.
class RbaPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        xk_Physics_InstallLumpHooks();
        root_ = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "root");
    }
    void TearDown() override
    {
        // The lumps go before the animation here, which relies on the hooks still being installed
        // while root_ is destroyed. They are cleared last, so that none stay behind for other
        // tests.
        delete root_;
        anim_.reset();
        XK::xk_Lump_SetHooks({});
    }
    // The new lump belongs to its parent: a test may delete it early, otherwise it goes with
    // root_.
    XK::Lump* Child(const char* name, XK::Lump* parent = nullptr)
    {
        auto* lump = new XK::Lump(XK::XK_LUMP_TYPE_NULL, name);
        XK::Lump_AttachAsLastChild(lump, parent ? parent : root_);
        return lump;
    }
    xkRBAInstance* Play(const RbaSource& source)
    {
        anim_ = ParseRba(Image(source));
        EXPECT_NE(anim_, nullptr);
        return xk_RBA_CreateInstance(anim_.get(), root_);
    }
    XK::Lump* root_ = nullptr;
    RbaPtr anim_;
};

TEST_F(RbaPlay, PlayOnceStopsAtTheEndsAndLoopingWraps)
{
    XK::Lump* arm = Child("Arm");
    xkRBAInstance* instance = Play({4, {{"arm", {{1, 2, {Vector(0, 0, 0, 0), Vector(4, 8, 0, 0)}}}}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(xk_RBA_FirstInstance(), instance);

    instance->speed = 1;
    instance->flags = XK::RBA_PLAY_ONCE;
    xk_RBA_UpdateAllBy(3.0f);
    EXPECT_FALSE(instance->flags & XK::RBA_STOPPED);
    // 3 + 3 passes the duration of 4, so the time is held at 4 and the instance stops.
    xk_RBA_UpdateAllBy(3.0f);
    EXPECT_FLOAT_EQ(instance->time, 4.0f);
    EXPECT_TRUE(instance->flags & XK::RBA_STOPPED);
    xk_RBA_UpdateAllBy(1.0f); // stopped: nothing moves
    EXPECT_FLOAT_EQ(instance->time, 4.0f);

    // Overwriting the flags also clears RBA_STOPPED, without which the reverse run would not move.
    // 4 - 2 * 5 is below 0 and is held there.
    instance->flags = XK::RBA_PLAY_ONCE;
    instance->speed = -2;
    xk_RBA_UpdateAllBy(5.0f);
    EXPECT_FLOAT_EQ(instance->time, 0.0f);
    EXPECT_TRUE(instance->flags & XK::RBA_STOPPED);

    // Without RBA_PLAY_ONCE the time loops: 9 on a duration of 4 leaves 1. SetTime poses at once,
    // so the arm can be read without an update; x is 8 * 0.15625 = 1.25.
    instance->flags = 0;
    EXPECT_TRUE(xk_RBA_SetTime(instance, 2.25f * 4));
    EXPECT_FLOAT_EQ(instance->time, 1.0f);
    EXPECT_FLOAT_EQ(arm->local.t.x, 8 * (3 * 0.0625f - 2 * 0.015625f)); // Hermite, flat tangents, u = 0.25
    xk_RBA_UpdateAllBy(0.0f); // zero dt changes nothing
    EXPECT_FLOAT_EQ(instance->time, 1.0f);
    EXPECT_FALSE(xk_RBA_SetTime(nullptr, 1));
    EXPECT_FALSE(xk_RBA_AddTime(nullptr, 1));
}

TEST_F(RbaPlay, HierarchyKeysReparentAndRebuildWithoutCompounding)
{
    XK::Lump* body = Child("Body");
    XK::Lump* lid = Child("LidWithLongName"); // 15 characters: kept whole
    XK::Lump* hinge = Child("Hinge", body);
    // The objects are body 0, lid 1 and hinge 2, so the lid's keys ask for the hinge from time 0
    // and for the body from time 1. Body and hinge have no tracks but must be listed, because a
    // key names its parent by object index.
    xkRBAInstance* instance = Play({2,
                                    {{"body", {}},
                                     {"lidwithlongname", {{3, 4, {Hierarchy(0, 2, 0, 1, 0), Hierarchy(1, 0, 0, 2, 0)}}}},
                                     {"hinge", {}}}});
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->boundLumps[1], lid);
    xk_RBA_SetTime(instance, 0.5f);
    EXPECT_EQ(lid->parent, hinge);
    EXPECT_EQ(hinge->firstChild, lid);
    // Posed twice at the same time: the key is applied to a rebuilt matrix, not compounded.
    xk_RBA_SetTime(instance, 0.5f);
    EXPECT_FLOAT_EQ(lid->local.t.y, 1.0f);
    // Hierarchy keys switch without blending: at 1.5 the second key applies in full, giving 2 and
    // not a value between 1 and 2.
    xk_RBA_SetTime(instance, 1.5f);
    EXPECT_EQ(lid->parent, body);
    EXPECT_FLOAT_EQ(lid->local.t.y, 2.0f);
    // The key naming the current parent leaves the tree alone.
    XK::Lump* before = body->firstChild;
    xk_RBA_SetTime(instance, 1.7f);
    EXPECT_EQ(body->firstChild, before);
}

TEST_F(RbaPlay, HierarchyKeyNamingADescendantDoesNotCloseALoop)
{
    XK::Lump* arm = Child("Arm");
    XK::Lump* hand = Child("Hand", arm);
    // The arm asks to hang under its own hand (a loop the fuzzer found); it stays under the root.
    xkRBAInstance* instance = Play({1, {{"arm", {{3, 4, {Hierarchy(0, 1, 0, 1, 0)}}}}, {"hand", {}}}});
    ASSERT_NE(instance, nullptr);
    xk_RBA_SetTime(instance, 0.5f);
    EXPECT_EQ(arm->parent, root_);
    EXPECT_EQ(hand->parent, arm);
    // Refusing the parent does not discard the key; its translation still reaches the arm.
    EXPECT_FLOAT_EQ(arm->local.t.y, 1.0f);
}

TEST_F(RbaPlay, DestroyingTheOwnerOrABoundLumpIsSafe)
{
    XK::Lump* arm = Child("Arm");
    const RbaSource source{1, {{"arm", {{1, 2, {Vector(0, 0, 0, 0), Vector(1, 1, 0, 0)}}}}}};
    xkRBAInstance* instance = Play(source);
    instance->speed = 1;
    delete arm; // a bound lump goes: the instance stays and no longer poses it
    EXPECT_EQ(instance->boundLumps[0], nullptr);
    xk_RBA_UpdateAllBy(0.5f);

    auto* model = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "model");
    XK::Lump_AttachAsLastChild(new XK::Lump(XK::XK_LUMP_TYPE_NULL, "arm"), model);
    xkRBAInstance* second = xk_RBA_CreateInstance(anim_.get(), model);
    second->speed = 1;
    delete model; // the owner goes: its instance leaves the list
    // The pointer second is just compared as an address here, because its instance went with the
    // model.
    for (xkRBAInstance* i = xk_RBA_FirstInstance(); i; i = i->next)
        EXPECT_NE(i, second);
    xk_RBA_UpdateAllBy(0.25f);
    // The first instance kept its time through both deletions: 0.5 + 0.25.
    EXPECT_FLOAT_EQ(instance->time, 0.75f);

    // The second call finds the instance already off the list and answers false. Unlinking does
    // not free it, so that is a separate step.
    EXPECT_TRUE(xk_RBA_UnlinkInstance(instance));
    EXPECT_FALSE(xk_RBA_UnlinkInstance(instance));
    xk_RBA_FreeInstance(instance);
    EXPECT_EQ(xk_RBA_FirstInstance(), nullptr);
}

TEST(RbaEvents, KeysBetweenTwoTimesInAscendingOrder)
{
    uint32_t values[] = {10, 11, 12, 13, 14, 15};
    float times[] = {0, 1, 2, 3, 4, 5};
    const xkRBATrack track{6, 6, times, values};
    struct Seen {
        std::vector<uint32_t> values;
        bool forward = false;
    } seen;
    // The lambda captures nothing, so what it sees travels through the user pointer.
    const auto collect = [](const void* value, uint8_t, bool forward, void* user) {
        auto* s = static_cast<Seen*>(user);
        s->values.push_back(*static_cast<const uint32_t*>(value));
        s->forward = forward;
    };
    // Time runs back from 4.5 to 1, and the key exactly at 1 is included. The values still arrive
    // in ascending order; the direction shows in the forward argument.
    xk_RBA_FireEvents(track, 4.5f, 1.0f, collect, &seen);
    EXPECT_EQ(seen.values, (std::vector<uint32_t>{11, 12, 13, 14}));
    EXPECT_FALSE(seen.forward);
}

} // namespace

namespace {

// The tint hook captures nothing and reports through this variable. No strength in the test is
// negative, so -1 means that the hook has not run.
float g_tintStrength = -1.0f;

TEST_F(RbaPlay, CameraSequenceFollowsItsTracksAndEnds)
{
    XK::Lump* cameraLump = XK::Lump_CreateCamera(nullptr, 20.0f);
    XK::Lump_AttachAsLastChild(cameraLump, root_);
    Lump_SetName(cameraLump, "Cam");
    XK::Lump* target = Child("Target");
    target->world.t = {5, 0, 10};
    XK::Lump* holder = Child("Holder");
    xkRBAInstance* instance = Play({2, {{"cam", {{1, 2, {Vector(0, 0, 0, 0), Vector(2, 10, 0, 0)}}}}}});
    ASSERT_NE(instance, nullptr);

    float fovTimes[] = {0, 2};
    float fovValues[] = {30, 60};
    // The field of view and tint tracks share one array of times and reach the sequence directly,
    // not through the file.
    xkRBATrack fov{5, 2, fovTimes, fovValues};
    float tintValues[] = {0, 1};
    xkRBATrack tint{5, 2, fovTimes, tintValues};
    xk_RBA_SetScreenTintHook([](uint32_t colour, float strength) {
        EXPECT_EQ(colour, 0xFF000000u);
        g_tintStrength = strength;
    });
    xkRBACameraSequence sequence{anim_.get(), instance, cameraLump, target, holder, nullptr, &tint, &fov,
                                 nullptr,     nullptr,  1,          0,      0.0f};
    // A pointer to a local variable is registered here, so the sequence has to reach its end,
    // which unregisters it, before the test returns.
    xk_RBA_SetCameraSequence(&sequence);

    xk_RBA_UpdateAllBy(1.0f);
    EXPECT_FLOAT_EQ(sequence.time, 1.0f);
    EXPECT_FLOAT_EQ(cameraLump->local.t.x, 5.0f); // Hermite half way with flat tangents
    auto* lens = dynamic_cast<XK::Camera*>(cameraLump->GetObject());
    ASSERT_NE(lens, nullptr);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 45.0f); // the track, half way from 30 to 60
    EXPECT_FLOAT_EQ(g_tintStrength, 0.5f);
    // Looking from (5, 0, 0) at (5, 0, 10): along +Z, no roll.
    EXPECT_NEAR(cameraLump->local.m[2][2], 1.0f, 1e-5f);
    EXPECT_NEAR(cameraLump->local.m[1][1], 1.0f, 1e-5f);

    // The total of 2.5 exceeds the duration of 2. The tint track's last key is 1, so a strength of
    // 0 shows that ending the sequence removes the tint and does not leave the last value in
    // place.
    xk_RBA_UpdateAllBy(1.5f); // past the end
    EXPECT_FALSE(sequence.active);
    EXPECT_EQ(xk_RBA_GetCameraSequence(), nullptr);
    EXPECT_FLOAT_EQ(g_tintStrength, 0.0f);
    EXPECT_EQ(instance->speed, 0.0f);
    xk_RBA_SetScreenTintHook(nullptr);
}

} // namespace

namespace {

// Mutated files either fail to load or play: bound to a small hierarchy (hierarchy keys
// re-parenting its lumps), posed at several times, advanced and freed (run under the sanitizers).
TEST(RbaParse, MutatedFilesFailCleanlyOrPlay)
{
    // The lid is object 1, so this key names the lid as its own parent: even the unmutated file
    // asks for a loop.
    XK::RbaKeySource parent = Hierarchy(0, 1, 0, 1, 0);
    const std::vector<uint8_t> good =
        Image({2,
               {{"body", {{2, 3, {Rotation(0, AboutY(0), 0.2f, 0.3f), Rotation(1, AboutY(90))}}, {1, 2, {Vector(0.5f, 1, 2, 3)}}}},
                {"lid", {{3, 4, {parent, Hierarchy(1, 0, 1, 0, 0)}}, {6, 7, {{0.25f, 9, {}}}}}}}});
    std::mt19937 random(17);
    std::uniform_int_distribution<size_t> at(0, good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k <= round % 4; ++k)
            bytes[at(random)] = uint8_t(byte(random));
        RbaPtr anim = ParseRba(bytes);
        if (!anim)
            continue;
        ++accepted;
        auto* root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "root");
        // The lumps take their names from the parsed image, where a mutation may have changed
        // them, so that the objects can still bind.
        XK::Lump_AttachAsLastChild(new XK::Lump(XK::XK_LUMP_TYPE_NULL, anim->names[0]), root);
        XK::Lump_AttachAsLastChild(new XK::Lump(XK::XK_LUMP_TYPE_NULL, anim->names[1]), root->firstChild);
        xkRBAInstance* instance = xk_RBA_CreateInstance(anim.get(), root);
        for (float t : {-1.0f, 0.0f, 0.4f, 1.3f, 1000.0f, NAN})
            xk_RBA_SetTime(instance, t);
        instance->speed = 1;
        xk_RBA_UpdateAllBy(0.25f);
        // This test installs no lump hooks, so the animation and its instance must go before the
        // lumps they refer to.
        anim.reset();
        delete root;
    }
    // If almost all images were refused, the playback above would hardly run; this bound keeps the
    // test from passing that way.
    EXPECT_GT(accepted, 100);
}

} // namespace
