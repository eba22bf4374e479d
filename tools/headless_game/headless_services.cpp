#include "tools/headless_game/headless_services.h"

#include "engine/foundation/random/random.h"

void CHeadlessApplication::RestoreRandomSeed() {
  if (m_networkGame) xk_Random_SetSeed(m_sharedSeed);
}

void CHeadlessApplication::SaveRandomSeed() {
  if (m_networkGame) m_sharedSeed = static_cast<uint32_t>(xk_Random_GetSeed());
}

int CLoopbackNetworkGame::SendDecision(const std::vector<uint8_t>& message) {
  m_network.Send(m_member, message);
  return 0;
}

int CLoopbackNetworkGame::GetHostMemberId() const { return CLoopbackNetwork::kHostMember; }

void CLoopbackNetwork::Send(int from, const std::vector<uint8_t>& message) {
  if (from != kHostMember) {
    m_queue.push_back({from, kHostMember, message});
    return;
  }
  for (int member : m_members)
    if (member != kHostMember) m_queue.push_back({from, member, message});
}

bool CLoopbackNetwork::Receive(int member, CMessage& out) {
  for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
    if (it->to != member) continue;
    out = std::move(*it);
    m_queue.erase(it);
    return true;
  }
  return false;
}
