/*
 * Plays one seat by sending random decisions through the local player object. Act is the entry
 * point: it reads the turn state and passes control to the handler for that state, which gathers
 * candidates from the board, picks one by index with Draw, and submits it or finishes the step. A
 * step such as reinforcing may take several calls, since the handlers read the game afresh and
 * keep no plan between calls. Only the generator state is carried over, so the order and number of
 * draws decide how a seed plays out.
 */
#include "tools/headless_game/random_seat.h"

#include <algorithm>
#include <vector>

#include "game/players/local_human_player.h"
#include "game/rules/board.h"
#include "game/rules/card_deck.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"

// Act asks this first, so these states never reach its second switch. The two SELECT states are
// merely passed through; the country itself is chosen in TURNSTATE_FREEZE_TERRITORY and
// TURNSTATE_CAPTURE_TERRITORY, which must stay out of this list.
bool CRandomSeat::IsPresentationStep(int turnState) {
  switch (turnState) {
    case TURNSTATE_START_FIRST_TURN:
    case TURNSTATE_START_TURN:
    case TURNSTATE_SHOW_MINE:
    case TURNSTATE_SHOW_DAM:
    case TURNSTATE_ERUPT_VOLCANO:
    case TURNSTATE_TRADE_FINISH:
    case TURNSTATE_TRADE_CLASSIC_FINISH:
    case TURNSTATE_OBJECTIVE_EARNED_ANIM:
    case TURNSTATE_CHOOSE_REWARD_FINISH:
    case TURNSTATE_SELECT_FREEZE_TERRITORY:
    case TURNSTATE_SELECT_CAPTURE_TERRITORY:
    case TURNSTATE_SPECIAL_ZOOM: return true;
    default: return false;
  }
}

// Steps a linear congruential generator whose unsigned arithmetic wraps modulo 2^32. The low eight
// bits are dropped because they repeat with a short period. The state advances even when n is 1 or
// less, and the early 0 then avoids a division by zero for n of 0.
int CRandomSeat::Draw(int n) {
  m_state = m_state * 1103515245u + 12345u;
  return n <= 1 ? 0 : static_cast<int>((m_state >> 8) % static_cast<uint32_t>(n));
}

// Returns a default reference, without using up a draw, when no country fits. With own false, a
// country counts when its owner is anyone but this seat.
CCountryRef CRandomSeat::RandomCountry(bool own, bool requireTroops) {
  const CBoard& board = m_game.GetBoard();
  std::vector<CCountryRef> candidates;
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries()) {
      const bool mine = country.GetOwner() == m_player.GetIndex();
      if (mine == own && (!requireTroops || country.GetTroops() > 0)) candidates.push_back(country.GetRef());
    }
  return candidates.empty() ? CCountryRef() : candidates[static_cast<size_t>(Draw(static_cast<int>(candidates.size())))];
}

// A linked country with another owner makes a border whether or not the link is open; links that
// resolve to no country are skipped.
bool CRandomSeat::IsBorder(const CCountry& country) const {
  const CBoard& board = m_game.GetBoard();
  for (const CCountryRef& link : country.GetLinks()) {
    const CCountry* neighbour = board.FindCountry(link);
    if (neighbour && neighbour->GetOwner() != m_player.GetIndex()) return true;
  }
  return false;
}

CCountryRef CRandomSeat::RandomOwnCountry(bool border) {
  std::vector<CCountryRef> candidates;
  for (const CContinent& continent : m_game.GetBoard().GetContinents())
    for (const CCountry& country : continent.GetCountries())
      if (country.GetOwner() == m_player.GetIndex() && IsBorder(country) == border) candidates.push_back(country.GetRef());
  // Without a country of the wanted kind, any own country with troops will do, so callers cannot
  // rely on getting a border or an inside one.
  if (candidates.empty()) return RandomCountry(true, true);
  return candidates[static_cast<size_t>(Draw(static_cast<int>(candidates.size())))];
}

bool CRandomSeat::Act() {
  if (m_game.IsFinished() || m_game.GetCurrentPlayer() != &m_player) return false;
  const int state = m_player.GetTurnState();
  if (IsPresentationStep(state)) {
    m_player.SubmitAdvanceTurnState();
    return true;
  }
  switch (state) {
    case TURNSTATE_PICK_TERRITORIES: {
      const CBoard& board = m_game.GetBoard();
      std::vector<CCountryRef> empty;
      for (const CContinent& continent : board.GetContinents())
        for (const CCountry& country : continent.GetCountries())
          if (country.GetTroops() == 0) empty.push_back(country.GetRef());
      if (empty.empty()) return false;
      const CCountryRef pick = empty[static_cast<size_t>(Draw(static_cast<int>(empty.size())))];
      return m_player.SubmitReinforce(pick.continent, pick.country, 1);
    }
    case TURNSTATE_POPULATE_TERRITORIES:
    case TURNSTATE_REINFORCE: Reinforce(); return true;
    case TURNSTATE_PLACE_CAPITAL: PlaceCapital(); return true;
    case TURNSTATE_TRADE: Trade(); return true;
    case TURNSTATE_TRADE_CLASSIC: TradeClassic(); return true;
    case TURNSTATE_ATTACK: Attack(); return true;
    case TURNSTATE_ATTACK_SELECT_ATTACKERS: ContinueAttack(); return true;
    case TURNSTATE_ATTACK_WAITING_FOR_DEFENDER: {
      // The dice presentation is over: the attacker finishes the round.
      const CGame_DecisionAttack* attack = m_game.GetCurrentAttack();
      // False tells the caller that nothing was done; the seat tries again on a later call, once
      // the dice have been rolled.
      if (attack == nullptr || attack->GetDiceRecord() == nullptr || !attack->GetDiceRecord()->rolled) return false;
      m_player.SubmitFinishBattle();
      return true;
    }
    case TURNSTATE_MOVE_AFTER_ATTACK: {
      const int most = m_player.GetTroopsToMoveIn();
      // With 4 troops free to move, Draw gives 0 to 3, so 1 to 4 move in; with none, 0 is
      // submitted.
      m_player.SubmitMoveAfterAttack(most > 0 ? 1 + Draw(most) : 0);
      return true;
    }
    case TURNSTATE_MOVE:
    case TURNSTATE_REWARD_STARTING_MOVE:
    case TURNSTATE_REWARD_ADDITIONAL_MOVE: Move(); return true;
    case TURNSTATE_CHOOSE_REWARD: ChooseReward(); return true;
    case TURNSTATE_PLACE_AIRFIELD: PlaceAirfield(); return true;
    case TURNSTATE_FLOOD_CONTINENT: m_player.SubmitFloodContinent(Chance(50)); return true;
    case TURNSTATE_FREEZE_TERRITORY:
    case TURNSTATE_CAPTURE_TERRITORY: ChooseCountry(state); return true;
    default: return false;
  }
}

void CRandomSeat::Reinforce() {
  const int left = m_player.GetReinforcements();
  if (left <= 0) {
    m_player.FinishStep();
    return;
  }
  const CCountryRef target = m_style == Style::Uniform ? RandomCountry(true, false) : RandomOwnCountry(true);
  // With 5 troops left this places 1 to 5 of them; the rest wait for later calls, until none are
  // left and the step is finished.
  const int troops = 1 + Draw(left);
  if (!target.IsValid() || !m_player.SubmitReinforce(target.continent, target.country, troops)) {
    m_player.CancelPendingDecision();
    m_player.FinishStep();
  }
}

void CRandomSeat::PlaceCapital() {
  const CCountryRef target = RandomCountry(true, true);
  m_player.SetReinforceCountry(target.continent, target.country);
  if (m_player.GetCurrentDecision() == nullptr) {
    m_player.FinishStep();
    return;
  }
  m_player.SubmitPendingDecision();
}

void CRandomSeat::Trade() {
  const int stars = m_player.CountStars();
  // The chance is drawn only with at least 2 stars, so a poorer hand uses up no random number. The
  // trade is capped at 10: a seat with 13 stars submits 10.
  if (stars >= 2 && Chance(70)) {
    m_player.SubmitStarTrade(std::min(stars, 10));
    return;
  }
  m_player.CancelPendingDecision();
  m_player.FinishStep();
}

void CRandomSeat::TradeClassic() {
  const std::vector<const CCard*>& hand = m_player.GetHand();
  const size_t n = hand.size();
  // Tries each group of three different cards once, with a < b < c, and trades the first set
  // found, so no random number is used. With fewer than three cards, or no set, control falls
  // through to the call with -1 for all three.
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b)
      for (size_t c = b + 1; c < n; ++c)
        if (m_game.IsClassicSet(hand[a]->GetIndex(), hand[b]->GetIndex(), hand[c]->GetIndex())) {
          m_player.SubmitClassicTrade(hand[a]->GetIndex(), hand[b]->GetIndex(), hand[c]->GetIndex());
          return;
        }
  m_player.SubmitClassicTrade(-1, -1, -1);
}

// The attack and move steps share this list. A source needs 2 troops so that one can stay behind,
// and closed links are left out. The pairs follow the board's order, so a drawn index means the
// same pair for the same position.
template <class Accept>
std::vector<std::pair<CCountryRef, CCountryRef>> CRandomSeat::Pairs(Accept accept) const {
  const CBoard& board = m_game.GetBoard();
  std::vector<std::pair<CCountryRef, CCountryRef>> pairs;
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& from : continent.GetCountries()) {
      if (from.GetOwner() != m_player.GetIndex() || from.GetTroops() < 2) continue;
      for (const CCountryRef& link : from.GetLinks()) {
        const CCountry* to = board.FindCountry(link);
        if (to && from.IsLinkOpen(link) && accept(from, *to)) pairs.push_back({from.GetRef(), link});
      }
    }
  return pairs;
}

// Attacks from a strong country on a weaker neighbour most of the time, so games come to an end.
void CRandomSeat::Attack() {
  if (m_style == Style::Uniform) return AttackUniform();
  const auto attacks = Pairs([this](const CCountry& from, const CCountry& to) {
    return to.GetOwner() != m_player.GetIndex() && from.GetTroops() > to.GetTroops();
  });
  if (attacks.empty() || m_player.GetAttacksThisTurn() > 30) {
    m_player.FinishStep();
    return;
  }
  const auto& [from, to] = attacks[static_cast<size_t>(Draw(static_cast<int>(attacks.size())))];
  // The source must be selected first, as StartAttack is given only the target. Any result but 0
  // ends the step, so a refused attack is not tried over and over.
  if (!m_player.SelectOwnCountry(from.continent, from.country) || m_player.StartAttack(to.continent, to.country, 0) != 0)
    m_player.FinishStep();
}

// One of the legal attacks or the end of the step, each as likely.
void CRandomSeat::AttackUniform() {
  const auto attacks = Pairs([this](const CCountry&, const CCountry& to) { return to.GetOwner() != m_player.GetIndex(); });
  // The extra index stands for ending the step: with 4 attacks Draw(5) gives 0 to 4, and 4 ends
  // it. With no attacks the only possible draw is 0, which ends it too.
  const size_t pick = static_cast<size_t>(Draw(static_cast<int>(attacks.size()) + 1));
  if (pick == attacks.size()) return m_player.FinishStep();
  const auto& [from, to] = attacks[pick];
  if (!m_player.SelectOwnCountry(from.continent, from.country) || m_player.StartAttack(to.continent, to.country, 0) != 0)
    m_player.FinishStep();
}

void CRandomSeat::ContinueAttack() {
  const CGame_DecisionAttack* attack = m_game.GetCurrentAttack();
  // Checked before the style is looked at, because the uniform variant uses the attack without a
  // check of its own.
  if (attack == nullptr) return m_player.FinishStep();
  if (m_style == Style::Uniform) return ContinueAttackUniform();
  const int troops = m_game.GetBoard().GetTroopsAtRef(attack->GetFrom());
  const bool rolled = attack->GetDiceRecord() && attack->GetDiceRecord()->rolled;
  const int defending = m_game.GetBoard().GetTroopsAtRef(attack->GetTo());
  // Giving up by choice needs a roll and no lead in troops: after one, 4 against 4 stops half the
  // time, while 5 against 4 goes on. Fewer than 2 troops end the attack outright.
  if (attack->IsConquered() || troops < 2 || (rolled && troops <= defending && Chance(50))) {
    m_game.EndCurrentAttack();
    return;
  }
  m_game.SelectAttackingTroops(3);
}

// Rolls again with any allowed number of dice, or calls the attack off, each as likely.
void CRandomSeat::ContinueAttackUniform() {
  const CGame_DecisionAttack* attack = m_game.GetCurrentAttack();
  const int troops = m_game.GetBoard().GetTroopsAtRef(attack->GetFrom());
  const bool rolled = attack->GetDiceRecord() && attack->GetDiceRecord()->rolled;
  const int most = std::min(3, troops - 1);
  // Before the first roll the attack is not called off by chance: with 3 troops the pick is 1 or
  // 2. After a roll 0 joins in, giving 0, 1 or 2, and 0 ends the attack. A conquered target or too
  // few troops also gives 0.
  const int pick = attack->IsConquered() || most < 1 ? 0 : Draw(rolled ? most + 1 : most) + (rolled ? 0 : 1);
  if (pick == 0) {
    m_game.EndCurrentAttack();
    return;
  }
  m_game.SelectAttackingTroops(pick);
}

// One of the moves to a neighbouring country of the seat's own (any number of troops) or the
// end of the step, each as likely.
void CRandomSeat::MoveUniform() {
  const auto moves = Pairs([this](const CCountry&, const CCountry& to) { return to.GetOwner() == m_player.GetIndex(); });
  const size_t pick = static_cast<size_t>(Draw(static_cast<int>(moves.size()) + 1));
  if (pick < moves.size()) {
    const auto& [from, to] = moves[pick];
    if (m_player.SelectMoveSource(from.continent, from.country) == HUMAN_OK &&
        m_player.SelectMoveDestination(to.continent, to.country) == HUMAN_OK) {
      // Pairs lists only sources with 2 troops or more, so 5 troops send 1 to 4 and at least one
      // stays.
      m_player.GetPendingMove()->SetTroops(1 + Draw(m_game.GetBoard().GetTroopsAtRef(from) - 1));
      if (m_player.SubmitMove() == RESULT_OK) return;
    }
    m_player.CancelPendingDecision();
  }
  m_player.FinishStep();
}

void CRandomSeat::Move() {
  if (m_style == Style::Uniform) return MoveUniform();
  if (Chance(60)) {
    const CCountryRef from = RandomOwnCountry(false);
    if (from.IsValid() && m_player.SelectMoveSource(from.continent, from.country) == HUMAN_OK) {
      const CCountryRef to = RandomOwnCountry(true);
      // Both picks can fall back to any own country with troops, so the same one may come up
      // twice.
      if (to.IsValid() && !(to == from) && m_player.SelectMoveDestination(to.continent, to.country) == HUMAN_OK) {
        const int troops = m_game.GetBoard().GetTroopsAtRef(from) - 1;
        m_player.GetPendingMove()->SetTroops(troops);
        if (m_player.SubmitMove() == RESULT_OK) return;
      }
    }
    m_player.CancelPendingDecision();
  }
  m_player.FinishStep();
}

void CRandomSeat::ChooseReward() {
  m_player.BeginChooseObjective();
  auto* choice = static_cast<CGame_DecisionChooseObjective*>(m_player.GetCurrentDecision());
  const int available = m_player.GetAvailableObjective(0);
  // A negative index means no objective is available; the decision is then submitted without a
  // choice.
  if (available >= 0) choice->Choose(available, true);
  m_player.SubmitPendingDecision();
}

void CRandomSeat::PlaceAirfield() {
  m_player.BeginPlaceAirfield();
  auto* airfield = static_cast<CGame_DecisionPlaceAirfield*>(m_player.GetCurrentDecision());
  airfield->SetCountry(RandomCountry(true, true));
  m_player.SubmitPendingDecision();
  // The presentation shows the airfield and lets the turn go on.
  if (m_player.GetTurnState() == TURNSTATE_PLACE_AIRFIELD) m_player.SubmitAdvanceTurnState();
}

// Serves both rewards with one pick among other owners' countries that hold troops. Anything but
// the freeze state is treated as a capture, so it must be called for these two states only.
void CRandomSeat::ChooseCountry(int turnState) {
  const CCountryRef target = RandomCountry(false, true);
  if (turnState == TURNSTATE_FREEZE_TERRITORY) {
    m_player.BeginFreezeTerritory();
    static_cast<CGame_DecisionFreezeTerritory*>(m_player.GetCurrentDecision())->SetCountry(target);
  } else {
    m_player.BeginCaptureTerritory();
    static_cast<CGame_DecisionCaptureTerritory*>(m_player.GetCurrentDecision())->SetCountry(target);
  }
  m_player.SubmitPendingDecision();
}
