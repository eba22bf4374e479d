/*
 * Gives one user its end of the peer packet traffic in a shared world. A send hands the bytes to
 * the world, which delivers them to the receiver; checking and reading look only in this user's
 * inbox. Accepting a sender moves its held packets there, while closing discards both queues'
 * packets from it. The user is looked up afresh outside sends, so those calls return false once it
 * has left the world.
 */
#include <algorithm>
#include <cstring>

#include "platform/online/sim/sim_services.h"

namespace XK {
namespace {

// One inbox serves all channels, so this finds the packet delivered first on the wanted one: with
// channels 1, 0, 1 queued, asking for 0 gives the second.
std::deque<SimOnlineWorld::Packet>::iterator NextOn(std::deque<SimOnlineWorld::Packet>& inbox, int channel) {
  return std::find_if(inbox.begin(), inbox.end(), [channel](const SimOnlineWorld::Packet& p) { return p.channel == channel; });
}

} // namespace

// True means the arguments passed the checks, not that the packet arrives: one lost on the way
// also returns true. The send type is ignored.
bool SimNetworking::SendP2PPacket(uint64_t remote, const void* data, uint32_t size, OnlineP2PSend, int channel) {
  if (!data || size == 0 || size > kOnlineMaxPacket || !xk_Online_IsValidId(remote)) return false;
  m_world.SendPacket(m_self, remote, channel, data, size);
  return true;
}

bool SimNetworking::IsP2PPacketAvailable(uint32_t* size, int channel) {
  SimOnlineWorld::User* user = m_world.FindUser(m_self);
  if (!user) return false;
  auto it = NextOn(user->inbox, channel);
  if (it == user->inbox.end()) return false;
  if (size) *size = static_cast<uint32_t>(it->bytes.size());
  return true;
}

bool SimNetworking::ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t* size, uint64_t* remote, int channel) {
  SimOnlineWorld::User* user = m_world.FindUser(m_self);
  if (!user) return false;
  auto it = NextOn(user->inbox, channel);
  if (it == user->inbox.end()) return false;
  // A short buffer gets the front of the packet and the rest goes with the erase: capacity 4 and a
  // 10-byte packet give size 4.
  const uint32_t copied = std::min(capacity, static_cast<uint32_t>(it->bytes.size()));
  if (copied > 0) std::memcpy(buffer, it->bytes.data(), copied);
  if (size) *size = copied;
  if (remote) *remote = it->from;
  user->inbox.erase(it);
  return true;
}

bool SimNetworking::AcceptP2PSessionWithUser(uint64_t remote) {
  SimOnlineWorld::User* user = m_world.FindUser(m_self);
  if (!user) return false;
  user->accepted.insert(remote);
  user->requested.erase(remote);
  // Held packets become readable in the order they arrived.
  for (auto it = user->held.begin(); it != user->held.end();) {
    if (it->from == remote) {
      user->inbox.push_back(std::move(*it));
      it = user->held.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

bool SimNetworking::CloseP2PSessionWithUser(uint64_t remote) {
  SimOnlineWorld::User* user = m_world.FindUser(m_self);
  if (!user) return false;
  user->accepted.erase(remote);
  // With the request forgotten too, the next packet from this user is held and posts a new session
  // request.
  user->requested.erase(remote);
  auto from = [remote](const SimOnlineWorld::Packet& p) { return p.from == remote; };
  user->inbox.erase(std::remove_if(user->inbox.begin(), user->inbox.end(), from), user->inbox.end());
  user->held.erase(std::remove_if(user->held.begin(), user->held.end(), from), user->held.end());
  return true;
}

} // namespace XK
