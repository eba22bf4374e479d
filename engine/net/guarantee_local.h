#pragma once
// Helpers shared by the sources of guaranteed delivery.

#include "engine/net/net_context.h"

namespace XK {

inline NetGuaranteeEntry* NetEntryAt(const NetContext* ctx, uint32_t offset) {
  return offset == NET_NO_ENTRY ? nullptr : reinterpret_cast<NetGuaranteeEntry*>(ctx->queue.block + offset);
}
inline uint8_t* NetEntryMessage(NetGuaranteeEntry* e) { return reinterpret_cast<uint8_t*>(e + 1); }
inline const uint8_t* NetEntryMessage(const NetGuaranteeEntry* e) { return reinterpret_cast<const uint8_t*>(e + 1); }

// Takes an entry out of the queue without any handler.
void NetRemoveEntry(NetContext* ctx, NetGuaranteeEntry* e);
// Takes an entry out of the queue, then calls its delivered (failed 0) or failed handler. Offsets
// of other entries may change (a handler may queue and compact): walks start again afterwards.
void NetFinishEntry(NetContext* ctx, NetGuaranteeEntry* e, int failed);

// a comes after b in the 14-bit wrap-around order of order numbers.
inline bool NetOrderAfter(uint16_t a, uint16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>((a << 2) - (b << 2))) > 0;
}

// The address-table slot of an address, added when new (NET_NO_ENTRY when none can be had).
uint32_t NetAddressSlot(NetContext* ctx, const NetAddress& address, NetMember* member);

}  // namespace XK
