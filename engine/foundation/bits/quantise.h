#pragma once
// Quantisers: floats, vectors, unit normals and rotations onto small integers over a range, and
// back. The widths and rounding rules are part of stored data (model files, network state).
// "Round" adds 0.5 and truncates towards zero; a value is first clamped to [lo, hi] (NaN counts as
// lo). A range with hi <= lo quantises everything to 0. Pure functions; any thread.

#include "engine/maths/types.h"

#include <cstdint>

// round((x - lo) / (hi - lo) x 65534): 0 to 65534.
uint16_t xk_Quant_Range16(float x, float lo, float hi);
// round((x - lo) / (hi - lo) x 16382): 0 to 16382.
uint16_t xk_Quant_Range14(float x, float lo, float hi);
// round((x - lo) x 254 / (hi - lo)): 0 to 254.
uint8_t xk_Quant_Range8(float x, float lo, float hi);
// round((x - lo) x 126 / (hi - lo)): 0 to 126.
uint8_t xk_Quant_Range7(float x, float lo, float hi);
// round((x - lo) x 2097150 / (hi - lo)): 0 to 2097150.
uint32_t xk_Quant_Float21(float x, float lo, float hi);
// x clamped to [-limit, limit], times 2^30 / limit, rounded half away from zero.
int32_t xk_Quant_Signed30(float x, float limit);
// The same with 2^31; +limit, which would give 2^31, saturates to INT32_MAX.
int32_t xk_Quant_Signed31(float x, float limit);

// 21 bits an axis in two words: word 0 bits 0-20 x, bits 21-31 y bits 0-10; word 1 bits 0-9
// y bits 11-20, bits 10-30 z, bit 31 clear.
void xk_Quant_PackVector21(uint32_t out[2], const XK::xkV3& v, float lo, float hi);
void xk_Quant_UnpackVector21(const uint32_t packed[2], float lo, float hi, XK::xkV3* out);
// 16 bits an axis over a box.
void xk_Quant_PackVector16(uint16_t out[3], const XK::xkV3& v, const XK::xkV3& boxMin, const XK::xkV3& boxMax);
void xk_Quant_UnpackVector16(const XK::xkV3& boxMax, const XK::xkV3& boxMin, const uint16_t packed[3], XK::xkV3* out);
void xk_Quant_UnpackVector16Range(const uint16_t packed[3], float lo, float hi, XK::xkV3* out);
// A unit normal in three bytes: byte 0 the axis-order code (bits 0-3) and the signs of x, y, z
// (bits 7, 6, 5); bytes 1 and 2 two angles x 256. Unpacking gives a unit vector by fixed formulas
// that model files rely on; it is not the exact inverse of packing.
void xk_Quant_PackNormal(const XK::xkV3& normal, uint8_t out[3]);
void xk_Quant_UnpackNormal(XK::xkV3* out, const uint8_t packed[3]);
// The rotation part of a matrix as a quaternion's x, y, z, w, each by xk_Quant_Range16 over
// [-1, 1]; unpacking normalises the quaternion and writes the rotation part of out.
void xk_Quant_PackRotation(const XK::xkM33& matrix, uint16_t out[4]);
void xk_Quant_UnpackRotation(const uint16_t packed[4], XK::xkM33* out);
