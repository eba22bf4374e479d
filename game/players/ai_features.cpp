/*
 * Measures a board for one player index by walking its countries and links and turning the counts
 * into scores. Several measures rest on two shared ones: effective troops, which add an airfield
 * bonus, and the continent value, which weighs bonus and cities against ways out. Nothing is
 * cached between calls, so each result follows the board as it stands, including a change a search
 * is just trying. Measures of what stands against the player, such as the strongest opponent or
 * the threat to held continents, are negated so that less of it scores higher.
 */
#include "game/players/ai_features.h"

#include <algorithm>
#include <vector>

#include "game/rules/board.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

namespace {

float Share(int part, int whole) { return whole > 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0.0f; }

template <typename Visit> void ForEachCountry(const CBoard& board, Visit visit) {
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries()) visit(country);
}

// Neighbours are visited once per open link, and the visitor has no way to end the walk early;
// callers that want the first match keep a flag instead.
template <typename Visit> void ForEachOpenNeighbour(const CBoard& board, const CCountry& country, Visit visit) {
  for (const CCountryRef& link : country.GetLinks()) {
    if (!country.IsLinkOpen(link)) continue;
    if (const CCountry* neighbour = board.FindCountry(link)) visit(*neighbour);
  }
}

bool HasForeignNeighbour(const CBoard& board, const CCountry& country, int player) {
  bool found = false;
  ForEachOpenNeighbour(board, country, [&](const CCountry& n) { found = found || n.GetOwner() != player; });
  return found;
}

}  // namespace

// Plain troop counts are used here, without the airfield bonus.
float CLocalAIPlayer_Features::TroopShare(int player) const {
  int own = 0, all = 0;
  ForEachCountry(m_board, [&](const CCountry& c) {
    all += c.GetTroops();
    if (c.GetOwner() == player) own += c.GetTroops();
  });
  return Share(own, all);
}

int CLocalAIPlayer_Features::CountContinentsHeld(int player) const {
  int held = 0;
  for (const CContinent& continent : m_board.GetContinents()) held += continent.IsHeldBy(player) ? 1 : 0;
  return held;
}

int CLocalAIPlayer_Features::CountContinentsHeldByOthers(int player) const {
  int held = 0;
  for (const CContinent& continent : m_board.GetContinents()) held += continent.IsHeldByOtherSinglePlayer(player) ? 1 : 0;
  return held;
}

// The factor stretches the range to 0 to 1.5: 10 of 30 countries give 0.5.
float CLocalAIPlayer_Features::CountryShare(int player) const {
  return Share(m_board.CountPlayerCountries(player), m_board.CountCountries()) * 1.5f;
}

float CLocalAIPlayer_Features::InteriorShare(int player) const {
  int own = 0, interior = 0;
  ForEachCountry(m_board, [&](const CCountry& c) {
    if (c.GetOwner() != player) return;
    ++own;
    if (!HasForeignNeighbour(m_board, c, player)) ++interior;
  });
  return Share(interior, own);
}

// Averages troop share and the already stretched country share, so an opponent with 0.4 of the
// troops and a third of the countries counts (0.4 + 0.5) / 2 = 0.45, returned as -0.45. Player
// indexes run from 0 to 5; one without countries adds 0.
float CLocalAIPlayer_Features::StrongestOpponent(int player) const {
  float strongest = 0.0f;
  for (int i = 0; i < 6; ++i)
    if (i != player) strongest = std::max(strongest, (TroopShare(i) + CountryShare(i)) / 2.0f);
  return -strongest;
}

// Three players on the board out of four in the game give -75, so each elimination raises the
// score. Without a game the result is 0.
float CLocalAIPlayer_Features::PlayersLeftShare() const {
  const int players = m_game ? static_cast<int>(m_game->GetPlayers().size()) : 0;
  return -Share(m_board.CountPlayersOnBoard(), players) * 100.0f;
}

float CLocalAIPlayer_Features::CityShare(int player) const {
  return Share(m_board.CountPlayerCities(player), m_board.CountCities());
}

float CLocalAIPlayer_Features::StrongCountryShare(int player) const {
  int own = 0, strong = 0;
  ForEachCountry(m_board, [&](const CCountry& c) {
    if (c.GetOwner() != player) return;
    ++own;
    // A lone troop counts as strong when an airfield raises it to 2.
    if (EffectiveTroops(c) > 1) ++strong;
  });
  return Share(strong, own);
}

// Each link is weighed on its own, so a country with two hostile links outside adds twice. With 2
// troops against 6 and a continent value of 0.5, a link adds 6 / 8 * 0.5 = 0.375.
template <typename HoldsContinent, typename CountsTarget>
float CLocalAIPlayer_Features::ContinentThreat(HoldsContinent holds, CountsTarget counts) const {
  float sum = 0.0f;
  for (const CContinent& continent : m_board.GetContinents()) {
    if (!holds(continent)) continue;
    const float value = ContinentValue(continent.GetIndex());
    for (const CCountry& q : continent.GetCountries()) {
      const float own = static_cast<float>(EffectiveTroops(q));
      ForEachOpenNeighbour(m_board, q, [&](const CCountry& s) {
        if (s.GetContinentIndex() == q.GetContinentIndex() || !counts(s)) return;
        const float enemy = static_cast<float>(EffectiveTroops(s));
        // Both sides can be empty, and the check keeps that from dividing by zero.
        if (own + enemy > 0.0f) sum += enemy / (own + enemy) * value;
      });
    }
  }
  return sum;
}

float CLocalAIPlayer_Features::OwnContinentThreat(int player) const {
  return -ContinentThreat([&](const CContinent& c) { return c.IsHeldBy(player); },
                          [&](const CCountry& s) { return s.GetOwner() != player; });
}

// The roles are reversed here: the holder's troops are the defending side of the sum, and the
// player's troops are the threat.
float CLocalAIPlayer_Features::EnemyContinentThreat(int player) const {
  return ContinentThreat([&](const CContinent& c) { return c.IsHeldByOtherSinglePlayer(player); },
                         [&](const CCountry& s) { return s.GetOwner() == player; });
}

float CLocalAIPlayer_Features::ContinentTroopShare(int continent, int player) const {
  // An index outside the board, such as -1, scores 0 instead of reading past the continents.
  if (continent < 0 || continent >= m_board.GetNumContinents()) return 0.0f;
  int own = 0, all = 0;
  for (const CCountry& c : m_board.GetContinent(continent).GetCountries()) {
    const int troops = EffectiveTroops(c);
    all += troops;
    if (c.GetOwner() == player) own += troops;
  }
  return Share(own, all);
}

// The mean of troop share and country share is scaled by the continent's value. Holding 3 of 4
// countries with the last one empty, at a value of 0.4, gives (1 + 0.75) / 2 * 0.4 = 0.35, plus 1
// because no other player is in the way.
float CLocalAIPlayer_Features::ContinentOwnership(int continent, int player) const {
  if (continent < 0 || continent >= m_board.GetNumContinents()) return 0.0f;
  const CContinent& c = m_board.GetContinent(continent);
  int empty = 0, own = 0;
  for (const CCountry& country : c.GetCountries()) {
    // A country without troops counts as empty whatever owner it records.
    if (country.GetTroops() == 0) ++empty;
    else if (country.GetOwner() == player) ++own;
  }
  const int n = c.GetNumCountries();
  float score = (ContinentTroopShare(continent, player) + Share(own, n)) / 2.0f * ContinentValue(continent);
  if (empty > 0 && own > 0 && empty + own == n) score += 1.0f;
  return score;
}

float CLocalAIPlayer_Features::BestAttackOdds(int player) const {
  float best = 0.0f;
  ForEachCountry(m_board, [&](const CCountry& c) {
    // The plain count decides whether a country can attack, as one troop must stay; the bonus only
    // enters the odds. This also keeps the divisor below above zero.
    if (c.GetOwner() != player || c.GetTroops() <= 1) return;
    const float own = static_cast<float>(EffectiveTroops(c));
    ForEachOpenNeighbour(m_board, c, [&](const CCountry& enemy) {
      if (enemy.GetOwner() == player) return;
      best = std::max(best, own / (own + static_cast<float>(EffectiveTroops(enemy))));
    });
  });
  return best;
}

// The bonus is a single troop however many airfields are near: 3 troops beside two own airfields
// count as 4. A neighbour's airfield helps only over an open link and under the same owner, and an
// empty country stays at 0.
int CLocalAIPlayer_Features::EffectiveTroops(const CCountry& country) const {
  const int troops = country.GetTroops();
  if (troops == 0) return 0;
  bool airfield = country.HasAirfield();
  ForEachOpenNeighbour(m_board, country, [&](const CCountry& n) {
    airfield = airfield || (n.HasAirfield() && n.GetOwner() == country.GetOwner());
  });
  return airfield ? troops + 1 : troops;
}

// Spreads the worth over exits and countries. A bonus of 5 with 3 cities makes 6; with 3 outside
// links and 4 countries that is 6 / 3 / 4 = 0.5. Links are counted, so one outside country reached
// from two places counts twice.
float CLocalAIPlayer_Features::ContinentValue(int continent) const {
  const CContinent& c = m_board.GetContinent(continent);
  int outsideLinks = 0;
  for (const CCountry& country : c.GetCountries())
    ForEachOpenNeighbour(m_board, country, [&](const CCountry& n) { outsideLinks += n.GetContinentIndex() != continent ? 1 : 0; });
  int cities = 0;
  for (const CCountry& country : c.GetCountries()) cities += country.IsCity() ? 1 : 0;
  // A continent no link leaves counts as having one way out.
  const float value = (static_cast<float>(c.GetBonus()) + static_cast<float>(cities) / 3.0f) / static_cast<float>(std::max(1, outsideLinks));
  return c.GetNumCountries() > 0 ? value / static_cast<float>(c.GetNumCountries()) : 0.0f;
}

// Searches breadth-first through the player's own countries, so the first foreign country met is
// the nearest: one step gives 1, two steps 0.5.
float CLocalAIPlayer_Features::EnemyCloseness(const CCountry& country, int player) const {
  // The evaluation asks this of every own country at every candidate: the search's tables are
  // kept per thread, so it allocates only when a board outgrows them.
  thread_local std::vector<int> offsets, distance;
  thread_local std::vector<const CCountry*> queue;
  offsets.clear();
  int total = 0;
  for (const CContinent& c : m_board.GetContinents()) {
    offsets.push_back(total);
    total += c.GetNumCountries();
  }
  // Flattens both indexes into one: after a first continent of 4 countries, country 2 of the
  // second has slot 6. This needs the indexes to match the order and sizes of the continents.
  auto slot = [&](const CCountry& c) { return offsets[static_cast<size_t>(c.GetContinentIndex())] + c.GetIndex(); };
  // A distance of -1 marks a country not reached yet.
  distance.assign(static_cast<size_t>(total), -1);
  queue.clear();
  queue.push_back(&country);
  distance[static_cast<size_t>(slot(country))] = 0;
  for (size_t head = 0; head < queue.size(); ++head) {
    const CCountry* from = queue[head];
    const int next = distance[static_cast<size_t>(slot(*from))] + 1;
    float found = 0.0f;
    ForEachOpenNeighbour(m_board, *from, [&](const CCountry& n) {
      int& d = distance[static_cast<size_t>(slot(n))];
      if (found > 0.0f || d >= 0) return;
      d = next;
      if (n.GetOwner() != player) found = 1.0f / static_cast<float>(next);
      else queue.push_back(&n);
    });
    if (found > 0.0f) return found;
  }
  return 0.0f;
}

// Averages closeness over troops: 6 troops at the border and 2 one step behind it give (6 * 1 + 2
// * 0.5) / 8 = 0.875.
float CLocalAIPlayer_Features::FrontlineTroopShare(int player) const {
  float weighted = 0.0f;
  int troops = 0;
  ForEachCountry(m_board, [&](const CCountry& c) {
    if (c.GetOwner() != player) return;
    const int effective = EffectiveTroops(c);
    troops += effective;
    weighted += static_cast<float>(effective) * EnemyCloseness(c, player);
  });
  return troops > 0 ? weighted / static_cast<float>(troops) : 0.0f;
}

int CLocalAIPlayer_Features::GetReinforcementsOf(int player) const {
  if (m_game == nullptr) return 0;
  const CInGamePlayer* p = m_game->GetPlayerByIndex(player);
  // The player comes from the game but the board is the one being measured, so trial changes
  // count.
  return p ? m_game->GetRules().GetReinforcements(*p, m_board) : 0;
}
