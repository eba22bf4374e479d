#include "engine/net/data_dist.h"
#include "engine/net/guarantee_local.h"
#include "engine/net/net_local.h"

#include <cstring>

using namespace XK;

namespace {

constexpr uint32_t kUnknownSilence = 100000;
constexpr uint32_t kReuseAfterMs = 30000;
constexpr uint32_t kRelaxedSilenceMs = 2000;
// How far behind the newest accepted number a prejoin floor is kept: far enough that no message
// still being resent is refused, near enough that the signed comparison never turns over.
constexpr uint16_t kFloorLag = 16384;

// Gives up, without handlers, what is still being sent to an address-table slot about to take
// another address (its resends would go to the new one).
void ForgetSlotEntries(NetContext* ctx, uint32_t slot) {
  for (uint32_t off = ctx->queue.block ? ctx->queue.oldest : NET_NO_ENTRY; off != NET_NO_ENTRY;) {
    NetGuaranteeEntry* e = NetEntryAt(ctx, off);
    off = e->next;
    if (e->kind == NET_GKIND_ADDRESS && e->target % NET_ADDRESS_TABLE_SIZE == slot) NetRemoveEntry(ctx, e);
  }
}

NetAddressRecord* Find(NetContext* ctx, const NetAddress& address) {
  for (NetAddressRecord& rec : ctx->addressTable)
    if (rec.inUse && NetSameAddress(ctx, rec.address, address)) return &rec;
  return nullptr;
}

}  // namespace

uint32_t XK::NetAddressSlot(NetContext* ctx, const NetAddress& address, NetMember* member) {
  uint32_t now = ctx->clock->RealMs();
  if (NetAddressRecord* rec = Find(ctx, address)) {
    rec->lastLookedUp = now;
    if (member) rec->member = member->handle;
    return static_cast<uint32_t>(rec - ctx->addressTable);
  }
  NetAddressRecord* slot = nullptr;
  for (NetAddressRecord& rec : ctx->addressTable)
    if (!rec.inUse) {
      slot = &rec;
      break;
    }
  if (!slot) {
    // Reuse the entry of the non-member that has been silent longest. Before 30 s its last
    // messages may still be resent to it, and those are given up: a table filled by strangers
    // (a stranger's joins end at the first step the host takes, see the session layer) must not
    // keep the next machine out.
    uint32_t longest = 0;
    for (NetAddressRecord& rec : ctx->addressTable) {
      uint32_t silence = now - rec.lastLookedUp;
      if (rec.member == 0 && (!slot || silence > longest)) {
        slot = &rec;
        longest = silence;
      }
    }
    if (!slot) return NET_NO_ENTRY;
    if (longest < kReuseAfterMs) ForgetSlotEntries(ctx, static_cast<uint32_t>(slot - ctx->addressTable));
  }
  *slot = NetAddressRecord{};
  slot->address = address;
  slot->member = member ? member->handle : 0;
  slot->inUse = 1;
  slot->lastLookedUp = now;
  char text[64];
  xk_Net_AddressToText(text, sizeof text, address);
  NetConsole(ctx, "New address:%s\n", text);
  return static_cast<uint32_t>(slot - ctx->addressTable);
}

void xk_DD_NoteAddress(NetContext* ctx, NetMember* member, const NetAddress& address) {
  NetAddressSlot(ctx, address, member);
}

uint32_t xk_DD_AddressSilence(NetContext* ctx, const NetAddress& address) {
  const NetAddressRecord* rec = Find(ctx, address);
  return rec ? ctx->clock->RealMs() - rec->lastLookedUp : kUnknownSilence;
}

uint16_t xk_DD_NextExpectedNumber(NetContext* ctx, const NetAddress& address) {
  const NetAddressRecord* rec = Find(ctx, address);
  if (!rec || (!rec->full && rec->nextSlot == 0)) return 0;
  uint16_t last = rec->history[(rec->nextSlot + NET_ADDRESS_HISTORY - 1) % NET_ADDRESS_HISTORY];
  auto next = static_cast<uint16_t>(last + 1);
  return next == 0xFFFF ? 0 : next;
}

NetNumberCheck xk_DD_CheckNumber(NetContext* ctx, const NetAddress& address, uint16_t number, NetMember* member,
                                 bool relaxed) {
  NetAddressRecord* rec = Find(ctx, address);
  uint32_t silence = rec ? ctx->clock->RealMs() - rec->lastLookedUp : kUnknownSilence;
  uint32_t slot = NetAddressSlot(ctx, address, member);
  if (slot == NET_NO_ENTRY) return NET_NUMBER_REFUSED;
  rec = &ctx->addressTable[slot];
  if (rec->hasFloor) {
    auto behind = static_cast<int16_t>(static_cast<uint16_t>(number - rec->floor));
    if (behind < 0) return NET_NUMBER_SEEN;
    if (behind > kFloorLag) rec->floor = static_cast<uint16_t>(number - kFloorLag);
  }
  if (!(relaxed && silence > kRelaxedSilenceMs)) {
    uint32_t recorded = rec->full ? NET_ADDRESS_HISTORY : rec->nextSlot;
    for (uint32_t i = 0; i < recorded; ++i)
      if (rec->history[i] == number) return NET_NUMBER_SEEN;
  }
  rec->history[rec->nextSlot] = number;
  if (++rec->nextSlot == NET_ADDRESS_HISTORY) {
    rec->nextSlot = 0;
    rec->full = 1;
  }
  return NET_NUMBER_NEW;
}

bool xk_DD_IsDuplicate(NetContext* ctx, const NetAddress& address, uint16_t number, NetMember* member, bool relaxed) {
  return xk_DD_CheckNumber(ctx, address, number, member, relaxed) != NET_NUMBER_NEW;
}

void xk_DD_ResetAddressHistory(NetContext* ctx, const NetAddress& address) {
  if (NetAddressRecord* rec = Find(ctx, address)) {
    rec->nextSlot = 0;
    rec->full = 0;
  }
}

void xk_DD_AcceptNumbersFrom(NetContext* ctx, const NetAddress& address, NetMember* member, uint16_t number) {
  uint32_t slot = NetAddressSlot(ctx, address, member);
  if (slot == NET_NO_ENTRY) return;
  NetAddressRecord& rec = ctx->addressTable[slot];
  rec.nextSlot = 0;
  rec.full = 0;
  rec.floor = number;
  rec.hasFloor = 1;
}
