/*
 * Sends numbered messages of one class and counts what comes back. xk_DD_GuaranteeTest picks a
 * destination and sends the first three; each delivered callback then sends one more until the
 * run's limit is reached. The received callback remembers the numbers it has met, so repeats are
 * counted apart. Counters and destination live in ctx->guaranteeTest and carry over from run to
 * run.
 */
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

using namespace XK;

namespace {

constexpr uint16_t kTestClass = 19;
constexpr uint32_t kRemembered = 800;
constexpr uint32_t kRunLength = 100;

uint32_t TestNumberOf(const NetReceivedMessage* m) { return m->length >= 8 ? NetRead32(m->message + 4) : 0; }

// Sends the next test message to the run's destination.
void SendNext(NetContext* ctx) {
  NetGuaranteeTest& t = ctx->guaranteeTest;
  NetMessage m{};
  m.classWord = kTestClass;
  m.destination = t.destination;
  m.address = t.address;
  m.member = xk_DD_MemberFromHandle(ctx, t.member);
  // The number goes in after the send, through the message pointer the send fills in; a failed
  // send uses up no number.
  if (xk_DD_SendMessage(ctx, &m) == 0) NetWrite32(m.message + 4, t.sent++);
}

}  // namespace

void xk_DD_GuaranteeTest(NetContext* ctx, int n) {
  NetMember* other = xk_DD_FirstMember(ctx);
  while (other && (other->flags & NET_MEMBER_LOCAL)) other = xk_DD_NextMember(other);
  if (!other) return;
  static const uint8_t kDestinations[] = {0, NET_TO_ADDRESS, NET_TO_MEMBER, NET_TO_ALL};
  if (n < 1 || n > 3) return;
  NetGuaranteeTest& t = ctx->guaranteeTest;
  t.destination = kDestinations[n];
  t.member = other->handle;
  t.address = other->address;
  // The sent counter is not reset between runs, so the limit grows instead: the first run stops at
  // 100 sent, the second at 200.
  if (t.target == 0) t.target = kRunLength;
  t.targetCount = t.target;
  t.target += kRunLength;
  NetConsole(ctx, "Starting Guarantee Test\n");
  for (int i = 0; i < 3; ++i) SendNext(ctx);
}

int NetGuaranteeTestReceived(NetContext* ctx, NetReceivedMessage* m) {
  NetGuaranteeTest& t = ctx->guaranteeTest;
  uint32_t number = TestNumberOf(m);
  uint8_t bit = static_cast<uint8_t>(1u << (number & 7));
  // Number 13 is bit 5 of byte 1. From 800 up nothing is remembered, so a repeat there counts as
  // received.
  if (number < kRemembered && (t.seen[number / 8] & bit)) {
    ++t.duplicates;
    NetConsole(ctx, "GT Duplicate %u\n", number);
    return 0;
  }
  if (number < kRemembered) t.seen[number / 8] |= bit;
  NetConsole(ctx, "GT Rec %u\n", number);
  if (++t.received % 100 == 0) NetConsole(ctx, "GT Received %u with %u duplicates\n", t.received, t.duplicates);
  return 0;
}

int NetGuaranteeTestDelivered(NetContext* ctx, NetReceivedMessage* m) {
  NetGuaranteeTest& t = ctx->guaranteeTest;
  NetConsole(ctx, "GT Done %u\n", TestNumberOf(m));
  if (t.destination && t.sent < t.targetCount) SendNext(ctx);
  return 0;
}

int NetGuaranteeTestFailed(NetContext* ctx, NetReceivedMessage* m) {
  NetConsole(ctx, "GT Failed %u\n", TestNumberOf(m));
  return 0;
}
