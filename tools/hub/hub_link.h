#pragma once
// The test link the hub can put relayed peer packets through: seeded loss, duplication and a
// fixed delay, so loss and reordering can be measured against a known rate. Off by default;
// answers and pushes never go through it.
//
// Threads: the daemon's thread only.

#include "platform/sockets/sockets.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace XK {

struct HubLinkSettings {
  double loss = 0.0;       // 0 to 1: chance a packet is dropped
  double duplicate = 0.0;  // 0 to 1: chance a packet that passes is sent twice
  double delaySeconds = 0.0;
  uint64_t seed = 1;
};

class HubLink {
public:
  using SendFunction = std::function<void(const SocketEndpoint&, const uint8_t*, size_t)>;

  explicit HubLink(const HubLinkSettings& settings);

  bool Active() const;
  // Drops, sends or holds back one packet.
  void Submit(const SocketEndpoint& to, const uint8_t* data, size_t size, double now, const SendFunction& send);
  // Sends the held packets whose time has come.
  void Flush(double now, const SendFunction& send);
  // When the next held packet is due; a negative number when none is held.
  double NextDue() const;

private:
  struct Held {
    double due;
    SocketEndpoint to;
    std::vector<uint8_t> bytes;
  };
  double Uniform();

  HubLinkSettings m_settings;
  uint64_t m_state;
  std::deque<Held> m_held;  // in due order: every packet waits the same delay
};

} // namespace XK
