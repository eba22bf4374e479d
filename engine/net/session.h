#pragma once
// The session layer: session records, the property block a host describes its session with, the
// search, hosting, the join handshake and leaving, and the session-layer message classes.
//
// Property block: 8-bit text of "\key\value" pairs, terminated by a NUL and followed by one zero
// byte per pair after the first, so its size counts each pair as key + value + 3 bytes. A block
// never grows past its limit: 1300 bytes, or less when one answer datagram could not carry it.
//
// Threads: the context's main thread.

#include "engine/net/net_types.h"

#include <cstddef>
#include <cstdint>

namespace XK {

inline constexpr uint32_t NET_PROPERTY_BLOCK_MAX = 1300;
// Keys and values are read back at most this long (without the terminator).
inline constexpr size_t NET_PROPERTY_VALUE_MAX = 255;
inline constexpr size_t NET_SESSION_NAME_SIZE = 129;
inline constexpr size_t NET_SESSION_TEXT_SIZE = 64;

struct NetPropertyBlock {
  uint8_t text[NET_PROPERTY_BLOCK_MAX];
  uint32_t size;   // bytes in use, terminators included
  uint32_t pairs;
  uint32_t limit;  // 0: NET_PROPERTY_BLOCK_MAX
};

// A session: the one this machine hosts or joined, or one a search found.
struct NetworkSession {
  NetAddress hostAddress;
  uint8_t hostIdentity[NET_IDENTITY_SIZE];  // the host's address, then 18 zero bytes
  char name[NET_SESSION_NAME_SIZE];
  uint32_t players, maxPlayers, currentMaxPlayers, members, maxMembers;
  uint32_t reservedSlots;
  char gameType[NET_SESSION_TEXT_SIZE];
  char gameVariant[NET_SESSION_TEXT_SIZE];
  uint8_t invitation;  // nonzero: joined through an invitation
  NetPropertyBlock properties;
  uint32_t lastHeard;  // real ms
  NetworkSession* next;
};

}  // namespace XK

// Empties a block; limit 0 or above NET_PROPERTY_BLOCK_MAX means NET_PROPERTY_BLOCK_MAX.
void xk_Nal_ClearPropertyBlock(XK::NetPropertyBlock* block, uint32_t limit = 0);
// Appends one pair; false (the block unchanged) when it would pass the block's limit or the key
// or value holds a backslash or is longer than NET_PROPERTY_VALUE_MAX.
bool xk_Nal_BuildPropertyBlock(XK::NetPropertyBlock* block, const char* key, const char* value);
// The value after the first occurrence of the key text anywhere in the block and one separator,
// up to the next backslash, the end of the block or 255 characters, into out (256 bytes). False
// when the key does not occur or the block is empty. Reads no byte past the block's size.
bool xk_Nal_PropertyValue(const XK::NetPropertyBlock& block, const char* key, char out[XK::NET_PROPERTY_VALUE_MAX + 1]);
// Fills a found session from a received block: name (at most 128 characters), counts and texts.
// False when the block has no "name".
bool xk_Nal_SessionFromBlock(XK::NetworkSession* session, const XK::NetPropertyBlock& block);
