/*
 * Keeps each user's key in a hash map and an ordered tree, which Put changes together.
 */
#include "tools/hub/hub_rank_index.h"

namespace XK {

void HubRankIndex::Put(uint64_t user, int64_t score, int64_t seq) {
  const Key key{-score, seq, user};
  auto [it, added] = m_keys.try_emplace(user, key);
  if (!added) {
    // The old key is needed to find the tree node, so it goes before being overwritten.
    m_order.erase(it->second);
    it->second = key;
  }
  m_order.insert(key);
}

int32_t HubRankIndex::RankOf(uint64_t user) const {
  const auto it = m_keys.find(user);
  return it == m_keys.end() ? 0 : int32_t(m_order.order_of_key(it->second)) + 1;
}

uint64_t HubRankIndex::UserAt(int32_t rank) const {
  if (rank < 1 || rank > Size()) return 0;
  return std::get<2>(*m_order.find_by_order(size_t(rank - 1)));
}

} // namespace XK
