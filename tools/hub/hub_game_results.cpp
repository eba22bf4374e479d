/*
 * Remembers who was in each lobby and uses that to judge rating reports. Settle only looks games
 * up, so a report never creates one: NoteMember must have named the player first.
 */
#include "tools/hub/hub_game_results.h"

#include <algorithm>

namespace XK {

HubGameResults::Game& HubGameResults::Of(uint64_t lobby)
{
  const auto found = m_games.find(lobby);
  if (found != m_games.end())
    return found->second;
  // The lobby noted first goes first, with its players and reports; noting another member does not
  // renew its place.
  if (m_order.size() >= kHubResultGames) {
    m_games.erase(m_order.front());
    m_order.pop_front();
  }
  m_order.push_back(lobby);
  return m_games[lobby];
}

void HubGameResults::NoteMember(uint64_t lobby, uint64_t user)
{
  Of(lobby).players.insert(user);
}

HubGameResults::Verdict HubGameResults::Settle(uint64_t board, uint64_t user, const RankedResult& result, int32_t* score)
{
  const auto found = m_games.find(result.game);
  if (found == m_games.end() || found->second.players.count(user) == 0)
    return Verdict::NotPlayer;
  std::vector<Report>& reports = found->second.reports[board];
  if (std::any_of(reports.begin(), reports.end(), [&](const Report& r) { return r.user == user; }))
    return Verdict::Refuse;
  if (result.opponents == 1 && reports.size() >= 2)
    return Verdict::Refuse;
  // With a first report of +20, a second player who had 1500 before the game gets 1480, whatever
  // score it reported.
  if (result.opponents == 1 && reports.size() == 1)
    *score = result.before - reports.front().change;
  else if (result.outcome == RankedOutcome::Won &&
           std::any_of(reports.begin(), reports.end(), [](const Report& r) { return r.outcome == RankedOutcome::Won; }))
    return Verdict::Refuse;
  reports.push_back({user, *score - result.before, result.outcome});
  return Verdict::Store;
}

} // namespace XK
