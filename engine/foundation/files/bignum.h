#pragma once
// Fixed-size big numbers for the archive signature check: 4096-bit unsigned numbers as 128
// 32-bit words, least significant first. Products keep their low 4096 bits; with a modulus of
// at most 2048 bits every product of two reduced values fits.
//
// Threads: any; no shared state, no allocation.

#include <cstdint>

namespace XK {
struct BigNum {
  uint32_t words[128];
};
} // namespace XK

void xk_BigNum_Clear(XK::BigNum* n);
int xk_BigNum_BitLength(const XK::BigNum* n);
int xk_BigNum_Compare(const XK::BigNum* a, const XK::BigNum* b); // -1, 0 or 1
void xk_BigNum_FromBytes(XK::BigNum* out, const uint8_t* littleEndian, int bytes); // at most 512
void xk_BigNum_ToBytes(const XK::BigNum* n, uint8_t out[512]);                   // little-endian
void xk_BigNum_Multiply(XK::BigNum* out, const XK::BigNum* a, const XK::BigNum* b);
// out = n modulo the modulus (exact remainder; modulus not zero).
void xk_BigNum_Reduce(const XK::BigNum* n, XK::BigNum* out, const XK::BigNum* modulus);
// out = base to the power exponent, modulo the modulus (at most 2048 bits).
void xk_BigNum_ModExp(XK::BigNum* out, const XK::BigNum* base, const XK::BigNum* exponent,
                      const XK::BigNum* modulus);
