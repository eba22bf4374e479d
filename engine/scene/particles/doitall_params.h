#pragma once
// The persistent parameter block of the general (DoItAll) emitter: every field of its "EMT2"
// record in the record's meaning, with the defaults xk_Emitter_SetDefaults gives. Plain data,
// compared field by field.

#include <cstdint>

namespace XK {

// One envelope key of the emitter and one key of its particles (25 record words).
struct DoItAllKey {
  // 0 speed min, 1 speed max, 2 rate min, 3 rate max, 4 attraction strength, 5 keep-out radius,
  // 6 attraction range.
  float channel[7];
  float dragMin, dragMax;
  float spinMin[3], spinMax[3];  // turns per second about X, Y, Z
  float sizeMin, sizeMax;
  float colourA[4], colourB[4];  // red, green, blue, alpha, 0..1
  bool operator==(const DoItAllKey&) const = default;
};

// The lightning fields that the normal body lacks.
struct BoltParams {
  uint32_t ribbonStyle;          // sides of the strip around the path (-1: 8, 0: 3, 1: flat)
  uint32_t maxDepth;
  float boltWidthMin, boltWidthMax;
  float fadeLimitMin[4], fadeLimitMax[4];  // per phase
  float segmentMin[4], segmentMax[4];      // per phase
  float rootStopDistance, branchStopDistance;
  float rootPath[4];    // wander A, wander B, approach gain, minimum steer
  float branchPath[4];
  float reseedA[2], reseedB[2];  // re-seed interval min, max (seconds)
  uint32_t reserved22;
  uint32_t branchPosition[2];    // percent of the parent's points, min, max
  uint32_t rootCapacity, branchCapacity;
  float endJitter[2], directionJitter[2];
  float thinWidth, branchStartWidth, branchEndWidth;
  float baseBrightness, flashBrightness, leaderFraction, flashFraction;
  uint32_t reserved38;
  float growthFraction, fadeTime;
  float rootPull[2], branchPull[2];  // direction pull strength, range
  bool operator==(const BoltParams&) const = default;
};

struct DoItAllParams {
  float extent[2];
  float spreadMin[3], spreadMax[3];
  float lifeMin, lifeMax;
  float split1[2], split2[2];        // percent of the emitter life, min, max
  float accelMin[3], accelMax[3];
  int32_t blendMode;                 // blendMode of the material's first layer, sign-extended
  DoItAllKey keys[4];
  float particleLife[2];
  float particleSplit1[2], particleSplit2[2];
  float trailStretch, spriteScale, attractionStartPhase;
  float reserved[2];                 // kept and written back
  BoltParams bolt;
  bool operator==(const DoItAllParams&) const = default;
};

// The defaults of a new emitter.
void xk_DoItAllParams_SetDefaults(DoItAllParams* params);

// Normal-body words and lightning-body words of the record.
inline constexpr int kEmt2NormalWords = 152;
inline constexpr int kEmt2LightningWords = 99;

// Calls f on every field of the normal body (words 0-131) in record order.
template <class P, class F>
void xk_Emt2_VisitNormalBody(P& p, F&& f) {
  f(p.extent[0]); f(p.extent[1]);
  for (auto& v : p.spreadMin) f(v);
  for (auto& v : p.spreadMax) f(v);
  f(p.lifeMin); f(p.lifeMax);
  f(p.split1[0]); f(p.split1[1]); f(p.split2[0]); f(p.split2[1]);
  for (auto& v : p.accelMin) f(v);
  for (auto& v : p.accelMax) f(v);
  f(p.blendMode);
  for (auto& k : p.keys) {
    for (auto& v : k.channel) f(v);
    f(k.dragMin); f(k.dragMax);
    for (auto& v : k.spinMin) f(v);
    for (auto& v : k.spinMax) f(v);
    f(k.sizeMin); f(k.sizeMax);
    for (auto& v : k.colourA) f(v);
    for (auto& v : k.colourB) f(v);
  }
  f(p.particleLife[0]); f(p.particleLife[1]);
  f(p.particleSplit1[0]); f(p.particleSplit1[1]); f(p.particleSplit2[0]); f(p.particleSplit2[1]);
  f(p.trailStretch); f(p.spriteScale); f(p.attractionStartPhase);
  f(p.reserved[0]); f(p.reserved[1]);
}

// Calls f on every word of the lightning body (99 words) in record order.
template <class P, class F>
void xk_Emt2_VisitLightningBody(P& p, F&& f) {
  auto& b = p.bolt;
  f(b.ribbonStyle); f(b.maxDepth);
  f(b.boltWidthMin); f(b.fadeLimitMin[0]); f(b.boltWidthMax); f(b.fadeLimitMax[0]); f(b.segmentMin[0]);
  f(b.rootStopDistance); f(b.branchStopDistance);
  for (auto& v : b.rootPath) f(v);
  for (auto& v : b.branchPath) f(v);
  f(b.reseedA[0]); f(b.reseedA[1]); f(b.reseedB[0]);
  f(p.blendMode);
  f(b.reseedB[1]); f(b.reserved22);
  f(b.branchPosition[0]); f(b.branchPosition[1]);
  f(b.rootCapacity); f(b.branchCapacity);
  f(b.endJitter[0]); f(b.endJitter[1]); f(b.directionJitter[0]); f(b.directionJitter[1]);
  f(b.thinWidth); f(b.branchStartWidth); f(b.branchEndWidth);
  f(b.baseBrightness); f(b.flashBrightness); f(b.leaderFraction); f(b.flashFraction);
  f(b.reserved38);
  f(p.keys[0].colourA[0]); f(p.keys[0].colourA[1]); f(p.keys[0].colourA[2]);
  f(b.growthFraction); f(b.fadeTime);
  for (int i = 1; i < 4; ++i) f(b.segmentMin[i]);
  for (auto& v : b.segmentMax) f(v);
  for (int i = 1; i < 4; ++i) f(b.fadeLimitMin[i]);
  for (int i = 1; i < 4; ++i) f(b.fadeLimitMax[i]);
  f(p.lifeMin); f(p.lifeMax);
  f(b.rootPull[0]); f(b.rootPull[1]); f(b.branchPull[0]); f(b.branchPull[1]);
  f(p.split1[0]); f(p.split1[1]); f(p.split2[0]); f(p.split2[1]);
  for (auto& k : p.keys)
    for (auto& v : k.channel) f(v);
  f(p.particleLife[0]); f(p.particleLife[1]);
  f(p.extent[0]); f(p.extent[1]);
}

}  // namespace XK
