// Joints and contacts never add energy: hanging chains of ball-jointed bars, built as a parent
// hierarchy and from joined bodies, overlapping boxes pushed apart, and a pile of boxes that
// comes to rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {
namespace {

constexpr float kGravity = 9.81f;

float KineticEnergy(const xkDynObject& body) {
  const xkV3& w = body.angularVelocity;
  return 0.5f * (body.mass * xk_V3_LengthSquared(body.linearVelocity) + body.moments.x * w.x * w.x +
                 body.moments.y * w.y * w.y + body.moments.z * w.z * w.z);
}

bool Finite(const xkM34& m) {
  const float* f = &m.m[0][0];
  for (int i = 0; i < 12; ++i)
    if (!std::isfinite(f[i])) return false;
  return true;
}

// The shape of a chain's links and where they are joined: touching bars joined at their ends
// along their own y axes, or cubes 30 cm apart joined 7 cm out from their faces along their own x
// axes, which hang turned by a quarter turn about z.
struct ChainGeometry {
  const char* name;
  xkV3 half, top, foot;
  float hangingDegrees;

  // How far apart neighbours' centres are, and how far the first hangs below the pivot.
  float Spacing() const { return xk_V3_Distance(top, foot); }
  float TopReach() const { return xk_V3_Length(top); }
};
constexpr ChainGeometry kBars = {"bars", {0.05f, 0.25f, 0.05f}, {0, 0.25f, 0}, {0, -0.25f, 0}, 0.0f};
constexpr ChainGeometry kSpacedCubes = {"spaced cubes", {0.08f, 0.08f, 0.08f}, {0.15f, 0, 0}, {-0.15f, 0, 0}, 90.0f};

// A chain of links hanging from a world pivot by ball joints, each link joined by a ball joint to
// the foot of the one above: as bodies joined through their second joints, or as a hierarchy
// whose children hang from their parents. It starts straight, 60 degrees from hanging unless
// told otherwise; its links collide with each other only when asked to, and never come to rest
// unless allowed to.
struct HangingChain {
  static constexpr xkV3 kPivot = {0, 6, 0};
  static constexpr float kStartDegrees = 60.0f;

  const ChainGeometry& geometry;
  PhysSandbox sandbox;
  std::vector<xkDynObject*> links;
  float startEnergy = 0.0f;

  HangingChain(int count, bool hierarchy, bool linksCollide = false, float startDegrees = kStartDegrees,
               bool mayRest = false, const ChainGeometry& shape = kBars)
      : geometry(shape) {
    xkM34 pose;
    xk_M34_SetRotationZ(&pose, geometry.hangingDegrees + startDegrees);
    xkV3 top = kPivot;
    for (int i = 0; i < count; ++i) {
      xkV3 turned;
      xk_M34_RotateVector(&turned, geometry.top, pose);
      xk_V3_SubtractInto(&pose.t, top, turned);
      xkDynObject* link = sandbox.AddBox(geometry.half, 1.0f, pose);
      if (!mayRest) link->physicsFlags |= XK_PHYS_NEVER_REST;
      // Neighbours meet at their joints: unless asked to, no link collides with another.
      if (!linksCollide) {
        SetCollisionParameter(XK_COLL_GROUP, link->lump, 1);
        SetCollisionParameter(XK_COLL_MASK, link->lump, ~1u);
      }
      xk_M34_TransformPoint(&top, geometry.foot, pose);
      if (i == 0) {
        xk_Joint_SetTranslationalKind(link->lump, nullptr, 3);
        xk_Joint_SetAnchors(&geometry.top, link->lump, nullptr, &kPivot);
      } else {
        Lump* above = links.back()->lump;
        // A child leaves the world's top-level list for its parent's child list.
        if (hierarchy) {
          EXPECT_EQ(xk_DynObject_RemoveFromWorld(link->lump), 0);
          EXPECT_EQ(xk_DynObject_AttachChild(above, link->lump), 0);
          // Attached under its parent, a body is simulated only once its flags say so.
          xk_DynObject_SetMechanicsFlags(link->lump, XK_MECH_SIMULATED | XK_MECH_DRIVEN);
        }
        xk_Joint_SetTranslationalKind(link->lump, above, 3);
        xk_Joint_SetAnchors(&geometry.top, link->lump, above, &geometry.foot);
      }
      links.push_back(link);
    }
    // Gravity comes last: taking a body out of the world removes its actions, gravity among them,
    // and a chain whose children had lost theirs would be measured against weight it does not have.
    for (xkDynObject* link : links) sandbox.SetGravity(link, {0, -kGravity, 0});
    startEnergy = Energy();
  }

  float Length() const { return geometry.Spacing() * static_cast<float>(links.size()); }

  // Kinetic energy and the height energy above the chain hanging straight down.
  float Energy() const {
    float energy = 0.0f;
    for (size_t i = 0; i < links.size(); ++i) {
      const float hanging = kPivot.y - geometry.TopReach() - geometry.Spacing() * static_cast<float>(i);
      energy += KineticEnergy(*links[i]) + links[i]->mass * kGravity * (links[i]->dynamicsMatrix.t.y - hanging);
    }
    return energy;
  }

  // The largest distance between a joint's two anchors.
  float LargestGap() const {
    xkV3 above = kPivot;
    float gap = 0.0f;
    for (const xkDynObject* link : links) {
      xkV3 top;
      xk_M34_TransformPoint(&top, geometry.top, link->dynamicsMatrix);
      gap = std::max(gap, xk_V3_Distance(top, above));
      xk_M34_TransformPoint(&above, geometry.foot, link->dynamicsMatrix);
    }
    return gap;
  }

  float FootHeight() const {
    xkV3 foot;
    xk_M34_TransformPoint(&foot, geometry.foot, links.back()->dynamicsMatrix);
    return foot.y;
  }

  // What 250 ticks of swinging showed: the largest joint gap and energy gain, the lowest foot.
  struct Swing {
    float gap = 0.0f, gain = 0.0f, lowestFoot = 0.0f;
    int firstNonFiniteTick = 0;
  };
  Swing SwingFor(int ticks) {
    Swing swing;
    swing.lowestFoot = FootHeight();
    for (int tick = 1; tick <= ticks; ++tick) {
      sandbox.Step(1);
      for (const xkDynObject* link : links)
        if (!Finite(link->dynamicsMatrix) || !std::isfinite(KineticEnergy(*link))) {
          swing.firstNonFiniteTick = tick;
          return swing;
        }
      swing.gap = std::max(swing.gap, LargestGap());
      swing.gain = std::max(swing.gain, Energy() - startEnergy);
      swing.lowestFoot = std::min(swing.lowestFoot, FootHeight());
    }
    return swing;
  }
};

// Chains under parents (and a single bar on its world joint) never end a tick above the energy
// they started with: the integration at 40 ms trades height and speed a little out of step, by
// omega dt / 2 either way for a pendulum (12 % for the single bar), and the joint energy guard
// gives back what would show as a gain. Ten links under parents used to fly apart near tick 25:
// every pass of the step solved their joint rows again, with no contact among them, and pumped
// spin down the chain.
TEST(Energy, HangingChainsUnderParentsSwingWithoutGainingEnergy) {
  for (int links : {1, 2, 10}) {
    SCOPED_TRACE(testing::Message() << links << " links under parents");
    HangingChain chain(links, true);
    ASSERT_TRUE(chain.sandbox.ok());
    ASSERT_GT(chain.startEnergy, 0.0f);
    const float length = chain.Length();
    const HangingChain::Swing swing = chain.SwingFor(250);
    ASSERT_EQ(swing.firstNonFiniteTick, 0);
    EXPECT_LT(swing.gap, 0.01f);
    EXPECT_LE(swing.gain, 0.005f * chain.startEnergy);
    // The chain swings down: its foot passes below the pivot by most of its length.
    EXPECT_LT(swing.lowestFoot, HangingChain::kPivot.y - 0.8f * length);
  }
}

// Joined chains (each link its own hierarchy, joined to the one above through its second joint)
// hold their joints and never end a tick above their starting energy either. They used to: the
// passes took only a link's neighbour into its island, so ten links were resolved as islands of
// two, about 30 passes a tick, opening by 6.5 cm and gaining 18 %; and a whole chain's island,
// its joint rows measured and solved again pass after pass, ran away once its end whipped.
TEST(Energy, JoinedChainsSwingWithoutGainingEnergy) {
  for (int links : {2, 10}) {
    SCOPED_TRACE(testing::Message() << links << " joined links");
    HangingChain chain(links, false);
    ASSERT_TRUE(chain.sandbox.ok());
    const float length = chain.Length();
    const HangingChain::Swing swing = chain.SwingFor(250);
    ASSERT_EQ(swing.firstNonFiniteTick, 0);
    EXPECT_LT(swing.gap, 0.01f);
    EXPECT_LE(swing.gain, 0.005f * chain.startEnergy);
    EXPECT_LT(swing.lowestFoot, HangingChain::kPivot.y - 0.8f * length);
  }
}

// Chains whose links collide with each other (neighbours meet only at their joints, the rest as
// any two bodies) stay finite and never end a tick above their starting energy, released from
// 60 degrees (the links swing without meeting) and from 120 and 170 degrees (the chain falls
// onto itself and its links strike each other, some passing into a thin neighbour). Joined links
// used to fight their neighbours at every joint and reached non-finite poses within 100 ticks;
// once neighbours no longer met, folded chains still did, within 20 ticks of their links
// meeting (a speed limit solved against a single joint, contacts met from both sides at once).
TEST(Energy, ChainsOfCollidingLinksStayFiniteWithoutGainingEnergy) {
  const struct {
    bool hierarchy;
    float startDegrees;
  } kCases[] = {{false, 60.0f}, {false, 120.0f}, {false, 170.0f}, {true, 60.0f}};
  for (const auto& c : kCases) {
    for (int links = 2; links <= 12; ++links) {
      SCOPED_TRACE(testing::Message() << links << (c.hierarchy ? " links under parents" : " joined links")
                                      << " from " << c.startDegrees << " degrees");
      HangingChain chain(links, c.hierarchy, true, c.startDegrees);
      ASSERT_TRUE(chain.sandbox.ok());
      const HangingChain::Swing swing = chain.SwingFor(1000);
      EXPECT_EQ(swing.firstNonFiniteTick, 0);
      EXPECT_LE(swing.gain, 0.005f * chain.startEnergy);
      EXPECT_LT(swing.gap, 0.01f);
    }
  }
}

// Chains of 2 to 12 links whose links collide with each other (touching bars, and cubes spaced
// apart), as a hierarchy and as joined bodies, released from 60, 90, 120 and 170 degrees and
// left free to fall asleep: over 1,000 ticks they stay finite, hold their joints, never end a
// tick above their starting energy (by more than 0.5 % of it: the sums' rounding) and never fall
// asleep above where the chain hangs (within 5 % of its length). Under parents they used to: a
// link whipping past the spin limit was braked by a row solved with the hierarchy's joint rows,
// and the solve gave the chain energy instead (three links from 120 degrees: 20 J of kinetic
// energy became 64 J in the first round of a tick and 2e20 J by the fifth), threw it up by 1.6 m,
// and the energy guard, its ceiling passed by the height alone, stopped it there, where it fell
// asleep (2.1 m above its hanging height); 9, 11 and 12 links from 90 degrees, most from 120 and
// every chain of 6 or more from 170 reached non-finite poses.
TEST(Energy, ReleasedChainsNeverGainEnergyNorFallAsleepInMidAir) {
  for (const ChainGeometry* geometry : {&kBars, &kSpacedCubes}) {
    for (const bool hierarchy : {true, false}) {
      for (const float degrees : {60.0f, 90.0f, 120.0f, 170.0f}) {
        for (int links = 2; links <= 12; ++links) {
          SCOPED_TRACE(testing::Message() << links << " " << geometry->name
                                          << (hierarchy ? " under parents" : " joined") << " from " << degrees
                                          << " degrees");
          HangingChain chain(links, hierarchy, true, degrees, true, *geometry);
          ASSERT_TRUE(chain.sandbox.ok());
          const float length = chain.Length();
          const float hangingFoot = HangingChain::kPivot.y - length;
          float gain = 0.0f, gap = 0.0f, asleepAbove = 0.0f;
          int firstNonFiniteTick = 0;
          for (int tick = 1; tick <= 1000 && firstNonFiniteTick == 0; ++tick) {
            chain.sandbox.Step(1);
            bool asleep = false;
            for (const xkDynObject* link : chain.links) {
              if (!Finite(link->dynamicsMatrix) || !std::isfinite(KineticEnergy(*link))) firstNonFiniteTick = tick;
              asleep = asleep || link->atRest;
            }
            gain = std::max(gain, chain.Energy() - chain.startEnergy);
            gap = std::max(gap, chain.LargestGap());
            if (asleep) asleepAbove = std::max(asleepAbove, chain.FootHeight() - hangingFoot);
          }
          EXPECT_EQ(firstNonFiniteTick, 0);
          EXPECT_LE(gain, 0.005f * chain.startEnergy);
          EXPECT_LT(gap, 0.01f);
          EXPECT_LE(asleepAbove, 0.05f * length);
        }
      }
    }
  }
}

// What joined chains meet already: two joined links swing down through the pivot's height with
// their joint held, and their energy, though it swings with the integration, never rises more
// than 15 % above the start.
TEST(Energy, TwoJoinedLinksSwingDownWithTheirJointHeld) {
  HangingChain chain(2, false);
  ASSERT_TRUE(chain.sandbox.ok());
  const HangingChain::Swing swing = chain.SwingFor(250);
  ASSERT_EQ(swing.firstNonFiniteTick, 0);
  EXPECT_LT(swing.gap, 0.01f);
  EXPECT_LT(swing.gain, 0.15f * chain.startEnergy);
  EXPECT_LT(swing.lowestFoot, HangingChain::kPivot.y - 0.8f);
}

// Two boxes placed into each other are pushed out of each other without being thrown apart
// (solved into their velocities, a 0.3 m overlap threw each box off at 3.7 m/s), and come to
// rest once they are out.
TEST(Energy, OverlappingBoxesSeparateWithoutGainingSpeed) {
  const struct {
    float overlap;
    bool onGround;
  } kCases[] = {{0.1f, false}, {0.3f, false}, {0.3f, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "overlap " << c.overlap << (c.onGround ? " on the ground" : " in space"));
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    const xkV3 half = {0.5f, 0.5f, 0.5f};
    if (c.onGround) sandbox.AddGround(0.0f);
    xkDynObject* a = sandbox.AddBox(half, 1.0f, xk_Sandbox_Pose(0, 0.5f, 0));
    xkDynObject* b = sandbox.AddBox(half, 1.0f, xk_Sandbox_Pose(1.0f - c.overlap, 0.5f, 0));
    if (c.onGround) {
      sandbox.SetGravity(a, {0, -kGravity, 0});
      sandbox.SetGravity(b, {0, -kGravity, 0});
    }
    float speed = 0.0f;
    for (int tick = 1; tick <= 100; ++tick) {
      sandbox.Step(1);
      speed = std::max({speed, xk_V3_Length(a->linearVelocity), xk_V3_Length(b->linearVelocity)});
    }
    // Pushed apart slowly, over many ticks, not thrown apart within one.
    EXPECT_LT(speed, 0.3f);
    EXPECT_GT(b->dynamicsMatrix.t.x - a->dynamicsMatrix.t.x, 0.98f);
    EXPECT_TRUE(a->atRest && b->atRest);
  }
}

// 100 boxes dropped in layers onto the ground come to rest within 20 s of simulated time.
TEST(Energy, PileOfBoxesComesToRest) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  constexpr float kSpacing = 1.4f;
  std::vector<xkDynObject*> boxes;
  for (int i = 0; i < 100; ++i) {
    const int layer = i / 16;
    const float shift = 0.5f * kSpacing * static_cast<float>(layer % 2);
    xkM34 pose;
    xk_M34_SetAxisRotation(&pose, {0.6f, 0.8f, 0.0f}, 13.0f * static_cast<float>(i));
    pose.t = {kSpacing * static_cast<float>(i % 4) + shift, 0.8f + static_cast<float>(layer),
              kSpacing * static_cast<float>(i / 4 % 4) + shift};
    xkDynObject* box = sandbox.AddBox({0.4f, 0.4f, 0.4f}, 1.0f, pose);
    sandbox.SetGravity(box, {0, -kGravity, 0});
    boxes.push_back(box);
  }
  int restTick = 0;
  for (int tick = 1; tick <= 500 && restTick == 0; ++tick) {
    sandbox.Step(1);
    for (const xkDynObject* box : boxes) ASSERT_TRUE(Finite(box->dynamicsMatrix)) << tick;
    if (std::all_of(boxes.begin(), boxes.end(), [](const xkDynObject* box) { return box->atRest != 0; })) restTick = tick;
  }
  EXPECT_GT(restTick, 0);
  for (const xkDynObject* box : boxes) EXPECT_GT(box->dynamicsMatrix.t.y, 0.3f);
}

}  // namespace
}  // namespace XK
