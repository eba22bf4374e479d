#pragma once
// An in-process network for tests: several contexts (machines) in one process exchange datagrams
// through a simulated link with seeded loss, duplication, reordering and delay, on the clock the
// test drives. Each machine gets a provider record whose operations follow the same send and
// receive rules as the LAN provider; its address is 10.0.0.<n>:50000 (never a real socket).
//
// Threads: the thread that drives the machines; the link holds no lock.

#include "engine/net/net_context.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace XK {

struct NetSimSettings {
  uint32_t seed;
  int lossPercent;       // datagrams lost on the way
  int duplicatePercent;  // datagrams delivered twice
  int reorderPercent;    // datagrams overtaken by later ones
  uint32_t delayMs;      // every datagram arrives this late
  uint32_t jitterMs;     // plus a random 0..jitter
};

class NetSimLink {
 public:
  NetSimLink(const NetSimSettings& settings, INetClock* clock);
  ~NetSimLink();
  NetSimLink(const NetSimLink&) = delete;
  NetSimLink& operator=(const NetSimLink&) = delete;

  // Fills provider (kind 0) with the simulated provider's operations for ctx and attaches the
  // machine to the link; add the record to ctx with xk_DD_AddProvider. The record must outlive
  // the machine's connection.
  void Attach(NetContext* ctx, NetProvider* provider);
  // The address of an attached machine.
  NetAddress AddressOf(const NetContext* ctx) const;
  // Datagrams the link has handed to ctx's receive so far.
  uint32_t DatagramsDelivered(const NetContext* ctx) const;
  // Datagrams still on the way to ctx.
  size_t InFlight(const NetContext* ctx) const;
  // Loses every datagram still on the way to ctx (a sender that dies before it resends); how many.
  size_t DropInFlight(const NetContext* ctx);
  // An eavesdropper on the link: sees every datagram a machine sends, to one address or to all
  // (the broadcast address), as sent.
  using Tap = std::function<void(const NetAddress& from, const NetAddress& to, const std::vector<uint8_t>& bytes)>;
  void SetTap(Tap tap) { tap_ = std::move(tap); }
  // Puts a datagram on the way to ctx as if `from` had sent it (a stranger on the link).
  void Inject(const NetContext* to, const NetAddress& from, const std::vector<uint8_t>& bytes);

  struct Machine;

 private:
  friend struct NetSimAccess;
  NetSimSettings settings_;
  INetClock* clock_;
  std::mt19937 random_;
  std::vector<std::unique_ptr<Machine>> machines_;
  Tap tap_;
};

}  // namespace XK
