// The classic emitter: bursts and their finish action, the first emission, layer switching,
// polyline shapes, damping and collision.

#include <gtest/gtest.h>

#include "engine/foundation/core/error.h"
#include "engine/foundation/random/random.h"
#include "engine/maths/collision/form.h"
#include "engine/maths/vector.h"
#include "engine/scene/particles/tests/particle_fixtures.h"

#include <cmath>

namespace XK::Test {
namespace {

class Classic : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed makes the random draws the same on every run.
    xk_Random_SetSeed(99);
    xk_ParticleEmitter_CreatePool();
  }
};

// Kept global so that the callback lambda needs no capture.
bool g_destroyed = false;

// Builds its own lump instead of using the ClassicOnLump fixture, because the emitter is expected
// to delete it.
TEST_F(Classic, ABurstSpawnsItsCountAtOnceAndDeletesItsLumpWhenDrained) {
  auto* lump = new Lump(XK_LUMP_TYPE_PARTICLE_EMITTER, "burst");
  auto* e = new ParticleEmitter;
  Lump_SetObject(lump, e);
  e->Release();
  e->flags |= kEmitBurst;
  e->rate = 12.0f;
  e->particleLife = 1.0f;
  e->destroyed = [](ParticleEmitter*) { g_destroyed = true; };
  g_destroyed = false;
  e->Update(0.1f);
  // In a burst the rate is a particle count: at 12 per second, 0.1 seconds of steady emission
  // would give only about one.
  EXPECT_EQ(e->layers[0].count, 12u);
  EXPECT_TRUE(e->flags & kEmitOver);
  // Twenty frames of 0.1 seconds cover twice the particle life. The loop must end once the
  // callback has fired, as the emitter must not be updated after that.
  for (int frame = 0; frame < 20 && !g_destroyed; ++frame) e->Update(0.1f);
  EXPECT_TRUE(g_destroyed);
}

TEST_F(Classic, AFreshEmitterEmitsInItsFirstUpdate) {
  ClassicOnLump c;
  // One particle every ten seconds: a frame of 1/60 second earns almost nothing, so the first
  // particle must come from the special case for a new emitter, and the second update must add
  // none.
  c.emitter->rate = 0.1f;
  c.emitter->particleLife = 5.0f;
  c.emitter->Update(1.0f / 60.0f);
  EXPECT_EQ(c.emitter->layers[0].count, 1u);
  c.emitter->Update(1.0f / 60.0f);
  EXPECT_EQ(c.emitter->layers[0].count, 1u);
}

TEST_F(Classic, ParticlesPastTheSwitchAgeChangeLayerAndAgeTwiceThatFrame) {
  ClassicOnLump c;
  c.emitter->rate = 1.0f;
  c.emitter->flags |= kEmitBurst;
  c.emitter->particleLife = 1.0f;
  c.emitter->switchAge = 0.5f;
  // A tiny step releases the burst without noticeable ageing, so the later steps set the age.
  c.emitter->Update(1e-6f);
  c.emitter->Update(0.25f);
  c.emitter->Update(0.25f);
  // The age is now 0.5, equal to the switch age, and the particle is still in layer 0: it has to
  // be past that age to switch.
  ASSERT_EQ(c.emitter->layers[0].count, 1u);
  c.emitter->Update(0.125f);
  EXPECT_EQ(c.emitter->layers[0].count, 0u);
  ASSERT_EQ(c.emitter->layers[1].count, 1u);
  // The switching frame counts its step twice: 0.5 + 0.125 + 0.125 = 0.75. These steps are exact
  // in binary, so rounding does not blur the comparison.
  EXPECT_FLOAT_EQ(c.emitter->layers[1].first->age, 0.75f);

  // With the default switch age, layer 1 must stay empty through 100 steps of 0.05, five particle
  // lifetimes.
  ClassicOnLump never;
  never.emitter->rate = 50.0f;
  never.emitter->particleLife = 1.0f;
  for (int frame = 0; frame < 100; ++frame) {
    never.emitter->Update(0.05f);
    ASSERT_EQ(never.emitter->layers[1].count, 0u);
  }
}

TEST_F(Classic, APolylineEmitsFromItsSegmentsAndNeedsEnoughPoints) {
  static const xkV3 triangle[3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    ClassicOnLump c;
    c.emitter->shape = kEmitShapePolyline;
    if (closed) c.emitter->flags |= kEmitClosedPolyline;
    ASSERT_EQ(xk_ParticleEmitter_SetPoints(c.emitter, triangle, 3), 0);
    // Gives about 600 particles in one update, enough that a segment without any would be very
    // unlikely.
    c.emitter->rate = 6000.0f;
    c.emitter->particleLife = 10.0f;
    c.emitter->Update(0.1f);
    bool diagonal = false;
    for (const EmitParticle* p = c.emitter->layers[0].first; p; p = p->next) {
      const xkV3& q = p->position;
      const bool onFirst = std::fabs(q.y) < 1e-4f, onSecond = std::fabs(q.x - 10.0f) < 1e-4f;
      const bool onThird = std::fabs(q.x - q.y) < 1e-3f;
      ASSERT_TRUE(onFirst || onSecond || (closed && onThird)) << q.x << ", " << q.y;
      // Corners lie on two segments, so only points off the first two count as proof of the
      // closing segment.
      diagonal |= onThird && !onFirst && !onSecond;
    }
    EXPECT_EQ(diagonal, closed);
  }
  // An open polyline refuses a single point and keeps a point count of 0, while a closed one
  // accepts a single point and refuses none at all.
  ClassicOnLump c;
  c.emitter->shape = kEmitShapePolyline;
  EXPECT_EQ(xk_ParticleEmitter_SetPoints(c.emitter, triangle, 1), ERR_BAD_DATA);
  EXPECT_EQ(c.emitter->pointCount, 0);
  c.emitter->flags |= kEmitClosedPolyline;
  EXPECT_EQ(xk_ParticleEmitter_SetPoints(c.emitter, triangle, 0), ERR_BAD_DATA);
  EXPECT_EQ(xk_ParticleEmitter_SetPoints(c.emitter, triangle, 1), 0);
}

TEST_F(Classic, DampingFollowsTheSeries) {
  // These values pin the approximation, not the true power: 2 to the -1 is 0.5 and 2 to the -4 is
  // 0.0625, yet 0.4874 and 0 are expected.
  EXPECT_NEAR(xk_ApproxPow2(-1.0f), 0.4874f, 5e-4f);
  EXPECT_FLOAT_EQ(xk_ApproxPow2(0.0f), 1.0f);
  EXPECT_EQ(xk_ApproxPow2(-4.0f), 0.0f);
}

// A particle falling onto a sphere (in the emitter's frame) stops just outside it; one that
// starts inside passes through.
TEST_F(Classic, CollisionStopsParticlesAtTheShapeUnlessTheyStartInside) {
  for (float centreY : {-3.0f, 0.0f}) {
    SCOPED_TRACE(centreY);
    xkShape* sphere = MakeSphereShape({0, centreY, 0}, 1.0f);
    ClassicOnLump c;
    c.emitter->flags |= kEmitCollision | kEmitBurst | kEmitWorldDirection;
    c.emitter->collisionShape = sphere;
    c.emitter->rate = 1.0f;
    c.emitter->particleLife = 10.0f;
    c.emitter->direction = {0, -1, 0};
    c.emitter->speed = 25.0f;
    // Emits the particle almost in place: at speed 25 this step covers 0.000025, well within the
    // tolerances below.
    c.emitter->Update(1e-6f);
    ASSERT_EQ(c.emitter->layers[0].count, 1u);
    c.emitter->Update(0.1f);
    const EmitParticle* p = c.emitter->layers[0].first;
    if (centreY < 0.0f) {
      // The step would carry the particle from 0 to -2.5, but the sphere's top is at -3 + 1 = -2.
      // It stops 0.01 above that, with its speed halved from 25 to 12.5.
      EXPECT_NEAR(p->position.y, -1.99f, 1e-3f);
      EXPECT_NEAR(p->velocity.y, -12.5f, 1e-3f);
    } else {
      // Here the sphere surrounds the starting point, so the full step of 25 x 0.1 = 2.5 is taken
      // at unchanged speed.
      EXPECT_NEAR(p->position.y, -2.5f, 1e-4f);
      EXPECT_NEAR(p->velocity.y, -25.0f, 1e-4f);
    }
    xk_Shape_Free(sphere);
  }
}

}  // namespace
}  // namespace XK::Test
