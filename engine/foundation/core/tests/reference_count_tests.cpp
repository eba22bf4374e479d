/*
 * Checks when a counted object dies, first with bare AddRef and Release calls, then through the
 * Ref handle.
 */
#include "engine/foundation/core/reference_count.h"

#include <gtest/gtest.h>

namespace {

// Adds one to a counter owned by the test when destroyed, so a death can still be read after the
// object is gone.
struct Tracked : XK::ReferenceCount {
    explicit Tracked(int* deaths) : deaths_(deaths) {}
    ~Tracked() override { ++*deaths_; }
    int* deaths_;
};

TEST(ReferenceCount, LastReleaseDeletesThroughTheVirtualDestructor)
{
    int deaths = 0;
    XK::ReferenceCount* object = new Tracked(&deaths);
    // The count holds references beyond the first: a new object stands at 0, and two AddRef calls
    // need three Release calls to delete it.
    EXPECT_EQ(object->Count(), 0);
    object->AddRef();
    object->AddRef();
    object->Release();
    object->Release();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(object->Count(), 0);
    object->Release();
    EXPECT_EQ(deaths, 1);
    XK::ReferenceCount::Release(nullptr);
}

TEST(ReferenceCount, HandleTakesAndGivesUpReferences)
{
    int deaths = 0;
    {
        XK::Ref<Tracked> owner = XK::Ref<Tracked>::Adopt(new Tracked(&deaths));
        EXPECT_EQ(owner->Count(), 0);
        XK::Ref<Tracked> copy = owner;
        EXPECT_EQ(owner->Count(), 1);
        XK::Ref<Tracked> shared = XK::Ref<Tracked>::Share(owner.Get());
        EXPECT_EQ(owner->Count(), 2);
        XK::Ref<Tracked> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(owner->Count(), 2);
        shared.Reset();
        moved = owner;  // self-consistent assignment: one released, one taken
        EXPECT_EQ(owner->Count(), 1);
        // Detach hands the handle's reference to the raw pointer without releasing it, so the
        // Release below must balance it by hand. The owner then holds the last one.
        Tracked* raw = moved.Detach();
        EXPECT_EQ(raw->Count(), 1);
        raw->Release();
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

} // namespace
