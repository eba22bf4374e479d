// The hub backend's peer-to-peer packets: sent through the hub's relay, which stamps the
// sender; packets of users not yet accepted wait until the game accepts them.
#include "platform/online/hub/hub_online.h"

#include <algorithm>
#include <cstring>

namespace XK {
namespace {

// What waits unread is bounded, so no peer (nor a hub that makes peers up) can make this program
// keep more than these: readable packets of one user and of all users, the users whose packets
// wait for acceptance and how many of each, and the users sent to or accepted.
constexpr size_t kHubPacketsPerPeer = 1024;
constexpr size_t kHubPacketsWaiting = 4096;
constexpr size_t kHubHeldUsers = 16;
constexpr size_t kHubHeldPerUser = 64;
constexpr size_t kHubMaxPeers = 1024;

bool IsHubPeer(uint64_t id) { return xk_Online_IsValidId(id) && !OnlineIsLobbyId(id); }

} // namespace

bool HubOnline::SendP2PPacket(uint64_t remote, const void* data, uint32_t size, OnlineP2PSend, int channel) {
  if (!data || size == 0 || size > kOnlineMaxPacket || !IsHubPeer(remote) || channel < 0 || channel > 255) return false;
  if (!m_client.SendPeer(remote, data, size, uint8_t(channel))) return false;
  if (!m_peers.count(remote) && m_peers.size() >= kHubMaxPeers) ForgetGonePeers();
  if (m_peers.size() < kHubMaxPeers) m_peers.insert(remote);
  return true;
}

void HubOnline::Deliver(Packet&& packet) {
  // Nobody reads a channel the program never looked at.
  if (!m_readChannels.test(packet.channel)) return;
  if (m_peers.count(packet.from)) {
    size_t& queued = m_waitingFrom[packet.from];
    if (queued < kHubPacketsPerPeer && m_waiting < kHubPacketsWaiting) {
      ++queued;
      ++m_waiting;
      m_channels[packet.channel].push_back(std::move(packet));
    } else if (queued == 0) {
      m_waitingFrom.erase(packet.from);
    }
    return;
  }
  auto held = m_held.find(packet.from);
  if (held == m_held.end()) {
    if (m_held.size() >= kHubHeldUsers) return;
    held = m_held.emplace(packet.from, std::deque<Packet>()).first;
    OnlineEvent event;
    event.kind = OnlineEventKind::P2PSessionRequest;
    event.userId = packet.from;
    m_callbacks.Post(event);
  }
  if (held->second.size() < kHubHeldPerUser) held->second.push_back(std::move(packet));
}

std::deque<HubOnline::Packet>* HubOnline::ReadableQueue(int channel) {
  Poll();
  if (channel < 0 || channel > 255) return nullptr;
  m_readChannels.set(size_t(channel));
  const auto it = m_channels.find(uint8_t(channel));
  return it == m_channels.end() || it->second.empty() ? nullptr : &it->second;
}

bool HubOnline::IsP2PPacketAvailable(uint32_t* size, int channel) {
  const std::deque<Packet>* queue = ReadableQueue(channel);
  if (!queue) return false;
  if (size) *size = uint32_t(queue->front().bytes.size());
  return true;
}

bool HubOnline::ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t* size, uint64_t* remote, int channel) {
  std::deque<Packet>* queue = ReadableQueue(channel);
  if (!queue) return false;
  const Packet& packet = queue->front();
  const uint32_t copied = std::min(capacity, uint32_t(packet.bytes.size()));
  if (buffer && copied) std::memcpy(buffer, packet.bytes.data(), copied);
  if (size) *size = copied;
  if (remote) *remote = packet.from;
  Forget(packet.from, 1);
  queue->pop_front();
  return true;
}

void HubOnline::Forget(uint64_t from, size_t packets) {
  const auto it = m_waitingFrom.find(from);
  if (it == m_waitingFrom.end()) return;
  const size_t gone = std::min(packets, it->second);
  m_waiting -= gone;
  it->second -= gone;
  if (it->second == 0) m_waitingFrom.erase(it);
}

bool HubOnline::AcceptP2PSessionWithUser(uint64_t remote) {
  if (!IsHubPeer(remote)) return false;
  if (!m_peers.count(remote) && m_peers.size() >= kHubMaxPeers) ForgetGonePeers();
  if (!m_peers.count(remote) && m_peers.size() >= kHubMaxPeers) return false;
  m_peers.insert(remote);
  const auto held = m_held.find(remote);
  if (held == m_held.end()) return true;
  std::deque<Packet> released = std::move(held->second);
  m_held.erase(held);
  for (Packet& packet : released) Deliver(std::move(packet));
  return true;
}

void HubOnline::ForgetGonePeers() {
  // Packets already readable stay (a departing member's last words); new ones wait for acceptance.
  std::erase_if(m_peers, [this](uint64_t peer) {
    return std::find(m_current.members.begin(), m_current.members.end(), peer) == m_current.members.end();
  });
}

bool HubOnline::CloseP2PSessionWithUser(uint64_t remote) {
  const bool known = m_peers.erase(remote) + m_held.erase(remote) > 0;
  for (auto& [channel, queue] : m_channels) {
    const size_t before = queue.size();
    std::erase_if(queue, [remote](const Packet& p) { return p.from == remote; });
    Forget(remote, before - queue.size());
  }
  return known;
}

} // namespace XK
