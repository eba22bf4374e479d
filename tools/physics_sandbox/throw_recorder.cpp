/*
 * Runs a seeded die throw and turns its poses into keyed channels for the .RB2 writer. The
 * simulation hands its poses to a callback that stores copies; once the throw has succeeded, they
 * are converted to positions and Euler angles and written out.
 */
#include "tools/physics_sandbox/throw_recorder.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/quat.h"
#include "engine/physics/dynamics/objects/die_throw.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/writer/anim_writer.h"

namespace XK {

namespace {

// Degrees per radian, 180 / pi.
constexpr float kDegrees = 57.29578f;

struct Samples {
  std::vector<xkM34> poses;
};

void Sample(const xkDynObject& die, void* user) { static_cast<Samples*>(user)->poses.push_back(die.dynamicsMatrix); }

}  // namespace

// Goes through a quaternion. A quarter turn about X has w = x = 0.7071, so the first term is
// atan2(1, 0) = 90 degrees and the others are 0.
xkV3 xk_ThrowRecorder_EulerDegrees(const xkM33& rotation) {
  xkQuat q;
  xk_M33_ToQuat(&q, rotation);
  // Rounding can push the sine slightly past 1, where asin would return NaN.
  const float sinY = std::clamp(2.0f * (q.w * q.y - q.z * q.x), -1.0f, 1.0f);
  return {std::atan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kDegrees,
          std::asin(sinY) * kDegrees,
          std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kDegrees};
}

bool xk_ThrowRecorder_Record(uint32_t seed, RecordedThrow* out, std::string* error) {
  PhysSandbox sandbox;
  if (!sandbox.ok()) {
    *error = "the dynamics layer did not start";
    return false;
  }
  xkDynObject* die = xk_Die_Create(&sandbox);
  Samples samples;
  const DieThrowResult result = xk_Die_Throw(&sandbox, die, seed, Sample, &samples);
  // Face 0 means no result. Leaving here keeps out untouched.
  if (result.face == 0) {
    *error = "the die did not come to rest on a face";
    return false;
  }
  out->face = result.face;
  out->ticks = result.ticks;
  out->restPose = die->dynamicsMatrix;

  Rb2ObjectSource object;
  object.name = "die";
  // Ids 1 to 3 carry translation and 4 to 6 rotation, in the same order as the values array below.
  for (uint16_t id = 1; id <= 6; ++id) object.channels.push_back({id, {}});
  for (size_t i = 0; i < samples.poses.size(); ++i) {
    const xkM34& pose = samples.poses[i];
    const xkV3 euler = xk_ThrowRecorder_EulerDegrees(pose);
    const float values[6] = {pose.t.x, pose.t.y, pose.t.z, euler.x, euler.y, euler.z};
    const float time = static_cast<float>(i) * XK_MECHANICS_TICK;
    for (int c = 0; c < 6; ++c) object.channels[c].keys.push_back({time, values[c]});
  }
  Rb2Source source;
  // The first sample sits at time 0, so 101 samples span 100 ticks.
  source.duration = static_cast<float>(samples.poses.size() - 1) * XK_MECHANICS_TICK;
  source.objects.push_back(std::move(object));
  return xk_RB2_Write(source, &out->file, error);
}

}  // namespace XK
