#include "engine/maths/matrix44.h"

#include <cmath>

#include "engine/maths/matrix.h"

namespace XK {

void xk_M44_Mul(xkM44* out, const xkM44& a, const xkM44& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out->m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
}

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

// Determinant of m without row r and column c.
static float Minor(const xkM44& m, int r, int c) {
  float e[9];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j)
      if (j != c) e[n++] = m.m[i][j];
  }
  return xk_Det3(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

void xk_M44_Adjugate(xkM44* out, const xkM44& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[j][i] = ((i + j) & 1 ? -1.0f : 1.0f) * Minor(m, i, j);
}

float xk_M44_Determinant(const xkM44& m) {
  return m.m[0][0] * Minor(m, 0, 0) - m.m[0][1] * Minor(m, 0, 1) + m.m[0][2] * Minor(m, 0, 2) -
         m.m[0][3] * Minor(m, 0, 3);
}

void xk_M44_Invert(xkM44* out, const xkM44& m) {
  const float f = 1.0f / xk_M44_Determinant(m);
  xk_M44_Adjugate(out, m);
  for (auto& row : out->m)
    for (float& e : row) e *= f;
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
