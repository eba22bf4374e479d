#pragma once
// Records a simulated die throw as a recorded rigid-body animation (.RB2): one object named
// "die" with a key per mechanics tick on the three translation and three rotation channels.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/maths/types.h"

namespace XK {

// Euler degrees (x, y, z) of a rotation in the order the .RB2 player composes them (about X,
// then Y, then Z).
xkV3 xk_ThrowRecorder_EulerDegrees(const xkM33& rotation);

struct RecordedThrow {
  int face = 0;
  int ticks = 0;
  xkM34 restPose = {};
  std::vector<uint8_t> file;  // the .RB2 image
};

// Throws the seeded die in a fresh sandbox and records it. False with a message when the
// sandbox does not start, the die does not come to rest on a face, or the file cannot be made.
bool xk_ThrowRecorder_Record(uint32_t seed, RecordedThrow* out, std::string* error);

}  // namespace XK
