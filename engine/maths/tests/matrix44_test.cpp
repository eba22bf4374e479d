/*
 * Checks the 4x4 and 2x3 matrix functions against hand-worked values, against each other and
 * against plain scalar formulas. Points are row vectors, so the translation sits in the last row
 * and a product applies its first operand first. Random matrices come from fixed seeds. Some
 * comparisons are exact because two code paths must give the same bits, while the others leave
 * room for rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/maths/matrix.h"
#include "engine/maths/matrix23.h"
#include "engine/maths/matrix44.h"
#include "engine/maths/tests/maths_test_util.h"

using namespace XK;
using XK::Test::Near;

TEST(Matrix44, ProjectionElements) {
  xkM44 m;
  xk_M44_SetPerspective(&m, 45, 1, 101, 1);
  // An angle of 45 gives 1 / tan(45) = 1, so the argument is half the field of view; taken as the
  // full angle it would give about 2.41.
  EXPECT_NEAR(m.m[0][0], 1.0f, 1e-6f);
  EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);
  // Far over far minus near is 101 / 100 = 1.01, and the offset below is that times the near
  // distance, negated.
  EXPECT_NEAR(m.m[2][2], 1.01f, 1e-6f);
  EXPECT_NEAR(m.m[3][2], -1.01f, 1e-6f);
  // This element copies z into w, which makes the later division by w a perspective divide.
  EXPECT_EQ(m.m[2][3], 1.0f);
  EXPECT_EQ(m.m[3][3], 0.0f);
  EXPECT_EQ(m.m[0][1], 0.0f);
  // Depth runs from 0 at near to 1 at far.
  xkV4 nearPoint, farPoint;
  // Near gives z = 1.01 - 1.01 = 0. Far gives z = 102.01 - 1.01 = 101 with w = 101, hence 1.
  xk_M44_TransformV4(&nearPoint, {0, 0, 1, 1}, m);
  xk_M44_TransformV4(&farPoint, {0, 0, 101, 1}, m);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-6f);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);

  xk_M44_SetOrthographic(&m, 2, 2, 10, 20);
  EXPECT_NEAR(m.m[2][2], 0.1f, 1e-7f);
  EXPECT_NEAR(m.m[3][2], 1.0f, 1e-7f);
  EXPECT_EQ(m.m[0][0], 1.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(Matrix44, ConversionsAndProductsAgreeWithM34) {
  xkM34 a;
  xk_M34_SetAxisRotation(&a, {1, 2, -1}, 33);
  xk_M34_Translate(&a, 4, -5, 6);
  xkM34 b;
  xk_M34_SetRotationZ(&b, 70);
  xk_M34_PostScale(&b, 2, 3, 0.5f);
  xk_M34_Translate(&b, -1, 1, 2);

  xkM44 a44, b44, ab44, mixed;
  // The operands are converted by two different functions, so both are covered by the comparisons
  // that follow.
  xk_M34_ToM44(&a44, a);
  xk_M34_ExpandToM44(&b44, b);
  xk_M44_Mul(&ab44, a44, b44);
  xk_M34_MulM44ToM44(&mixed, a, b44);
  xkM34 ab;
  xk_M34_Mul(&ab, a, b);
  // The full and the mixed product must agree exactly; the route through the 3x4 product below is
  // allowed rounding.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(ab44.m[i][j], mixed.m[i][j]);
  xkM44 ab34as44;
  xk_M34_ToM44(&ab34as44, ab);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(ab44.m[i][j], ab34as44.m[i][j], 1e-5f);
  xkM34 viaM44;
  xk_M44_MulM34(&viaM44, a44, b);
  EXPECT_TRUE(Near(viaM44, ab, 1e-5f));

  xkM44 identity;
  xk_M34_ToM44(&identity, *xk_M34_GetIdentity());
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(identity.m[i][j], i == j ? 1.0f : 0.0f);

  xkM34 move;
  xk_M34_SetIdentity(&move);
  xk_M34_Translate(&move, 1, 2, 3);
  float transposed[12];
  xk_M34_ToTransposed(transposed, move);
  // Three rows of four, each ending in one translation component, so 1, 2 and 3 land at indices 3,
  // 7 and 11.
  const float expected[12] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(transposed[i], expected[i]);
}

TEST(Matrix44, InverseAndTranspose) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> d(-2.0f, 2.0f);
  int tested = 0;
  while (tested < 1000) {
    xkM44 m;
    for (auto& row : m.m)
      for (float& e : row) e = d(rng);
    // Nearly singular matrices would magnify rounding beyond the tolerance below. They are not
    // counted, so 1000 usable ones are still tested.
    if (std::fabs(xk_M44_Determinant(m)) < 0.1f) continue;
    ++tested;
    xkM44 inverse, product;
    xk_M44_Invert(&inverse, m);
    xk_M44_Mul(&product, m, inverse);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) ASSERT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 2e-3f);
  }
  // The scratch functions share fixed matrices: fill the source, transpose, then read the result.
  // Element [3][0] holds 3 * 4 + 0 = 12 and must turn up at [0][3], while the source keeps its own
  // 3 there.
  xkM44* source = xk_M44_ScratchSource();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) source->m[i][j] = static_cast<float>(i * 4 + j);
  xk_M44_TransposeScratch();
  EXPECT_EQ(xk_M44_ScratchTransposed()->m[0][3], 12.0f);
  EXPECT_EQ(xk_M44_ScratchTransposed()->m[3][0], 3.0f);
  EXPECT_EQ(source->m[0][3], 3.0f);
}

TEST(Matrix23, ProductsPivotsAndInverse) {
  xkM23 r;
  xk_M23_SetRotationAbout(&r, 90, {1, 1});
  xkV2 p = {1, 1};
  xk_M23_TransformPointInPlace(&p, r);
  EXPECT_NEAR(p.x, 1.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
  // Seen from the pivot (1, 1), the point (2, 1) is (1, 0); a quarter turn makes that (0, 1),
  // which gives (1, 2).
  xk_M23_TransformPoint(&p, {2, 1}, r);
  EXPECT_NEAR(p.x, 1.0f, 1e-6f);
  EXPECT_NEAR(p.y, 2.0f, 1e-6f);

  xkM23 s;
  xk_M23_SetScale(&s, 2, 3);
  xk_M23_Translate(&s, 5, -1);
  // pre starts as the second factor and post as the first, so both must end up as the product rs,
  // meaning r and then s.
  xkM23 rs, pre = s, post = r;
  xk_M23_Mul(&rs, r, s);
  xk_M23_PreMul(&pre, r);
  xk_M23_PostMul(&post, s);
  xkV2 viaProduct, viaSteps;
  xk_M23_TransformPoint(&viaProduct, {0.5f, -4}, rs);
  xk_M23_TransformPoint(&viaSteps, {0.5f, -4}, r);
  xk_M23_TransformPointInPlace(&viaSteps, s);
  EXPECT_NEAR(viaProduct.x, viaSteps.x, 1e-5f);
  EXPECT_NEAR(viaProduct.y, viaSteps.y, 1e-5f);
  EXPECT_EQ(pre.tx, rs.tx);
  EXPECT_EQ(post.ty, rs.ty);

  xkM23 inverse, product;
  // The return value is true on failure, so false means that an inverse was written.
  ASSERT_FALSE(xk_M23_Invert(&inverse, rs));
  xk_M23_Mul(&product, rs, inverse);
  EXPECT_NEAR(product.m00, 1.0f, 1e-6f);
  EXPECT_NEAR(product.m01, 0.0f, 1e-6f);
  EXPECT_NEAR(product.tx, 0.0f, 1e-5f);
  EXPECT_NEAR(product.ty, 0.0f, 1e-5f);

  // A mirror inverts to itself; a flat map cannot be inverted and leaves dst alone.
  const xkM23 mirror = {-1, 0, 0, 1, 3, 0};
  // The mirror maps x to 3 - x, so 1 goes to 2 and back to 1.
  ASSERT_FALSE(xk_M23_Invert(&inverse, mirror));
  EXPECT_EQ(inverse.m00, -1.0f);
  EXPECT_EQ(inverse.tx, 3.0f);
  // The determinant is 1 * 4 - 2 * 2 = 0.
  const xkM23 flat = {1, 2, 2, 4, 0, 0};
  EXPECT_TRUE(xk_M23_Invert(&inverse, flat));
  EXPECT_EQ(inverse.m00, -1.0f);
}

TEST(Matrix44, ProductGivesTheScalarSumsBitForBit) {
  std::mt19937 rng(43);
  std::uniform_real_distribution<float> d(-10.0f, 10.0f);
  for (int n = 0; n < 500; ++n) {
    xkM44 a, b, out;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) a.m[i][j] = d(rng), b.m[i][j] = d(rng);
    // Float addition depends on grouping, so the product must add its four terms from left to
    // right as the expression below does. A fused multiply-add could also change the last bit.
    xk_M44_Mul(&out, a, b);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        ASSERT_EQ(out.m[i][j], a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                                   a.m[i][3] * b.m[3][j]);
  }
}

TEST(Matrix44, AdjugateIsTheTransposedCofactors) {
  std::mt19937 rng(47);
  std::uniform_real_distribution<float> d(-3.0f, 3.0f);
  for (int n = 0; n < 200; ++n) {
    xkM44 m, adj;
    for (auto& row : m.m)
      for (float& e : row) e = d(rng);
    xk_M44_Adjugate(&adj, m);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        // Collects the nine elements left when row i and column j are removed, in row order.
        float e[9];
        int k = 0;
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c)
            if (r != i && c != j) e[k++] = m.m[r][c];
        const float cofactor = ((i + j) & 1 ? -1.0f : 1.0f) * xk_Det3(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
        // The swapped indices are the transposition: the cofactor of [i][j] is stored at [j][i].
        ASSERT_NEAR(adj.m[j][i], cofactor, 1e-3f) << i << ", " << j;
      }
    // Expands along the first row, where adj[j][0] is the cofactor of m[0][j].
    float det = 0.0f;
    for (int j = 0; j < 4; ++j) det += m.m[0][j] * adj.m[j][0];
    ASSERT_NEAR(xk_M44_Determinant(m), det, 1e-3f);
  }
}
