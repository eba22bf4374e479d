#pragma once
// The replay form of a controlled dynamics matrix: a 16-byte pose record (the rotation as four
// 16-bit quaternion components over [-1, 1], the position as three 21-bit fields over
// [-XK_POSE_RECORD_RANGE, XK_POSE_RECORD_RANGE]), and the apply callbacks that derive an
// object's velocities from the pose change a played-back record makes. Main thread.

#include "engine/physics/dynamics/attributes/attributes.h"

namespace XK {

inline constexpr float XK_POSE_RECORD_RANGE = 10000.0f;
inline constexpr int XK_POSE_RECORD_BYTES = 16;

// Encoder and decoder of the replay info (value: an xkM34; data: XK_POSE_RECORD_BYTES).
void xk_DynPose_Encode(xkDynHandle handle, void* data, const void* value, int capacity, int size);
void xk_DynPose_Decode(xkDynHandle handle, void* value, const void* data, int size, int capacity);
// The apply callback of both directions: both velocities from the pose change from `other` to
// `value`; without `other` the linear, angular and previous angular velocities are cleared.
void xk_DynPose_ApplyVelocities(xkDynHandle handle, int row, const void* other, const void* value);

}  // namespace XK
