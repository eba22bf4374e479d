// Lightning bolts: records, the path builder, the grow-flash-fade cycle and the branch tree.

#include "engine/scene/particles/lightning.h"

#include "engine/foundation/time/clock.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace XK {
namespace {

// Runs the bolts of lightning particles: a root bolt grows, flashes and fades, and on the way
// sprouts branches that form a tree. Each step turns elapsed time into a progress value, rebuilds
// the path, colours and widens its points, drops branches that lost their footing, may add one,
// and then updates siblings and children. The shape comes from two private random streams that are
// rewound before every build, while widths and segment lengths come from the shared generator.
// Records sit on a list owned by the emitter and are reused after release. Starting points are
// held as pointers, so a particle or parent bolt must stay in place while a bolt grows from it.
constexpr xkV3 kDefaultEnd{0.0f, -5.0f, 0.0f};

// Ranges for a new branch, chosen by the parent's depth: the first row for forks off a root, the
// second for forks off a branch. Depth 3 does not fork, so two rows are enough.
struct BranchRanges {
  float length[2], life[2], delay[2];
};
constexpr BranchRanges kBranchRanges[2] = {
    {{5.0f, 20.0f}, {0.1f, 0.75f}, {0.01f, 0.25f}},
    {{3.0f, 10.0f}, {0.05f, 0.4f}, {0.01f, 0.1f}},
};

// Keeps a phase outside 0 to 3 from indexing beyond the per-phase tables.
int32_t PhaseIndex(const DoItAllParticleEmitter* e) { return std::clamp(e->phase, 0, 3); }

// Swaps the stream in as the current generator for one draw and then restores the previous one, so
// path building does not disturb the shared sequence.
xkV3 StreamUnitVector(BoltStream& stream) {
  RandomState* previous = xk_Random_PushState(&stream.state);
  xkV3 v;
  xk_Random_UnitVector(&v);
  xk_Random_PushState(previous);
  return v;
}

// An explicit target wins. Otherwise the owner's first child gives the end, unless its local
// position equals the owner's; that case, or having no child, gives the default end.
xkV3 EndPoint(const DoItAllParticleEmitter* e) {
  const Lump* lump = e->owner;
  if (lump && lump->firstChild) {
    if (e->explicitTarget) return e->target;
    const Lump* child = lump->firstChild;
    if (child->local.t.x == lump->local.t.x && child->local.t.y == lump->local.t.y &&
        child->local.t.z == lump->local.t.z)
      return kDefaultEnd;
    xkM34 m;
    Lump_GetRelativeMatrix(&m, child, nullptr);
    return m.t;
  }
  return e->explicitTarget ? e->target : kDefaultEnd;
}

void Normalise(xkV3* v) {
  if (xk_V3_LengthSquared(*v) > 0.0f) xk_V3_Normalise(v);
}

// The product is clamped to 0..1 before scaling, so a bright flash saturates instead of spilling
// into the next channel. A product of 0.5 gives 127.
uint32_t Channel(float brightness, float colour) {
  return uint32_t(std::min(std::max(brightness * colour, 0.0f), 1.0f) * 255.0f);
}

// The brightness and width profile of step 4: cut s, brightness b0..b3, width factors w0..w3.
void Profile(const Bolt* bolt, float d, float* s, float b[4], float w[4]) {
  const BoltParams& p = bolt->emitter->params.bolt;
  const float E = p.baseBrightness, F = p.flashBrightness, G = p.thinWidth;
  const float L = p.leaderFraction, H = p.flashFraction;
  auto set = [&](float cut, float b0, float b1, float w0, float w1, float b2, float b3, float w2, float w3) {
    *s = cut;
    b[0] = b0, b[1] = b1, b[2] = b2, b[3] = b3;
    w[0] = w0, w[1] = w1, w[2] = w2, w[3] = w3;
  };
  // A branch takes its start from the parent point it sits on. Dividing that point's red by the
  // key colour's red recovers the brightness, and dividing its width by boltWidth recovers the
  // width factor. The parent must therefore be built first.
  if (bolt->depth >= 2) {
    const Bolt* parent = bolt->parent;
    const BoltPoint& at = parent->points[bolt->branchIndex];
    const float red = bolt->emitter->params.keys[0].colourA[0];
    const float pb = red > 0.0f ? (float((at.colour >> 16) & 0xFF) / 255.0f) / red : E;
    const float width = bolt->emitter->boltWidth;
    const float q = (width > 0.0f ? at.width / width : 1.0f) * p.branchStartWidth;
    set(1.0f, pb, E, q, p.branchEndWidth, 0, 0, 1, 1);
    return;
  }
  switch (bolt->state) {
  case kBoltGrowing:
    // While progress is below the leader fraction just the first part is lit: d 0.1 with L 0.4
    // cuts at 0.25, and the points beyond have zero brightness.
    if (d < L) set(d / L, E, E, 1.0f, G, 0.0f, 0.0f, 1.0f, 1.0f);
    else set(1.0f, E, E, 1.0f, G, 0, 0, 1, 1);
    return;
  case kBoltFlashing:
    if (d < H) {
      // The flash runs out from the start. With d 0.1, H 0.2 and G 0.2, u is 0.5: the first half
      // has flash brightness at full width, the rest base brightness narrowing from 0.6 to 0.2.
      const float u = d / H;
      set(u, F, F, 1.0f, 1.0f, E, E, 1.0f - (1.0f - G) * u, G);
    } else {
      // The start now falls back to base brightness while the far part still flashes. With d 0.6,
      // H 0.2 and G 0.2, the cut is 0.5 and the first half narrows from 1 to 0.6.
      const float u = (d - H) / (1.0f - H);
      set(u, E, E, 1.0f, 1.0f - (1.0f - G) * u, F, F, 1.0f, 1.0f);
    }
    return;
  default:
    set(1.0f, (1.0f - d) * E, (1.0f - d) * E, 1.0f, G, 0, 0, 1, 1);
  }
}

void Unlink(Bolt* bolt) {
  // backLink is the address of the pointer that names this bolt, either the parent's firstChild or
  // the previous sibling's nextSibling, so unlinking needs no search. A root has none.
  if (bolt->backLink) {
    *bolt->backLink = bolt->nextSibling;
    if (bolt->nextSibling) bolt->nextSibling->backLink = bolt->backLink;
  }
  bolt->backLink = nullptr;
  bolt->nextSibling = nullptr;
}

void AddFirstChild(Bolt* parent, Bolt* child) {
  child->nextSibling = parent->firstChild;
  if (child->nextSibling) child->nextSibling->backLink = &child->nextSibling;
  child->backLink = &parent->firstChild;
  parent->firstChild = child;
}

// Step 6: children whose branch point is gone are released; the check recurses into the rest.
void DropLostChildren(Bolt* bolt) {
  for (Bolt* child = bolt->firstChild; child;) {
    // Saved first, because releasing the child clears its nextSibling.
    Bolt* next = child->nextSibling;
    if (child->branchIndex >= bolt->count) xk_Bolt_Release(child, false);
    else DropLostChildren(child);
    child = next;
  }
}

void Branch(Bolt* bolt, float now) {
  const DoItAllParticleEmitter* e = bolt->emitter;
  const BoltParams& p = e->params.bolt;
  // The positions are percentages of the point count, with the lower bound in entry 1 and the
  // upper in entry 0. With 40 points and {75, 25} the fork falls between points 10 and 30.
  const int32_t lo = int32_t(int64_t(bolt->count) * int64_t(std::min(p.branchPosition[1], 100u)) / 100);
  const int32_t hi = int32_t(int64_t(bolt->count) * int64_t(std::min(p.branchPosition[0], 100u)) / 100);
  // 100 percent would name the point past the last one.
  const int32_t j = std::min(xk_Random_Int(lo, hi), bolt->count - 1);
  xkV3 direction;
  xk_Random_UnitVector(&direction);
  const BranchRanges& r = kBranchRanges[bolt->depth - 1];
  xkV3 end = bolt->points[j].position;
  xk_V3_AddScaled(&end, direction, xk_Random_Float(r.length[0], r.length[1]));
  const float endTime = now + xk_Random_Float(r.life[0], r.life[1]);
  const BoltPathParams path{p.branchPath[0], p.branchPath[1], p.branchPath[2], p.branchPath[3],
                            p.branchStopDistance * p.branchStopDistance};
  // The child keeps the address of the parent's point, so its root follows that point whenever the
  // parent is rebuilt. This works because the point array is allocated once and not resized.
  Bolt* child = xk_Bolt_Start(nullptr, int32_t(std::min(p.branchCapacity, kBoltMaxPoints)),
                              bolt->emitter, bolt, &bolt->points[j].position, end, j, bolt->depth + 1, endTime,
                              path, p.branchPull[0], p.branchPull[1], now);
  // Linking must come after the start, which clears the sibling and back links.
  AddFirstChild(bolt, child);
  bolt->nextBranchTime = now + xk_Random_Float(r.delay[0], r.delay[1]);
}

void UpdateChain(Bolt* Bolt::*first, Bolt* bolt, bool fading, float d, float now) {
  // The link is read again on each round: a released bolt has unlinked itself, so the link names
  // the next one. After one successful update the loop ends, because that bolt updates its later
  // siblings itself; going on would update them twice.
  while (Bolt* next = bolt->*first) {
    next->state = fading ? kBoltFading : kBoltGrowing;
    if (xk_Bolt_Update(next, d, now)) return;
  }
}

}  // namespace

Bolt* xk_Bolt_Create(DoItAllParticleEmitter* e, int32_t capacity) {
  auto* bolt = new Bolt;
  bolt->emitter = e;
  bolt->capacity = std::max(capacity, 0);
  bolt->points = std::make_unique<BoltPoint[]>(size_t(bolt->capacity));
  bolt->a.state = {1, 1, 1, nullptr};
  bolt->b.state = {1, 1, 1, nullptr};
  bolt->nextOnEmitter = e->bolts;
  e->bolts = bolt;
  return bolt;
}

Bolt* xk_Bolt_Acquire(DoItAllParticleEmitter* e, int32_t capacity) {
  // A record is reused when its capacity matches exactly; a larger free one is passed over.
  for (Bolt* bolt = e->bolts; bolt; bolt = bolt->nextOnEmitter)
    if (!(bolt->flags & kBoltInUse) && bolt->capacity == capacity) return bolt;
  return xk_Bolt_Create(e, capacity);
}

Bolt* xk_Bolt_Start(const xkV3* direction, int32_t capacity, DoItAllParticleEmitter* e, Bolt* parent,
                    const xkV3* start, const xkV3& end, int32_t branchIndex, int32_t depth, float endTime,
                    const BoltPathParams& path, float pullStrength, float pullRange, float now) {
  Bolt* bolt = xk_Bolt_Acquire(e, capacity);
  // Assigned, not combined, so the built bit of a reused record is cleared as well.
  bolt->flags = kBoltInUse;
  if (direction) {
    bolt->direction = *direction;
  } else {
    xk_Random_UnitVector(&bolt->direction);
  }
  bolt->parent = parent;
  bolt->start = start;
  bolt->end = end;
  bolt->branchIndex = branchIndex;
  bolt->depth = depth;
  bolt->endTime = endTime;
  bolt->stateStart = now;
  bolt->firstChild = nullptr;
  bolt->nextSibling = nullptr;
  bolt->backLink = nullptr;
  // Zero lets the bolt fork at its first update, if its depth allows.
  bolt->nextBranchTime = 0.0f;
  bolt->state = kBoltGrowing;
  bolt->life = endTime != 0.0f ? endTime - now : 0.0f;
  bolt->count = 0;
  bolt->wanderA = path.wanderA;
  bolt->wanderB = path.wanderB;
  bolt->approachGain = path.approachGain;
  bolt->minSteer = path.minSteer;
  bolt->stopDistanceSquared = path.stopDistanceSquared;
  bolt->pullStrength = pullStrength;
  bolt->pullRange = pullRange;
  // Comes last, because the seed is mixed from the end point set above and the intervals come from
  // the emitter's parameters.
  xk_Bolt_Reseed(bolt, now, true, true);
  return bolt;
}

Bolt* xk_Bolt_StartRoot(DoItAllParticleEmitter* e, DoItAllParticle* particle, const xkM34& m) {
  const BoltParams& p = e->params.bolt;
  const xkV3 direction{m.m[1][0], m.m[1][1], m.m[1][2]};
  const xkV3 end = e->owner ? e->owner->local.t : xkV3{0, 0, 0};
  // The stop distance is squared once here because the path loop compares squared distances.
  const BoltPathParams path{p.rootPath[0], p.rootPath[1], p.rootPath[2], p.rootPath[3],
                            p.rootStopDistance * p.rootStopDistance};
  // End time 0 means a root is not expired by the clock in xk_Bolt_Update; its end comes from the
  // fade in xk_Bolt_Step.
  Bolt* bolt = xk_Bolt_Start(&direction, int32_t(std::min(p.rootCapacity, kBoltMaxPoints)), e, nullptr,
                             &particle->position, end, -1, 1, 0.0f, path, p.rootPull[0], p.rootPull[1],
                             xk_Time_GameSeconds());
  // The particle's time is stretched by the fade limit, and the result becomes the bolt's life:
  // 2.0 left and a limit of 0.5 give 2.5. Growth and flash then share that life.
  particle->segments[0].timeLeft += e->fadeLimit;
  bolt->life = particle->segments[0].timeLeft;
  bolt->state = kBoltGrowing;
  particle->bolt = bolt;
  return bolt;
}

void xk_Bolt_Step(DoItAllParticleEmitter* e, DoItAllParticle* particle, float now) {
  Bolt* bolt = particle->bolt;
  if (!bolt || !(bolt->flags & kBoltInUse)) return;
  const BoltParams& p = e->params.bolt;
  const float elapsed = now - bolt->stateStart;
  switch (bolt->state) {
  case kBoltGrowing: {
    // Growth takes its fraction of the life: 2.5 seconds at 0.2 is 0.5 seconds of growth, leaving
    // 2 for the flash.
    const float f = elapsed / (bolt->life * p.growthFraction);
    // Written as a negated comparison so that a NaN from 0/0, as with a life of zero, also moves
    // on to the next state. The step that changes state does not rebuild the path.
    if (p.growthFraction == 0.0f || !(f < 1.0f)) {
      bolt->state = kBoltFlashing;
      bolt->stateStart = now;
    } else {
      xk_Bolt_Update(bolt, f, now);
    }
    return;
  }
  case kBoltFlashing: {
    const float f = elapsed / (bolt->life * (1.0f - p.growthFraction));
    // A growth fraction of 1 or more leaves no time for the flash, so the state is passed through
    // at once.
    if (p.growthFraction >= 1.0f || !(f < 1.0f)) {
      bolt->state = kBoltFading;
      bolt->stateStart = now;
    } else {
      xk_Bolt_Update(bolt, f, now);
    }
    return;
  }
  default: {
    // The fade lasts fadeTime times fadeLimit. Without a fade time the bolt is released straight
    // away, and the division by fadeLimit below is not reached.
    const float f = p.fadeTime > 0.0f ? elapsed / p.fadeTime : e->fadeLimit;
    if (f >= e->fadeLimit) xk_Bolt_Release(bolt, false);
    else xk_Bolt_Update(bolt, f / e->fadeLimit, now);
  }
  }
}

bool xk_Bolt_Update(Bolt* bolt, float d, float now) {
  DoItAllParticleEmitter* e = bolt->emitter;
  bolt->end = EndPoint(e);
  const bool fading = bolt->state == kBoltFading;
  // Expiry is skipped while fading, so branches fade together with their root.
  if (bolt->endTime != 0.0f && now > bolt->endTime && !fading) {
    xk_Bolt_Release(bolt, false);
    return false;
  }
  bolt->flags |= kBoltBuilt;
  // A fading bolt is not re-seeded, so both streams replay the same draws until it is gone.
  if (!fading) xk_Bolt_Reseed(bolt, now, now >= bolt->a.nextReseed, now >= bolt->b.nextReseed);
  float s, b[4], w[4];
  Profile(bolt, d, &s, b, w);
  xk_Bolt_BuildPath(bolt, fading, s, b, w);
  // Must sit between the build, which sets the new point count, and the child updates, which read
  // the parent's point at branchIndex.
  DropLostChildren(bolt);
  const uint32_t maxDepth = e->params.bolt.maxDepth;
  // Forking needs at least one point and a depth below both 3 and maxDepth, so a maxDepth of 1
  // gives bare roots. A branch made here is updated in the same call through the child chain.
  if (bolt->count > 0 && !fading && now >= bolt->nextBranchTime && bolt->depth < 3 &&
      uint32_t(bolt->depth) < maxDepth)
    Branch(bolt, now);
  UpdateChain(&Bolt::nextSibling, bolt, fading, d, now);
  UpdateChain(&Bolt::firstChild, bolt, fading, d, now);
  return true;
}

void xk_Bolt_BuildPath(Bolt* bolt, bool fading, float s, const float brightness[4], const float widths[4]) {
  DoItAllParticleEmitter* e = bolt->emitter;
  const BoltParams& p = e->params.bolt;
  const int32_t phase = PhaseIndex(e);
  // One segment length is drawn per build and used for the whole path.
  const float segment = xk_Random_Float(p.segmentMin[phase], p.segmentMax[phase]);
  xkV3 end = bolt->end;
  // The end jitter goes into a local copy and is forgotten after the build, while the direction
  // jitter is stored in the bolt and accumulates from build to build.
  if (bolt->depth >= 2 && !fading) {
    xkV3 v;
    xk_Random_UnitVector(&v);
    xk_V3_AddScaled(&end, v, xk_Random_Float(p.endJitter[0], p.endJitter[1]));
    xk_Random_UnitVector(&v);
    xk_V3_AddScaled(&bolt->direction, v, xk_Random_Float(p.directionJitter[0], p.directionJitter[1]));
    Normalise(&bolt->direction);
  }
  // Rewinding both streams repeats the wander of the last build until a re-seed changes the saved
  // value.
  bolt->a.state.currentSeed = bolt->a.saved;
  bolt->b.state.currentSeed = bolt->b.saved;
  bolt->count = 0;
  if (bolt->capacity > 0) {
    const xkV3 start = *bolt->start;
    const float d0 = xk_V3_DistanceSquared(start, end);
    xkV3 heading = bolt->direction;
    Normalise(&heading);
    xkV3 current = start;
    bolt->points[0].position = start;
    bolt->count = 1;
    // The path ends when it is close enough to the end point or the array is full, so it may stop
    // short of its target.
    while (bolt->count < bolt->capacity && xk_V3_DistanceSquared(current, end) > bolt->stopDistanceSquared) {
      xk_V3_AddScaled(&heading, StreamUnitVector(bolt->a), bolt->wanderA);
      xk_V3_AddScaled(&heading, StreamUnitVector(bolt->b), bolt->wanderB);
      Normalise(&heading);
      xkV3 toEnd;
      xk_V3_SubtractInto(&toEnd, end, current);
      Normalise(&toEnd);
      const float ratio = d0 > 0.0f ? xk_V3_DistanceSquared(current, end) / d0 : 0.0f;
      // The pull toward the end grows as the path gets near. With a gain of 1, half the original
      // distance gives a ratio of 0.25 and a steer of 0.75; minSteer is the floor.
      const float c = std::max(bolt->minSteer, 1.0f - ratio * bolt->approachGain);
      // The heading is bent just when it points away from the end by more than the steer value
      // allows, which leaves the wander visible elsewhere.
      if (c > xk_V3_Dot(toEnd, heading)) {
        xk_V3_Scale(&heading, 1.0f - c);
        xk_V3_AddScaled(&heading, toEnd, c);
        Normalise(&heading);
      }
      if (bolt->pullRange != 0.0f) {
        const float k = std::max(0.0f, (bolt->pullRange - xk_V3_Distance(start, current) / bolt->pullRange) *
                                           bolt->pullStrength);
        xk_V3_AddScaled(&heading, bolt->direction, k);
        Normalise(&heading);
      }
      xk_V3_AddScaled(&current, heading, segment);
      bolt->points[bolt->count++].position = current;
    }
  }
  e->boltWidth = xk_Random_Float(p.boltWidthMin, p.boltWidthMax);
  const float* colour = e->params.keys[0].colourA;
  for (int32_t i = 0; i < bolt->count; ++i) {
    // Dividing by the count keeps x below 1: ten points run from 0 to 0.9.
    const float x = float(i) / float(bolt->count);
    float b, w;
    if (x < s) {
      const float t = s > 0.0f ? x / s : 0.0f;
      b = brightness[0] + (brightness[1] - brightness[0]) * t;
      w = widths[0] + (widths[1] - widths[0]) * t;
    } else {
      const float t = s < 1.0f ? (x - s) / (1.0f - s) : 0.0f;
      b = brightness[2] + (brightness[3] - brightness[2]) * t;
      w = widths[2] + (widths[3] - widths[2]) * t;
    }
    BoltPoint& point = bolt->points[i];
    point.width = w * e->boltWidth;
    point.colour = 0xFF000000u | Channel(b, colour[0]) << 16 | Channel(b, colour[1]) << 8 | Channel(b, colour[2]);
    point.colour2 = point.colour;
  }
}

void xk_Bolt_Reseed(Bolt* bolt, float now, bool streamA, bool streamB) {
  const BoltParams& p = bolt->emitter->params.bolt;
  auto reseed = [&](BoltStream& stream, const float interval[2]) {
    // The stream stays current until the interval is drawn, so that draw comes from the new seed
    // and not from the shared generator.
    RandomState* previous = xk_Random_PushState(&stream.state);
    stream.saved = stream.state.currentSeed;
    uint32_t seed = std::bit_cast<uint32_t>(bolt->end.x) ^ std::bit_cast<uint32_t>(bolt->end.y) ^
                    std::bit_cast<uint32_t>(bolt->end.z) ^ std::bit_cast<uint32_t>(now);
    // The mixed bits can cancel to zero, for example with an end at the origin and time 0; a seed
    // of 1 is used then.
    if (!seed) seed = 1;
    stream.state.startSeed = seed;
    stream.state.currentSeed = seed;
    stream.nextReseed = now + xk_Random_Float(interval[0], interval[1]);
    xk_Random_PushState(previous);
  };
  if (streamA) reseed(bolt->a, p.reseedA);
  if (streamB) reseed(bolt->b, p.reseedB);
}

void xk_Bolt_Release(Bolt* bolt, bool withSiblings) {
  // Siblings go first, while the link to them is still there; unlinking this bolt clears it.
  if (withSiblings && bolt->nextSibling) xk_Bolt_Release(bolt->nextSibling, true);
  while (bolt->firstChild) xk_Bolt_Release(bolt->firstChild, true);
  Unlink(bolt);
  // The record and its point array stay on the emitter's list; clearing this bit is what lets
  // xk_Bolt_Acquire hand them out again.
  bolt->flags &= ~kBoltInUse;
  bolt->firstChild = nullptr;
  bolt->parent = nullptr;
  bolt->state = kBoltFree;
  DoItAllParticleEmitter* e = bolt->emitter;
  const int32_t phase = PhaseIndex(e);
  // Every release, of a branch as well as a root, draws a new limit, which affects the fade length
  // of bolts still running on this emitter.
  e->fadeLimit = xk_Random_Float(e->params.bolt.fadeLimitMin[phase], e->params.bolt.fadeLimitMax[phase]);
}

void xk_Bolt_FreeAll(DoItAllParticleEmitter* e) {
  while (Bolt* bolt = e->bolts) {
    // The head moves on before the delete, because the link to the next record lies inside the one
    // being freed.
    e->bolts = bolt->nextOnEmitter;
    delete bolt;
  }
}

int32_t xk_Bolt_TreeDepth(const Bolt* bolt) {
  int32_t deepest = bolt->depth;
  for (const Bolt* child = bolt->firstChild; child; child = child->nextSibling)
    deepest = std::max(deepest, xk_Bolt_TreeDepth(child));
  return deepest;
}

}  // namespace XK
