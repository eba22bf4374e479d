#include <gtest/gtest.h>

#include "tools/board_builder/board_shape.h"
#include "tools/board_builder/board_warp.h"

#include <cmath>

namespace BoardBuilder {
namespace {

// One-to-one and within its reach: over a board's area, no point moves further than the cuts
// reach, and the warp's stretch between points a tenth of a cell apart stays under one, so no
// two points of the grid fold onto each other. On a wrapping board it repeats across the width.
TEST(BoardWarp, StaysWithinReachFoldsNothingAndRepeatsOnAWrappingBoard) {
  for (const bool wraps : {false, true}) {
    Layout layout;
    layout.columns = 60;
    layout.rows = 26;
    layout.wraps = wraps;
    float furthest = 0, stretch = 0;
    constexpr float kStep = 0.1f;
    for (float v = -2; v < 28; v += 0.37f)
      for (float u = -2; u < 62; u += 0.41f) {
        const auto [x, y] = WarpPoint(layout, u, v);
        furthest = std::max(furthest, std::hypot(x - u, y - v));
        const auto [xu, yu] = WarpPoint(layout, u + kStep, v);
        const auto [xv, yv] = WarpPoint(layout, u, v + kStep);
        // The change of the offset along each axis, over the step.
        stretch = std::max({stretch, std::hypot(xu - x - kStep, yu - y) / kStep, std::hypot(xv - x, yv - y - kStep) / kStep});
        if (wraps) {
          const auto [xw, yw] = WarpPoint(layout, u + float(layout.columns), v);
          EXPECT_NEAR(xw - float(layout.columns), x, 1e-3f);
          EXPECT_NEAR(yw, y, 1e-3f);
        }
      }
    EXPECT_LE(furthest, kWarpReach);
    EXPECT_GT(furthest, 0.3f) << "the borders barely move";
    EXPECT_LT(stretch, 0.75f);
  }
}

} // namespace
} // namespace BoardBuilder
