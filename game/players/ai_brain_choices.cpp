// The brain's choices that need no search: trades, battle dice, the move after a conquest, the
// objective to claim, the flood answer and the countries to freeze or capture.

#include <algorithm>
#include <cstdio>

#include "game/players/ai_brain.h"
#include "game/players/ai_features.h"
#include "game/players/local_ai_player.h"
#include "game/rules/card_deck.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/objective.h"
#include "game/rules/reward.h"

namespace {

// A null country holds no dam, so callers can pass a lookup's result unchecked.
bool HoldsDam(const CCountry* country) { return country && (country->HasFirstDam() || country->HasSecondDam()); }

// Follows only the links leading out of the given country. Closed links are skipped, as are links
// to a country the board doesn't have.
bool HasOpenLinkTo(const CBoard& board, const CCountry& country, bool (*test)(const CCountry&, int), int player) {
  for (const CCountryRef& link : country.GetLinks()) {
    if (!country.IsLinkOpen(link)) continue;
    const CCountry* n = board.FindCountry(link);
    if (n && test(*n, player)) return true;
  }
  return false;
}

// An unowned country counts as foreign too, so callers that want an opponent's country check for a
// negative owner themselves.
bool IsForeign(const CCountry& c, int player) { return c.GetOwner() != player; }
bool IsOwn(const CCountry& c, int player) { return c.GetOwner() == player; }
// Goes by whose capital it is, not by who holds it: the player's capital passes even while an
// opponent occupies it.
bool IsOwnCapital(const CCountry& c, int player) { return c.IsCapital() && c.GetCapitalOwner() == player; }
bool IsAnyCapital(const CCountry& c, int) { return c.IsCapital(); }

}  // namespace

namespace {

// The three cards a Classic trade offers, in the order the computer player looks for them;
// empty when it finds no set.
std::vector<const CCard*> ChooseClassicSet(const std::vector<const CCard*>& hand, const CBoard& board, int player) {
  // A card's country is owned (1), not owned (0) or, for a wild card, neither (-1). A country
  // the board does not have counts as not owned.
  auto owned = [&](const CCard* card) {
    if (card->GetClassicValue() == CARD_WILD) return -1;
    const CCountry* country = board.FindCountry(card->GetCountry());
    return country && country->GetOwner() == player ? 1 : 0;
  };
  auto countOwned = [&](const std::vector<const CCard*>& cards) {
    return static_cast<int>(std::count_if(cards.begin(), cards.end(), [&](const CCard* c) { return owned(c) == 1; }));
  };
  std::vector<const CCard*> set;
  if (hand.size() <= 2) return set;
  // Starts below zero so that a set with no owned country can still win.
  int bestOwned = -1;
  for (const CCard* card : hand) {
    std::vector<const CCard*> group;
    for (const CCard* other : hand)
      if (other->GetClassicValue() == card->GetClassicValue()) group.push_back(other);
    // Three of a kind come first. The outer loop meets the same kind once per card, which changes
    // nothing, as only a strictly better count replaces the set.
    if (group.size() < 3) continue;
    std::vector<const CCard*> candidate;
    if (group.size() == 3) {
      candidate = group;
    } else {
      // With more than three of a kind, owned countries go first. Four cards marked 0, 1, 0, 1
      // give the two owned ones and then the first unowned one.
      for (int wanted : {1, 0})
        for (const CCard* member : group)
          if (candidate.size() < 3 && owned(member) == wanted) candidate.push_back(member);
    }
    const int f = countOwned(candidate);
    if (candidate.size() == 3 && f > bestOwned) {
      bestOwned = f;
      set = candidate;
    }
  }
  if (!set.empty()) return set;
  // Next, one card of each kind, again preferring an owned country. Fewer than three picks are
  // thrown away below.
  for (int kind = CARD_INFANTRY; kind <= CARD_ARTILLERY; ++kind) {
    const CCard* pick = nullptr;
    for (int wanted : {1, 0})
      for (const CCard* card : hand)
        if (!pick && card->GetClassicValue() == kind && owned(card) == wanted) pick = card;
    if (pick) set.push_back(pick);
  }
  if (set.size() == 3) return set;
  set.clear();
  // Last, a set filled up with wild cards. Their number is held back from the two loops below so
  // that they still find room: with one wild card, at most two others are taken.
  const size_t wild = static_cast<size_t>(std::count_if(hand.begin(), hand.end(), [](const CCard* c) { return c->GetClassicValue() == CARD_WILD; }));
  // Takes one owned card at most and fills up with unowned ones. The kinds aren't compared here,
  // so the result may be no set at all; TradeCards has the game check it.
  for (const CCard* card : hand)
    if (owned(card) == 1 && set.size() + wild < 3) {
      set.push_back(card);
      break;
    }
  for (const CCard* card : hand)
    if (owned(card) == 0 && set.size() + wild < 3) set.push_back(card);
  for (const CCard* card : hand)
    if (card->GetClassicValue() == CARD_WILD && set.size() < 3) set.push_back(card);
  if (set.size() == 3) return set;
  set.clear();
  // The steps above miss some sets that hold a wild card (two owned cards and a wild one). With
  // five cards or more the rules force a trade and such a hand always holds a set, so take the
  // first set with the most owned countries rather than hand the turn back unchanged.
  if (hand.size() < 5) return set;
  bestOwned = -1;
  // Tries each triple once, in hand order: five cards make ten. Ties keep the earliest triple.
  for (size_t a = 0; a < hand.size(); ++a)
    for (size_t b = a + 1; b < hand.size(); ++b)
      for (size_t c = b + 1; c < hand.size(); ++c) {
        std::vector<const CCard*> candidate{hand[a], hand[b], hand[c]};
        const int f = countOwned(candidate);
        if (IsClassicSetOfKinds(hand[a]->GetClassicValue(), hand[b]->GetClassicValue(), hand[c]->GetClassicValue()) && f > bestOwned) {
          bestOwned = f;
          set = std::move(candidate);
        }
      }
  return set;
}

}  // namespace

// Each path ends in one pending decision, either a trade or an advance, so the turn goes on
// whatever the hand holds.
void CLocalAIPlayer_Brain::TradeCards() {
  CGame* game = m_player.GetGame();
  if (m_snapshot.passive || game == nullptr) {
    AdvanceAfterPause();
    return;
  }
  const std::vector<const CCard*>& hand = m_player.GetHand();
  const int me = Me();
  if (m_snapshot.gameType == GAMETYPE_CLASSIC) {
    const std::vector<const CCard*> set = ChooseClassicSet(hand, m_board, me);
    // A set the rules would refuse would be offered again at every think.
    if (set.size() == 3 && game->IsClassicSet(set[0]->GetIndex(), set[1]->GetIndex(), set[2]->GetIndex())) {
      auto* trade = new CGame_DecisionTradeCardsClassic(&m_player);
      trade->SelectCards(set[0]->GetIndex(), set[1]->GetIndex(), set[2]->GetIndex());
      MakePending(trade);
    } else {
      AdvanceAfterPause();
    }
    return;
  }
  // Other game types trade stars for troops. One star is never traded; from two on it depends on
  // luck, the number of stars and the player's standing.
  const int stars = m_player.CountStars();
  if (stars > 1) {
    const CLocalAIPlayer_Features f(m_board, game);
    float own = 0.0f, weakest = 0.0f;
    for (int i = 0; i < 6; ++i) {
      // The mean of troop share and country share. Players at 0 are left out of the weakest, or an
      // eliminated one would always be it.
      const float strength = (f.TroopShare(i) + f.CountryShare(i)) / 2.0f;
      if (i == me) own = strength;
      if (strength > 0.0f && (weakest == 0.0f || strength < weakest)) weakest = strength;
    }
    // The chance grows with the square of the stars: 5 give 25 percent, 9 give 81 percent. Waiting
    // is thus likely with few stars and rare with many.
    const bool lucky = xk_Random_Chance(static_cast<float>(stars * stars) / 100.0f);
    // Ten stars always trade, as does the weakest player, for whom own equals weakest and the
    // comparison fails.
    if (lucky || stars >= 10 || !(own > weakest)) {
      // Adds cards in hand order and skips one that would pass ten: 2, 2, 2, 2, 1, 2, 1 gives 9,
      // leaves out the next 2 and ends at 10.
      int total = 0;
      for (const CCard* card : hand)
        if (total + card->GetStars() <= 10) total += card->GetStars();
      auto* trade = new CGame_DecisionTradeCards(&m_player);
      trade->SelectCardsForStars(total);
      MakePending(trade);
      return;
    }
  }
  AdvanceAfterPause();
}

void CLocalAIPlayer_Brain::SelectAttackers() {
  const CCountry* from = m_board.FindCountry(m_snapshot.attackFrom);
  const CCountry* to = m_board.FindCountry(m_snapshot.attackTo);
  // One troop has to stay behind, so 3 troops attack with 2, and three attackers need at least 4.
  const int attackers = std::min(3, m_board.GetTroopsAtRef(m_snapshot.attackFrom) - 1);
  const int defenders = std::min(2, m_board.GetTroopsAtRef(m_snapshot.attackTo));
  char line[64];
  // The attack goes ahead only with more attackers than defenders: 3 against 2 or 2 against 1, but
  // not 2 against 2. Dams on both sides call it off whatever the numbers.
  const bool calledOff = defenders >= attackers || (HoldsDam(from) && HoldsDam(to));
  std::snprintf(line, sizeof line, calledOff ? "Attack abort, unfair odds, %d vs %d" : "Attacking with %d vs %d", attackers, defenders);
  Log(line);
  if (calledOff) {
    auto* cancel = new CGame_DecisionCancelAttack(&m_player);
    PauseFixed(500);
    MakePending(cancel);
    return;
  }
  auto* select = new CGame_DecisionAttackSelectAttackers(&m_player);
  select->SetValue(attackers);
  // The dice roll once the board has shown what led to the attack.
  const CLocalAIPlayer_ThinkSnapshot& s = m_snapshot;
  // The waits add up, and the pacing scales each of them. Their lengths come from the snapshot, so
  // what the view does during the sleeps doesn't shorten them.
  if (s.markerSecondsLeft > 0.0f) PauseFixed(static_cast<int>(s.markerSecondsLeft * 1000.0f));
  if (!s.cameraAtTarget) PauseFixed(1000);
  if (s.eventSecondsLeft > 0.0f) PauseFixed(static_cast<int>(s.eventSecondsLeft * 1000.0f));
  MakePending(select);
}

void CLocalAIPlayer_Brain::MoveAfterConquest() {
  const CCountryRef& from = m_player.GetLastMoveFrom();
  const CCountryRef& to = m_player.GetLastMoveTo();
  auto* move = new CGame_DecisionMove(&m_player, &m_board);
  move->SetFromCountry(from);
  move->SetToCountry(to);
  // Moves all but one troop by default, so 6 troops send 5.
  int troops = m_board.GetTroopsAtRef(from) - 1;
  // If the conquest left the new country without a border to defend while the old one still has
  // one, the troops stay where they are needed.
  if (m_board.IsInteriorAtRef(to, Me()) && !m_board.IsInteriorAtRef(from, Me())) troops = 0;
  move->SetTroops(troops);
  MakePending(move);
}

void CLocalAIPlayer_Brain::ChooseObjective() {
  auto* choice = new CGame_DecisionChooseObjective(&m_player);
  const CGameObjectives& objectives = m_player.GetGame()->GetObjectiveList();
  std::vector<int> candidates;
  for (int i = 0; i < objectives.GetActiveCount(); ++i) {
    const CGame_Objective& objective = objectives.GetActive(i);
    // Keeps the objectives nobody has claimed that this player meets on the brain's board copy.
    // The candidates are indexes into the active list, which is what Choose is given.
    if (objective.GetAchievedBy() == -1 && objective.Test(m_player, m_board)) candidates.push_back(i);
  }
  // A lone candidate is claimed whatever its reward, so the preference list matters only when
  // there are several.
  if (candidates.size() == 1) {
    choice->Choose(candidates[0], true);
  } else {
    static constexpr int kRewardPreference[] = {6, 5, 7, 3, 4, 0, 1, 2};
    bool chosen = false;
    // Kinds form the outer loop, so preference beats list position: with rewards of kind 3 and
    // then 5, the second objective is claimed. Within one kind the first in the list wins.
    for (int kind : kRewardPreference) {
      for (int index : candidates) {
        const CReward* reward = objectives.GetActive(index).GetReward();
        if (!chosen && reward && reward->kind == kind) {
          choice->Choose(index, true);
          chosen = true;
        }
      }
    }
    // Objectives that carry no reward still count towards a Command Room win: met ones are
    // claimed, never declined for want of a reward.
    if (!chosen && !candidates.empty()) choice->Choose(candidates[0], true);
  }
  MakePending(choice);
}

void CLocalAIPlayer_Brain::AnswerFlood() {
  const int me = Me();
  bool flood = false;
  for (const CContinent& continent : m_board.GetContinents()) {
    // A continent is judged by its first country, and the empty check protects that access. The
    // break below means that only the first flood plain found is weighed.
    if (continent.GetNumCountries() == 0 || !continent.GetCountry(0).IsFloodPlain()) continue;
    int own = 0, others = 0;
    bool strongOther = false;
    for (const CCountry& c : continent.GetCountries()) {
      if (c.GetOwner() == me) {
        own += c.GetTroops();
      } else {
        others += c.GetTroops();
        strongOther = strongOther || c.GetTroops() > 1;
      }
    }
    // Floods when the others have more troops there and at least one of them a stack to lose. Own
    // 4 against 3 + 3 floods; own 4 against six single troops doesn't. With no flood plain the
    // answer stays no.
    flood = own < others && strongOther;
    break;
  }
  auto* answer = new CGame_DecisionFloodContinent(&m_player);
  answer->SetFlag(flood);
  MakePending(answer);
}

void CLocalAIPlayer_Brain::FreezeTerritory() {
  const int me = Me();
  const CCountry* choice = nullptr;
  const CCountry* capital = m_board.FindCountry(m_player.GetCapital());
  // The player's own capital comes first when an open link leads from it to a country someone else
  // holds.
  if (capital && HasOpenLinkTo(m_board, *capital, IsForeign, me)) {
    choice = capital;
  } else {
    for (const CContinent& continent : m_board.GetContinents())
      for (const CCountry& c : continent.GetCountries()) {
        const int owner = c.GetOwner();
        // Otherwise an opponent's country with an open link to one of the player's. Owners down to
        // their last country are passed over.
        if (owner < 0 || owner == me || m_board.CountPlayerCountries(owner) <= 1 || !HasOpenLinkTo(m_board, c, IsOwn, me)) continue;
        // Strictly more troops are needed to replace the choice, so the first of equals in board
        // order stays.
        if (choice == nullptr || c.GetTroops() > choice->GetTroops()) choice = &c;
      }
  }
  // Only remembers the country. The decision that freezes it is made in a later think, in
  // TURNSTATE_FREEZE_TERRITORY; an empty reference stands for no choice.
  m_player.SetChosenCountry(choice ? choice->GetRef() : CCountryRef());
  MakePending(new CGame_DecisionAdvanceTurnState(&m_player));
}

void CLocalAIPlayer_Brain::CaptureTerritory() {
  const int me = Me();
  std::vector<const CCountry*> candidates;
  int most = 0;
  for (const CContinent& continent : m_board.GetContinents())
    for (const CCountry& c : continent.GetCountries()) {
      if (c.GetOwner() < 0 || c.GetOwner() == me) continue;
      // A new highest count empties the list, and the test below then adds the same country.
      // Troops of 3, 5, 5 and 2 leave the two countries with 5.
      if (c.GetTroops() > most) {
        most = c.GetTroops();
        candidates.clear();
      }
      if (c.GetTroops() == most) candidates.push_back(&c);
    }
  const CCountry* choice = candidates.size() == 1 ? candidates[0] : nullptr;
  using Test = bool (*)(const CBoard&, const CCountry&, int);
  // Tie-breakers in falling order of worth: the player's own lost capital, another capital, a
  // country linked to the player's capital, one linked to some capital, and one linked to a
  // country the player doesn't hold.
  const Test tests[] = {
      [](const CBoard&, const CCountry& c, int p) { return IsOwnCapital(c, p); },
      [](const CBoard&, const CCountry& c, int p) { return IsAnyCapital(c, p); },
      [](const CBoard& b, const CCountry& c, int p) { return HasOpenLinkTo(b, c, IsOwnCapital, p); },
      [](const CBoard& b, const CCountry& c, int p) { return HasOpenLinkTo(b, c, IsAnyCapital, p); },
      [](const CBoard& b, const CCountry& c, int p) { return HasOpenLinkTo(b, c, IsForeign, p); },
  };
  // The first test that some candidate passes settles it, in favour of the first such candidate in
  // board order.
  for (const Test test : tests) {
    if (choice || candidates.empty()) break;
    for (const CCountry* c : candidates)
      if (!choice && test(m_board, *c, me)) choice = c;
  }
  // No test told the equals apart, so the first one is taken. The choice stays empty only when no
  // opponent holds a country.
  if (!choice && !candidates.empty()) choice = candidates[0];
  m_player.SetChosenCountry(choice ? choice->GetRef() : CCountryRef());
  MakePending(new CGame_DecisionAdvanceTurnState(&m_player));
}
