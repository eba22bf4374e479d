/*
 * Imitates a poor network for outgoing datagrams: Submit drops, doubles or delays them at random
 * by the settings, and Flush sends the delayed ones once due. The caller must keep calling Flush,
 * and NextDue tells it when, or -1 if nothing is held.
 */
#include "tools/hub/hub_link.h"

namespace XK {

HubLink::HubLink(const HubLinkSettings& settings) : m_settings(settings), m_state(settings.seed) {}

bool HubLink::Active() const {
  return m_settings.loss > 0.0 || m_settings.duplicate > 0.0 || m_settings.delaySeconds > 0.0;
}

// splitmix64: the same seed gives the same drops on every machine.
double HubLink::Uniform() {
  uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits give a value from 0 to just below 1, so a loss of 0 drops nothing and 1 drops
  // everything.
  return double(z >> 11) * 0x1.0p-53;
}

void HubLink::Submit(const SocketEndpoint& to, const uint8_t* data, size_t size, double now, const SendFunction& send) {
  if (Uniform() < m_settings.loss) return;
  const int copies = Uniform() < m_settings.duplicate ? 2 : 1;
  for (int i = 0; i < copies; ++i) {
    if (m_settings.delaySeconds <= 0.0) send(to, data, size);
    else m_held.push_back({now + m_settings.delaySeconds, to, std::vector<uint8_t>(data, data + size)});
  }
}

void HubLink::Flush(double now, const SendFunction& send) {
  // Every datagram waits equally long, so while `now` does not run backwards the front is due
  // first.
  while (!m_held.empty() && m_held.front().due <= now) {
    send(m_held.front().to, m_held.front().bytes.data(), m_held.front().bytes.size());
    m_held.pop_front();
  }
}

double HubLink::NextDue() const { return m_held.empty() ? -1.0 : m_held.front().due; }

} // namespace XK
