/*
 * Provides the arithmetic for modular powers. xk_BigNum_ModExp squares and multiplies, and reduces
 * after each product so that values stay below the modulus. Products are summed from 16-bit
 * partial products, and the remainder comes from repeated shifted subtractions of modulus
 * multiples. Several helpers take a `bits` bound that limits the words they visit, so a bound
 * below the operand's real length loses its high words.
 */
#include "engine/foundation/files/bignum.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kWords = 128;

bool GetBit(const XK::BigNum* n, int bit) { return (n->words[bit / 32] >> (bit % 32)) & 1u; }

} // namespace

void xk_BigNum_Clear(XK::BigNum* n) { std::memset(n, 0, sizeof *n); }

int xk_BigNum_Compare(const XK::BigNum* a, const XK::BigNum* b) {
  for (int i = kWords - 1; i >= 0; --i) {
    if (a->words[i] != b->words[i]) return a->words[i] < b->words[i] ? -1 : 1;
  }
  return 0;
}

int xk_BigNum_BitLength(const XK::BigNum* n) {
  for (int i = kWords - 1; i >= 0; --i) {
    // The test also keeps zero away from __builtin_clz, whose result is undefined for it. With
    // words[1] = 1 the length is 32 + 32 - 31 = 33.
    if (n->words[i]) return i * 32 + 32 - __builtin_clz(n->words[i]);
  }
  return 0;
}

uint32_t xk_BigNum_GetWord(const XK::BigNum* n, int bit) {
  uint64_t value = 0;
  for (int i = 0; i < 2; ++i) {
    // Subtracting 31 makes the division round down for negative positions, where C++ rounds
    // towards zero. Bit -16 gives word -1, which reads as 0, and an offset of 16, so the result is
    // words[0] shifted left by 16.
    const int word = (bit >= 0 ? bit / 32 : (bit - 31) / 32) + i;
    if (word >= 0 && word < kWords) value |= static_cast<uint64_t>(n->words[word]) << (32 * i);
  }
  const int within = bit - (bit >= 0 ? bit / 32 : (bit - 31) / 32) * 32;
  return static_cast<uint32_t>(value >> within);
}

void xk_BigNum_Negate(XK::BigNum* out, const XK::BigNum* n) {
  uint64_t carry = 1;
  for (int i = 0; i < kWords; ++i) {
    // Inverts and adds one, with the carry running upwards. For zero the carry leaves the top word
    // and the result is zero again.
    const uint64_t v = static_cast<uint64_t>(~n->words[i]) + carry;
    out->words[i] = static_cast<uint32_t>(v);
    carry = v >> 32;
  }
}

bool xk_BigNum_SubShifted(XK::BigNum* n, int shift, int bits, const XK::BigNum* m) {
  // m's words from the lowest one that shift touches up to its top bit, then the borrow.
  const int words = std::min(kWords, (bits + shift + 31) / 32 + 1);
  uint64_t borrow = 0;
  for (int i = shift / 32; i < kWords; ++i) {
    // Past m's words the loop goes on only to carry a pending borrow upwards.
    if (i >= words && borrow == 0) break;
    const uint64_t d = static_cast<uint64_t>(n->words[i]) - xk_BigNum_GetWord(m, i * 32 - shift) - borrow;
    n->words[i] = static_cast<uint32_t>(d);
    // The 64-bit difference wraps when it goes below zero, which sets bit 63: 0 - 1 stores
    // 0xFFFFFFFF and borrows 1.
    borrow = (d >> 63) & 1u;
  }
  return borrow != 0;
}

void xk_BigNum_SubModulus(XK::BigNum* out, const XK::BigNum* n, const XK::BigNum* modulus) {
  XK::BigNum rest = *modulus;
  // Expects n to be no greater than the modulus; a borrow out of the top is not reported.
  xk_BigNum_SubShifted(&rest, 0, xk_BigNum_BitLength(n), n);
  *out = rest;
}

void xk_BigNum_AddAt(int bits, XK::BigNum* n, const XK::BigNum* m, int wordOffset) {
  const int words = (bits + 31) / 32;
  uint64_t carry = 0;
  for (int i = 0; wordOffset + i < kWords && (i < words || carry); ++i) {
    const uint64_t v = static_cast<uint64_t>(n->words[wordOffset + i]) + (i < words ? m->words[i] : 0u) + carry;
    n->words[wordOffset + i] = static_cast<uint32_t>(v);
    carry = v >> 32;
  }
}

void xk_BigNum_AddShifted16(int bits, XK::BigNum* n, const XK::BigNum* m, int wordOffset) {
  XK::BigNum shifted;
  for (int i = 0; i < kWords; ++i) shifted.words[i] = xk_BigNum_GetWord(m, i * 32 - 16);
  xk_BigNum_AddAt(bits + 16, n, &shifted, wordOffset);
}

void xk_BigNum_MulWord(int bits, XK::BigNum* out, const XK::BigNum* n, uint16_t w) {
  const int words = std::min(kWords, (bits + 31) / 32);
  uint64_t carry = 0;
  XK::BigNum product;
  xk_BigNum_Clear(&product);
  for (int i = 0; i < words; ++i) {
    const uint64_t v = static_cast<uint64_t>(n->words[i]) * w + carry;
    product.words[i] = static_cast<uint32_t>(v);
    carry = v >> 32;
  }
  // The last carry needs one word more than n, and is dropped when n already fills all 128.
  if (words < kWords) product.words[words] = static_cast<uint32_t>(carry);
  *out = product;
}

void xk_BigNum_FromBytes(XK::BigNum* out, const uint8_t* bytes, int count) {
  xk_BigNum_Clear(out);
  for (int i = 0; i < count && i < kWords * 4; ++i) out->words[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
}

void xk_BigNum_ToBytes(const XK::BigNum* n, uint8_t out[512]) {
  for (int i = 0; i < kWords * 4; ++i) out[i] = static_cast<uint8_t>(n->words[i / 4] >> (8 * (i % 4)));
}

void xk_BigNum_Multiply(XK::BigNum* out, const XK::BigNum* a, const XK::BigNum* b) {
  // Schoolbook on 16-bit halves of b's words: each partial product a x half fits one more word.
  XK::BigNum product, partial;
  xk_BigNum_Clear(&product);
  const int aBits = xk_BigNum_BitLength(a);
  const int bWords = (xk_BigNum_BitLength(b) + 31) / 32;
  for (int j = 0; j < bWords; ++j) {
    // The low half of b's word j lands j words up, and the high half 16 bits above that. The
    // product is built in a local, so `out` may be one of the factors.
    xk_BigNum_MulWord(aBits, &partial, a, static_cast<uint16_t>(b->words[j]));
    xk_BigNum_AddAt(aBits + 16, &product, &partial, j);
    xk_BigNum_MulWord(aBits, &partial, a, static_cast<uint16_t>(b->words[j] >> 16));
    xk_BigNum_AddShifted16(aBits + 16, &product, &partial, j);
  }
  *out = product;
}

void xk_BigNum_Reduce(const XK::BigNum* n, XK::BigNum* out, const XK::BigNum* modulus) {
  // Up to 16 quotient bits a step, estimated from the top 32 bits of both numbers. An estimate
  // that overshoots leaves the value negative: it is negated and the sign remembered, and the
  // next steps reduce its magnitude. The remainder of a negative value v is modulus - |v|.
  XK::BigNum rest = *n;
  const int b = xk_BigNum_BitLength(modulus);
  bool negative = false;
  // A zero modulus skips the loop, and n comes back unchanged.
  if (b > 0) {
    const uint32_t top = xk_BigNum_GetWord(modulus, b - 32);
    for (;;) {
      const int length = xk_BigNum_BitLength(&rest);
      if (length < b) break;
      // `top` has its highest bit set, so a shift of at most 15 leaves a divisor of at least 65536
      // and the quotient fits 16 bits. For 100 modulo 7 the lengths are 7 and 3, s is 4, q is 200
      // / 14 = 14, and 100 - 98 leaves 2.
      const int s = std::min(length - b, 15);
      const uint32_t divisor = top >> s;
      const uint32_t q = divisor ? xk_BigNum_GetWord(&rest, length - 32) / divisor : 0;
      if (q == 0) {
        // Only when the lengths are equal and rest's top bits are below the modulus's.
        if (xk_BigNum_Compare(&rest, modulus) < 0) break;
        xk_BigNum_SubShifted(&rest, 0, b, modulus);
        continue;
      }
      XK::BigNum multiple;
      xk_BigNum_MulWord(b, &multiple, modulus, static_cast<uint16_t>(std::min<uint32_t>(q, 0xFFFF)));
      if (xk_BigNum_SubShifted(&rest, length - b - s, b + 16, &multiple)) {
        xk_BigNum_Negate(&rest, &rest);
        negative = !negative;
      }
    }
  }
  // Zero is left out because modulus - 0 would give the modulus itself instead of 0.
  if (negative && xk_BigNum_BitLength(&rest) > 0) xk_BigNum_SubModulus(&rest, &rest, modulus);
  *out = rest;
}

void xk_BigNum_ModExp(XK::BigNum* out, const XK::BigNum* base, const XK::BigNum* exponent,
                      const XK::BigNum* modulus) {
  XK::BigNum x;
  xk_BigNum_Reduce(base, &x, modulus);
  XK::BigNum result;
  xk_BigNum_Clear(&result);
  result.words[0] = 1;
  // Bit 0 is handled before the loop, which squares x first for each higher bit. For exponent 5
  // (binary 101) the result starts as x, skips x squared and is multiplied by x to the fourth.
  // Exponent 0 gives 1.
  if (GetBit(exponent, 0)) result = x;
  const int bits = xk_BigNum_BitLength(exponent);
  for (int i = 1; i < bits; ++i) {
    xk_BigNum_Multiply(&x, &x, &x);
    xk_BigNum_Reduce(&x, &x, modulus);
    if (GetBit(exponent, i)) {
      xk_BigNum_Multiply(&result, &result, &x);
      xk_BigNum_Reduce(&result, &result, modulus);
    }
  }
  *out = result;
}
