// The general emitter's simulation with a fixed seed: emission amounts, key segments, sizes,
// colours, attraction and keep-out, parent and child phases, the pool and the idle release.

#include <gtest/gtest.h>

#include "engine/foundation/random/random.h"
#include "engine/foundation/time/clock.h"
#include "engine/maths/vector.h"
#include "engine/scene/particles/particle_hooks.h"
#include "engine/scene/particles/tests/particle_fixtures.h"
#include "engine/startup/engine_hooks.h"

#include <cmath>

namespace XK::Test {
namespace {

// Builds emitters on lumps, narrows them to a few known parameters, advances them by hand and
// reads the results straight from their fields. A tick of zero seconds gives birth without ageing,
// and equal lower and upper bounds take the chance out of a draw. The fixture seeds the shared
// random generator before each test, so earlier tests do not change the results. The pool test
// also starts and shuts down the global emitter pool through the engine hooks.
constexpr float kFrame = 1.0f / 60.0f;

class DoItAll : public ::testing::Test {
 protected:
  void SetUp() override { xk_Random_SetSeed(20261212); }
};

TEST_F(DoItAll, AOneShotBurstSpawnsUpToItsCapacityAndLosesTheRest) {
  DoItAllOnLump e(5, 0);
  // Twelve particles are asked for and there are five places, so seven are lost. The zero
  // accumulator below shows that they are not carried over to later frames.
  SetChannel(e.emitter, 2, 12.0f);
  SetChannel(e.emitter, 3, 12.0f);
  xk_Emitter_Tick(e.emitter, kFrame);
  EXPECT_EQ(e.emitter->liveCount, 5u);
  EXPECT_TRUE(e.emitter->flags & kEmitterFinished);
  EXPECT_EQ(e.emitter->accumulator, 0.0f);
  TickFrames(e.emitter, 10, kFrame);
  EXPECT_EQ(e.emitter->liveCount, 5u);
}

TEST_F(DoItAll, AContinuousEmitterAccumulatesFractionsAndNeverPassesItsCapacity) {
  DoItAllOnLump e(200, kEmitterContinuous);
  // A life of 100 s outlasts the 600 frames, which are 10 s, so nothing dies. The rise of
  // liveCount is then the number of births, and the unsigned subtraction below cannot wrap.
  e.emitter->params.particleLife[0] = e.emitter->params.particleLife[1] = 100.0f;
  int lastSpawn = -1;
  for (int frame = 0; frame < 600; ++frame) {
    const uint32_t before = e.emitter->liveCount;
    xk_Emitter_Tick(e.emitter, kFrame);
    const uint32_t spawned = e.emitter->liveCount - before;
    ASSERT_LE(spawned, 1u) << "frame " << frame;
    if (!spawned) continue;
    if (lastSpawn >= 0) {
      // Gaps of 3 to 6 frames at 60 frames a second mean 20 down to 10 births a second, which over
      // 10 s gives the 100 to 200 particles expected after the loop.
      EXPECT_GE(frame - lastSpawn, 3) << "frame " << frame;
      EXPECT_LE(frame - lastSpawn, 6) << "frame " << frame;
    }
    lastSpawn = frame;
  }
  EXPECT_GE(e.emitter->liveCount, 100u);
  EXPECT_LE(e.emitter->liveCount, 200u);

  DoItAllOnLump small(8, kEmitterContinuous);
  small.emitter->params.particleLife[0] = small.emitter->params.particleLife[1] = 100.0f;
  for (int frame = 0; frame < 600; ++frame) {
    xk_Emitter_Tick(small.emitter, kFrame);
    ASSERT_LE(small.emitter->liveCount, 8u);
  }
  EXPECT_EQ(small.emitter->liveCount, 8u);
}

// One particle of a 10 s life with splits 10 and 90 and a red channel of 0, 0.2, 0.6 and 1 at
// the keys: 1 s to key 1, 8 s to key 2, 1 s to key 3, then gone in the frame its time runs out.
TEST_F(DoItAll, ThreeSegmentsSplitTheLifeTenEightyTen) {
  DoItAllOnLump e(4, kEmitterThreeSegments);
  DoItAllParams& p = e.emitter->params;
  SetChannel(e.emitter, 2, 1.0f);
  SetChannel(e.emitter, 3, 1.0f);
  p.particleLife[0] = p.particleLife[1] = 10.0f;
  const float red[4] = {0.0f, 0.2f, 0.6f, 1.0f};
  for (int k = 0; k < 4; ++k) p.keys[k].colourA[0] = p.keys[k].colourB[0] = red[k];
  xk_Emitter_Tick(e.emitter, 0.0f);
  ASSERT_EQ(e.emitter->liveCount, 1u);
  const DoItAllParticle& particle = e.emitter->particles[0];
  EXPECT_FLOAT_EQ(particle.segments[0].timeLeft, 1.0f);
  EXPECT_FLOAT_EQ(particle.segments[1].timeLeft, 8.0f);
  EXPECT_FLOAT_EQ(particle.segments[2].timeLeft, 1.0f);
  // Steps of 0.25 s add up without rounding in binary, so four of them end exactly on key 1 and 32
  // more exactly on key 2.
  TickFrames(e.emitter, 4, 0.25f);
  EXPECT_EQ(particle.segment, 1);
  EXPECT_NEAR(particle.colour.r, 0.2f, 1e-5f);
  TickFrames(e.emitter, 32, 0.25f);
  EXPECT_EQ(particle.segment, 2);
  EXPECT_NEAR(particle.colour.r, 0.6f, 1e-5f);
  // A frame longer than the time left moves the particle only by the time left.
  TickFrames(e.emitter, 3, 0.25f);
  ASSERT_EQ(e.emitter->liveCount, 1u);
  // After 9.75 s only 0.25 s is left, so this tick ends the life. The particle reference must not
  // be read as a live particle from here on.
  xk_Emitter_Tick(e.emitter, 1.0f);
  EXPECT_EQ(e.emitter->liveCount, 0u);
}

TEST_F(DoItAll, ASizeShrinkingThroughZeroStaysAtTheFloor) {
  DoItAllOnLump e(4, kEmitterSizeGrow);
  DoItAllParams& p = e.emitter->params;
  SetChannel(e.emitter, 2, 1.0f);
  SetChannel(e.emitter, 3, 1.0f);
  p.particleLife[0] = p.particleLife[1] = 1.0f;
  // The size runs from 1 to -1 over a life of 1 s. At 0.75 s a straight line gives -0.5, and the
  // particle is still alive to show the floor of 0.01.
  p.keys[0].sizeMin = 1.0f;
  p.keys[0].sizeMax = -1.0f;
  xk_Emitter_Tick(e.emitter, 0.0f);
  ASSERT_EQ(e.emitter->liveCount, 1u);
  for (int i = 0; i < 3; ++i) xk_Emitter_Tick(e.emitter, 0.25f);
  EXPECT_FLOAT_EQ(e.emitter->particles[0].size, 0.01f);
}

TEST_F(DoItAll, ColoursStayBetweenZeroAndOne) {
  DoItAllOnLump e(4, kEmitterColourFade);
  DoItAllParams& p = e.emitter->params;
  SetChannel(e.emitter, 2, 1.0f);
  SetChannel(e.emitter, 3, 1.0f);
  p.particleLife[0] = p.particleLife[1] = 1.0f;
  // Red at birth is 2 and is cut to 1. After 0.9 s a straight fade gives red 2 - 2.7 = -0.7 and
  // blue 0.5 + 2.25 = 2.75, which become 0 and 1.
  const float a[4] = {2.0f, 0.5f, 0.5f, 1.0f}, b[4] = {-1.0f, 0.5f, 3.0f, 1.0f};
  std::copy(a, a + 4, p.keys[0].colourA);
  std::copy(b, b + 4, p.keys[0].colourB);
  xk_Emitter_Tick(e.emitter, 0.0f);
  const DoItAllParticle& particle = e.emitter->particles[0];
  EXPECT_EQ(particle.colour.r, 1.0f);
  xk_Emitter_Tick(e.emitter, 0.9f);
  EXPECT_EQ(particle.colour.r, 0.0f);
  EXPECT_EQ(particle.colour.b, 1.0f);
}

// Particles born inside a keep-out sphere larger than the attraction range are put on it and,
// without speed, hover there.
TEST_F(DoItAll, ParticlesHoverOnTheKeepOutSphere) {
  DoItAllOnLump e(8, kEmitterContinuous | kEmitterTarget, {1.0f, 0.0f, 0.0f});
  Lump* child = new Lump(XK_LUMP_TYPE_NULL, "target");
  Lump_AttachToParent(child, e.lump);
  xk_Emitter_SetTarget(e.emitter, {0, 0, 0});
  e.emitter->params.extent[0] = e.emitter->params.extent[1] = 0.5f;
  e.emitter->params.particleLife[0] = e.emitter->params.particleLife[1] = 100.0f;
  SetChannel(e.emitter, 0, 0.0f);
  SetChannel(e.emitter, 1, 0.0f);
  SetChannel(e.emitter, 2, 60.0f);
  SetChannel(e.emitter, 3, 60.0f);
  SetChannel(e.emitter, 4, 10.0f);
  SetChannel(e.emitter, 5, 3.0f);
  SetChannel(e.emitter, 6, 2.0f);
  TickFrames(e.emitter, 10, kFrame);
  ASSERT_GT(e.emitter->liveCount, 0u);
  TickFrames(e.emitter, 60, kFrame);
  // The target is at the origin, so the length of a position is its distance from the target.
  for (uint32_t i = 0; i < e.emitter->liveCount; ++i)
    EXPECT_NEAR(xk_V3_Length(e.emitter->particles[i].position), 3.0f, 1e-4f) << "particle " << i;
}

TEST_F(DoItAll, APausedChildEmitterStartsAtTheAttractionPhase) {
  DoItAllOnLump parent(8, kEmitterContinuous | kEmitterEnvelope | kEmitterChildStartsAtPhase);
  DoItAllParams& p = parent.emitter->params;
  p.lifeMin = p.lifeMax = 1.0f;
  // Half of a 1 s life is 30 frames, so the parent enters phase 1 around there; the window of 28
  // to 31 leaves room for rounding.
  p.split1[0] = p.split1[1] = 50.0f;
  p.attractionStartPhase = 1.0f;
  xk_Emitter_StartLife(parent.emitter);
  DoItAllOnLump child(8, kEmitterContinuous);
  Lump_AttachToParent(child.lump, parent.lump);
  SetChannel(child.emitter, 2, 600.0f);
  SetChannel(child.emitter, 3, 600.0f);
  int started = -1;
  for (int frame = 0; frame < 40 && started < 0; ++frame) {
    // The parent ticks first, so that the child meets the phase of the same frame.
    xk_Emitter_Tick(parent.emitter, kFrame);
    xk_Emitter_Tick(child.emitter, kFrame);
    if (!(child.emitter->flags & kEmitterPaused)) started = frame;
    else EXPECT_EQ(child.emitter->liveCount, 0u);
  }
  EXPECT_EQ(parent.emitter->phase, 1);
  EXPECT_GE(started, 28);
  EXPECT_LE(started, 31);
  xk_Emitter_Tick(child.emitter, kFrame);
  EXPECT_GT(child.emitter->liveCount, 0u);
  Lump_Unlink(child.lump);
}

TEST_F(DoItAll, The201stCloneIsAHeapEmitterAndSlotsGoBack) {
  xk_Particles_InstallEngineHooks();
  xk_Engine_RunHook(EngineHook::ParticleEmitters, nullptr);
  DoItAllOnLump source(50, kEmitterContinuous);
  std::vector<Lump*> clones;
  // The loop runs one past the pool size, so the last clone finds no slot. The source holds none
  // either: the clones alone fill the slots from 0 upwards.
  for (int i = 0; i <= kEmitterPoolSize; ++i) clones.push_back(new Lump(*source.lump));
  EXPECT_EQ(xk_Emitters_InUse(), kEmitterPoolSize);
  for (int i = 0; i < kEmitterPoolSize; ++i) {
    auto* e = static_cast<DoItAllParticleEmitter*>(clones[size_t(i)]->object);
    ASSERT_TRUE(e->flags & kEmitterPoolMember);
    EXPECT_EQ(e->poolSlot, i);
    EXPECT_EQ(e->capacity, 50);
    EXPECT_TRUE(e->IsLinked());
  }
  auto* heap = static_cast<DoItAllParticleEmitter*>(clones.back()->object);
  EXPECT_FALSE(heap->flags & kEmitterPoolMember);
  EXPECT_EQ(heap->poolSlot, -1);
  EXPECT_EQ(heap->material, source.emitter->material);

  auto* last = static_cast<DoItAllParticleEmitter*>(clones[kEmitterPoolSize - 1]->object);
  auto* first = static_cast<DoItAllParticleEmitter*>(clones[0]->object);
  delete clones[0];
  EXPECT_EQ(xk_Emitters_InUse(), kEmitterPoolSize - 1);
  // The last entry moves into the freed slot, which keeps the slots in use a gapless run from 0. A
  // slot number remembered across a delete can therefore be stale.
  EXPECT_EQ(last->poolSlot, 0);
  EXPECT_EQ(xk_Emitters_PoolEntry(0), last);
  // Reading the emitter after its lump is deleted relies on pool members going back to the pool's
  // storage; a heap emitter could not be read like this.
  EXPECT_EQ(first->poolSlot, -1);
  EXPECT_FALSE(first->IsLinked());
  for (size_t i = 1; i < clones.size(); ++i) delete clones[i];
  EXPECT_EQ(xk_Emitters_InUse(), 0);
  xk_Engine_RunHook(EngineHook::ParticleEmittersShutdown, nullptr);
}

TEST_F(DoItAll, AnEmptyEmitterKeepsItsParticlesArrayForAMinuteIdle) {
  DoItAllOnLump e(4, 0);
  SetChannel(e.emitter, 2, 1.0f);
  SetChannel(e.emitter, 3, 1.0f);
  xk_Emitter_Tick(e.emitter, 0.0f);
  ASSERT_TRUE(e.emitter->particles);
  xk_Emitter_Tick(e.emitter, 10.0f);
  ASSERT_EQ(e.emitter->liveCount, 0u);
  // The time is moved back instead of waited for: 30 s is inside the minute and keeps the array,
  // 61 s is past it and frees it.
  e.emitter->lastLiveTime = xk_Time_EngineSeconds() - 30.0f;
  e.emitter->Update(kFrame);
  EXPECT_TRUE(e.emitter->particles);
  e.emitter->lastLiveTime = xk_Time_EngineSeconds() - 61.0f;
  e.emitter->Update(kFrame);
  EXPECT_FALSE(e.emitter->particles);
}

}  // namespace
}  // namespace XK::Test
