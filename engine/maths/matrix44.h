#pragma once
// Four-by-four matrices (xkM44, row-major, for row vectors): products with themselves and
// with xkM34, conversions, the general inverse and the projection builders.
// Destinations must differ from the operands. xk_M44_TransposeScratch works on shared
// matrices and is main-thread only; everything else may be called from any thread.

#include "engine/maths/types.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace XK {

// out = a then b. out must differ from a and b (rows of out are written as they are formed).
inline void xk_M44_Mul(xkM44* out, const xkM44& a, const xkM44& b) {
#if defined(__SSE2__)
  // A row at a time, the same sums in the same order in every lane.
  const __m128 b0 = _mm_loadu_ps(b.m[0]), b1 = _mm_loadu_ps(b.m[1]), b2 = _mm_loadu_ps(b.m[2]),
               b3 = _mm_loadu_ps(b.m[3]);
  for (int i = 0; i < 4; ++i) {
    const float* r = a.m[i];
    _mm_storeu_ps(out->m[i], _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(r[0]), b0),
                                                              _mm_mul_ps(_mm_set1_ps(r[1]), b1)),
                                                   _mm_mul_ps(_mm_set1_ps(r[2]), b2)),
                                        _mm_mul_ps(_mm_set1_ps(r[3]), b3)));
  }
#else
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out->m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
#endif
}
// a expanded to 4x4 (fourth column 0, 0, 0, 1), then b.
void xk_M34_MulM44ToM44(xkM44* out, const xkM34& a, const xkM44& b);
// a then b as a 4x4 times 4x3 product (a's fourth column takes part).
void xk_M44_MulM34(xkM34* out, const xkM44& a, const xkM34& b);
// out = v*m.
void xk_M44_TransformV4(xkV4* out, const xkV4& v, const xkM44& m);
// Rows 0-2 the axis rows with 0 appended, row 3 the translation with 1 appended.
void xk_M34_ToM44(xkM44* out, const xkM34& a);
void xk_M34_ExpandToM44(xkM44* out, const xkM34& a);
// The same map for column vectors: three rows of four, (X.x, Y.x, Z.x, t.x) first.
void xk_M34_ToTransposed(float out[12], const xkM34& a);
void xk_M44_Transpose(xkM44* m);
// The two shared matrices of the per-object effect code: the transpose of the first is
// written into the second.
xkM44* xk_M44_ScratchSource();
const xkM44* xk_M44_ScratchTransposed();
void xk_M44_TransposeScratch();
void xk_M44_Adjugate(xkM44* out, const xkM44& m);
float xk_M44_Determinant(const xkM44& m);
// Adjugate over determinant, no singularity test: a singular matrix gives non-finite
// elements.
void xk_M44_Invert(xkM44* out, const xkM44& m);
// Orthographic projection: depth (z + near)/(far - near), the clip values as the camera
// holds them.
void xk_M44_SetOrthographic(xkM44* m, float width, float height, float nearZ, float farZ);
// Perspective projection, left-handed looking down +Z, depth 0 at near and 1 at far. The
// angle is the half-angle of the horizontal field of view in degrees; the vertical scale is
// the horizontal one times aspect.
void xk_M44_SetPerspective(xkM44* m, float angle, float nearZ, float farZ, float aspect);

}  // namespace XK
