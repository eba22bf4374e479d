/*
 * Carries datagrams between several contexts in one process, with faults drawn from one seeded
 * generator. Attach gives a context a Machine and a table of provider operations; a send stamps
 * the bundle and copies it into the inboxes of the receivers, and a receive takes the first
 * datagram that is due on the shared clock. Time passes only as that clock does, so the test must
 * advance it for delayed datagrams to arrive. The same seed and the same order of calls give the
 * same faults.
 */
#include "engine/net/tests/sim_link.h"

#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"
#include "engine/net/provider.h"

#include <cstdio>
#include <cstring>

namespace XK {

// One attached context and its incoming datagrams. The link owns it through a unique_ptr, so its
// address stays fixed while machines_ grows, and provider->state can point at it.
struct NetSimLink::Machine {
  NetSimLink* link;
  NetContext* ctx;
  NetAddress address;
  struct Datagram {
    std::vector<uint8_t> bytes;
    NetAddress from;
    uint32_t deliverAt;
  };
  std::deque<Datagram> inbox;
  std::vector<uint8_t> current;  // the datagram handed out last, valid until the next receive
  uint32_t delivered;
};

struct NetSimAccess {
  // Valid only while the active provider of ctx is the record filled by Attach, because state is
  // cast without a check.
  static NetSimLink::Machine* Of(NetContext* ctx) { return static_cast<NetSimLink::Machine*>(ctx->provider->state); }

  static bool Roll(NetSimLink* link, int percent) {
    // Zero percent answers without drawing a number, so a fault that is switched off does not
    // shift the random sequence of the others. With 20, the draws 0 to 19 count as hits.
    return percent > 0 && static_cast<int>(link->random_() % 100) < percent;
  }

  static void Deliver(NetSimLink* link, NetSimLink::Machine* from, NetSimLink::Machine* to, const NetBundle* b) {
    // Loss is decided once for the datagram, before duplication, so both copies vanish together.
    // Copies that survive get their own jitter and place in the inbox.
    if (Roll(link, link->settings_.lossPercent)) return;
    int copies = Roll(link, link->settings_.duplicatePercent) ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      NetSimLink::Machine::Datagram d;
      d.bytes.assign(b->data, b->data + b->usedBytes);
      d.from = from->address;
      // The + 1 makes the upper bound reachable: a jitter of 5 gives 0 to 5 ms.
      uint32_t jitter = link->settings_.jitterMs ? link->random_() % (link->settings_.jitterMs + 1) : 0;
      d.deliverAt = link->clock_->EngineMs() + link->settings_.delayMs + jitter;
      if (!to->inbox.empty() && Roll(link, link->settings_.reorderPercent)) {
        // The index is below the current size, so the new datagram lands ahead of at least one
        // older one. TransportReceive scans from the front, so it overtakes that one if both are
        // due.
        size_t at = link->random_() % to->inbox.size();
        to->inbox.insert(to->inbox.begin() + static_cast<std::ptrdiff_t>(at), std::move(d));
      } else {
        to->inbox.push_back(std::move(d));
      }
    }
  }

  static int TransportSend(NetContext* ctx, NetBundle* b) {
    NetSimLink::Machine* self = Of(ctx);
    NetSimLink* link = self->link;
    for (NetAddressEntry* e = b->addressList; e; e = e->next) {
      if (e->address.kind == NET_ADDRESS_BROADCAST) {
        // Stamping writes into the bundle's bytes for this address, so it must come before the tap
        // and the receivers copy them.
        NetStampDatagramNumber(ctx, b, e->address);
        if (link->tap_) link->tap_(self->address, e->address, std::vector<uint8_t>(b->data, b->data + b->usedBytes));
        for (auto& m : link->machines_)
          if (m.get() != self) Deliver(link, self, m.get(), b);
        continue;
      }
      // Addresses earlier in the list have already been served when this error ends the send.
      if (e->address.kind != NET_ADDRESS_TRANSPORT) return xk_SetLastError(ERR_NAL_ADDRESS);
      NetStampDatagramNumber(ctx, b, e->address);
      if (link->tap_) link->tap_(self->address, e->address, std::vector<uint8_t>(b->data, b->data + b->usedBytes));
      // An address that matches no machine is simply lost and the send still succeeds, as with
      // UDP. Unlike the broadcast above, a machine may send to itself here.
      for (auto& m : link->machines_)
        if (xk_Net_AddressEqual(m->address, e->address)) Deliver(link, self, m.get(), b);
    }
    return 0;
  }

  static int TransportReceive(NetContext* ctx, NetPacket* p) {
    NetSimLink::Machine* self = Of(ctx);
    uint32_t now = self->link->clock_->EngineMs();
    for (auto it = self->inbox.begin(); it != self->inbox.end(); ++it) {
      // The signed difference keeps the comparison right when the 32-bit clock wraps: now = 5 and
      // deliverAt = 0xFFFFFFFE give 7, which is due, while the reverse gives -7. A datagram not
      // yet due is skipped, so a later one with less jitter can pass it.
      if (static_cast<int32_t>(now - it->deliverAt) < 0) continue;
      // The bytes move into the machine before the entry is erased, because p->data will point at
      // them after this call returns.
      self->current = std::move(it->bytes);
      p->source = it->from;
      self->inbox.erase(it);
      // Counted before the checks below, so DatagramsDelivered includes datagrams that are then
      // dropped.
      ++self->delivered;
      // The provider's transport drops datagrams of another game and oversized ones, as the LAN
      // transport's receive paths do.
      if (self->current.size() > NET_MAX_DATAGRAM || self->current.size() < NET_DATAGRAM_HEADER ||
          NetRead32(self->current.data() + NET_OFFSET_GAME_ID) != ctx->gameId.load())
        return 0;
      p->data = self->current.data();
      p->size = static_cast<uint32_t>(self->current.size());
      p->receivedClock = now;
      p->receivedTime = self->link->clock_->RealMs();
      return 0;
    }
    return 0;
  }

  static int EnumConnections(NetContext* ctx, NetConnection** out, uint32_t) {
    auto* c = static_cast<NetConnection*>(NetAlloc(ctx, sizeof(NetConnection)));
    if (!c) return ERR_OUT_OF_MEMORY;
    std::snprintf(c->name, sizeof c->name, "Simulated link");
    c->kind = NET_CONNECTION_LAN;
    c->transport = NET_TRANSPORT_UDP;
    c->address = Of(ctx)->address;
    c->provider = ctx->provider;
    *out = c;
    return 0;
  }

  static int StartConnection(NetContext* ctx, NetConnection*) {
    NetTransport& t = ctx->transport;
    t.localAddress = Of(ctx)->address;
    std::memset(t.localIdentity, 0, sizeof t.localIdentity);
    xk_Net_WriteAddress(t.localIdentity, t.localAddress);
    return 0;
  }

  static int StopConnection(NetContext* ctx) {
    xk_Nal_ClearLoopbackQueue(ctx);
    // Datagrams still on the way are lost, so a connection started again begins with an empty
    // inbox.
    Of(ctx)->inbox.clear();
    return 0;
  }

  static int FreeConnections(NetContext* ctx, NetConnection* list) {
    while (list) {
      NetConnection* next = list->next;
      NetFree(ctx, list);
      list = next;
    }
    return 0;
  }

  static int Send(NetContext* ctx, NetBundle* b) { return xk_Nal_SendBundle(ctx, b, TransportSend); }
  static int Receive(NetContext* ctx, NetPacket* p) { return xk_Nal_ReceivePacket(ctx, p, TransportReceive); }
  static int Query(NetContext*, NetQuery* q) {
    q->result = 0;
    return q->code == 14 ? 0 : xk_SetLastError(ERR_UNSUPPORTED);
  }
  static int AddressToText(NetContext*, char* text, size_t capacity, const NetAddress& a) {
    return xk_Net_AddressToText(text, capacity, a);
  }
};

NetSimLink::NetSimLink(const NetSimSettings& settings, INetClock* clock)
    : settings_(settings), clock_(clock), random_(settings.seed) {}

// Defined here because destroying the unique_ptrs needs the complete Machine, which the header
// only declares.
NetSimLink::~NetSimLink() = default;

void NetSimLink::Attach(NetContext* ctx, NetProvider* provider) {
  auto m = std::make_unique<Machine>();
  m->link = this;
  m->ctx = ctx;
  const uint8_t ip[4] = {10, 0, 0, static_cast<uint8_t>(machines_.size() + 1)};
  m->address = xk_Net_InetAddress(ip, 50000);
  *provider = NetProvider{};
  provider->state = m.get();
  NetProviderOps& o = provider->ops;
  o.enumConnections = NetSimAccess::EnumConnections;
  o.startConnection = NetSimAccess::StartConnection;
  o.stopConnection = NetSimAccess::StopConnection;
  o.freeConnections = NetSimAccess::FreeConnections;
  o.sendBundle = NetSimAccess::Send;
  o.receive = NetSimAccess::Receive;
  o.query = NetSimAccess::Query;
  o.setOption = xk_Nal_SetOption;
  o.compareAddresses = xk_Nal_CompareAddresses;
  o.addressToText = NetSimAccess::AddressToText;
  machines_.push_back(std::move(m));
}

NetAddress NetSimLink::AddressOf(const NetContext* ctx) const {
  for (auto& m : machines_)
    if (m->ctx == ctx) return m->address;
  return NetAddress{};
}

uint32_t NetSimLink::DatagramsDelivered(const NetContext* ctx) const {
  for (auto& m : machines_)
    if (m->ctx == ctx) return m->delivered;
  return 0;
}

size_t NetSimLink::InFlight(const NetContext* ctx) const {
  for (auto& m : machines_)
    if (m->ctx == ctx) return m->inbox.size();
  return 0;
}

size_t NetSimLink::DropInFlight(const NetContext* ctx) {
  for (auto& m : machines_) {
    if (m->ctx != ctx) continue;
    const size_t dropped = m->inbox.size();
    m->inbox.clear();
    return dropped;
  }
  return 0;
}

void NetSimLink::Inject(const NetContext* to, const NetAddress& from, const std::vector<uint8_t>& bytes) {
  // Goes straight to the end of the inbox and is due at once: no loss, delay or duplication, no
  // datagram number stamped, and the tap does not see it.
  for (auto& m : machines_)
    if (m->ctx == to) m->inbox.push_back({bytes, from, clock_->EngineMs()});
}

}  // namespace XK
