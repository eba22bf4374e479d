// The 2D particle part: emitter and stage parameters through scripts and transitions, stage
// numbers that name no stage, stage counts, freezing, the emitter area and the image reference.
#include "engine/menu/parts/particles_part.h"
#include "engine/menu/parts/tests/parts_fixture.h"

#include "engine/foundation/random/random.h"
#include "engine/images/image.h"

namespace XK::Test {

namespace {

// Runs scripts on a 2D particle part and reads the stage records, the live particles and the image
// straight from its native system. The system holds one record more than the number of stages the
// script asks for, so a new system with one stage has two. Transitions move forward through
// AdvanceAll in milliseconds, while the particles move through Step in seconds. Any record is
// looked up again after a change of count, because shrinking removes records.
class ParticlesPart : public PartsTest {
protected:
    ParticlesPart()
    {
        part = Make<CLubeMIPParticles>("fx = it:create_particles()");
        EXPECT_NE(part, nullptr);
    }

    // Takes the index from 0, while scripts count from 1: Stage(1) is the record a script calls 2.
    Particle2DStage& Stage(std::size_t record) { return *part->System().stages[record]; }

    CLubeMIPParticles* part = nullptr;
};

TEST_F(ParticlesPart, ANewSystemHasOneStageAndTheEmitterDefaults)
{
    const Particles2D& system = part->System();
    EXPECT_EQ(system.stages.size(), 2u);
    EXPECT_EQ(system.rate, 1.0f);
    EXPECT_EQ(system.speed, 100.0f);
    EXPECT_EQ(system.capacity, 500);
    EXPECT_EQ(system.stages[1]->size, 10.0f);
    EXPECT_EQ(Run("return tostring(fx:get_blend_mode())"), "0");
    // The part accepts the call but still reports mode 0.
    EXPECT_EQ(Run("fx:set_blend_mode(2) return tostring(fx:get_blend_mode())"), "0");
    // A nil or absent value leaves the parameter as it was instead of setting it to zero.
    EXPECT_EQ(Run("fx:set_emission_rate(nil) fx:set_emission_speed() return 'ok'"), "ok");
    EXPECT_EQ(system.rate, 1.0f);
    EXPECT_EQ(system.speed, 100.0f);
}

TEST_F(ParticlesPart, StageSettersReachTheStagesTheyNameAndNoOthers)
{
    // Stage -1 addresses every record. The fade to 0 takes one second, so 500 ms gives 0.5.
    Run("fx:set_alpha(-1, 0, 1, transition.linear)");
    part->AdvanceAll(500);
    EXPECT_NEAR(Stage(0).alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(Stage(1).alpha, 0.5f, 1e-4f);
    // The total of 1100 ms overshoots the second, and the value must land exactly on the target.
    part->AdvanceAll(600);
    EXPECT_EQ(Stage(0).alpha, 0.0f);
    EXPECT_EQ(Stage(1).alpha, 0.0f);

    Run("fx:set_colour(2, 0.25, 0.5, 0.75) fx:set_stage_size(1, 4) fx:set_rotation_speed(2, 30)");
    EXPECT_EQ(Stage(1).red, 0.25f);
    EXPECT_EQ(Stage(1).blue, 0.75f);
    EXPECT_EQ(Stage(0).size, 4.0f);
    EXPECT_EQ(Stage(1).rotationFactor, 30.0f);
    // With two records, 1, 2 and -1 are the numbers that name something; these four do not and
    // must change nothing, without a script error.
    for (const char* stage : {"0", "3", "-2", "100000"}) {
        SCOPED_TRACE(stage);
        EXPECT_EQ(Run(std::string("fx:set_duration(") + stage + ", 7) return 'ok'"), "ok");
        EXPECT_EQ(Stage(0).duration, 1.0f);
        EXPECT_EQ(Stage(1).duration, 1.0f);
    }
    Run("fx:set_duration(1, nil)");
    EXPECT_EQ(Stage(0).duration, 1.0f);
}

TEST_F(ParticlesPart, StageCountsCopyTheLastStageAndDropRemovedTransitions)
{
    // Growing from two records to four copies the last one, so its size of 6 appears in both new
    // records.
    Run("fx:set_stage_size(2, 6) fx:set_number_of_stages(3)");
    ASSERT_EQ(part->System().stages.size(), 4u);
    EXPECT_EQ(Stage(2).size, 6.0f);
    EXPECT_EQ(Stage(3).size, 6.0f);

    Run("fx:set_alpha(4, 0, 1, transition.linear) fx:set_alpha(1, 0, 1, transition.linear)");
    // Zero stages still leaves one record. The transition on record 4 must go with it, or the
    // advance below would write to a removed stage.
    Run("fx:set_number_of_stages(0)");
    ASSERT_EQ(part->System().stages.size(), 1u);
    part->AdvanceAll(2000);  // only the first stage's transition is left to run
    EXPECT_EQ(Stage(0).alpha, 0.0f);
    Run("fx:set_number_of_stages(-1)");
    EXPECT_EQ(part->System().stages.size(), 1u);
}

TEST_F(ParticlesPart, FreezingHoldsTheParticlesAndTheEmitterAreaFollowsThePartSize)
{
    // A fixed seed makes the random emission repeat from run to run.
    xk_Random_SetSeed(9);
    Run("fx:set_size(40, 30) fx:set_emission_rate(20)");
    part->Step(0.5f);
    // The part's size is compared with the emitter area after a step has run.
    EXPECT_EQ(part->System().areaWidth, 40.0f);
    EXPECT_EQ(part->System().areaHeight, 30.0f);
    ASSERT_GT(part->System().live, 0);
    const float x = part->System().At(0).x;
    const std::int32_t live = part->System().live;
    Run("fx:freeze()");
    // Freezing stops emission as well as movement, so both the position and the live count must
    // hold.
    part->Step(0.25f);
    EXPECT_EQ(part->System().At(0).x, x);
    EXPECT_EQ(part->System().live, live);
    Run("fx:unfreeze()");
    part->Step(0.25f);
    EXPECT_NE(part->System().At(0).x, x);
    Run("fx:flush()");
    EXPECT_EQ(part->System().live, 0);
}

TEST_F(ParticlesPart, ThePartHoldsOneReferenceOnItsImage)
{
    xkImage* image = xk_Image_NewRecord("SPARK.PNG");
    image->width = image->height = 8;
    EXPECT_EQ(Run("return tostring(fx:set_image('NO_SUCH_SPARK'))"), "false");
    EXPECT_EQ(part->System().image, nullptr);
    EXPECT_EQ(Run("return tostring(fx:set_image('SPARK.PNG'))"), "true");
    EXPECT_EQ(part->System().image, image);
    EXPECT_EQ(Run("return tostring(fx:set_image('NO_SUCH_SPARK'))"), "false");
    EXPECT_EQ(part->System().image, image) << "a failed lookup keeps the texture";
    // One reference is the test's own from creating the record and one is the part's; the failed
    // lookups added none.
    EXPECT_EQ(image->referenceCount, 2);
    // The part must give up its reference first, so that the test's release is the last and
    // answers 0.
    lube.Shutdown();
    EXPECT_EQ(xk_Image_Release(image), 0);
}

}  // namespace

}  // namespace XK::Test
