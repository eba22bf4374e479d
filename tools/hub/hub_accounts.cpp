/*
 * Turns an account's secret into a salted digest for storage, and later checks a presented secret
 * by hashing it again with the stored salt and comparing digests.
 */
#include "tools/hub/hub_accounts.h"

#include "engine/foundation/files/sha256.h"
#include "tools/hub/hub_state.h"

#include <algorithm>

namespace XK {
namespace {

std::array<uint8_t, 32> Hash(const std::array<uint8_t, 16>& salt, const HubToken& secret) {
  Sha256 context;
  xk_Sha256_Init(&context);
  xk_Sha256_Update(&context, salt.data(), salt.size());
  xk_Sha256_Update(&context, secret.data(), secret.size());
  std::array<uint8_t, 32> digest{};
  xk_Sha256_Final(&context, digest.data());
  return digest;
}

} // namespace

HubAccountKey HubMakeAccountKey(const HubToken& secret) {
  HubAccountKey key;
  const HubToken salt = HubRandomToken();
  std::copy(salt.begin(), salt.end(), key.salt.begin());
  key.hash = Hash(key.salt, secret);
  return key;
}

bool HubSecretMatches(const HubAccountKey& key, const HubToken& secret) {
  const std::array<uint8_t, 32> hash = Hash(key.salt, secret);
  uint8_t difference = 0;
  // Gathers the differing bits of all 32 bytes: 0x5A against 0x5B leaves 0x01, which no later byte
  // can clear, so zero means equal.
  for (size_t i = 0; i < hash.size(); ++i) difference |= uint8_t(hash[i] ^ key.hash[i]);
  return difference == 0;
}

} // namespace XK
