#pragma once
// Quaternions (xkQuat, scalar last), rigid transforms (xkQuatPos) and Euler angles.
// A quaternion q rotates v as q*v*q^-1 (Hamilton products); in (out, first, second)
// operations the first operand's rotation applies first. Angles in degrees. No operation
// allocates; all may be called from any thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

// out = q*v*q^-1. q need not be unit: the result is scaled by |q|^2.
void xk_Quat_RotateVector(xkV3* out, const xkV3& v, const xkQuat& q);
// Rotation by q^-1. q is taken by address and left unchanged.
void xk_Quat_InverseRotateVector(xkV3* out, const xkV3& v, const xkQuat& q);
void xk_Quat_Conjugate(xkQuat* q);
void xk_Quat_ConjugateInto(xkQuat* out, const xkQuat& q);
// out = second (x) first: first applies first. out may be an operand.
void xk_Quat_Mul(xkQuat* out, const xkQuat& first, const xkQuat& second);
// q = a (x) q: q applies first, then a.
void xk_Quat_LeftMul(xkQuat* q, const xkQuat& a);
// q = q (x) a: a applies first, then q.
void xk_Quat_RightMul(xkQuat* q, const xkQuat& a);
// q/|q| over all four components. A zero quaternion becomes the identity.
void xk_Quat_Normalise(xkQuat* q);
// Normalised linear blend along the shorter way round.
void xk_Quat_Nlerp(xkQuat* out, const xkQuat& a, const xkQuat& b, float t);
// Spherical interpolation from a (t = 0) to b or -b (t = 1) along the shorter arc, with
// halfTurns extra half turns of spin; not renormalised.
void xk_Quat_Slerp(xkQuat* out, const xkQuat& a, const xkQuat& b, float t, int16_t halfTurns);
// Rotation matrix of q (a row vector times it equals xk_Quat_RotateVector for a unit q).
void xk_Quat_ToM33(xkM33* out, const xkQuat& q);
// The same with zero translation.
void xk_Quat_ToM34(xkM34* out, const xkQuat& q);
// Quaternion of a rotation matrix (or of an xkM34's rotation part); unit for an
// orthonormal input.
void xk_M33_ToQuat(xkQuat* dst, const xkM33& m);
void xk_Quat_FromM33(xkQuat* dst, const xkM33& m);
// Matrix slerp through quaternions. out may be a or b.
void xk_M33_Slerp(xkM33* out, const xkM33& a, const xkM33& b, float t, int16_t halfTurns);

// out = q*p*q^-1 + t.
void xk_QuatPos_TransformPoint(xkV3* out, const xkV3& p, const xkQuatPos& tr);
// out = (p - t) rotated by q^-1.
void xk_QuatPos_InverseTransformPoint(xkV3* out, const xkV3& p, const xkQuatPos& tr);
void xk_QuatPos_Invert(xkQuatPos* out, const xkQuatPos& tr);
// out applies first, then second. out may be an operand.
void xk_QuatPos_Mul(xkQuatPos* out, const xkQuatPos& first, const xkQuatPos& second);
void xk_QuatPos_ToM34(xkM34* out, const xkQuatPos& tr);
void xk_M34_ToQuatPos(xkQuatPos* out, const xkM34& m);

// Euler angles to quaternion. The order code: bits 0-1 the first axis (0 X, 1 Y, 2 Z),
// bit 2 odd parity, bit 3 the last rotation repeats the first axis, bit 4 rotating frame.
void xk_Euler_ToQuat(xkQuat* out, const xkEulerAngles& e);

}  // namespace XK
