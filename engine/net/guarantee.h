#pragma once
// Guaranteed and ordered delivery.
//
// A message of a guaranteed class is kept in the queue (a 20,480-byte ring of variable-size
// entries, oldest first) until every addressee has acknowledged it, and is resent on a growing
// interval: at 0, 100, 220, 364 ... 22,240 ms after its first send (22 sends); at 26,780 ms it is
// given up. A sender keeps at most 32 sent-but-unacknowledged entries per addressee; later entries
// wait unsent in the queue. When a new entry does not fit, the queue is compacted and then the
// oldest entries are given up (failed handler) until it fits.
//
// Every guaranteed message takes the next number of one machine-wide u16 counter (from 666). The
// receiver acknowledges each one, filters duplicates per sending address (the last 64 numbers of
// each of 32 addresses) and, for ordered classes, holds back messages that overtook earlier ones
// (channel 0: messages to all members; channel 1: messages to one machine), dropping late copies
// of messages it already delivered.
//
// Acknowledgements are accepted only from the addressee an entry waits for. Handlers (delivered,
// failed) are called after their entry has left the queue, so a handler may send again.
//
// Threads: the context's main thread only.

#include "engine/net/net_types.h"

#include <cstdint>

namespace XK {

// Destination kinds of queue entries.
enum NetGuaranteeKind : uint8_t {
  NET_GKIND_ALL = 3,
  NET_GKIND_HOST = 4,
  NET_GKIND_ADDRESS = 5,
  NET_GKIND_LOOPBACK = 6,
  NET_GKIND_MEMBER = 7,
  NET_GKIND_MEMBER_SET = 8,
};

inline constexpr uint32_t NET_GUARANTEE_QUEUE_BYTES = 20480;
inline constexpr uint16_t NET_GUARANTEE_FIRST_NUMBER = 666;
inline constexpr uint32_t NET_GUARANTEE_FIRST_INTERVAL = 100;
inline constexpr uint32_t NET_GUARANTEE_MAX_SENDS = 22;
// Sent and not yet acknowledged entries per addressee.
inline constexpr uint32_t NET_GUARANTEE_WINDOW = 32;
inline constexpr uint32_t NET_ADDRESS_TABLE_SIZE = 32;
inline constexpr uint32_t NET_ADDRESS_HISTORY = 64;
// Order numbers are 14 bits; the order word's two high bits flag resync and channel 1.
inline constexpr uint16_t NET_ORDER_MASK = 0x3FFF;
inline constexpr uint16_t NET_ORDER_RESYNC = 0x4000;
inline constexpr uint16_t NET_ORDER_CHANNEL1 = 0x8000;
// Indices of XK::NetMember::orderNumbers.
inline constexpr int NET_ORDER_EXPECTED_1 = 0;
inline constexpr int NET_ORDER_SEND_1 = 1;
inline constexpr int NET_ORDER_CHANNEL_0 = 2;  // expected; on the local member: sent next
// Held messages per channel and sender before the receiver gives up waiting for a gap.
inline constexpr uint32_t NET_HOLD_LIMIT = 256;
// How far (in order numbers) an ordered message may be sent ahead of the oldest one of its
// channel and addressee still queued: below the hold limit, so a receiver holds back at most
// this many behind a message that is still being resent, and never skips it.
inline constexpr uint16_t NET_ORDER_WINDOW = NET_HOLD_LIMIT / 2;

inline constexpr uint32_t NET_NO_ENTRY = 0xFFFFFFFFu;

// One queue entry; the message (class word, length field, payload) follows the header. Entries
// are linked by their offsets in the queue block, so the queue can be compacted by moving bytes.
struct NetGuaranteeEntry {
  uint32_t previous, next;  // offsets, NET_NO_ENTRY at the ends
  uint8_t kind;
  uint8_t attempts;
  uint16_t number;
  // Kinds 3 and 8: member-index bits still to acknowledge; 4 and 7: the member's handle; 5: the
  // address-table slot.
  uint32_t target;
  uint32_t priority;
  uint16_t classFlags;
  uint16_t orderWord;
  uint8_t memberByte;
  uint8_t hasMemberByte;
  uint16_t length;  // of the message
  uint32_t lastSend;
  uint32_t interval;
  uint32_t size;  // header and message, rounded up to 4 bytes
};
static_assert(sizeof(NetGuaranteeEntry) % 4 == 0);

struct NetGuaranteeQueue {
  uint8_t* block;    // NET_GUARANTEE_QUEUE_BYTES
  uint8_t* scratch;  // the same size, for compaction
  uint32_t oldest, newest;
  uint32_t count;
  uint32_t bytes;  // sizes of the entries added up
};

// One sender address of the duplicate filter.
struct NetAddressRecord {
  NetAddress address;
  uint32_t member;  // handle of the member at that address, 0 when none
  uint16_t nextSlot;
  uint8_t full;
  uint8_t inUse;
  uint16_t history[NET_ADDRESS_HISTORY];
  uint32_t lastLookedUp;
  // After a prejoin: numbers before this one are refused (the floor follows the sender).
  uint16_t floor;
  uint8_t hasFloor;
};

// A message held back on an order channel until the ones before it arrive.
struct NetHeldMessage {
  NetHeldMessage* next;
  NetReceivedMessage record;  // its message points at bytes
  uint16_t number;
  uint16_t classWord;
  uint8_t bytes[1];  // the message, record.length bytes
};

// The guaranteed-delivery test of the console ("Guarantee Test" class).
struct NetGuaranteeTest {
  uint8_t destination;  // 0 while no test runs
  uint32_t member;      // handle of the member (destinations 4 and 7)
  NetAddress address;   // destination 5
  uint32_t target;      // raised by 100 at every start
  uint32_t targetCount;
  uint32_t sent;        // test numbers count up from 0 over the whole run
  uint32_t received, duplicates;
  uint8_t seen[100];    // numbers below 800 received so far
};

// Called when a data block has arrived whole: tag, the buffer (the callee owns it and frees it
// with xk_DD_FreeDataBlock), its length, the sending member and the checked length (0 when the
// checksum or the decompression failed).
using NetDataBlockDone = void (*)(NetContext* ctx, uint16_t tag, uint8_t* buffer, uint32_t length, NetMember* from,
                                  uint32_t checkedLength);

// A flow-controlled transfer of a block of bytes over "xkNmDdDataBlock", both sides.
struct NetDataBlock {
  // Sender.
  uint8_t* data;
  uint32_t length;        // bytes as sent
  uint32_t rawLength;     // bytes after decompression
  uint32_t nextPosition;  // of the next data message
  uint32_t member;        // handle of the addressee, 0 for all members
  uint16_t tag;
  uint16_t outstanding;   // data messages not yet acknowledged
  uint8_t compressed;
  uint8_t sending;        // 1 announced, 2 data flowing, 0 idle
  // Receiver.
  uint8_t* buffer;
  uint32_t bufferLength;
  uint32_t inflatedLength;
  uint32_t checksum;
  uint32_t from;  // handle of the sending member
  uint16_t receiveTag;
  uint8_t receiveCompressed;
  NetDataBlockDone done;
};

}  // namespace XK

// Queues a guaranteed message (the descriptor's message pointer then points into the entry, where
// the caller writes the payload). 34 for an unknown player, 186 for a missing member or host, 14
// when the queue cannot hold the message at all.
int xk_DD_SendGuaranteed(XK::NetContext* ctx, XK::NetMessage* message);
// The resend step, run at the start of every flush.
void xk_DD_ResendGuaranteed(XK::NetContext* ctx);
// One (re)send of an entry; the attempt count grows by 1. Answers true when the entry is still
// queued (false: it was removed).
bool xk_DD_SendGuaranteedEntry(XK::NetContext* ctx, XK::NetGuaranteeEntry* entry);
// Calls the delivered (failed 0) or failed (failed 1) handler of an entry's class with the
// entry's destination filled in. The entry must already be out of the queue.
void DDHandleNotification(XK::NetContext* ctx, const XK::NetGuaranteeEntry* entry, int failed);
// Receive handler of "xkNmDdGuaranteereply".
int xk_DD_OnGuaranteeReply(XK::NetContext* ctx, XK::NetReceivedMessage* message);
// Entries in the queue (0 when empty).
uint32_t xk_DD_CountQueuedEntries(const XK::NetContext* ctx);
// Entries still waiting on a member of the session. Answers to addresses that are no member (a
// search's session information, a join reply) are left out: whoever sends this machine a search
// from an address that never acknowledges must not hold back what waits for the members.
uint32_t xk_DD_CountMemberEntries(XK::NetContext* ctx);
// Bytes a new entry of a message of this length takes in the queue.
uint32_t xk_DD_GuaranteeEntrySize(uint32_t messageLength);
// Bytes still free in the queue after a compaction.
uint32_t xk_DD_GuaranteeQueueFree(const XK::NetContext* ctx);
// The machine-wide guarantee counter: the number the next queued message takes.
uint16_t xk_DD_GuaranteeCounter(const XK::NetContext* ctx);
// Raises the counter to value when value is ahead (signed 16-bit difference above 0, at most
// maxAhead); true when it moved.
bool xk_DD_RaiseGuaranteeCounter(XK::NetContext* ctx, uint16_t value, uint16_t maxAhead = 0x7FFF);
// Sets where an order channel of a member starts (14 bits: higher bits are dropped).
void xk_DD_SetOrderStart(XK::NetMember* member, int field, uint16_t number);

// Duplicate filter.
void xk_DD_NoteAddress(XK::NetContext* ctx, XK::NetMember* member, const XK::NetAddress& address);
// Milliseconds since the address was last looked up; 100000 when unknown.
uint32_t xk_DD_AddressSilence(XK::NetContext* ctx, const XK::NetAddress& address);
// The last number recorded from the address plus 1 (0xFFFF counts as 0); 0 when unknown.
uint16_t xk_DD_NextExpectedNumber(XK::NetContext* ctx, const XK::NetAddress& address);
// What the duplicate filter makes of a guarantee number from an address: new (recorded now, to be
// delivered and acknowledged), seen (a duplicate, or before a prejoin's floor: acknowledged so the
// sender stops, not delivered) or refused (no address-table entry can be had for a new sender:
// neither delivered nor acknowledged, so the sender keeps resending until an entry frees).
XK::NetNumberCheck xk_DD_CheckNumber(XK::NetContext* ctx, const XK::NetAddress& address, uint16_t number,
                                     XK::NetMember* member, bool relaxed = false);
// True when the number is not new (seen or refused).
bool xk_DD_IsDuplicate(XK::NetContext* ctx, const XK::NetAddress& address, uint16_t number, XK::NetMember* member,
                       bool relaxed = false);
void xk_DD_ResetAddressHistory(XK::NetContext* ctx, const XK::NetAddress& address);
// After a prejoin: forgets the address's history and from now on refuses its numbers before
// `number` (the refused ones are acknowledged and not delivered).
void xk_DD_AcceptNumbersFrom(XK::NetContext* ctx, const XK::NetAddress& address, XK::NetMember* member,
                             uint16_t number);

// Ordered delivery of one received message (bit 9 set, length without the trailers).
int xk_DD_DeliverOrdered(XK::NetContext* ctx, XK::NetReceivedMessage* message, XK::NetMessageClass* cls);
// Frees a member's hold lists.
void xk_DD_FreeHoldLists(XK::NetContext* ctx, XK::NetMember* member);

// Installs the hooks of this layer in ctx->guarantee and allocates the queue (14 on failure).
int xk_DD_StartGuarantee(XK::NetContext* ctx);
// Empties the queue without calling any handler (stopping a connection).
void xk_DD_EmptyGuaranteeQueue(XK::NetContext* ctx);
// A member leaves: all-members and member-set entries lose its bit (delivered when none is left),
// entries aimed at it are delivered; the address table forgets it.
void xk_DD_EndMemberEntries(XK::NetContext* ctx, XK::NetMember* member);
