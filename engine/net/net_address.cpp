/*
 * Converts network addresses between the struct, its readable text and the 18-byte message form.
 * The IPv4 paths meet in one byte layout: the builder writes the family, port and address bytes,
 * and the splitter, the text writer and the equality test rely on those positions. Parsing reads
 * all fields first and ends in that same builder, so parsed and built addresses compare equal. The
 * functions keep no state between calls.
 */
#include "engine/net/net_address.h"

#include "engine/foundation/core/error.h"

#include <cstdio>
#include <cstring>

using XK::NetAddress;

NetAddress xk_Net_InetAddress(const uint8_t ip[4], uint16_t port) {
  NetAddress a{};
  a.kind = XK::NET_ADDRESS_TRANSPORT;
  a.length = XK::NET_INET_LENGTH;
  a.bytes[0] = XK::NET_FAMILY_INET;
  // Port 8080 is 0x1F90, so bytes 2 and 3 become 0x1F and 0x90 whatever the machine's own byte
  // order.
  a.bytes[2] = static_cast<uint8_t>(port >> 8);  // network order
  a.bytes[3] = static_cast<uint8_t>(port);
  std::memcpy(a.bytes + 4, ip, 4);
  return a;
}

uint16_t xk_Net_AddressFamily(const NetAddress& a) {
  return static_cast<uint16_t>(a.bytes[0] | (a.bytes[1] << 8));
}

bool xk_Net_InetParts(const NetAddress& a, uint8_t ip[4], uint16_t* port) {
  // On false neither ip nor port is written, so the caller must test the result before using them.
  if (a.kind != XK::NET_ADDRESS_TRANSPORT || xk_Net_AddressFamily(a) != XK::NET_FAMILY_INET) return false;
  std::memcpy(ip, a.bytes + 4, 4);
  *port = static_cast<uint16_t>((a.bytes[2] << 8) | a.bytes[3]);
  return true;
}

bool xk_Net_AddressEqual(const NetAddress& a, const NetAddress& b) {
  if (a.kind != b.kind || a.length != b.length) return false;
  // The length may come straight from a message through xk_Net_ReadAddress, which does not check
  // it; the cap keeps memcmp inside the array.
  size_t n = a.length > sizeof a.bytes ? sizeof a.bytes : a.length;
  return std::memcmp(a.bytes, b.bytes, n) == 0;
}

void xk_Net_ClearInetTail(NetAddress* a) {
  // These bytes lie within the 16 that xk_Net_AddressEqual compares, so leftovers there would make
  // the same host and port differ.
  if (xk_Net_AddressFamily(*a) == XK::NET_FAMILY_INET) std::memset(a->bytes + 8, 0, 8);
}

int xk_Net_AddressToText(char* text, size_t capacity, const NetAddress& a) {
  if (!text || capacity == 0) return 0;
  const uint8_t* b = a.bytes;
  if (a.kind == XK::NET_ADDRESS_LOOPBACK) {
    std::snprintf(text, capacity, "Loop Back!");
  } else if (a.kind != XK::NET_ADDRESS_TRANSPORT) {
    std::snprintf(text, capacity, "Address Format Error!");
  } else if (xk_Net_AddressFamily(a) == XK::NET_FAMILY_INET) {
    std::snprintf(text, capacity, "%u.%u.%u.%u:%u", b[4], b[5], b[6], b[7], (b[2] << 8) | b[3]);
  } else if (xk_Net_AddressFamily(a) == XK::NET_FAMILY_IPX) {
    // Network number, the first four node bytes, then the socket number.
    std::snprintf(text, capacity, "%02X%02X%02X%02X,%02X%02X%02X%02X:%hu", b[2], b[3], b[4], b[5], b[6], b[7],
                  b[8], b[9], static_cast<unsigned short>((b[12] << 8) | b[13]));
  } else {
    std::snprintf(text, capacity, "Address Family Error!");
  }
  return 0;
}

namespace {

// One decimal field of at most `max`, advancing *p; false on no digits or overflow.
bool ReadNetNumber(const char** p, unsigned max, unsigned* out) {
  const char* s = *p;
  unsigned v = 0;
  int digits = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + static_cast<unsigned>(*s - '0');
    // Testing after each digit keeps v small enough that the next multiplication cannot overflow.
    // With max 255, "256" goes 2, 25, 256 and fails; the digit limit also refuses long runs of
    // leading zeros such as "000080".
    if (v > max || ++digits > 5) return false;
    ++s;
  }
  if (digits == 0) return false;
  *p = s;
  *out = v;
  return true;
}

}  // namespace

int xk_Net_ParseAddress(NetAddress* out, const char* text) {
  if (!text) return xk_SetLastError(XK::ERR_NAL_ADDRESS);
  const char* p = text;
  uint8_t ip[4];
  for (int i = 0; i < 4; ++i) {
    unsigned v;
    // The separator must directly follow the number: a dot after the first three fields, a colon
    // after the fourth.
    if (!ReadNetNumber(&p, 255, &v) || *p != (i < 3 ? '.' : ':')) return xk_SetLastError(XK::ERR_NAL_ADDRESS);
    ip[i] = static_cast<uint8_t>(v);
    ++p;
  }
  unsigned port;
  if (!ReadNetNumber(&p, 65535, &port) || *p != '\0') return xk_SetLastError(XK::ERR_NAL_ADDRESS);
  *out = xk_Net_InetAddress(ip, static_cast<uint16_t>(port));
  return 0;
}

void xk_Net_WriteAddress(uint8_t* out, const NetAddress& a) {
  out[0] = a.kind;
  out[1] = a.length;
  // All 16 bytes go out whatever the length says, so the record's size is fixed.
  std::memcpy(out + 2, a.bytes, sizeof a.bytes);
}

NetAddress xk_Net_ReadAddress(const uint8_t* in) {
  NetAddress a{};
  a.kind = in[0];
  a.length = in[1];
  std::memcpy(a.bytes, in + 2, sizeof a.bytes);
  return a;
}
