/*
 * Checks the two calculations behind archive signatures, SHA-256 and modular exponentiation on
 * large numbers. Digests are compared with published values for several piece sizes. The number
 * code is compared with plain 64-bit arithmetic where the values are small, and with exact
 * identities on random numbers where they are not.
 */
#include "engine/foundation/files/bignum.h"
#include "engine/foundation/files/sha256.h"

#include <gtest/gtest.h>

#include <random>

#include <string>

namespace {

std::string Hex(const uint8_t* bytes, size_t n) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// piece must be above 0, or the loop never advances. Empty data makes no Update call at all, so
// Init followed directly by Final is covered too.
std::string Sha(const std::string& data, size_t piece) {
  XK::Sha256 c;
  xk_Sha256_Init(&c);
  for (size_t at = 0; at < data.size(); at += piece) xk_Sha256_Update(&c, data.data() + at, std::min(piece, data.size() - at));
  uint8_t digest[32];
  xk_Sha256_Final(&c, digest);
  return Hex(digest, 32);
}

TEST(Sha256, StandardVectorsWhateverThePieceSize) {
  const struct {
    std::string data;
    const char* digest;
  } kCases[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : kCases) {
    // Size 1 fills the block byte by byte, 63 keeps crossing block borders, 64 never leaves a
    // remainder, and 1000 gives 15 whole blocks and 40 bytes over.
    for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(1000)}) {
      if (c.data.size() > 100000 && piece < 64) continue;
      EXPECT_EQ(Sha(c.data, piece), c.digest);
    }
  }
}

TEST(BigNum, ModExpMatchesSmallArithmetic) {
  XK::BigNum base, exponent, modulus, out;
  xk_BigNum_Clear(&base);
  xk_BigNum_Clear(&exponent);
  xk_BigNum_Clear(&modulus);
  modulus.words[0] = 1000000007u;
  base.words[0] = 123456789u;
  exponent.words[0] = 65537u;
  xk_BigNum_ModExp(&out, &base, &exponent, &modulus);
  uint64_t expected = 1, b = 123456789u;
  // Squares and multiplies in 64 bits. b stays below the modulus, which is under 2^30, so b * b
  // stays under 2^60 and cannot overflow.
  for (uint32_t e = 65537u; e; e >>= 1, b = b * b % 1000000007u) {
    if (e & 1) expected = expected * b % 1000000007u;
  }
  EXPECT_EQ(out.words[0], expected);
  EXPECT_EQ(xk_BigNum_BitLength(&out), 64 - __builtin_clzll(expected));

  // A base at or above the modulus gives the same as its remainder.
  base.words[1] = 5;
  XK::BigNum reduced, fromReduced;
  xk_BigNum_Reduce(&base, &reduced, &modulus);
  xk_BigNum_ModExp(&out, &base, &exponent, &modulus);
  xk_BigNum_ModExp(&fromReduced, &reduced, &exponent, &modulus);
  EXPECT_EQ(out.words[0], fromReduced.words[0]);
  const uint64_t wide = (uint64_t(5) << 32) | 123456789u;
  EXPECT_EQ(reduced.words[0], wide % 1000000007u);
}

// Exact identities on random numbers of up to 2048 bits: (q m + r) mod m = r for r < m, and
// the product agrees with word-by-word long multiplication done here in 64 bits.
TEST(BigNum, ReduceAndMultiplyAreExact) {
  // The fixed seed repeats the same numbers on each run, so a failing round can be reproduced.
  std::mt19937 rng(2026);
  auto random = [&](int bits) {
    XK::BigNum n;
    xk_BigNum_Clear(&n);
    for (int i = 0; i < (bits + 31) / 32; ++i) n.words[i] = static_cast<uint32_t>(rng());
    // Cuts the top word to the bits asked for: 33 bits fill two words and keep one bit of the
    // second. A multiple of 32 needs no cut.
    if (bits % 32) n.words[bits / 32] &= (1u << (bits % 32)) - 1;
    return n;
  };
  for (int round = 0; round < 200; ++round) {
    const int modulusBits = 1 + static_cast<int>(rng() % 2048);
    XK::BigNum m = random(modulusBits);
    // Forces the top bit, so the modulus has exactly modulusBits bits and is never zero.
    m.words[(modulusBits - 1) / 32] |= 1u << ((modulusBits - 1) % 32);
    XK::BigNum r = random(modulusBits), q = random(1 + static_cast<int>(rng() % 2048));
    XK::BigNum reducedR;
    xk_BigNum_Reduce(&r, &reducedR, &m);  // some r are at or above m; take r mod m
    ASSERT_LT(xk_BigNum_Compare(&reducedR, &m), 0);

    XK::BigNum product, expected;
    xk_BigNum_Multiply(&product, &q, &m);
    xk_BigNum_Clear(&expected);
    for (int i = 0; i < 64; ++i) {
      uint64_t carry = 0;
      for (int j = 0; j + i < 128 && j < 64; ++j) {
        // Cannot overflow: (2^32 - 1)^2 plus two more values of at most 2^32 - 1 is at most 2^64 -
        // 1.
        const uint64_t t = uint64_t(q.words[i]) * m.words[j] + expected.words[i + j] + carry;
        expected.words[i + j] = static_cast<uint32_t>(t);
        carry = t >> 32;
      }
      // Earlier rows reached word i + 63 at most, so word i + 64 is still zero and takes the whole
      // carry.
      for (int k = i + 64; carry && k < 128; ++k) {
        const uint64_t t = uint64_t(expected.words[k]) + carry;
        expected.words[k] = static_cast<uint32_t>(t);
        carry = t >> 32;
      }
    }
    ASSERT_EQ(xk_BigNum_Compare(&product, &expected), 0) << round;

    // Builds q m + r with r already below m, so reducing it must give back exactly r.
    XK::BigNum sum = product, back;
    xk_BigNum_AddAt(4096, &sum, &reducedR, 0);
    xk_BigNum_Reduce(&sum, &back, &m);
    ASSERT_EQ(xk_BigNum_Compare(&back, &reducedR), 0) << round;
  }
}

} // namespace
