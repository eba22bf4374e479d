#include "game/profiles/profile_name.h"

#include <cstring>

#include "game/profiles/record_bytes_local.h"

namespace XK {
namespace {

constexpr size_t kTextOffset = 0;
constexpr size_t kPaddingOffset = kTextOffset + kProfileNameTextBytes;
constexpr size_t kMarkerOffset = kPaddingOffset + 3;
constexpr size_t kControllerOffset = kMarkerOffset + 4;
static_assert(kPaddingOffset == 33 && kMarkerOffset == 36 && kControllerOffset == 40);
static_assert(kControllerOffset + 4 == CProfileName::kSize);

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The number of bytes the UTF-8 sequence led by `lead` has; 0 when it leads none.
size_t SequenceLength(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

} // namespace

size_t xk_Profile_CutLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  // Walk back over continuation bytes to the lead of the sequence at the cut; drop the
  // sequence only when it really is one that the cut would split.
  size_t lead = limit;
  while (lead > 0 && limit - lead < 3 && IsContinuation(static_cast<uint8_t>(text[lead]))) --lead;
  const size_t length = SequenceLength(static_cast<uint8_t>(text[lead]));
  if (length == 0 || lead + length <= limit) return limit;
  for (size_t i = lead + 1; i < lead + length && i < text.size(); ++i) {
    if (!IsContinuation(static_cast<uint8_t>(text[i]))) return limit;
  }
  return lead;
}

void CProfileName::Clear() {
  text.fill(0);
  std::memcpy(text.data(), "NO NAME", 7);
  marker = -1;
  controller = -1;
}

void CProfileName::SetText(std::string_view value) {
  text.fill(0);
  const size_t length = xk_Profile_CutLength(value, kProfileNameMaxChars);
  std::memcpy(text.data(), value.data(), length);
}

void CProfileName::Set(std::string_view value) {
  SetText(value);
  marker = 0;
}

std::string CProfileName::Text() const {
  const auto* begin = reinterpret_cast<const char*>(text.data());
  return std::string(begin, strnlen(begin, kProfileNameMaxChars));
}

void CProfileName::Serialise(uint8_t out[kSize]) const {
  RecordWriter w(out, kSize);
  w.Bytes(text.data(), text.size());
  w.Bytes(padding.data(), padding.size());
  w.S32(marker);
  w.S32(controller);
  XK_ASSERT(w.Offset() == kSize);
}

void CProfileName::Parse(const uint8_t in[kSize]) {
  RecordReader r(in, kSize);
  r.Bytes(text.data(), text.size());
  r.Bytes(padding.data(), padding.size());
  marker = r.S32();
  controller = r.S32();
  XK_ASSERT(r.Offset() == kSize);
  // The name is its text up to the terminator: bytes after it, or a sequence the 32-byte
  // limit cuts in two, are not kept, so a profile read and written back holds the name shown.
  const auto* stored = reinterpret_cast<const char*>(text.data());
  SetText(std::string(stored, strnlen(stored, text.size())));  // a copy: SetText clears the text first
}

} // namespace XK
