/*
 * Checks the 3x3 and 3x4 matrix functions: products, one-sided modifiers, rotations, inverses and
 * their error reports. Points are row vectors, so the rows are the images of the axes and a
 * product applies its first operand first. RandomAffine supplies general invertible matrices for
 * the property tests, and fixed matrices with known answers cover the special cases. The
 * MatrixFatal tests record fatal reports, so they can look at the outputs after a failed
 * inversion. A tolerance of 0 marks places where two functions must agree exactly.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/maths/matrix.h"
#include "engine/maths/tests/maths_test_util.h"
#include "engine/maths/vector.h"

using namespace XK;
using XK::Test::MakeM34;
using XK::Test::Near;

namespace {

// Scales first, then rotates twice and moves last. Each scale is at least 0.2, so the determinant
// is about 0.008 or more and an inverse exists. The compiler chooses the order in which call
// arguments draw from rng, so one seed may give different matrices on different compilers.
xkM34 RandomAffine(std::mt19937& rng) {
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f), scale(0.2f, 3.0f), move(-50.0f, 50.0f);
  xkM34 m;
  xk_M34_SetScale(&m, scale(rng), scale(rng), scale(rng));
  xk_M34_PostRotateY(&m, angle(rng));
  xkM34 r;
  xk_M34_SetAxisRotation(&r, {angle(rng), angle(rng), angle(rng)}, angle(rng));
  xk_M34_MulInPlace(&m, r);
  xk_M34_Translate(&m, move(rng), move(rng), move(rng));
  return m;
}

}  // namespace

TEST(Matrix, ProductAppliesFirstOperandFirst) {
  std::mt19937 rng(11);
  for (int i = 0; i < 200; ++i) {
    const xkM34 a = RandomAffine(rng), b = RandomAffine(rng);
    xkM34 ab;
    xk_M34_Mul(&ab, a, b);
    const xkV3 p = {1.5f, -2.0f, 0.25f};
    xkV3 viaProduct, viaSteps;
    xk_M34_TransformPoint(&viaProduct, p, ab);
    // Applying a and then b step by step must match the single product ab.
    xk_M34_TransformPoint(&viaSteps, p, a);
    xk_M34_TransformPointInPlace(&viaSteps, b);
    ASSERT_TRUE(Near(viaProduct, viaSteps, 1e-3f));
    xkM34 inPlace = a;
    xk_M34_MulInPlace(&inPlace, b);
    ASSERT_TRUE(Near(inPlace, ab, 0.0f));
    xkM34 pre = b;
    xk_M34_PreMul(&pre, a);
    ASSERT_TRUE(Near(pre, ab, 0.0f));
    xkM34 self = a;
    // Operand and destination are the same object here, so the product must not read elements it
    // has already overwritten.
    xk_M34_MulInPlace(&self, self);
    xkM34 aa;
    xk_M34_Mul(&aa, a, a);
    ASSERT_TRUE(Near(self, aa, 0.0f));
  }
}

TEST(Matrix, PreAndPostModifiersApplyOnTheirSide) {
  xkM34 m;
  xk_M34_SetRotationX(&m, 30);
  xk_M34_Translate(&m, 1, 2, 3);
  xkM34 pre = m;
  // A pre-rotation acts before m: the quarter turn takes (1, 0, 0) to (0, 1, 0), and m then moves
  // that point.
  xk_M34_PreRotateZ(&pre, 90);
  xkV3 p;
  xk_M34_TransformPoint(&p, {1, 0, 0}, pre);
  xkV3 expected;
  xk_M34_TransformPoint(&expected, {0, 1, 0}, m);
  EXPECT_TRUE(Near(p, expected, 1e-6f));

  xkM34 post = m;
  // A post-scale acts on the output of m, so it stretches the translation as well.
  xk_M34_PostScale(&post, 2, 3, 4);
  xk_M34_TransformPoint(&p, {1, 1, 1}, post);
  xk_M34_TransformPoint(&expected, {1, 1, 1}, m);
  EXPECT_TRUE(Near(p, {expected.x * 2, expected.y * 3, expected.z * 4}, 1e-5f));

  xkM34 local = m;
  // A local move follows the axes of m, so the origin lands where m sends (0, 1, 0).
  xk_M34_TranslateLocal(&local, 0, 1, 0);
  xk_M34_TransformPoint(&p, {0, 0, 0}, local);
  xk_M34_TransformPoint(&expected, {0, 1, 0}, m);
  EXPECT_TRUE(Near(p, expected, 1e-6f));

  xkM34 pivot;
  xk_M34_SetRotationZ(&pivot, 90);
  // Turns the plain rotation into one about the given point, which must therefore stay where it
  // is.
  xk_M34_ApplyAboutPoint(&pivot, {1, 1, 0});
  xk_M34_TransformPoint(&p, {1, 1, 0}, pivot);
  EXPECT_TRUE(Near(p, {1, 1, 0}, 1e-6f));
}

TEST(Matrix, DeterminantFlagsSingularRows) {
  bool singular = false;
  // Rows 0 and 2 are equal, so the determinant is exactly 0.
  const xkM34 flat = MakeM34({1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0});
  EXPECT_EQ(xk_M34_Determinant(flat, &singular), 0.0f);
  EXPECT_TRUE(singular);
  xkM34 small;
  xk_M34_SetScale(&small, 0.001f, 0.001f, 0.001f);
  // A determinant of 1e-9 is still accepted, while the scale of 1e-5 below gives about 1e-15 and
  // is flagged. The limit lies between the two.
  EXPECT_NEAR(xk_M34_Determinant(small, &singular), 1e-9f, 1e-14f);
  EXPECT_FALSE(singular);
  xkM34 tiny;
  xk_M34_SetScale(&tiny, 1e-5f, 1e-5f, 1e-5f);
  xk_M34_Determinant(tiny, &singular);
  EXPECT_TRUE(singular);
}

TEST(Matrix, IsIdentityTolerance) {
  xkM34 m;
  xk_M34_SetIdentity(&m);
  // An error of 1e-6 is too much and 1e-8 is tolerated, so the limit lies between them.
  m.t.x = 1e-6f;
  EXPECT_FALSE(xk_M34_IsIdentity(m));
  m.t.x = 1e-8f;
  EXPECT_TRUE(xk_M34_IsIdentity(m));
  EXPECT_TRUE(xk_M34_IsIdentity(*xk_M34_GetIdentity()));
}

TEST(Matrix, OrthonormaliseKeepsXDirectionAndTranslation) {
  xkM34 src = MakeM34({2, 0.1f, 0}, {0.3f, 1.5f, 0.2f}, {0, 0, 9}, {4, 5, 6});
  // The translation differs from that of src to show which one survives: the first call keeps 7,
  // 8, 9, and the Into form takes over 4, 5, 6.
  xkM34 dst = MakeM34({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {7, 8, 9});
  xk_M34_Orthonormalise(&dst, src);
  EXPECT_EQ(dst.t.x, 7.0f);
  EXPECT_EQ(dst.t.z, 9.0f);
  const xkV3 x = {dst.m[0][0], dst.m[0][1], dst.m[0][2]};
  const xkV3 y = {dst.m[1][0], dst.m[1][1], dst.m[1][2]};
  const xkV3 z = {dst.m[2][0], dst.m[2][1], dst.m[2][2]};
  // The x row may change length but not direction, so the ratio stays 0.1 / 2 = 0.05.
  EXPECT_NEAR(x.y / x.x, 0.05f, 1e-7f);
  EXPECT_NEAR(xk_V3_Dot(x, y), 0.0f, 1e-6f);
  EXPECT_NEAR(xk_V3_Dot(x, z), 0.0f, 1e-6f);
  EXPECT_NEAR(xk_V3_Length(y), 1.0f, 1e-6f);
  // The z row stays on the side it had in src, so the frame is not flipped.
  EXPECT_GT(z.z, 0.0f);
  xk_M34_OrthonormaliseInto(&dst, src);
  EXPECT_EQ(dst.t.y, 5.0f);
}

TEST(Matrix, RotationBetweenDirections) {
  xkM33 m;
  // Row 0 is the image of the X axis, so it must equal the target (0, 1, 0).
  xk_M33_RotationBetween(&m, {1, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(Near(m, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, 1e-6f));
  // Opposite directions do not fix an axis, as any perpendicular one would do. The expected choice
  // is a half turn about Y, which negates x and z.
  xk_M33_RotationBetween(&m, {1, 0, 0}, {-1, 0, 0});
  EXPECT_TRUE(Near(m, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, 1e-6f));
  // Lengths 2 and 5 show that the inputs need not be unit vectors; equal directions must give the
  // exact identity.
  xk_M33_RotationBetween(&m, {0, 0, 2}, {0, 0, 5});
  EXPECT_TRUE(Near(m, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0.0f));
}

TEST(Matrix, LookAlongFallbacks) {
  xkM33 m;
  // Row 2 takes the direction of the second vector. The up vector is parallel to it, so their
  // cross product is zero and the side axis has to come from a fallback.
  xk_M33_LookAlong(&m, {0, 1, 0}, {0, -1, 0});
  EXPECT_TRUE(Near(m, {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}}, 1e-6f));
  // Looking along X with an up vector along X: still a rotation.
  xk_M33_LookAlong(&m, {1, 0, 0}, {3, 0, 0});
  // A determinant of 1 rules out a mirrored or collapsed frame.
  EXPECT_NEAR(xk_M34_Determinant(MakeM34({m.m[0][0], m.m[0][1], m.m[0][2]}, {m.m[1][0], m.m[1][1], m.m[1][2]},
                                         {m.m[2][0], m.m[2][1], m.m[2][2]}, {0, 0, 0})),
              1.0f, 1e-6f);
  EXPECT_EQ(m.m[2][0], 1.0f);
  // Look at maps local +Z onto the direction towards the target.
  xk_M33_LookAt(&m, {0, 0, -10}, {0, 0, 0}, 0);
  // Row 2 is the image of local +Z. It is (0, 0, -1), the direction from the second point passed,
  // the origin, to the first, (0, 0, -10).
  EXPECT_TRUE(Near(m, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, 1e-6f));
}

TEST(Matrix, EulerExactMatchesVectorForm) {
  xkM33 m;
  xk_M33_FromEulerXYZExact(&m, 90, 180, 270);
  xkV3 v = {0.25f, -3, 7};
  xkV3 byVector = v;
  xk_V3_RotateEulerXYZExact(&byVector, 90, 180, 270);
  xkM34 asM34;
  // The copy fills only the 3x3 part, so the identity provides the rest of the matrix.
  xk_M34_SetIdentity(&asM34);
  xk_M33_Copy(&asM34, m);
  xkV3 byMatrix;
  xk_M34_RotateVector(&byMatrix, v, asM34);
  // Equality is exact, so the matrix and vector forms must round alike.
  EXPECT_TRUE(XK::Test::Same(byMatrix, byVector));
}

TEST(Matrix, TransposeAndInverseTransforms) {
  std::mt19937 rng(5);
  for (int i = 0; i < 100; ++i) {
    xkM34 m;
    // The matrix has no scale, which the orthonormal inverse relies on. The angles reach 693
    // degrees, beyond a full turn.
    xk_M34_SetAxisRotation(&m, {1, 2, 3}, i * 7.0f);
    xk_M34_Translate(&m, 1, -2, 3);
    xkV3 p = {0.5f, 2, -1}, q, back;
    xk_M34_TransformPoint(&q, p, m);
    xk_M34_InverseTransformPoint(&back, q, m);
    ASSERT_TRUE(Near(back, p, 1e-5f));
    xkM34 inv, id;
    xk_M34_InvertOrthonormal(&inv, m);
    xk_M34_Mul(&id, m, inv);
    ASSERT_TRUE(xk_M34_IsIdentity(id) || Near(id, *xk_M34_GetIdentity(), 1e-5f));
    xkM34 local;
    // A matrix expressed in its own frame is the identity.
    xk_M34_ToLocalFrame(&local, m, m);
    ASSERT_TRUE(Near(local, *xk_M34_GetIdentity(), 1e-5f));
  }
}

using MatrixFatal = XK::Test::FatalRecorder;

TEST_F(MatrixFatal, SmallScaleInvertsButTheInPlaceFormReportsIt) {
  xkM34 small;
  xk_M34_SetScale(&small, 0.001f, 0.001f, 0.001f);
  xk_M34_Translate(&small, 1, 2, 3);
  xkM34 inverse;
  // The determinant is 1e-9, yet this form inverts without a report. The scale becomes 1 / 0.001 =
  // 1000 and the z translation -3 * 1000 = -3000.
  xk_M34_Invert(&inverse, small);
  EXPECT_TRUE(title_.empty());
  EXPECT_NEAR(inverse.m[1][1], 1000.0f, 1e-2f);
  EXPECT_NEAR(inverse.t.z, -3000.0f, 0.1f);

  xkM34 inPlace = small;
  xk_InverseM34Into(&inPlace);
  EXPECT_EQ(title_, "xk_InverseM34Into");
  // rfind with start position 0 can match only at the beginning, so this tests for a prefix and
  // allows further text after it.
  EXPECT_EQ(message_.rfind("matrix has no inverse(1)", 0), 0u) << message_;
  EXPECT_TRUE(Near(inPlace, small, 0.0f));  // left as it was when the report returns
}

TEST_F(MatrixFatal, SingularMatricesAreReported) {
  const xkM34 flat = MakeM34({1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0});
  // Starts as the identity so that the last check can show that a failed inversion wrote nothing.
  xkM34 out = *xk_M34_GetIdentity();
  xk_M34_Invert(&out, flat);
  EXPECT_EQ(title_, "xk_M34_Invert");
  EXPECT_EQ(message_.rfind("matrix has no inverse(1)", 0), 0u) << message_;
  EXPECT_TRUE(xk_M34_IsIdentity(out));

  // Large terms that cancel: above 2^-23 absolutely, below it relative to their size.
  xkM34 cancel = MakeM34({1000, 1000, 0}, {1000, 1000.00006f, 0}, {0, 0, 1}, {0, 0, 0});
  // The determinant is about 0.06, far above 2^-23. Its terms are products near 1000000, though,
  // and 2^-23 of that is about 0.12, so the second, relative test rejects it.
  xk_InverseM34Into(&cancel);
  EXPECT_EQ(message_.rfind("matrix has no inverse(2)", 0), 0u) << message_;
}

TEST(Matrix, InverseTimesMatrixIsIdentity) {
  std::mt19937 rng(29);
  for (int i = 0; i < 3000; ++i) {
    const xkM34 m = RandomAffine(rng);
    xkM34 inverse, product, inPlace = m;
    xk_M34_Invert(&inverse, m);
    // The inverse is tested on both sides, since a fault in the translation may show up
    // differently in each order.
    xk_M34_Mul(&product, inverse, m);
    ASSERT_TRUE(Near(product, *xk_M34_GetIdentity(), 2e-4f)) << i;
    xk_M34_Mul(&product, m, inverse);
    ASSERT_TRUE(Near(product, *xk_M34_GetIdentity(), 2e-4f)) << i;
    xk_InverseM34Into(&inPlace);
    ASSERT_TRUE(Near(inPlace, inverse, 0.0f));
    xkM33 inverse33;
    xk_M33_Invert(&inverse33, m);
    // The 3x3 first argument selects the 3x3 comparison, so the translation of inverse is ignored.
    ASSERT_TRUE(Near(inverse33, inverse, 0.0f));
  }
}

TEST(Matrix, RelativePairCoversMissingOperands) {
  std::mt19937 rng(31);
  const xkM34 a = RandomAffine(rng), b = RandomAffine(rng);
  xkM34 out, outInverse, aInverse, expected, product;
  // The first output is b followed by the inverse of a, and the second undoes it.
  xk_M34_RelativePair(&out, &outInverse, &a, &b);
  xk_M34_Invert(&aInverse, a);
  xk_M34_Mul(&expected, b, aInverse);
  EXPECT_TRUE(Near(out, expected, 0.0f));
  xk_M34_Mul(&product, out, outInverse);
  EXPECT_TRUE(Near(product, *xk_M34_GetIdentity(), 2e-4f));
  // A null operand counts as the identity: without a the result is b, and without b it is the
  // inverse of a.
  xk_M34_RelativePair(&out, &outInverse, nullptr, &b);
  EXPECT_TRUE(Near(out, b, 0.0f));
  xk_M34_RelativePair(&out, &outInverse, &a, nullptr);
  EXPECT_TRUE(Near(out, aInverse, 0.0f));
  // Zero tolerance expects a itself here, with no rounding from inverting twice.
  EXPECT_TRUE(Near(outInverse, a, 0.0f));
  xk_M34_RelativePair(&out, &outInverse, nullptr, nullptr);
  EXPECT_TRUE(xk_M34_IsIdentity(out) && xk_M34_IsIdentity(outInverse));
}

TEST(Matrix, TransformPointGivesTheScalarSumsBitForBit) {
  // The vector path must round exactly as the plain sums, so machines agree.
  std::mt19937 rng(37);
  std::uniform_real_distribution<float> d(-100.0f, 100.0f);
  for (int i = 0; i < 1000; ++i) {
    const xkM34 m = RandomAffine(rng);
    const xkV3 p = {d(rng), d(rng), d(rng)};
    xkV3 out;
    xk_M34_TransformPoint(&out, p, m);
    // The sums run from left to right with the translation added last; another grouping could
    // change the last bit.
    const xkV3 expected = {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.t.x,
                           p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.t.y,
                           p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.t.z};
    ASSERT_TRUE(XK::Test::Same(out, expected)) << i;
  }
}

namespace XK {
namespace {

// A rotation about an axis through a pivot keeps the pivot and every point of that axis, and
// turns other points as the plain rotation does about the pivot.
TEST(M34, AxisRotationAboutAPivot) {
  const xkV3 axis = {0, 0, 1}, pivot = {2, 3, 4};
  xkM34 m;
  xk_M34_SetAxisRotationAboutPoint(&m, axis, 90.0f, pivot);
  // The pivot, a point 5 above it on the axis, and a point 1 away from the axis. The first two
  // must stay put.
  const xkV3 points[] = {pivot, {2, 3, 9}, {3, 3, 4}};
  xkV3 moved[3];
  for (int i = 0; i < 3; ++i) xk_M34_TransformPoint(&moved[i], points[i], m);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(moved[i].x, points[i].x, 1e-5f);
    EXPECT_NEAR(moved[i].y, points[i].y, 1e-5f);
    EXPECT_NEAR(moved[i].z, points[i].z, 1e-5f);
  }
  // The third point keeps its distance and height. A quarter turn either way brings its x from 3
  // to 2, well beyond the 0.5 asked for below.
  EXPECT_NEAR(xk_V3_Distance(moved[2], pivot), 1.0f, 1e-5f);
  EXPECT_NEAR(moved[2].z, 4.0f, 1e-5f);
  EXPECT_GT(std::fabs(moved[2].x - 3.0f), 0.5f) << "the point turned";
}

}  // namespace
}  // namespace XK
