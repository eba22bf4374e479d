#pragma once
// Maths value types of the engine.
//
// Every record is a flat array of 32-bit IEEE floats (with a few small integer fields in
// the ray, Euler-angle and polyhedron records): no constructors, no virtuals, trivially
// copyable. Other subsystems store them in binary files and device constant buffers, so
// their sizes are part of the contract and are checked below.
//
// Conventions shared by the whole maths library:
// - Points and directions are row vectors. An xkM34 holds the X, Y and Z axis rows, then
//   the translation row T: p' = p.x*X + p.y*Y + p.z*Z + T. Its first nine floats are an
//   xkM33, so any operation that reads an xkM33 may be given an xkM34.
// - A product A*B applies A first, then B. Pre... operations put the new factor first
//   (M <- X*M), Post... operations put it last (M <- M*X).
// - Quaternions hold the scalar last and rotate v as q*v*q^-1; a (x) b rotates by b first.
// - Angles are in degrees everywhere, except that the arc functions return radians.
// - Results are written to the first argument; destinations must not alias inputs unless
//   the operation says it works in place.
// - Arithmetic is single precision and the library is compiled without contraction of
//   multiply-adds, so results agree between machines.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace XK {

struct xkV2 {
  float x, y;
};

struct xkV3 {
  float x, y, z;
};

struct xkV4 {
  float x, y, z, w;
};

// Linear 3D map: the rows are the images of the X, Y and Z unit axes.
struct xkM33 {
  float m[3][3];
};

// Affine 3D map: X, Y, Z axis rows (its rotation part, so an xkM34 may be passed wherever
// an xkM33 is read), then the translation row t.
struct xkM34 : xkM33 {
  xkV3 t;
};

// Row-major 4x4 matrix for row vectors (projections, device matrices).
struct xkM44 {
  float m[4][4];
};

// Affine 2D map: linear rows (m00, m01), (m10, m11), then the translation.
struct xkM23 {
  float m00, m01, m10, m11, tx, ty;
};

// Rotation quaternion, scalar part last; the identity is (0, 0, 0, 1).
struct xkQuat {
  float x, y, z, w;
};

// Rigid transform: rotation q followed by translation t.
struct xkQuatPos {
  xkQuat q;
  xkV3 t;
};

// The plane n.p = d; the signed distance of p is n.p - d, positive in front.
struct xkPlane {
  xkV3 n;
  float d;
};

// Axis-aligned box, closed on all faces.
struct xkBox {
  xkV3 min, max;
};

// The segment start + t*delta for t in [0, 1]; with unbounded non-zero a ray (t >= 0).
struct xkRay {
  xkV3 start;
  xkV3 delta;
  uint8_t unbounded;
};

// Three angles in degrees and an axis-order code (see xk_Euler_ToQuat).
struct xkEulerAngles {
  float a0, a1, a2;
  uint8_t order;
};

template <typename T>
inline constexpr bool kIsMathsValue = std::is_trivially_copyable_v<T> && std::is_aggregate_v<T>;

static_assert(sizeof(xkV2) == 8 && kIsMathsValue<xkV2>);
static_assert(sizeof(xkV3) == 12 && kIsMathsValue<xkV3>);
static_assert(sizeof(xkV4) == 16 && kIsMathsValue<xkV4>);
static_assert(sizeof(xkM33) == 36 && kIsMathsValue<xkM33>);
static_assert(sizeof(xkM34) == 48 && kIsMathsValue<xkM34>);
static_assert(sizeof(xkM44) == 64 && kIsMathsValue<xkM44>);
static_assert(sizeof(xkM23) == 24 && kIsMathsValue<xkM23>);
static_assert(sizeof(xkQuat) == 16 && kIsMathsValue<xkQuat>);
static_assert(sizeof(xkQuatPos) == 28 && kIsMathsValue<xkQuatPos>);
static_assert(sizeof(xkPlane) == 16 && kIsMathsValue<xkPlane>);
static_assert(sizeof(xkBox) == 24 && kIsMathsValue<xkBox>);
static_assert(kIsMathsValue<xkRay> && kIsMathsValue<xkEulerAngles>);

// Conversion factors between degrees and radians (single precision).
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;
inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;

// The library's tolerances.
inline constexpr float kEpsilon = 1.1920929e-7f;        // 2^-23: lengths, determinants, dots
inline constexpr float kEpsilonSquared = 1.4210855e-14f; // 2^-46: the same on squared values
inline constexpr float kFloatMax = 3.4028235e38f;

}  // namespace XK
