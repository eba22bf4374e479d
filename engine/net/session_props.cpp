/*
 * Packs session properties as key and value text into a fixed-size block and reads them back into
 * a NetworkSession. A block is cleared first, then grows by one pair per call; readers fetch
 * single values as text or numbers. The other functions build and take apart game names and
 * convert the game type between narrow and wide text.
 */
#include "engine/net/session.h"

#include "engine/foundation/core/text.h"

#include <cstdlib>
#include <cstring>

using namespace XK;

void xk_Nal_ClearPropertyBlock(NetPropertyBlock* block, uint32_t limit) {
  block->size = block->pairs = 0;
  // A limit of 0 or one above the maximum becomes the maximum, so the limit never exceeds it.
  block->limit = limit == 0 || limit > NET_PROPERTY_BLOCK_MAX ? NET_PROPERTY_BLOCK_MAX : limit;
  std::memset(block->text, 0, sizeof block->text);
}

bool xk_Nal_BuildPropertyBlock(NetPropertyBlock* block, const char* key, const char* value) {
  const size_t k = std::strlen(key), v = std::strlen(value);
  if (k == 0 || k > NET_PROPERTY_VALUE_MAX || v > NET_PROPERTY_VALUE_MAX) return false;
  // The backslash separates keys and values, so neither may contain one.
  if (std::strchr(key, '\\') || std::strchr(value, '\\')) return false;
  const uint32_t limit = block->limit ? block->limit : NET_PROPERTY_BLOCK_MAX;
  // Each pair costs two separators and one terminator. From an empty block, a=1 takes 5 bytes;
  // adding b=22 makes 11.
  const uint32_t grown = block->size + static_cast<uint32_t>(k + v + 3);
  if (grown > limit) return false;
  // The text of the pairs so far ends where the first terminator is: size minus one byte per pair.
  uint8_t* at = block->text + (block->size - block->pairs);
  *at++ = '\\';
  std::memcpy(at, key, k);
  at += k;
  *at++ = '\\';
  std::memcpy(at, value, v);
  at += v;
  block->pairs += 1;
  block->size = grown;
  // All the terminators sit together at the end, one per pair. The new pair overwrote the old
  // ones, so the whole run is written again: after a=1 and b=22, 9 bytes of text and 2 zeros.
  std::memset(at, 0, block->pairs);
  return true;
}

bool xk_Nal_PropertyValue(const NetPropertyBlock& block, const char* key, char out[NET_PROPERTY_VALUE_MAX + 1]) {
  out[0] = 0;
  const size_t k = std::strlen(key);
  // Caps the size a block claims, so the scan stays inside text.
  const size_t size = block.size < NET_PROPERTY_BLOCK_MAX ? block.size : NET_PROPERTY_BLOCK_MAX;
  if (k == 0 || size <= k) return false;
  for (size_t i = 0; i + k < size; ++i) {
    if (std::memcmp(block.text + i, key, k) != 0) continue;
    size_t from = i + k + 1, n = 0;
    // A value ends at the next separator, a terminator, the end of the block or the length out can
    // hold.
    while (from + n < size && n < NET_PROPERTY_VALUE_MAX && block.text[from + n] != '\\' && block.text[from + n] != 0)
      ++n;
    std::memcpy(out, block.text + from, n);
    out[n] = 0;
    return true;
  }
  return false;
}

namespace {

// A missing key and a value that does not start with a number both give 0.
uint32_t PropertyNumber(const NetPropertyBlock& block, const char* key) {
  char value[NET_PROPERTY_VALUE_MAX + 1];
  if (!xk_Nal_PropertyValue(block, key, value)) return 0;
  return static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
}

// The value as text of at most capacity - 1 characters; bytes widen unsigned (0xA4 gives U+00A4).
template <class Char>
void PropertyText(const NetPropertyBlock& block, const char* key, Char* out, size_t capacity) {
  char value[NET_PROPERTY_VALUE_MAX + 1];
  size_t n = 0;
  if (xk_Nal_PropertyValue(block, key, value))
    for (; value[n] && n + 1 < capacity; ++n) out[n] = static_cast<Char>(static_cast<unsigned char>(value[n]));
  out[n] = 0;
}

}  // namespace

// The name is required, and without it session is left unchanged. Other missing properties become
// 0 or empty text.
bool xk_Nal_SessionFromBlock(NetworkSession* session, const NetPropertyBlock& block) {
  char value[NET_PROPERTY_VALUE_MAX + 1];
  if (!xk_Nal_PropertyValue(block, "name", value)) return false;
  PropertyText(block, "name", session->name, NET_SESSION_NAME_SIZE);
  session->players = PropertyNumber(block, "players");
  session->maxPlayers = PropertyNumber(block, "max_players");
  session->currentMaxPlayers = PropertyNumber(block, "current_max_players");
  session->members = PropertyNumber(block, "members");
  session->maxMembers = PropertyNumber(block, "max_members");
  PropertyText(block, "game_type", session->gameType, NET_SESSION_TEXT_SIZE);
  PropertyText(block, "game_variant", session->gameVariant, NET_SESSION_TEXT_SIZE);
  session->properties = block;
  return true;
}

namespace {
constexpr char kGameNameEnd[] = "'s Game ";
}  // namespace

std::string xk_Nal_GameName(const std::string& host) { return host + kGameNameEnd; }

std::string xk_Nal_GameHost(const std::string& gameName) {
  // Leaves out the literal's terminator, giving 8. "Host's Game " has 12 characters, so the first
  // 4 are returned; the suffix alone or any other ending gives an empty string.
  const size_t end = sizeof kGameNameEnd - 1;
  if (gameName.size() <= end || gameName.compare(gameName.size() - end, end, kGameNameEnd) != 0) return {};
  return gameName.substr(0, gameName.size() - end);
}

void xk_Nal_SetGameType(NetworkSession* session, const char* text) {
  size_t n = 0;
  // Text that is too long is cut to leave room for the terminator. The cast through unsigned char
  // keeps a byte such as 0xE9 at U+00E9 instead of sign-extending it.
  for (; text[n] && n + 1 < NET_SESSION_TEXT_SIZE; ++n)
    session->gameType[n] = static_cast<char16_t>(static_cast<unsigned char>(text[n]));
  session->gameType[n] = 0;
}

std::string xk_Nal_GameTypeText(const NetworkSession& session) {
  std::string text;
  xk_Text_ToStringFromWide(session.gameType, &text);
  return text;
}
