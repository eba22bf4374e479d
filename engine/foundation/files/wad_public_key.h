#pragma once
// The public key compiled into the program: the modulus of the key pair that signs the
// content archive, little-endian. The build generates it (see cmake/wad_key.cmake).

#include <cstdint>

namespace XK {
extern const uint8_t kWadPublicModulus[];
extern const int kWadPublicModulusBytes;
} // namespace XK
