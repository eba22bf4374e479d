// The model part: its model, turns, spins, near clip offset, and keyframe animations that leave the
// global instance list with the part.
#include "engine/menu/parts/model_part.h"
#include "engine/menu/parts/tests/parts_fixture.h"

#include "engine/maths/matrix.h"
#include "engine/maths/matrix23.h"
#include "engine/physics/rba.h"
#include "engine/physics/writer/anim_writer.h"
#include "engine/scene/lump.h"

#include "testsupport/temp_dir.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace XK::Test {

namespace {

// Drives a model part through its scripts with a hand-built two-lump model, so no scene file is
// needed, and reads the results from the lump matrices and the global list of animation instances.
// Each test starts in a temporary folder that becomes the working directory, where a small
// animation file can be written and then loaded by bare name. Spins move forward through Draw, in
// milliseconds, while keyframe animations move through the global update, in seconds. The count
// here walks the whole list, so callers compare it with a count taken earlier instead of expecting
// zero.
int ListedInstances()
{
    int count = 0;
    for (xkRBAInstance* instance = xk_RBA_FirstInstance(); instance; instance = instance->next)
        ++count;
    return count;
}

class ModelPart : public PartsTest {
protected:
    // The working directory belongs to the whole process, so the old one is saved before the
    // switch and put back by the destructor.
    ModelPart()
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        part = Make<CLubeMIPModel>("model = it:create_model()");
        EXPECT_NE(part, nullptr);
    }
    // This body runs before the members are destroyed, so the process has left the temporary
    // folder by the time dir goes; some platforms refuse to remove a current directory.
    ~ModelPart() override { std::filesystem::current_path(previous); }

    // Gives the part a model by hand: a root with one child named "cube".
    Lump* GiveModel()
    {
        auto* root = new Lump(XK_LUMP_TYPE_NULL, "root");
        Lump_AttachAsLastChild(new Lump(XK_LUMP_TYPE_NULL, "cube"), root);
        // Writes the field directly, bypassing set_model. The tests never delete these lumps: they
        // go with the part.
        part->m_model = root;
        return root;
    }

    // A one-second animation moving "cube" from the origin to (10, 0, 0).
    void WriteSlide(const char* name)
    {
        RbaSource source;
        source.duration = 1.0f;
        RbaTrackSource track;
        track.slot = RBA_SLOT_TRANSLATION;
        track.format = 2;
        // Only the two end keys exist and their tangents are flat, so the motion eases in and out:
        // x is 5 at half time but 1.5625 at a quarter.
        track.keys = {{0.0f, 0, {0, 0, 0}}, {1.0f, 0, {10, 0, 0}}};
        source.objects = {{"cube", {track}}};
        std::vector<std::uint8_t> bytes;
        std::string error;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(xk_RBA_Write(source, &bytes, &error)) << error;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a script loads it.
        std::ofstream(dir.Path() / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 std::streamsize(bytes.size()));
    }

    TempDir dir;
    std::filesystem::path previous;
    CLubeMIPModel* part = nullptr;
};

TEST_F(ModelPart, TheFirstModelIsKept)
{
    EXPECT_EQ(Run("return tostring(model:set_model('NO_SUCH_SCENE.CNT'))"), "false");
    EXPECT_EQ(part->m_model, nullptr);
    EXPECT_EQ(Run("return tostring(model:load_rba('SLIDE.RBA'))"), "false") << "no model to animate";
    Lump* first = GiveModel();
    // With a model already present, set_model answers true for a name it need not find, and the
    // pointer stays the same.
    EXPECT_EQ(Run("return tostring(model:set_model('OTHER'))"), "true");
    EXPECT_EQ(part->m_model, first);
}

TEST_F(ModelPart, ASpinTurnsTheSharedAngleThenTheModelReturnsToItsRotation)
{
    GiveModel();
    Run("model:set_near_clip_offset(false) model:set_rotation(0, 90, 0)");
    Run("model:set_rotating(0, 0, 2, 0, 0, 0, 90, 2000)");
    const float start = CLubeMIPModel::SharedSpinAngle();
    for (int frame = 0; frame < 19; ++frame)
        part->Draw(*xk_M23_GetIdentity(), 100);
    // Adding 720 before the remainder keeps the value positive if the angle wrapped: from 300 to
    // 111 gives -189 + 720 = 531, which is 171 again.
    const float turned = std::fmod(CLubeMIPModel::SharedSpinAngle() - start + 720.0f, 360.0f);
    EXPECT_NEAR(turned, 171.0f, 1e-3f) << "19 frames of 100 ms at 90 degrees a second";
    EXPECT_NEAR(part->m_model->local.m[0][1], std::sin(turned * 3.14159265f / 180.0f + start * 3.14159265f / 180.0f), 1e-3f)
        << "about z: the x axis turns towards y";
    // These two frames bring the total to 2100 ms, past the spin's 2000 ms.
    part->Draw(*xk_M23_GetIdentity(), 100);
    part->Draw(*xk_M23_GetIdentity(), 100);
    EXPECT_NEAR(part->m_model->local.m[0][2], -1.0f, 1e-5f) << "back to the turn of 90 degrees about y";

    // Two parts spinning together both advance the one angle.
    CLubeMIPModel* second = Make<CLubeMIPModel>("other = it:create_model()");
    ASSERT_NE(second, nullptr);
    second->m_model = new Lump(XK_LUMP_TYPE_NULL, "second");
    Run("model:set_rotating(0, 1, 0, 0, 0, 0, 90, -1) other:set_rotating(0, 1, 0, 0, 0, 0, 90, -1)");
    const float before = CLubeMIPModel::SharedSpinAngle();
    part->Draw(*xk_M23_GetIdentity(), 100);
    second->Draw(*xk_M23_GetIdentity(), 100);
    // Each Draw adds 100 ms at 90 degrees a second, so the two parts add 9 + 9 = 18 degrees to the
    // shared angle.
    EXPECT_NEAR(std::fmod(CLubeMIPModel::SharedSpinAngle() - before + 720.0f, 360.0f), 18.0f, 1e-3f);
    EXPECT_EQ(Run("model:rotateX(30, 1, transition.linear) return tostring(model:is_rotating())"), "true");
    // No frame passes after rotateX, yet the answer turns false: starting a spin ends the running
    // turn, and the spin itself does not count as rotating.
    EXPECT_EQ(Run("model:set_rotating(0, 1, 0, 0, 0, 0, 90, 10) return tostring(model:is_rotating())"), "false");
}

TEST_F(ModelPart, KeyframeAnimationsPlayOnTheModelAndLeaveTheListWithThePart)
{
    WriteSlide("SLIDE.RBA");
    Lump* root = GiveModel();
    Lump* cube = root->firstChild;
    const int listed = ListedInstances();
    // The missing file still takes number 1, so the slide loaded next is number 2 in the calls
    // below.
    EXPECT_EQ(Run("return tostring(model:load_rba('MISSING.RBA'))"), "true") << "an entry without an instance";
    EXPECT_EQ(Run("return tostring(model:load_rba('SLIDE.RBA'))"), "true");
    EXPECT_EQ(ListedInstances(), listed + 1);
    // Relies on a new instance being put at the head of the list.
    xkRBAInstance* instance = xk_RBA_FirstInstance();

    Run("model:play_rba(1) model:pause_rba(1) model:reset_rba(1) model:play_rba(2)");
    xk_RBA_UpdateAllBy(0.5f);
    EXPECT_NEAR(cube->local.t.x, 5.0f, 1e-4f);
    // Two entries exist and numbers start at 1, so 0 and 3 lie just outside either end and must
    // leave the instance running.
    for (const char* number : {"0", "3"}) {
        Run(std::string("model:pause_rba(") + number + ")");
        EXPECT_EQ(instance->flags & RBA_STOPPED, 0u) << number;
    }
    Run("model:pause_rba(2)");
    EXPECT_NE(instance->flags & RBA_STOPPED, 0u);
    Run("model:reset_rba(2) model:advance_rba(2, 1, 0.25)");
    // The eased fraction is 3 * 0.25^2 - 2 * 0.25^3 = 0.15625, times the 10 units of travel.
    EXPECT_NEAR(cube->local.t.x, 1.5625f, 1e-4f) << "a quarter along a curve with flat tangents";

    lube.Shutdown();
    EXPECT_EQ(ListedInstances(), listed);
    xk_RBA_UpdateAllBy(0.5f);  // nothing left poses the deleted lumps
}

}  // namespace

}  // namespace XK::Test
