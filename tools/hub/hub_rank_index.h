#pragma once
// The order of one leaderboard kept in memory as an order-statistics tree, so a user's rank and
// the user at a rank cost O(log n) whatever the board's size: a higher score first, of equal
// scores the one uploaded first (the lower sequence number), then the lower user id.
//
// Threads: the daemon's thread only.

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cstdint>
#include <functional>
#include <tuple>
#include <unordered_map>

namespace XK {

class HubRankIndex {
public:
  // Enters the user's entry, or moves it when the user has one.
  void Put(uint64_t user, int64_t score, int64_t seq);
  // 1 for the first; 0 when the user has no entry.
  int32_t RankOf(uint64_t user) const;
  // The user at a rank from 1 to Size(); 0 outside.
  uint64_t UserAt(int32_t rank) const;
  int32_t Size() const { return int32_t(m_order.size()); }

private:
  using Key = std::tuple<int64_t, int64_t, uint64_t>;  // minus the score, sequence, user
  __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                   __gnu_pbds::tree_order_statistics_node_update>
      m_order;
  std::unordered_map<uint64_t, Key> m_keys;
};

} // namespace XK
