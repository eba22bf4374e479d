// Collision shapes from models.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/maths/collision/shape_from_points.h"
#include "engine/scene/model/model_shape.h"
#include "engine/scene/model/tests/model_fixtures.h"

namespace XK::Test {
namespace {

// Hands a fixed list of points to the shape builder. The box is worked out once in the constructor
// and stays right because nothing changes points_ afterwards.
class CloudSource : public PointSource {
public:
  explicit CloudSource(std::vector<xkV3> points) : points_(std::move(points)) {
    // Needs at least one point. Starting from a real point keeps the origin out of the box:
    // heights 3 and 5 give 3 to 5, not 0 to 5.
    box_ = {points_[0], points_[0]};
    for (const xkV3& p : points_) {
      box_.min = {std::fmin(box_.min.x, p.x), std::fmin(box_.min.y, p.y), std::fmin(box_.min.z, p.z)};
      box_.max = {std::fmax(box_.max.x, p.x), std::fmax(box_.max.y, p.y), std::fmax(box_.max.z, p.z)};
    }
  }
  xkBox Bounds() const override { return box_; }
  bool Points(std::vector<xkV3>* out) const override {
    *out = points_;
    return true;
  }

private:
  std::vector<xkV3> points_;
  xkBox box_;
};

TEST(ShapeFromModel, BoxSphereAndUnknownMethods) {
  Model* model = MakeCube(true);
  model->box = {{-1, 0, -2}, {1, 3, 2}};
  xkShape* box = xk_Shape_CreateFromModel(nullptr, model, 0);
  ASSERT_NE(box->forms, nullptr);
  EXPECT_EQ(box->forms->kind, xkFormKind::AlignedCuboid);
  EXPECT_FLOAT_EQ(static_cast<xkPolyForm*>(box->forms)->poly.bounds.max.y, 3.0f);
  xk_Shape_Free(box);
  EXPECT_EQ(xk_Shape_CreateFromModel(nullptr, model, 8), nullptr);
  // The cube's corners lie inside the box's sphere: centre and radius stay.
  model->box = {{-2, -2, -2}, {2, 2, 2}};
  xkShape* sphere = xk_Shape_CreateFromModel(nullptr, model, 6);
  const auto* s = static_cast<xkSphereForm*>(sphere->forms);
  // Half the side of the box, 2, and not its half diagonal of about 3.46.
  EXPECT_FLOAT_EQ(s->radius, 2.0f);
  EXPECT_FLOAT_EQ(s->centre.y, 0.0f);
  xk_Shape_Free(sphere);
  xkShape* hull = xk_Shape_CreateFromModel(nullptr, model, 5);
  EXPECT_EQ(static_cast<xkPolyForm*>(hull->forms)->poly.vertexCount, 8);
  xk_Shape_Free(hull);
  model->Release();
}

TEST(ShapeFromModel, HullDetailReducesVertices) {
  std::vector<xkV3> sphere;
  for (int i = 0; i < 104; ++i) {
    // Heights run evenly from about 0.99 down to -0.99, and r = sqrt(1 - y * y) puts each point on
    // the unit sphere.
    const float y = 1.0f - 2.0f * (float(i) + 0.5f) / 104.0f;
    const float r = std::sqrt(1.0f - y * y), a = float(i) * 2.39996323f;
    sphere.push_back({r * std::cos(a), y, r * std::sin(a)});
  }
  xkShape* shape = xk_Shape_CreateFromPoints(nullptr, CloudSource(sphere), 1);
  ASSERT_NE(shape->forms, nullptr);
  // Method 1 must thin the 104 points to exactly 5.
  EXPECT_EQ(static_cast<xkPolyForm*>(shape->forms)->poly.vertexCount, 5);
  xk_Shape_Free(shape);
}

TEST(ShapeFromModel, CapsuleFollowsTheLongAxis) {
  std::vector<xkV3> corners;
  // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 3 gives (0.5, 5, -0.5).
  for (int i = 0; i < 8; ++i) corners.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 5.0f : -5.0f, (i & 4) ? 0.5f : -0.5f});
  xkShape* shape = xk_Shape_CreateFromPoints(nullptr, CloudSource(corners), 7);
  const auto* capsule = static_cast<xkTicTacForm*>(shape->forms);
  ASSERT_EQ(capsule->kind, xkFormKind::TicTac);
  EXPECT_FLOAT_EQ(capsule->a.x, capsule->b.x);
  EXPECT_LT(capsule->a.y, -4.0f);
  EXPECT_GT(capsule->b.y, 4.0f);
  EXPECT_LE(capsule->b.y, 5.0f);
  // Each corner is sqrt(0.25 + 0.25), about 0.707, from the y axis, so a smaller radius would
  // leave the long edges outside.
  EXPECT_GE(capsule->radius, std::sqrt(0.5f) - 1e-4f);
  EXPECT_LT(capsule->radius, 0.8f);
  xk_Shape_Free(shape);
}

TEST(ShapeFromModel, ConeVolumeOfAUnitCorner) {
  const xkV3 corner[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The corners and the origin form a tetrahedron: determinant 1, divided by 6.
  EXPECT_NEAR(xk_PointSet_ConeVolume(corner, 3), 1.0f / 6.0f, 1e-6f);
  // Two points span no face, so the result is exactly zero.
  EXPECT_EQ(xk_PointSet_ConeVolume(corner, 2), 0.0f);
}

} // namespace
} // namespace XK::Test
