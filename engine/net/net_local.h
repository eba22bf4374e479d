#pragma once
// Helpers shared by the sources of the network library.

#include "engine/net/net_context.h"

#include <cstddef>
#include <cstdint>

namespace XK {

inline uint16_t NetRead16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t NetRead32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void NetWrite16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void NetWrite32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes a message's class word and length field (none for a fixed-length class; a u8 for 3 to
// 255 bytes; a u16 with the long-length bit above 255).
inline void NetWriteMessageHeader(uint8_t* m, uint16_t word, uint32_t length, bool fixed) {
  if (!fixed) {
    if (length > 255) {
      word |= NET_WORD_LONG_LENGTH;
      NetWrite16(m + 2, length);
    } else {
      word &= static_cast<uint16_t>(~NET_WORD_LONG_LENGTH);
      m[2] = static_cast<uint8_t>(length);
    }
  }
  NetWrite16(m, word);
}

// Calls the class's receive handler and counts the message (and, for a message of this machine's
// loopback queue, calls the delivered handler after it).
void NetDeliver(NetContext* ctx, NetMessageClass* c, NetReceivedMessage* r, bool loopback);

// A zeroed block under the network memory block (null and 14 recorded on failure).
void* NetAlloc(NetContext* ctx, size_t size);
void NetFree(NetContext* ctx, void* block);
// One diagnostic line tagged "NET" when the trace level is at least level.
void NetTrace(const NetContext* ctx, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Text for the developer console (the console hook, else the log).
void NetConsole(const NetContext* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A uniform integer 0 to 101 from the context's random state (loss simulation).
int NetRandomPercent(NetContext* ctx);
// A 15-bit random number from the context's random state.
int NetRandom15(NetContext* ctx);

// Bundle pool (bundle.cpp).
NetBundle* NetTakeBundle(NetContext* ctx);
void NetReturnBundle(NetContext* ctx, NetBundle* bundle);
void NetResetBundle(NetContext* ctx, NetBundle* bundle);
int NetCreateBundlePool(NetContext* ctx);
void NetDestroyBundlePool(NetContext* ctx);
// Appends an address entry to the bundle's list (14 when the entry pool is exhausted).
int NetAddAddressEntry(NetContext* ctx, NetBundle* bundle, const NetAddress& address);
// Empties a bundle slot: the bundle goes back to the pool, or to its holder when one holds it.
void NetEmptyBundleSlot(NetContext* ctx, NetBundle** slot);

// The member a message of a class with these flags to `member` travels through: the member itself
// unless the class is routed and routing mode 2 is on; null when unreachable.
NetMember* NetRouteOf(NetContext* ctx, NetMember* member, uint16_t classFlags);

// Member mask bit of a member index.
inline uint32_t NetMemberBit(uint32_t index) { return 1u << (index & 31); }
// The mask stored in an all-members or member-set bundle's address.
uint32_t NetAddressMask(const NetAddress& a);
void NetSetAddressMask(NetAddress* a, uint32_t mask);

// The provider's address comparison, or plain equality without a provider.
bool NetSameAddress(NetContext* ctx, const NetAddress& a, const NetAddress& b);

// Reserves `space` bytes at the fill position of the bundle in *slot, sending it first and taking
// a fresh one when it lacks the room. Null and *error on failure.
uint8_t* NetReserve(NetContext* ctx, NetBundle** slot, uint32_t space, uint32_t priority, int* error);

// The class record of a class word (notification ids mapped), null when unknown.
NetMessageClass* NetClassOf(const NetContext* ctx, uint16_t classWord);

// Sets datagram offset 2 from the datagram counter of the member at `to` (0 when none) and
// advances that counter; every transport calls it once per destination before sending.
void NetStampDatagramNumber(NetContext* ctx, NetBundle* bundle, const NetAddress& to);

}  // namespace XK

// Receive handlers of built-in classes.
int NetObserversReceived(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetDebugBreakReceived(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetPlayerDestroyedReceived(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetPlayerTransferredReceived(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetSessionClosedReceived(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetMemberLeftReceived(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetPlayerLeavingReceived(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetDataBlockReceived(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetDataBlockDelivered(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetDataBlockFailed(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetGuaranteeTestReceived(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetGuaranteeTestDelivered(XK::NetContext* ctx, XK::NetReceivedMessage* m);
int NetGuaranteeTestFailed(XK::NetContext* ctx, XK::NetReceivedMessage* m);
