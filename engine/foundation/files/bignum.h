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
// The 32 bits starting at a bit position; bits below 0 and above 4095 read as 0.
uint32_t xk_BigNum_GetWord(const XK::BigNum* n, int bit);
void xk_BigNum_Negate(XK::BigNum* out, const XK::BigNum* n); // two's complement; out may be n
// n -= m shifted left by shift bits (m has at most `bits` significant bits); true when the
// result went below zero (n then holds its two's complement).
bool xk_BigNum_SubShifted(XK::BigNum* n, int shift, int bits, const XK::BigNum* m);
void xk_BigNum_SubModulus(XK::BigNum* out, const XK::BigNum* n, const XK::BigNum* modulus); // modulus - n
// n += m (or m shifted left by 16 bits) placed wordOffset words up; m has at most `bits`
// significant bits; bits beyond 4096 are dropped.
void xk_BigNum_AddAt(int bits, XK::BigNum* n, const XK::BigNum* m, int wordOffset);
void xk_BigNum_AddShifted16(int bits, XK::BigNum* n, const XK::BigNum* m, int wordOffset);
// out = n x w, n of at most `bits` significant bits.
void xk_BigNum_MulWord(int bits, XK::BigNum* out, const XK::BigNum* n, uint16_t w);
void xk_BigNum_Multiply(XK::BigNum* out, const XK::BigNum* a, const XK::BigNum* b);
// out = n modulo the modulus (exact remainder; modulus not zero).
void xk_BigNum_Reduce(const XK::BigNum* n, XK::BigNum* out, const XK::BigNum* modulus);
// out = base to the power exponent, modulo the modulus (at most 2048 bits).
void xk_BigNum_ModExp(XK::BigNum* out, const XK::BigNum* base, const XK::BigNum* exponent,
                      const XK::BigNum* modulus);
