// The "particles" blocks of the props source and their general emitter records.

#include "tools/board_builder/board_particles.h"

#include "tools/board_builder/board_scene.h"

#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/doitall_params.h"
#include "engine/scene/save_stream.h"

#include <map>
#include <sstream>

namespace BoardBuilder {
namespace {

// The record's layout: capacity, version, flags, six reserved words, the texture name, the model
// name padded to four bytes, the 132 words of the normal body and 20 reserved words.
constexpr uint16_t kRecordVersion = 0x0100;
constexpr int kReservedHeaderWords = 6;
// Must match the number of words the body visitor writes, because EmitterNode starts the zero
// padding at this count.
constexpr int kBodyWords = 132;

// The stored length leaves out the padding. The outer % 4 turns a pad of 4 into 0: a name of 5
// bytes gets 3 more, one of 8 gets none.
void WriteName(XK::SaveStream* out, const std::string& name, bool padded) {
  out->WriteU32(uint32_t(name.size()));
  out->WriteBytes(name.data(), name.size());
  if (padded) out->WritePadding((4 - name.size() % 4) % 4);
}

// Passed to the engine's body visitor; the overloads pick the write that fits each field's type.
struct BodyWriter {
  XK::SaveStream* out;
  void operator()(const float& v) const { out->WriteF32(v); }
  void operator()(const int32_t& v) const { out->WriteI32(v); }
  void operator()(const uint32_t& v) const { out->WriteU32(v); }
};

// `ordered` compares only the first two values, so it suits a low and high pair; equal values
// pass. On failure the values read so far stay in the array.
bool ReadRange(std::istringstream& in, float* values, int count, bool ordered) {
  for (int i = 0; i < count; ++i)
    if (!(in >> values[i])) return false;
  return !ordered || values[0] <= values[1];
}

}  // namespace

// Settings are stored before they are checked, so after a false return the emitter may be partly
// changed and should be dropped.
bool ParseEmitterLine(const std::string& line, PropEmitter* e, std::string* error) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  const auto fail = [&](const std::string& message) {
    *error = word + ": " + message;
    return false;
  };
  if (word == "texture") {
    if (!(in >> e->texture)) return fail("needs a texture name");
  } else if (word == "capacity") {
    if (!(in >> e->capacity) || e->capacity < 1 || e->capacity > 4096) return fail("needs a count of 1 to 4096");
  } else if (word == "burst" || word == "stream") {
    // Burst and stream share the count, so when a block has both, the later line wins.
    e->stream = word == "stream";
    // Testing the low count is enough, as the ordered read has already put the high one at or
    // above it.
    if (!ReadRange(in, e->count, 2, true) || e->count[0] <= 0) return fail("needs a positive low and high count");
  } else if (word == "speed") {
    if (!ReadRange(in, e->speed, 2, true)) return fail("needs a low and a high speed");
  } else if (word == "spread") {
    // Not ordered: the first two values are the minimum turns about X and Y, not a low and high
    // pair.
    if (!ReadRange(in, e->spread, 6, false)) return fail("needs three minimum and three maximum angles");
  } else if (word == "accel") {
    if (!(in >> e->accel.x >> e->accel.y >> e->accel.z)) return fail("needs x y z");
  } else if (word == "life") {
    if (!ReadRange(in, e->life, 2, true) || e->life[0] <= 0) return fail("needs a positive low and high life");
  } else if (word == "size") {
    // Birth and death sizes may run either way, so a sprite can shrink, as in 0.06 to 0.01.
    if (!ReadRange(in, e->size, 2, false) || e->size[0] < 0 || e->size[1] < 0) return fail("needs two sizes");
  } else if (word == "colour") {
    if (!ReadRange(in, e->colour, 8, false)) return fail("needs two colours of red, green, blue and alpha");
    for (float c : e->colour)
      if (c < 0 || c > 1) return fail("channels run from 0 to 1");
  } else if (word == "disc") {
    e->disc = true;
    if (!ReadRange(in, e->radius, 2, true)) return fail("needs an inner and an outer radius");
  } else if (word == "attract") {
    e->attract = true;
    // The order is strength, range, keep-out radius. "6 3 0.1" passes, while "6 3 3" fails because
    // the keep-out radius must stay below the range.
    if (!ReadRange(in, e->attraction, 3, false) || e->attraction[1] <= 0 || e->attraction[2] < 0 ||
        e->attraction[2] >= e->attraction[1])
      return fail("needs a strength, a positive range and a keep-out radius below the range");
    float at[3];
    // The target is optional; when the line ends after the three numbers, it keeps its default
    // offset of zero.
    if (in >> at[0]) {
      if (!(in >> at[1] >> at[2])) return fail("a target needs x y z");
      e->target = {at[0], at[1], at[2]};
    }
  } else if (word == "blend") {
    if (!(in >> e->blend) || e->blend < 0 || e->blend > 1) return fail("is 0 (alpha) or 1 (added)");
  } else {
    *error = "unknown particles setting " + word;
    return false;
  }
  std::string rest;
  // Catches surplus values: "speed 1 2 3" fails with "speed: unexpected 3".
  if (in >> rest) return fail("unexpected " + rest);
  return true;
}

XK::SceneNode EmitterNode(const PropEmitter& e) {
  XK::DoItAllParams p;
  // Must come first: it would overwrite the settings below, and the fields not set here rely on
  // it.
  XK::xk_DoItAllParams_SetDefaults(&p);
  p.extent[0] = e.radius[0];
  p.extent[1] = e.radius[1];
  for (int axis = 0; axis < 3; ++axis) {
    // The first three angles are minimums and the last three maximums, so "-150 0 0 -30 360 0"
    // turns about X from -150 to -30.
    p.spreadMin[axis] = e.spread[axis];
    p.spreadMax[axis] = e.spread[3 + axis];
  }
  // Equal minimum and maximum give each particle the same acceleration.
  p.accelMin[0] = p.accelMax[0] = e.accel.x;
  p.accelMin[1] = p.accelMax[1] = e.accel.y;
  p.accelMin[2] = p.accelMax[2] = e.accel.z;
  p.blendMode = e.blend;
  XK::DoItAllKey& key = p.keys[0];
  key.channel[0] = e.speed[0];
  key.channel[1] = e.speed[1];
  key.channel[2] = e.count[0];
  key.channel[3] = e.count[1];
  key.sizeMin = e.size[0];
  key.sizeMax = e.size[1];
  for (int i = 0; i < 4; ++i) {
    key.colourA[i] = e.colour[i];
    key.colourB[i] = e.colour[4 + i];
  }
  p.particleLife[0] = e.life[0];
  p.particleLife[1] = e.life[1];
  // Colour and size run from birth to death; a burst emits once per restart, a stream goes on.
  uint32_t flags = XK::kEmitterColourFade | XK::kEmitterSizeGrow | XK::kEmitterAcceleration | XK::kEmitterNeverCulled;
  if (e.stream) flags |= XK::kEmitterContinuous;
  if (e.disc) flags |= XK::kEmitterDisc;
  // A target emitter attracts while it has a child lump, from the start of its life.
  if (e.attract) {
    flags |= XK::kEmitterTarget;
    key.channel[4] = e.attraction[0];
    // Range and keep-out radius change places here: "attract 6 3 0.1" fills channels 4 to 6 with
    // 6, 0.1 and 3.
    key.channel[5] = e.attraction[2];
    key.channel[6] = e.attraction[1];
    p.attractionStartPhase = 0.0f;
  }

  // The record has no field tags, so the order and width of these writes are the format; the
  // version takes 16 bits, not 32.
  XK::SaveStream data;
  data.WriteU32(uint32_t(e.capacity));
  data.WriteU16(kRecordVersion);
  data.WriteU32(flags);
  for (int i = 0; i < kReservedHeaderWords; ++i) data.WriteU32(0);
  WriteName(&data, e.texture, false);
  WriteName(&data, "", true);
  XK::xk_Emt2_VisitNormalBody(p, BodyWriter{&data});
  for (int i = kBodyWords; i < XK::kEmt2NormalWords; ++i) data.WriteU32(0);

  XK::SceneNode node;
  node.hasName = true;
  node.name = e.name;
  node.matrix.t = e.position;
  node.saveType = XK::xk_SaveType("EMT2");
  node.objectData = data.Bytes();
  // The target hangs below the emitter, so its position is an offset from the emitter's own.
  if (e.attract) node.children.push_back(GroupNode("target", e.target));
  return node;
}

}  // namespace BoardBuilder
