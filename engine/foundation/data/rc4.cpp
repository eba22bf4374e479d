/*
 * Shuffles a 256-byte permutation with the key, then XORs the data with bytes drawn from it while
 * the shuffling goes on. Each call builds its own state, so nothing carries over.
 */
#include "engine/foundation/data/rc4.h"

#include <utility>

namespace {

struct Rc4 {
  uint8_t s[256];
  uint8_t i = 0;
  uint8_t j = 0;

  Rc4(const uint8_t* key, int keyLength) {
    for (int n = 0; n < 256; ++n) s[n] = static_cast<uint8_t>(n);
    uint8_t k = 0;
    for (int n = 0; n < 256; ++n) {
      k = static_cast<uint8_t>(k + s[n] + key[n % keyLength]);
      std::swap(s[n], s[k]);
    }
  }

  uint8_t Next() {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    return s[static_cast<uint8_t>(s[i] + s[j])];
  }
};

} // namespace

void xk_RC4_Apply(const uint8_t* key, int keyLength, uint8_t* data, size_t count) {
  // Zero must stop here, since the key schedule takes n % keyLength.
  if (!key || keyLength <= 0 || keyLength > 256) return;
  Rc4 rc4(key, keyLength);
  for (size_t n = 0; n < count; ++n) data[n] ^= rc4.Next();
}
