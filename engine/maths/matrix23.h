#pragma once
// 2D affine matrices (xkM23): linear rows (m00, m01), (m10, m11), then the translation.
// Row vectors: (x, y) maps to (x*m00 + y*m10 + tx, x*m01 + y*m11 + ty); A*B applies A
// first; angles in degrees. Destinations must differ from the operands unless the
// operation works in place. Every function may be called from any thread;
// xk_M23_GetIdentity returns a shared record.

#include "engine/maths/types.h"

namespace XK {

void xk_M23_SetIdentity(xkM23* m);
// A shared identity matrix; callers must not change it.
const xkM23* xk_M23_GetIdentity();
inline void xk_M23_Copy(xkM23* dst, const xkM23& src) { *dst = src; }
void xk_M23_SetTranslation(xkM23* m, float x, float y);
void xk_M23_SetScale(xkM23* m, float sx, float sy);
void xk_M23_SetRotation(xkM23* m, float degrees);
// Only the 2x2 part; the translation is kept.
void xk_M23_SetRotationPart(xkM23* m, float degrees);
// A rotation about the pivot p.
void xk_M23_SetRotationAbout(xkM23* m, float degrees, const xkV2& p);
// t <- t - p*L + p: the linear part now acts about the pivot p.
void xk_M23_ApplyAboutPoint(xkM23* m, const xkV2& p);
// Row 0 times sx, row 1 times sy (the scale applies first).
void xk_M23_PreScale(xkM23* m, float sx, float sy);
void xk_M23_Translate(xkM23* m, float x, float y);
// t += x*row0 + y*row1: a move in m's own axes.
void xk_M23_TranslateLocal(xkM23* m, float x, float y);
// out = a then b. out must differ from a and b.
void xk_M23_Mul(xkM23* out, const xkM23& a, const xkM23& b);
// m <- a then m.
void xk_M23_PreMul(xkM23* m, const xkM23& a);
// m <- m then a.
void xk_M23_PostMul(xkM23* m, const xkM23& a);
// Returns true when it could not invert (|det| < 2^-23), leaving dst unchanged; false
// after writing the inverse. Mirrors (negative determinants) invert.
bool xk_M23_Invert(xkM23* dst, const xkM23& src);
void xk_M23_TransformPoint(xkV2* out, const xkV2& p, const xkM23& m);
void xk_M23_TransformPointInPlace(xkV2* p, const xkM23& m);

}  // namespace XK
