// The brain's searches: candidate changes tried on the board copy, scored by the evaluation
// and undone; the best candidate becomes the pending decision.

#include <cfloat>

#include "game/players/ai_brain.h"
#include "game/players/local_ai_player.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"

namespace {

// A closed link or one that leads to no country does not count, so a country can border another
// owner and still report false.
bool HasForeignNeighbour(const CBoard& board, const CCountry& country, int player) {
  for (const CCountryRef& link : country.GetLinks()) {
    if (!country.IsLinkOpen(link)) continue;
    const CCountry* n = board.FindCountry(link);
    if (n && n->GetOwner() != player) return true;
  }
  return false;
}

bool HoldsDam(const CCountry& country) { return country.HasFirstDam() || country.HasSecondDam(); }

// The board is taken non-const because visitors change the countries and keep pointers to them.
// Those pointers stay in the candidate lists, so a search must not add or remove countries.
template <typename Visit> void ForEachCountry(CBoard& board, Visit visit) {
  for (int c = 0; c < board.GetNumContinents(); ++c)
    for (CCountry& country : board.GetContinent(c).GetCountries()) visit(country);
}

}  // namespace

// Countries without troops take precedence: while one exists, only such countries are candidates.
// Otherwise the candidates are the player's own unfrozen countries with a foreign neighbour.
void CLocalAIPlayer_Brain::PlaceTroops(int count) {
  const int me = Me();
  m_board.UpdateHostileNeighbourCounts();
  ChooseTargetContinent(me);
  std::vector<CCountry*> candidates;
  ForEachCountry(m_board, [&](CCountry& c) {
    if (c.GetTroops() == 0) candidates.push_back(&c);
  });
  if (candidates.empty())
    ForEachCountry(m_board, [&](CCountry& c) {
      if (c.GetOwner() == me && !c.IsFrozen() && HasForeignNeighbour(m_board, c, me)) candidates.push_back(&c);
    });
  // Three sizes at most are tried for each country: with count 12 they are 1, 3 and 12. With count
  // 7 the quarter rounds down to 1, which is already listed, so only 1 and 7 remain.
  std::vector<int> amounts{1};
  if (count / 4 >= 2) amounts.push_back(count / 4);
  if (count >= 2) amounts.push_back(count);
  CCountry* best = nullptr;
  int bestAmount = 0;
  float bestScore = -FLT_MAX;
  for (CCountry* country : candidates) {
    for (int amount : amounts) {
      country->AddTroops(amount, me);
      const float score = Evaluate(m_turnState);
      country->RemoveTroops(amount);
      // The strict comparison lets the first of equal scores win; as amounts ascend, a tie within
      // a country goes to the smaller one.
      if (score > bestScore) {
        bestScore = score;
        best = country;
        bestAmount = amount;
      }
      // The trial is undone before this wait, so leaving here keeps no trial troops on the board
      // and sets no decision.
      if (!WaitWhilePaused()) return;
    }
  }
  if (best == nullptr) {
    AdvanceAfterPause();
    return;
  }
  auto* reinforce = new CGame_DecisionReinforce(&m_player, &m_board);
  reinforce->SetCountry(best->GetRef());
  reinforce->SetTroops(bestAmount);
  MakePending(reinforce);
}

void CLocalAIPlayer_Brain::Attack() {
  const int me = Me();
  m_board.UpdateHostileNeighbourCounts();
  ChooseTargetContinent(me);
  struct Candidate {
    CCountry* from;
    CCountry* to;
    float odds;
  };
  std::vector<Candidate> candidates;
  ForEachCountry(m_board, [&](CCountry& c) {
    // One troop has to stay behind, so a country with a single troop cannot attack.
    const int spare = c.GetTroops() - 1;
    if (c.GetOwner() != me || spare <= 0) return;
    for (const CCountryRef& link : c.GetLinks()) {
      CCountry* to = m_board.FindCountry(link);
      // The defender must have fewer troops than the attacker can spare, which already puts the
      // odds above one half.
      if (!c.IsLinkOpen(link) || to == nullptr || to->GetOwner() == me || to->GetTroops() >= spare) continue;
      if (!m_board.AreLinked(c.GetRef(), link)) continue;
      // Attacker selection calls off every attack between two dams; offering one again would
      // repeat the call-off for ever.
      if (HoldsDam(c) && HoldsDam(*to)) continue;
      candidates.push_back({&c, to, static_cast<float>(spare) / static_cast<float>(spare + to->GetTroops())});
    }
  });
  // The untouched position sets the mark, so an attack must score strictly better than not
  // attacking.
  float best = Evaluate(m_turnState);
  const bool lastCountry = m_board.CountPlayerCountries(me) == 1;
  // This points into the candidate list, which must not grow from here on.
  const Candidate* chosen = nullptr;
  for (const Candidate& candidate : candidates) {
    // Sparing 3 against 2 gives 0.6 and is passed over; 4 against 2 gives about 0.67 and is tried.
    // A player down to one country skips this threshold.
    if (!(candidate.odds > 0.6f || lastCountry)) continue;
    const int spare = candidate.from->GetTroops() - 1;
    const int fromTroops = candidate.from->GetTroops(), fromOwner = candidate.from->GetOwner();
    const int toTroops = candidate.to->GetTroops(), toOwner = candidate.to->GetOwner();
    // The trial assumes a win that costs nothing beyond rounding: 9 troops spare 8, leaving 4 on
    // each side.
    candidate.to->SetTroops(spare / 2, me);
    candidate.from->SetTroops(spare / 2, me);
    const float score = Evaluate(m_turnState);
    candidate.from->SetTroops(fromTroops, fromOwner);
    candidate.to->SetTroops(toTroops, toOwner);
    if (score > best) {
      best = score;
      chosen = &candidate;
    }
    if (!WaitWhilePaused()) return;
  }
  if (chosen == nullptr) {
    AdvanceAfterPause();
    return;
  }
  auto* attack = new CGame_DecisionAttack(&m_player);
  attack->SetFirstCountry(chosen->from->GetRef());
  attack->SetSecondCountry(chosen->to->GetRef());
  // The defender is read after the trials have restored the owners; during a trial this country
  // belongs to the attacker.
  attack->SetDefender(m_player.GetGame()->GetPlayerByIndex(chosen->to->GetOwner()));
  MakePending(attack);
}

void CLocalAIPlayer_Brain::Move() {
  const int me = Me();
  m_board.UpdateHostileNeighbourCounts();
  ChooseTargetContinent(me);
  const bool classic = m_snapshot.gameType == GAMETYPE_CLASSIC;
  struct Candidate {
    CCountry* from;
    CCountry* to;
  };
  std::vector<Candidate> candidates;
  // A breadth-first walk from each own country with troops to spare finds the own countries it can
  // reach that have a foreign neighbour. Interior countries are walked through but are not
  // targets.
  ForEachCountry(m_board, [&](CCountry& source) {
    if (source.GetOwner() != me || source.GetTroops() <= 1) return;
    CLocalAIPlayer_CountrySet& seen = m_seen;
    std::vector<CCountry*>& queue = m_queue;
    seen.clear();
    // Marking the source first keeps it from becoming its own target.
    seen.insert(&source);
    queue.assign(1, &source);
    for (size_t head = 0; head < queue.size(); ++head) {
      CCountry* at = queue[head];
      for (const CCountryRef& link : at->GetLinks()) {
        CCountry* n = m_board.FindCountry(link);
        // The insert comes last because it marks the country as seen; it also rejects countries
        // reached before.
        if (!at->IsLinkOpen(link) || n == nullptr || n->GetOwner() != me || !seen.insert(n)) continue;
        if (HasForeignNeighbour(m_board, *n, me)) candidates.push_back({&source, n});
        // In the classic game the queue never grows, so only direct neighbours are reached.
        if (!classic) queue.push_back(n);
      }
    }
  });
  float best = Evaluate(m_turnState);
  const Candidate* chosen = nullptr;
  for (const Candidate& candidate : candidates) {
    const int spare = candidate.from->GetTroops() - 1;
    candidate.to->AddTroops(spare, me);
    candidate.from->RemoveTroops(spare);
    const float score = Evaluate(m_turnState);
    candidate.from->AddTroops(spare, me);
    candidate.to->RemoveTroops(spare);
    if (score > best) {
      best = score;
      chosen = &candidate;
    }
    if (!WaitWhilePaused()) return;
  }
  if (chosen == nullptr) {
    AdvanceAfterPause();
    return;
  }
  auto* move = new CGame_DecisionMove(&m_player, &m_board);
  move->SetFromCountry(chosen->from->GetRef());
  move->SetToCountry(chosen->to->GetRef());
  // The trials are undone, so this is again the full count: 6 troops send 5.
  move->SetTroops(chosen->from->GetTroops() - 1);
  MakePending(move);
}

void CLocalAIPlayer_Brain::PlaceAirfield() {
  const int me = Me();
  m_board.UpdateHostileNeighbourCounts();
  ChooseTargetContinent(me);
  CCountry* best = nullptr;
  // There is no mark from the untouched board here, so the best own country is taken even if every
  // airfield lowers the score.
  float bestScore = -FLT_MAX;
  bool leaving = false;
  ForEachCountry(m_board, [&](CCountry& c) {
    // The walk cannot be stopped from inside the visitor, so the flag turns the remaining visits
    // into no-ops.
    if (leaving || c.GetOwner() != me) return;
    const bool had = c.HasAirfield();
    c.SetAirfield();
    const float score = Evaluate(m_turnState);
    // An airfield that stood there before the trial must survive it.
    if (!had) c.ClearAirfield();
    if (score > bestScore) {
      bestScore = score;
      best = &c;
    }
    leaving = !WaitWhilePaused();
  });
  if (leaving) return;
  auto* airfield = new CGame_DecisionPlaceAirfield(&m_player);
  if (best) airfield->SetCountry(best->GetRef());
  MakePending(airfield);
}
