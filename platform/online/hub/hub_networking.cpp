// The hub backend's peer-to-peer packets: sent through the hub's relay, which stamps the
// sender; packets of users not yet accepted wait until the game accepts them.
#include "platform/online/hub/hub_online.h"

#include <algorithm>
#include <cstring>

namespace XK {
namespace {

// A bound on what waits unread, per channel and per unaccepted user: a peer that floods is cut
// off rather than growing the queue without end.
constexpr size_t kHubMaxWaitingPackets = 4096;

bool IsHubPeer(uint64_t id) { return xk_Online_IsValidId(id) && !OnlineIsLobbyId(id); }

} // namespace

bool HubOnline::SendP2PPacket(uint64_t remote, const void* data, uint32_t size, OnlineP2PSend, int channel) {
  if (!data || size == 0 || size > kOnlineMaxPacket || !IsHubPeer(remote) || channel < 0 || channel > 255) return false;
  if (!m_client.SendPeer(remote, data, size, uint8_t(channel))) return false;
  m_peers.insert(remote);
  return true;
}

void HubOnline::Deliver(Packet&& packet) {
  if (m_peers.count(packet.from)) {
    std::deque<Packet>& queue = m_channels[packet.channel];
    if (queue.size() < kHubMaxWaitingPackets) queue.push_back(std::move(packet));
    return;
  }
  std::deque<Packet>& held = m_held[packet.from];
  if (held.empty()) {
    OnlineEvent event;
    event.kind = OnlineEventKind::P2PSessionRequest;
    event.userId = packet.from;
    m_callbacks.Post(event);
  }
  if (held.size() < kHubMaxWaitingPackets) held.push_back(std::move(packet));
}

bool HubOnline::IsP2PPacketAvailable(uint32_t* size, int channel) {
  Poll();
  if (channel < 0 || channel > 255) return false;
  const auto it = m_channels.find(uint8_t(channel));
  if (it == m_channels.end() || it->second.empty()) return false;
  if (size) *size = uint32_t(it->second.front().bytes.size());
  return true;
}

bool HubOnline::ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t* size, uint64_t* remote, int channel) {
  Poll();
  if (channel < 0 || channel > 255) return false;
  const auto it = m_channels.find(uint8_t(channel));
  if (it == m_channels.end() || it->second.empty()) return false;
  const Packet& packet = it->second.front();
  const uint32_t copied = std::min(capacity, uint32_t(packet.bytes.size()));
  if (buffer && copied) std::memcpy(buffer, packet.bytes.data(), copied);
  if (size) *size = copied;
  if (remote) *remote = packet.from;
  it->second.pop_front();
  return true;
}

bool HubOnline::AcceptP2PSessionWithUser(uint64_t remote) {
  if (!IsHubPeer(remote)) return false;
  m_peers.insert(remote);
  const auto held = m_held.find(remote);
  if (held == m_held.end()) return true;
  std::deque<Packet> released = std::move(held->second);
  m_held.erase(held);
  for (Packet& packet : released) Deliver(std::move(packet));
  return true;
}

bool HubOnline::CloseP2PSessionWithUser(uint64_t remote) {
  const bool known = m_peers.erase(remote) > 0 || m_held.erase(remote) > 0;
  return known;
}

} // namespace XK
