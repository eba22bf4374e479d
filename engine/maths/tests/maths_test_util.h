/*
 * Lets maths tests compare values within a tolerance and observe fatal reports without the program
 * ending. A failed Near carries the differing values into the test output.
 */
#pragma once
// Comparison helpers and a fatal-report fixture for the maths and collision tests.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/core/fatal.h"
#include "engine/maths/types.h"

namespace XK::Test {

// Records fatal reports (title_, message_) instead of ending the test program.
class FatalRecorder : public ::testing::Test {
 protected:
  // The new hooks start as a copy of the old, so entries not replaced here keep working. The
  // strings are static and outlive a test, hence the clearing.
  void SetUp() override {
    previous_ = xk_Fatal_GetHooks();
    FatalHooks hooks = previous_;
    hooks.showMessage = [](const char* title, const char* message) {
      title_ = title;
      message_ = message;
    };
    // With both exits doing nothing, control returns to the code that reported, and a test can
    // check what it left behind.
    hooks.exitProcess = [](int) {};
    hooks.exitThread = [](int) {};
    xk_Fatal_SetHooks(hooks);
    title_.clear();
    message_.clear();
  }
  // Without this, later tests in the same program would run with the recording hooks.
  void TearDown() override { xk_Fatal_SetHooks(previous_); }

  // Static, so that the lambda above can write them without capturing the fixture.
  static inline std::string title_;
  static inline std::string message_;
  FatalHooks previous_;
};

// The limit is inclusive, so a tolerance of 0 asks for equal values. A NaN component fails.
inline ::testing::AssertionResult Near(const xkV3& a, const xkV3& b, float tol) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

inline ::testing::AssertionResult Near(const xkQuat& a, const xkQuat& b, float tol) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
      std::fabs(a.w - b.w) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                       << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// The comparison is negated rather than written as greater than, so that NaN counts as a mismatch.
inline ::testing::AssertionResult Near(const xkM33& a, const xkM33& b, float tol) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= tol))
        return ::testing::AssertionFailure() << "element [" << i << "][" << j << "]: " << a.m[i][j] << " vs "
                                             << b.m[i][j];
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const xkM34& a, const xkM34& b, float tol) {
  // The casts select the 3x3 overload; without them this function would call itself forever.
  auto r = Near(static_cast<const xkM33&>(a), static_cast<const xkM33&>(b), tol);
  if (!r) return r;
  return Near(a.t, b.t, tol);
}

inline bool Same(const xkV3& a, const xkV3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// x, y and z become rows, which are the images of the unit axes because points multiply from the
// left.
inline xkM34 MakeM34(const xkV3& x, const xkV3& y, const xkV3& z, const xkV3& t) {
  xkM34 m;
  m.m[0][0] = x.x; m.m[0][1] = x.y; m.m[0][2] = x.z;
  m.m[1][0] = y.x; m.m[1][1] = y.y; m.m[1][2] = y.z;
  m.m[2][0] = z.x; m.m[2][1] = z.y; m.m[2][2] = z.z;
  m.t = t;
  return m;
}

}  // namespace XK::Test
