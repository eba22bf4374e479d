/*
 * Converts a matrix to and from a compact replay record and turns a pose change into velocities.
 * Both directions go through local copies, so the buffers need no particular alignment.
 */
#include "engine/physics/dynamics/attributes/pose_record.h"

#include <cstring>

#include "engine/foundation/bits/quantise.h"
#include "engine/maths/types.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"

namespace XK {

namespace {

struct PoseRecord {
  uint16_t rotation[4];
  uint32_t position[2];
};
static_assert(sizeof(PoseRecord) == XK_POSE_RECORD_BYTES);

}  // namespace

void xk_DynPose_Encode(xkDynHandle, void* data, const void* value, int capacity, int) {
  // A short buffer is left untouched, with no error reported.
  if (capacity < XK_POSE_RECORD_BYTES) return;
  xkM34 m;
  std::memcpy(&m, value, sizeof m);
  PoseRecord r;
  xk_Quant_PackRotation(m, r.rotation);
  // Three 21-bit fields take 63 of the 64 bits; over a span of 20000 one step is about 0.0095
  // units.
  xk_Quant_PackVector21(r.position, m.t, -XK_POSE_RECORD_RANGE, XK_POSE_RECORD_RANGE);
  std::memcpy(data, &r, sizeof r);
}

void xk_DynPose_Decode(xkDynHandle, void* value, const void* data, int, int capacity) {
  if (capacity < XK_POSE_RECORD_BYTES) return;
  PoseRecord r;
  std::memcpy(&r, data, sizeof r);
  xkM34 m;
  xk_Quant_UnpackRotation(r.rotation, &m);
  xk_Quant_UnpackVector21(r.position, -XK_POSE_RECORD_RANGE, XK_POSE_RECORD_RANGE, &m.t);
  std::memcpy(value, &m, sizeof m);
}

void xk_DynPose_ApplyVelocities(xkDynHandle handle, int, const void* other, const void* value) {
  xkM34 after;
  std::memcpy(&after, value, sizeof after);
  xkM34 before = after;
  if (other) std::memcpy(&before, other, sizeof before);
  // Without an earlier pose a null goes in as the new pose, which asks for the velocities to be
  // cleared instead of derived.
  xk_DynObject_VelocityFromPoses(other ? &after : nullptr, xk_Lump_OfElementHandle(handle), before);
}

}  // namespace XK
