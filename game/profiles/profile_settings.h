#pragma once
// CProfileSettings: the profile settings block, 4,136 bytes stored whole in the profile
// file. The game reads three values of it: bytes 0 and 1 (8-bit), the language id at 4
// (32-bit, little-endian) and a 32-bit value at 8; every other byte is carried through
// load and save unchanged.

#include <array>
#include <cstddef>
#include <cstdint>

namespace XK {

class CProfileSettings {
public:
  static constexpr size_t kSize = 4136;
  static constexpr int32_t kDefaultLanguage = 1;

  CProfileSettings() { ResetToDefaults(); }
  // Bytes 0 and 1 := 0, language := 1, the value at 8 := 0; the rest zero.
  void ResetToDefaults();

  int32_t GetLanguage() const { return GetS32(4); }
  void SetLanguage(int32_t language) { SetS32(4, language); }
  int32_t GetValue8() const { return GetS32(8); }

  std::array<uint8_t, kSize> bytes{};

private:
  int32_t GetS32(size_t offset) const;
  void SetS32(size_t offset, int32_t value);
};

} // namespace XK
