#pragma once
// XK::NetAddress: the address form of every network layer, and its text forms.
//
// 18 bytes: kind, length of the transport address, then the transport address itself. For IPv4 the
// transport address is a socket address (u16 family 2, u16 port in network order, 4 address
// bytes, 8 zero bytes); for IPX u16 family 6, 4-byte network, 6-byte node, u16 socket number in
// network order. Messages carry addresses in exactly these 18 bytes (serialise with
// xk_Net_WriteAddress / xk_Net_ReadAddress, never by copying the struct).
//
// Threads: pure functions, any thread.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace XK {

enum NetAddressKind : uint8_t {
  NET_ADDRESS_NONE = 0,
  NET_ADDRESS_TRANSPORT = 3,
  NET_ADDRESS_BROADCAST = 4,
  NET_ADDRESS_LOOPBACK = 5,
  NET_ADDRESS_SESSION = 6,     // all members; byte 1 on holds a member mask
  NET_ADDRESS_MEMBER_SET = 7,  // byte 1 is 4, bytes 2-5 a member mask
};

inline constexpr uint16_t NET_FAMILY_INET = 2;
inline constexpr uint16_t NET_FAMILY_IPX = 6;
inline constexpr uint8_t NET_INET_LENGTH = 16;
inline constexpr uint8_t NET_IPX_LENGTH = 14;
inline constexpr size_t NET_ADDRESS_WIRE_SIZE = 18;

struct NetAddress {
  uint8_t kind;
  uint8_t length;
  uint8_t bytes[16];
};
static_assert(std::is_trivially_copyable_v<NetAddress> && sizeof(NetAddress) == NET_ADDRESS_WIRE_SIZE);

}  // namespace XK

// Kind 3, length 16, family 2, the four address bytes (a[0] first) and the port (host order).
XK::NetAddress xk_Net_InetAddress(const uint8_t ip[4], uint16_t port);
// The family of a transport address (its first two bytes, little-endian as stored by the sender).
uint16_t xk_Net_AddressFamily(const XK::NetAddress& a);
// IPv4 address bytes and port (host order) of a kind-3 family-2 address; false for any other.
bool xk_Net_InetParts(const XK::NetAddress& a, uint8_t ip[4], uint16_t* port);
// Equal kind, length and the first length bytes (a length above 16 compares 16).
bool xk_Net_AddressEqual(const XK::NetAddress& a, const XK::NetAddress& b);
// Clears the 8 trailing bytes of an IPv4 socket address so that equal hosts compare equal.
void xk_Net_ClearInetTail(XK::NetAddress* a);

// Writes the text form into text (always terminated, cut at capacity). Returns 0.
int xk_Net_AddressToText(char* text, size_t capacity, const XK::NetAddress& a);
// Parses "a.b.c.d:port" (each byte 0-255, port 0-65535, nothing after) into kind 3 IPv4.
// 127 "NAL: Invalid address" with *out untouched on anything else.
int xk_Net_ParseAddress(XK::NetAddress* out, const char* text);

void xk_Net_WriteAddress(uint8_t* out, const XK::NetAddress& a);
XK::NetAddress xk_Net_ReadAddress(const uint8_t* in);
