/*
 * Keeps the 32-bit values of the settings block as little-endian bytes, whatever the byte order of
 * the machine that reads or writes them.
 */
#include "game/profiles/profile_settings.h"

namespace XK {

void CProfileSettings::ResetToDefaults() {
  bytes.fill(0);
  // Follows the fill, which would set the language to 0.
  SetLanguage(kDefaultLanguage);
}

int32_t CProfileSettings::GetS32(size_t offset) const {
  return static_cast<int32_t>(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                              uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24);
}

void CProfileSettings::SetS32(size_t offset, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

} // namespace XK
