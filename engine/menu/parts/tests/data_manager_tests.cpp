/*
 * Checks how animation sets and the images they name are shared, kept and given back. Acquire and
 * Release count the uses of a set by name, while images follow a separate path: scripts call
 * require for the sets they need, and load then takes those sets' images and drops the ones not
 * asked for since the load before. Images and sets preloaded by a script are outside that
 * exchange. The tests read the image records' reference counts, so each record must start with
 * exactly one reference, the test's own.
 */
#include "engine/images/image.h"
#include "engine/menu/anim/animation_data.h"
#include "engine/menu/parts/tests/anim_fixture.h"

#include <gtest/gtest.h>

namespace XK::Test {

namespace {

class DataManager : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        manager->SetImageFolder("IMG");
        // The names carry the image folder set above, so the entry "i:A" of a set finds the record
        // IMG\A.
        for (const char* name : {"IMG\\A", "IMG\\B", "IMG\\C"})
            images.push_back(xk_Image_NewRecord(name));
        // Only the string with the "i:" prefix names an image; "text" must not produce a
        // reference.
        WriteData("SCREEN1.BIN", BinBytes().Strings({"i:A", "text"}).U8(0).End().bytes);
        WriteData("SCREEN2.BIN", BinBytes().Strings({"i:B"}).U8(0).End().bytes);
    }
    void TearDown() override
    {
        AnimTest::TearDown();
        // Runs after the base has torn down, when the manager's references should be gone.
        // Releasing the test's own reference then leaves 0; a higher count means one was not given
        // back.
        for (xkImage* image : images)
            EXPECT_EQ(xk_Image_Release(image), 0) << "every reference the manager took is given back";
    }
    // References the manager holds on an image (each image starts with the test's own).
    int HeldBy(int image) const { return images[std::size_t(image)]->referenceCount - 1; }

    // Indexed by HeldBy in the order added: 0 is A, 1 is B, 2 is C, and a test may append more.
    std::vector<xkImage*> images;
};

TEST_F(DataManager, SetsAreSharedByNameAndFreedWithTheLastUse)
{
    CLubeAnimationData* first = manager->Acquire("SCREEN1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->Acquire("screen1"), first) << "names compare without regard to case";
    EXPECT_EQ(first->GetRefCount(), 2);
    manager->Release(first);
    EXPECT_EQ(manager->GetSetCount(), 1);
    manager->Release(first);
    EXPECT_EQ(manager->GetSetCount(), 0);
    EXPECT_EQ(manager->Acquire("MISSING"), nullptr);

    EXPECT_FALSE(manager->SetDataFolder(std::string(260, 'x').c_str()));
    // 250 characters pass as a folder, but with SCREEN1.BIN added the path has at least 261, so it
    // is Acquire that refuses.
    EXPECT_TRUE(manager->SetDataFolder(std::string(250, 'x').c_str()));
    EXPECT_EQ(manager->Acquire("SCREEN1"), nullptr) << "an over-long path is refused";
}

TEST_F(DataManager, PreloadsLoadOnceAndSurviveLoad)
{
    EXPECT_EQ(Run("animation_data:preload_image('C') animation_data:preload_image('c') "
                  "return animation_data:is_loading()"),
              "false");
    EXPECT_EQ(HeldBy(2), 1) << "the second preload finds the reference";

    EXPECT_EQ(Run("return animation_data:preload_animation('SCREEN1')"), "true");
    // Acquire finds the preloaded set and adds the test's use to the preload's: 1 + 1 = 2.
    CLubeAnimationData* set = manager->Acquire("SCREEN1");
    EXPECT_EQ(set->GetRefCount(), 2) << "the preload holds one use";
    EXPECT_EQ(Run("return animation_data:preload_animation('SCREEN1')"), "true");
    EXPECT_EQ(set->GetRefCount(), 2) << "preloading a loaded set takes no further use";
    manager->Release(set);
    EXPECT_EQ(HeldBy(0), 1);
    EXPECT_EQ(Run("return animation_data:preload_animation('NONE')"), "false");

    // Nothing was required, so this load would drop A and C if they counted as required images.
    Run("animation_data:load()");
    EXPECT_EQ(HeldBy(0), 1) << "images loaded on request are kept";
    EXPECT_EQ(HeldBy(2), 1);
}

TEST_F(DataManager, LoadKeepsWhatWasRequiredAndReleasesTheRest)
{
    // These uses are not released in the test, so both sets stay loaded and only their images come
    // and go.
    ASSERT_NE(manager->Acquire("SCREEN1"), nullptr);
    ASSERT_NE(manager->Acquire("SCREEN2"), nullptr);
    Run("animation_data:require('SCREEN1') animation_data:require('SCREEN2') animation_data:load()");
    EXPECT_EQ(HeldBy(0), 1);
    EXPECT_EQ(HeldBy(1), 1);

    // Requirements last for one load. Naming just SCREEN1 this time keeps A and releases B.
    Run("animation_data:require('screen1') animation_data:load()");
    EXPECT_EQ(HeldBy(0), 1) << "required again";
    EXPECT_EQ(HeldBy(1), 0) << "not required since the previous load";
    ASSERT_EQ(manager->GetImageReferences().size(), 1u);

    Run("animation_data:require('SCREEN2') animation_data:load()");
    EXPECT_EQ(HeldBy(0), 0);
    EXPECT_EQ(HeldBy(1), 1);
}

TEST_F(DataManager, AnImageThatFailsToLoadIsTriedAgain)
{
    WriteData("LATE.BIN", BinBytes().Strings({"i:LATE"}).U8(0).End().bytes);
    ASSERT_NE(manager->Acquire("LATE"), nullptr);
    Run("animation_data:require('LATE') animation_data:load()");
    // The failed image keeps its entry with a null pointer.
    ASSERT_EQ(manager->GetImageReferences().size(), 1u);
    EXPECT_EQ(manager->GetImageReferences().front().image, nullptr);
    // Becomes index 3. The set has to be required again below, or the load would drop its entry
    // instead of retrying it.
    images.push_back(xk_Image_NewRecord("IMG\\LATE"));
    Run("animation_data:require('LATE') animation_data:load()");
    EXPECT_EQ(HeldBy(3), 1);
}

}  // namespace

}  // namespace XK::Test
