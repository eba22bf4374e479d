#pragma once
// What the guaranteed-delivery tests observe of a machine: received, delivered and failed
// sequence numbers of a guaranteed test class whose payload is a u32 at offset 4.

#include "engine/net/tests/net_test_support.h"

#include <cstdint>
#include <vector>

namespace XK::nettest {

struct Traffic {
  std::vector<uint32_t> received, delivered, failed;
  std::vector<uint32_t> failedAt;  // engine ms of each failed handler call
  INetClock* clock = nullptr;
};

inline uint32_t SequenceOf(const NetReceivedMessage* m) { return NetRead32(m->message + 4); }

inline int TrafficReceived(NetContext* ctx, NetReceivedMessage* m) {
  static_cast<Traffic*>(ctx->user)->received.push_back(SequenceOf(m));
  return 0;
}
inline int TrafficDelivered(NetContext* ctx, NetReceivedMessage* m) {
  static_cast<Traffic*>(ctx->user)->delivered.push_back(SequenceOf(m));
  return 0;
}
inline int TrafficFailed(NetContext* ctx, NetReceivedMessage* m) {
  auto* t = static_cast<Traffic*>(ctx->user);
  t->failed.push_back(SequenceOf(m));
  if (t->clock) t->failedAt.push_back(t->clock->EngineMs());
  return 0;
}

// Registers a guaranteed test class of 8 bytes (ordered when asked) with the traffic handlers.
inline uint16_t RegisterTrafficClass(NetContext* ctx, bool ordered) {
  NetMessageClass c{};
  c.flags = static_cast<uint16_t>(NET_CLASS_GUARANTEED | (ordered ? NET_CLASS_ORDERED : 0));
  c.length = 8;
  c.receive = TrafficReceived;
  c.delivered = TrafficDelivered;
  c.failed = TrafficFailed;
  c.name = ordered ? "ordered" : "guaranteed";
  xk_DD_RegisterMessageClass(ctx, &c);
  return c.id;
}

// Queues one message of cls carrying `sequence`; the error code.
inline int SendSequence(NetContext* ctx, uint16_t cls, uint8_t destination, NetMember* member, uint32_t sequence) {
  NetMessage m{};
  m.classWord = cls;
  m.destination = destination;
  m.member = member;
  int e = xk_DD_SendMessage(ctx, &m);
  if (e == 0) NetWrite32(m.message + 4, sequence);
  return e;
}

}  // namespace XK::nettest
