/*
 * Carries decisions between their objects and fixed-size byte payloads, and shows placed or moved
 * troops on the board while a decision is being built. Create makes an object of the right kind
 * with default fields; setters or Read then fill it, and Write serialises it. Write and Read check
 * the size and leave the fields to each kind's WritePayload and ReadPayload, which must handle the
 * same fields in the same order. Reinforce and move decisions also write preview troops into the
 * board, so they clear the old country's preview before its reference is overwritten.
 */
#include "game/rules/decision.h"

#include <climits>

#include "game/rules/board.h"
#include "game/rules/byte_record.h"
#include "game/rules/card_deck.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

void CGame_Decision::ReplaceIssuingPlayer(CInGamePlayer* from, CInGamePlayer* to) {
  if (m_issuer == from) m_issuer = to;
}

// The writer gets exactly the payload size, not the whole capacity, so a kind's GetPayloadSize
// must match what its WritePayload writes. A kind without a payload also returns 0, so 0 alone
// does not tell a caller that the buffer was too small.
size_t CGame_Decision::Write(uint8_t* buffer, size_t capacity) const {
  const size_t size = GetPayloadSize();
  if (capacity < size) return 0;
  CByteWriter w(buffer, size);
  WritePayload(w);
  return w.Ok() ? w.Written() : 0;
}

// The size is compared before ReadPayload runs because ReadPayload overwrites fields as it goes.
// Kinds without a payload accept only size 0.
bool CGame_Decision::Read(const uint8_t* buffer, size_t size, CGame* game) {
  if (size != GetPayloadSize()) return false;
  CByteReader r(buffer, size);
  ReadPayload(r, game);
  return r.Ok();
}

// Only the reinforce and move kinds take the board, which they need for their previews. A new kind
// needs a case here, or it yields null and cannot be rebuilt from its number.
CGame_Decision* CGame_Decision::Create(int kind, CInGamePlayer* issuer, CBoard* board) {
  switch (kind) {
    case DECISION_REINFORCE: return new CGame_DecisionReinforce(issuer, board);
    case DECISION_TRADE_CARDS: return new CGame_DecisionTradeCards(issuer);
    case DECISION_TRADE_CARDS_CLASSIC: return new CGame_DecisionTradeCardsClassic(issuer);
    case DECISION_TRADE_STARS: return new CGame_DecisionTradeStars(issuer);
    case DECISION_ATTACK: return new CGame_DecisionAttack(issuer);
    case DECISION_ATTACK_SELECT_ATTACKERS: return new CGame_DecisionAttackSelectAttackers(issuer);
    case DECISION_ATTACK_SELECT_DEFENDERS: return new CGame_DecisionAttackSelectDefenders(issuer);
    case DECISION_ATTACK_FINISH_BATTLE: return new CGame_DecisionAttackFinishBattle(issuer);
    case DECISION_ATTACK_FINISH_COMPLETELY: return new CGame_DecisionAttackFinishCompletely(issuer);
    case DECISION_CANCEL_ATTACK: return new CGame_DecisionCancelAttack(issuer);
    case DECISION_MOVE: return new CGame_DecisionMove(issuer, board);
    case DECISION_CHOOSE_OBJECTIVE: return new CGame_DecisionChooseObjective(issuer);
    case DECISION_PLACE_AIRFIELD: return new CGame_DecisionPlaceAirfield(issuer);
    case DECISION_ADVANCE_TURN_STATE: return new CGame_DecisionAdvanceTurnState(issuer);
    case DECISION_AWARD_STARS: return new CGame_DecisionAwardStars(issuer);
    case DECISION_FLOOD_CONTINENT: return new CGame_DecisionFloodContinent(issuer);
    case DECISION_CAPTURE_TERRITORY: return new CGame_DecisionCaptureTerritory(issuer);
    case DECISION_FREEZE_TERRITORY: return new CGame_DecisionFreezeTerritory(issuer);
    case DECISION_ERUPT_VOLCANO: return new CGame_DecisionEruptVolcano(issuer);
    case DECISION_FORCE_ADVANCE_TO_NEXT_PLAYER: return new CGame_DecisionForceAdvanceToNextPlayer(issuer);
    default: return nullptr;
  }
}

namespace {
void WriteRef(CByteWriter& w, const CCountryRef& ref) {
  w.I32(ref.continent);
  w.I32(ref.country);
}
// Continent first, then country, as WriteRef puts them. Any pair of ints comes through unchecked.
CCountryRef ReadRef(CByteReader& r) {
  const int continent = r.I32();
  const int country = r.I32();
  return {continent, country};
}
}  // namespace

void CGame_DecisionCountry::WritePayload(CByteWriter& w) const { WriteRef(w, m_country); }
void CGame_DecisionCountry::ReadPayload(CByteReader& r, CGame*) { m_country = ReadRef(r); }

void CGame_DecisionFlag::WritePayload(CByteWriter& w) const { w.Flag(m_flag); }
void CGame_DecisionFlag::ReadPayload(CByteReader& r, CGame*) { m_flag = r.Flag(); }

void CGame_DecisionValue::WritePayload(CByteWriter& w) const { w.I32(m_value); }
void CGame_DecisionValue::ReadPayload(CByteReader& r, CGame*) { m_value = r.I32(); }

// --- Reinforce
//
// Setting the troops previews them on the board; a decoded decision previews nothing, since it
// may yet be refused, and a refused decision must leave the board as it found it.

CGame_DecisionReinforce::~CGame_DecisionReinforce() { ClearPreview(); }

// Const because it changes the board's country, not the decision. The count replaces the country's
// preview troops rather than adding to them, and a reference the board cannot find is skipped.
void CGame_DecisionReinforce::SetPreview(int troops) const {
  if (m_board == nullptr || !m_country.IsValid()) return;
  if (CCountry* country = m_board->FindCountry(m_country)) country->SetTemporaryTroops(troops);
}

void CGame_DecisionReinforce::ClearPreview() {
  if (m_previewing) SetPreview(0);
  m_previewing = false;
}

// Clears while m_country still names the old country; afterwards its preview could no longer be
// found. The new country shows nothing until SetTroops is called.
void CGame_DecisionReinforce::SetCountry(const CCountryRef& country) {
  ClearPreview();
  m_country = country;
}

void CGame_DecisionReinforce::SetTroops(int troops) {
  m_troops = troops;
  SetPreview(troops);
  m_previewing = true;
}

void CGame_DecisionReinforce::WritePayload(CByteWriter& w) const {
  WriteRef(w, m_country);
  w.I32(m_troops);
}

void CGame_DecisionReinforce::ReadPayload(CByteReader& r, CGame*) {
  ClearPreview();
  m_country = ReadRef(r);
  m_troops = r.I32();
}

// --- Trades

void CGame_DecisionTradeCards::SelectCardsForStars(int stars) {
  std::vector<const CCard*> hand;
  if (GetIssuingPlayer()) GetIssuingPlayer()->CopyHand(hand);
  int taken = 0;
  for (int worth : {2, 1}) {
    for (const CCard* card : hand) {
      if (card->GetStars() == worth && taken + worth <= stars) {
        m_cards.push_back(card);
        taken += worth;
      }
    }
  }
}

void CGame_DecisionTradeCards::WritePayload(CByteWriter& w) const {
  int ones = 0;
  int others = 0;
  // Every card not worth one star counts as an "other", which the reader values at two: one 1-star
  // and two 2-star cards travel as 1 and 2, giving 1 + 2 * 2 = 5.
  for (const CCard* card : m_cards) (card->GetStars() == 1 ? ones : others)++;
  w.I32(ones);
  w.I32(others);
}

// Cards already selected are kept, since selecting again would add to them. The upper bounds also
// keep the star total small: at most 999 + 2 * 999 = 2997.
void CGame_DecisionTradeCards::ReadPayload(CByteReader& r, CGame*) {
  const int ones = r.I32();
  const int others = r.I32();
  // A hand never holds more than a few dozen cards; anything beyond selects nothing more.
  if (m_cards.empty() && ones >= 0 && others >= 0 && ones < 1000 && others < 1000) SelectCardsForStars(ones + 2 * others);
}

void CGame_DecisionTradeCardsClassic::SelectCards(int a, int b, int c) {
  std::vector<const CCard*> hand;
  if (GetIssuingPlayer()) GetIssuingPlayer()->CopyHand(hand);
  for (const CCard* card : hand) {
    const int index = card->GetIndex();
    if (index == a || index == b || index == c) m_cards.push_back(card);
  }
}

void CGame_DecisionTradeCardsClassic::WritePayload(CByteWriter& w) const {
  // Always writes three indices to fill the 12 bytes, with -1 for each missing card.
  for (size_t i = 0; i < 3; ++i) w.I32(i < m_cards.size() ? m_cards[i]->GetIndex() : -1);
}

void CGame_DecisionTradeCardsClassic::ReadPayload(CByteReader& r, CGame*) {
  const int a = r.I32();
  const int b = r.I32();
  const int c = r.I32();
  if (m_cards.empty()) SelectCards(a, b, c);
}

// --- Attack

CGame_DecisionAttack::~CGame_DecisionAttack() {
  if (m_attackers) m_attackers->Release();
  if (m_defenders) m_defenders->Release();
}

// An attack holds two player pointers, so use this instead of ReplaceIssuingPlayer, which would
// leave m_defender on the old player.
void CGame_DecisionAttack::ReplacePlayer(CInGamePlayer* from, CInGamePlayer* to) {
  ReplaceIssuingPlayer(from, to);
  if (m_defender == from) m_defender = to;
}

int CGame_DecisionAttack::GetAttackerDiceCount() const { return m_attackers ? m_attackers->GetValue() : 1; }
int CGame_DecisionAttack::GetDefenderDiceCount() const { return m_defenders ? m_defenders->GetValue() : 1; }

// Passing null drops the current choice, and the dice count falls back to 1.
void CGame_DecisionAttack::AttachAttackers(CGame_DecisionAttackSelectAttackers* attackers) {
  if (m_attackers) m_attackers->Release();
  m_attackers = attackers;
}

void CGame_DecisionAttack::AttachDefenders(CGame_DecisionAttackSelectDefenders* defenders) {
  if (m_defenders) m_defenders->Release();
  m_defenders = defenders;
}

// Resets the record only when creating it, so later calls return the same record with its contents
// intact.
CDiceRecord& CGame_DecisionAttack::EnsureDiceRecord() {
  if (!m_dice) {
    m_dice = std::make_unique<CDiceRecord>();
    m_dice->Reset();
  }
  return *m_dice;
}

// Two references of 8 bytes, the seed and two flags of 4 make 28. The defender, dice choices and
// conquered state are not sent.
void CGame_DecisionAttack::WritePayload(CByteWriter& w) const {
  WriteRef(w, m_from);
  WriteRef(w, m_to);
  w.I32(m_seed);
  w.Flag(m_fast);
  w.Flag(m_quick);
}

void CGame_DecisionAttack::ReadPayload(CByteReader& r, CGame* game) {
  m_from = ReadRef(r);
  m_to = ReadRef(r);
  // Read even when it will be dropped, because the two flags follow it in the payload.
  const int32_t seed = r.I32();
  m_fast = r.Flag();
  m_quick = r.Flag();
  // Only the host makes seeds (CGame::SeedAttack, as it applies the attack): a seed from any other
  // machine is dropped. A client rolls with the host's (and so does a new host taking a copy of
  // what the old host applied).
  if (game && game->TakesHostValues()) m_seed = seed;
}

void CGame_DecisionAttackSelectAttackers::WritePayload(CByteWriter& w) const {
  w.I32(m_troops);
  w.Flag(m_attackAll);
}

void CGame_DecisionAttackSelectAttackers::ReadPayload(CByteReader& r, CGame*) {
  m_troops = r.I32();
  m_attackAll = r.Flag();
}

// --- Move (previews as the placement above)

CGame_DecisionMove::~CGame_DecisionMove() { ClearPreview(); }

void CGame_DecisionMove::SetPreview(const CCountryRef& ref, int troops) const {
  if (m_board == nullptr || !ref.IsValid()) return;
  if (CCountry* country = m_board->FindCountry(ref)) country->SetTemporaryTroops(troops);
}

void CGame_DecisionMove::ClearPreview() {
  if (m_previewing) {
    SetPreview(m_from, 0);
    SetPreview(m_to, 0);
  }
  m_previewing = false;
}

// m_previewing stays set because the target may still show its troops. The new source shows
// nothing until SetTroops runs again.
void CGame_DecisionMove::SetFromCountry(const CCountryRef& from) {
  if (m_previewing) SetPreview(m_from, 0);
  m_from = from;
}

void CGame_DecisionMove::SetToCountry(const CCountryRef& to) {
  if (m_previewing) SetPreview(m_to, 0);
  m_to = to;
}

// Set both countries first, since the previews go to the current references. Moving 5 shows 5 on
// the target and -5 on the source.
void CGame_DecisionMove::SetTroops(int troops) {
  m_troops = troops;
  SetPreview(m_to, troops);
  // The source shows the troops leaving; the most negative count has no negation in an int.
  SetPreview(m_from, troops == INT_MIN ? INT_MAX : -troops);
  m_previewing = true;
}

void CGame_DecisionMove::WritePayload(CByteWriter& w) const {
  WriteRef(w, m_from);
  WriteRef(w, m_to);
  w.I32(m_troops);
}

// The previews must go before the references change, or the old countries would keep them. The
// count is stored directly, not through SetTroops, so that nothing is previewed.
void CGame_DecisionMove::ReadPayload(CByteReader& r, CGame*) {
  ClearPreview();
  m_from = ReadRef(r);
  m_to = ReadRef(r);
  m_troops = r.I32();
}

// --- Objectives and cards

void CGame_DecisionChooseObjective::WritePayload(CByteWriter& w) const {
  w.I32(m_objective);
  w.Flag(m_accepted);
  // The stored flag is combined with the issuer's state at the moment of writing, so a decision
  // read with the flag set passes it on even if this machine does not find the player too slow.
  w.Flag(m_issuerFinished || (GetIssuingPlayer() && GetIssuingPlayer()->IsTooSlow()));
}

void CGame_DecisionChooseObjective::ReadPayload(CByteReader& r, CGame*) {
  m_objective = r.I32();
  m_accepted = r.Flag();
  m_issuerFinished = r.Flag();
}

int CGame_DecisionAwardStars::GetValue() const { return m_card ? m_card->GetIndex() : -1; }

void CGame_DecisionAwardStars::WritePayload(CByteWriter& w) const { w.I32(GetValue()); }

void CGame_DecisionAwardStars::ReadPayload(CByteReader& r, CGame* game) {
  const int index = r.I32();
  // Reading takes the card from the game's deck, so it affects more than this object. A decision
  // that already has a card takes no second one; without a game the card stays null.
  if (m_card == nullptr && game) m_card = game->GetDeck().TakeCard(index);
}
