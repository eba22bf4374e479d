// The board's point projection, in front of and behind the camera.
#include "game/board/board_projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A camera at the origin looking along +Z with a 90-degree view both ways: clip w is the depth.
constexpr XK::xkM44 kLookAlongZ = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}}};

TEST(BoardProjection, PointsInFrontLandOnTheScreenAndOthersAreRefused)
{
  struct Case {
    const char* name;
    XK::xkV3 point;
    bool seen;
    float x, y;
  } const cases[] = {
      {"centre", {0.0f, 0.0f, 5.0f}, true, 640.0f, 360.0f},
      {"upper right corner", {2.0f, 2.0f, 2.0f}, true, 1280.0f, 0.0f},
      {"left, below", {-1.0f, -0.5f, 2.0f}, true, 320.0f, 450.0f},
      {"on the camera", {0.0f, 0.0f, 0.0f}, false, 0.0f, 0.0f},
      {"on the camera plane", {3.0f, 1.0f, 0.0f}, false, 0.0f, 0.0f},
      {"behind, mirrored into view", {1.0f, 1.0f, -2.0f}, false, 0.0f, 0.0f},
      {"not a number", {NAN, 0.0f, 2.0f}, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XK::xkV2 out = {7.0f, 7.0f};
    EXPECT_EQ(ProjectBoardPoint(kLookAlongZ, c.point, 1280.0f, 720.0f, &out), c.seen);
    EXPECT_FLOAT_EQ(out.x, c.x);
    EXPECT_FLOAT_EQ(out.y, c.y);
  }
}

} // namespace
