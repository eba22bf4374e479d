#include "engine/foundation/files/bignum.h"

#include <cstring>

namespace {

constexpr int kWords = 128;

bool GetBit(const XK::BigNum* n, int bit) { return (n->words[bit / 32] >> (bit % 32)) & 1u; }

void Subtract(XK::BigNum* a, const XK::BigNum* b) {
  uint64_t borrow = 0;
  for (int i = 0; i < kWords; ++i) {
    const uint64_t d = static_cast<uint64_t>(a->words[i]) - b->words[i] - borrow;
    a->words[i] = static_cast<uint32_t>(d);
    borrow = (d >> 63) & 1u;
  }
}

void ShiftLeft(XK::BigNum* n, int bits) {
  const int words = bits / 32;
  const int rest = bits % 32;
  for (int i = kWords - 1; i >= 0; --i) {
    const int from = i - words;
    uint32_t v = from >= 0 ? n->words[from] << rest : 0;
    if (rest && from - 1 >= 0) v |= n->words[from - 1] >> (32 - rest);
    n->words[i] = v;
  }
}

void ShiftRightOne(XK::BigNum* n) {
  for (int i = 0; i < kWords; ++i) {
    n->words[i] = (n->words[i] >> 1) | (i + 1 < kWords ? n->words[i + 1] << 31 : 0);
  }
}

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
    if (n->words[i]) return i * 32 + 32 - __builtin_clz(n->words[i]);
  }
  return 0;
}

void xk_BigNum_FromBytes(XK::BigNum* out, const uint8_t* bytes, int count) {
  xk_BigNum_Clear(out);
  for (int i = 0; i < count && i < kWords * 4; ++i) out->words[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
}

void xk_BigNum_ToBytes(const XK::BigNum* n, uint8_t out[512]) {
  for (int i = 0; i < kWords * 4; ++i) out[i] = static_cast<uint8_t>(n->words[i / 4] >> (8 * (i % 4)));
}

void xk_BigNum_Multiply(XK::BigNum* out, const XK::BigNum* a, const XK::BigNum* b) {
  XK::BigNum product;
  xk_BigNum_Clear(&product);
  const int aWords = (xk_BigNum_BitLength(a) + 31) / 32;
  const int bWords = (xk_BigNum_BitLength(b) + 31) / 32;
  for (int i = 0; i < aWords; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < bWords && i + j < kWords; ++j) {
      const uint64_t t = static_cast<uint64_t>(a->words[i]) * b->words[j] + product.words[i + j] + carry;
      product.words[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    for (int k = i + bWords; carry && k < kWords; ++k) {
      const uint64_t t = static_cast<uint64_t>(product.words[k]) + carry;
      product.words[k] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  *out = product;
}

void xk_BigNum_Reduce(const XK::BigNum* n, XK::BigNum* out, const XK::BigNum* modulus) {
  XK::BigNum rest = *n;
  const int b = xk_BigNum_BitLength(modulus);
  const int shift = xk_BigNum_BitLength(&rest) - b;
  if (b > 0 && shift >= 0) {
    XK::BigNum shifted = *modulus;
    ShiftLeft(&shifted, shift);
    for (int s = shift; s >= 0; --s) {
      if (xk_BigNum_Compare(&rest, &shifted) >= 0) Subtract(&rest, &shifted);
      ShiftRightOne(&shifted);
    }
  }
  *out = rest;
}

void xk_BigNum_ModExp(XK::BigNum* out, const XK::BigNum* base, const XK::BigNum* exponent,
                      const XK::BigNum* modulus) {
  XK::BigNum x;
  xk_BigNum_Reduce(base, &x, modulus);
  XK::BigNum result;
  xk_BigNum_Clear(&result);
  result.words[0] = 1;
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
