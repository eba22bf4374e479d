// Screen-space particle systems: stage moves within one large step, full rings and capacity.

#include <gtest/gtest.h>

#include "engine/foundation/random/random.h"
#include "engine/scene/particles/particles_2d.h"

namespace XK::Test {
namespace {

// Two stages of 1 s and 2 s and the end key; the first stage pushes along x.
void TwoStages(Particles2D* system) {
  Particle2DStage* first = system->AddStage();
  first->duration = 1.0f;
  first->accelX = 1.0f;
  system->AddStage()->duration = 2.0f;
  system->AddStage();
  system->rate = 1.0f;
  system->capacity = 4;
}

TEST(Particles2D, AParticleDiesThreeSecondsAfterBirthEvenInOneLargeStep) {
  for (float step : {2.4f, 2.6f}) {
    SCOPED_TRACE(step);
    xk_Random_SetSeed(3);
    Particles2D system;
    TwoStages(&system);
    system.Update(1.5f);  // one particle, born 0.5 s ago
    ASSERT_EQ(system.live, 1);
    EXPECT_EQ(system.stages[0]->count, 1);
    system.emitting = 0;
    system.Update(step);
    if (step < 2.5f) {
      ASSERT_EQ(system.live, 1);
      EXPECT_EQ(system.stages[1]->count, 1);
      EXPECT_FLOAT_EQ(system.At(0).x, 0.25f + 1.9f);
      EXPECT_FLOAT_EQ(system.At(0).progress, 0.95f);
    } else {
      EXPECT_EQ(system.live, 0);
      EXPECT_EQ(system.stages[0]->count + system.stages[1]->count, 0);
    }
  }
}

TEST(Particles2D, AFullRingDropsPendingTimeAndKeepsItsCapacity) {
  xk_Random_SetSeed(4);
  Particles2D system;
  TwoStages(&system);
  system.rate = 100.0f;
  system.Update(0.5f);
  EXPECT_EQ(system.live, 4);
  EXPECT_EQ(system.accumulator, 0.0f);
  system.SetCapacity(64);
  EXPECT_EQ(system.capacity, 4);
  system.Update(0.5f);
  EXPECT_LE(system.live, 4);
  EXPECT_EQ(system.At(0).frame, 0);
}

TEST(Particles2D, ResizedStagesTakeTheirParticlesAndNewOnesCopyTheLast) {
  xk_Random_SetSeed(5);
  Particles2D system;
  TwoStages(&system);
  system.stages.back()->size = 7.0f;
  system.Update(1.5f);  // the first particle moves on to the second stage
  system.Update(0.7f);  // a second one is born
  ASSERT_EQ(system.stages[0]->count, 1);
  ASSERT_EQ(system.stages[1]->count, 1);
  Particle2DStage* kept = system.stages[0].get();
  const float youngestX = system.At(1).x;

  system.ResizeStages(2);  // the second stage becomes the end key and its particle goes
  EXPECT_EQ(system.live, 1);
  EXPECT_EQ(system.stages[1]->count, 0);
  EXPECT_EQ(system.stages[0].get(), kept);
  EXPECT_EQ(system.At(0).x, youngestX) << "the younger particle stays";

  system.ResizeStages(4);
  ASSERT_EQ(system.stages.size(), 4u);
  EXPECT_EQ(system.stages[3]->duration, system.stages[1]->duration);
  EXPECT_EQ(system.stages[3]->count, 0);
  system.emitting = 0;
  system.Update(10.0f);
  EXPECT_EQ(system.live, 0) << "the moved particle ran through the added stages";

  system.emitting = 1;
  system.Update(2.0f);
  ASSERT_GT(system.live, 0);
  system.Flush();
  EXPECT_EQ(system.live, 0);
  for (const auto& stage : system.stages) EXPECT_EQ(stage->count, 0);
}

}  // namespace
}  // namespace XK::Test
