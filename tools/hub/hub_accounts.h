#pragma once
// What the hub keeps of an account's secret: a random salt and SHA-256(salt, secret), never the
// secret itself, so a copy of the hub's files does not let anyone log on as its players.
//
// Threads: any; the functions are pure but for the salt's random draw.

#include "platform/online/hub/hub_protocol.h"

#include <array>
#include <cstdint>

namespace XK {

struct HubAccountKey {
  std::array<uint8_t, 16> salt{};
  std::array<uint8_t, 32> hash{};
};

// The key of a secret met for the first time, with a fresh salt.
HubAccountKey HubMakeAccountKey(const HubToken& secret);
// Whether the secret is the one the key was made from; compares every byte whatever the first
// ones, so timing tells nothing of the stored hash.
bool HubSecretMatches(const HubAccountKey& key, const HubToken& secret);

} // namespace XK
