#include "engine/maths/matrix44.h"

#include <cmath>


namespace XK {

void xk_M34_ToM44(xkM44* out, const xkM34& a) {
  *out = {{{a.m[0][0], a.m[0][1], a.m[0][2], 0.0f},
           {a.m[1][0], a.m[1][1], a.m[1][2], 0.0f},
           {a.m[2][0], a.m[2][1], a.m[2][2], 0.0f},
           {a.t.x, a.t.y, a.t.z, 1.0f}}};
}

void xk_M34_ExpandToM44(xkM44* out, const xkM34& a) { xk_M34_ToM44(out, a); }

void xk_M34_MulM44ToM44(xkM44* out, const xkM34& a, const xkM44& b) {
  // Every term is formed, including those multiplied by the zero column, so the rounding
  // matches the full 4x4 product.
  xkM44 expanded;
  xk_M34_ToM44(&expanded, a);
  xk_M44_Mul(out, expanded, b);
}

// Row i of a times b as a 4x3 matrix (rows X, Y, Z, t).
static xkV3 RowTimes34(const xkM44& a, int i, const xkM34& b) {
  const float* r = a.m[i];
  return {r[0] * b.m[0][0] + r[1] * b.m[1][0] + r[2] * b.m[2][0] + r[3] * b.t.x,
          r[0] * b.m[0][1] + r[1] * b.m[1][1] + r[2] * b.m[2][1] + r[3] * b.t.y,
          r[0] * b.m[0][2] + r[1] * b.m[1][2] + r[2] * b.m[2][2] + r[3] * b.t.z};
}

void xk_M44_MulM34(xkM34* out, const xkM44& a, const xkM34& b) {
  for (int i = 0; i < 3; ++i) {
    const xkV3 r = RowTimes34(a, i, b);
    out->m[i][0] = r.x;
    out->m[i][1] = r.y;
    out->m[i][2] = r.z;
  }
  out->t = RowTimes34(a, 3, b);
}

void xk_M44_TransformV4(xkV4* out, const xkV4& v, const xkM44& m) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
  *out = {r[0], r[1], r[2], r[3]};
}

void xk_M34_ToTransposed(float out[12], const xkM34& a) {
  const float t[3] = {a.t.x, a.t.y, a.t.z};
  for (int j = 0; j < 3; ++j) {
    out[j * 4 + 0] = a.m[0][j];
    out[j * 4 + 1] = a.m[1][j];
    out[j * 4 + 2] = a.m[2][j];
    out[j * 4 + 3] = t[j];
  }
}

void xk_M44_Transpose(xkM44* m) {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      const float t = m->m[i][j];
      m->m[i][j] = m->m[j][i];
      m->m[j][i] = t;
    }
}

static xkM44 gScratchSource;
static xkM44 gScratchTransposed;

xkM44* xk_M44_ScratchSource() { return &gScratchSource; }
const xkM44* xk_M44_ScratchTransposed() { return &gScratchTransposed; }

void xk_M44_TransposeScratch() {
  gScratchTransposed = gScratchSource;
  xk_M44_Transpose(&gScratchTransposed);
}

namespace {

// The adjugate from the twelve 2x2 determinants of the top and bottom row pairs, each
// shared by several 3x3 minors; returns det, the expansion along the first row. With SSE a
// row of the adjugate is formed at a time; every lane performs the scalar expression's
// operations in the same order (a coefficient's sign is moved onto the coefficient, which
// changes no bit), so both paths agree.
float Adjugate(const xkM44& m, xkM44* adj) {
  const auto& a = m.m;
  const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
#if defined(__SSE2__)
  // Column k of m in the row order 1, 0, 3, 2, with the signs +, -, +, - (even rows of the
  // adjugate) or -, +, -, + (odd rows).
  const __m128 even = _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f), odd = _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f);
  const auto col = [&a](int k, __m128 sign) { return _mm_xor_ps(_mm_setr_ps(a[1][k], a[0][k], a[3][k], a[2][k]), sign); };
  const auto pair = [](float c, float s) { return _mm_setr_ps(c, c, s, s); };
  const auto row = [](__m128 x0, __m128 p0, __m128 x1, __m128 p1, __m128 x2, __m128 p2) {
    return _mm_add_ps(_mm_sub_ps(_mm_mul_ps(x0, p0), _mm_mul_ps(x1, p1)), _mm_mul_ps(x2, p2));
  };
  _mm_storeu_ps(adj->m[0], row(col(1, even), pair(c5, s5), col(2, even), pair(c4, s4), col(3, even), pair(c3, s3)));
  _mm_storeu_ps(adj->m[1], row(col(0, odd), pair(c5, s5), col(2, odd), pair(c2, s2), col(3, odd), pair(c1, s1)));
  _mm_storeu_ps(adj->m[2], row(col(0, even), pair(c4, s4), col(1, even), pair(c2, s2), col(3, even), pair(c0, s0)));
  _mm_storeu_ps(adj->m[3], row(col(0, odd), pair(c3, s3), col(1, odd), pair(c1, s1), col(2, odd), pair(c0, s0)));
#else
  *adj = {{{a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3, -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3,
            a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3, -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3},
           {-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1, a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1,
            -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1, a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1},
           {a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0, -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0,
            a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0, -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0},
           {-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0, a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0,
            -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0, a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0}}};
#endif
  return a[0][0] * adj->m[0][0] + a[0][1] * adj->m[1][0] + a[0][2] * adj->m[2][0] + a[0][3] * adj->m[3][0];
}

}  // namespace

void xk_M44_Adjugate(xkM44* out, const xkM44& m) {
  xkM44 adj;
  Adjugate(m, &adj);
  *out = adj;
}

float xk_M44_Determinant(const xkM44& m) {
  xkM44 adj;
  return Adjugate(m, &adj);
}

void xk_M44_Invert(xkM44* out, const xkM44& m) {
  xkM44 adj;
  const float f = 1.0f / Adjugate(m, &adj);
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(f);
  for (int i = 0; i < 4; ++i) _mm_storeu_ps(out->m[i], _mm_mul_ps(_mm_loadu_ps(adj.m[i]), scale));
#else
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = adj.m[i][j] * f;
#endif
}

void xk_M44_SetOrthographic(xkM44* m, float width, float height, float nearZ, float farZ) {
  *m = {};
  m->m[0][0] = 2.0f / width;
  m->m[1][1] = 2.0f / height;
  m->m[2][2] = 1.0f / (farZ - nearZ);
  m->m[3][2] = nearZ / (farZ - nearZ);
  m->m[3][3] = 1.0f;
}

void xk_M44_SetPerspective(xkM44* m, float angle, float nearZ, float farZ, float aspect) {
  const float k = 1.0f / std::tan(angle * 0.017453292f);
  const float q = farZ / (farZ - nearZ);
  *m = {};
  m->m[0][0] = k;
  m->m[1][1] = k * aspect;
  m->m[2][2] = q;
  m->m[2][3] = 1.0f;
  m->m[3][2] = -nearZ * q;
}

}  // namespace XK
