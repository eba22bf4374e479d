#pragma once
// CProfileName: a profile's name record, 44 bytes in the profile file:
//   0  33 bytes  name text, 8-bit characters, zero-terminated (at most 32 characters)
//   33  3 bytes  alignment (carried through unchanged)
//   36  s32      in-use marker: 0 in use, -1 not in use
//   40  s32      controller number bound to the profile, -1 none
// Names longer than 32 bytes are cut at a character boundary: a UTF-8 sequence is never
// split (text that is not UTF-8 is cut at 32 bytes).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace XK {

inline constexpr size_t kProfileNameTextBytes = 33;
inline constexpr size_t kProfileNameMaxChars = kProfileNameTextBytes - 1;

class CProfileName {
public:
  static constexpr size_t kSize = 44;

  // Zeroes the text, writes "NO NAME", and sets marker and controller to -1.
  void Clear();
  // Copies the text (cut to 32 bytes) and marks the record in use.
  void Set(std::string_view text);
  // Replaces only the text; the marker and controller stay.
  void SetText(std::string_view text);
  std::string Text() const;
  bool IsInUse() const { return marker != -1; }

  void Serialise(uint8_t out[kSize]) const;
  void Parse(const uint8_t in[kSize]);

  std::array<uint8_t, kProfileNameTextBytes> text{};
  std::array<uint8_t, 3> padding{};
  int32_t marker = -1;
  int32_t controller = -1;
};

// The length of the longest prefix of `text` within `limit` bytes that ends on a character
// boundary: at `limit` unless that would cut a UTF-8 sequence in two.
size_t xk_Profile_CutLength(std::string_view text, size_t limit);

} // namespace XK
