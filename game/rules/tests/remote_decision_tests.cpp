// Decisions from other machines. The host applies one only when the sending member owns the
// issuing player, the issuer is the current player (or the defender, for its dice), the kind
// fits the turn state and every reference is in range; anything else is refused and changes
// nothing. A client takes decisions from the host only and confirms its queued decision by
// issuer, kind and payload.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "engine/foundation/random/random.h"
#include "game/rules/byte_record.h"
#include "game/rules/card_deck.h"
#include "game/rules/decision.h"
#include "game/rules/tests/test_game.h"
#include "testsupport/temp_dir.h"

namespace {

using TestBoard::Country;

// A: 0,0  B: 0,1  C: 0,2  D: 0,3  E: 0,4.  E - A - B - C - D.
const CCountryRef A{0, 0}, B{0, 1}, C{0, 2}, D{0, 3}, E{0, 4};

std::vector<uint8_t> Message(int issuerNetId, int kind, std::initializer_list<int32_t> fields)
{
  std::vector<uint8_t> bytes(8 + 4 * fields.size(), 0);
  bytes[4] = static_cast<uint8_t>(issuerNetId);
  bytes[5] = static_cast<uint8_t>(kind);
  bytes[6] = 255;
  CByteWriter writer(bytes.data() + 8, bytes.size() - 8);
  for (int32_t field : fields) writer.I32(field);
  return bytes;
}

// Everything a refused decision must leave alone.
std::string Snapshot(TestGame::CFixture& f)
{
  std::ostringstream out;
  for (const CContinent& continent : f.Board().GetContinents())
    for (const CCountry& country : continent.GetCountries())
      out << country.GetOwner() << ':' << country.GetTroops() << '/' << country.GetTemporaryTroops() << (country.HasAirfield() ? "a" : "")
          << (country.IsFrozen() ? "f" : "") << ' ';
  for (CInGamePlayer* player : f.Game().GetPlayers()) {
    std::vector<const CCard*> hand;
    player->CopyHand(hand);
    out << "| P" << player->GetIndex() << " state " << player->GetTurnState() << " reinforcements " << player->GetReinforcements()
        << (player->IsTooSlow() ? " finished" : "") << " cards";
    for (const CCard* card : hand) out << ' ' << card->GetIndex();
  }
  out << " | pile " << f.Game().GetDeck().GetDrawPileSize() << " current " << f.Game().GetCurrentPlayer()->GetIndex();
  return out.str();
}

// The host's side: player 0 is its own, player 1 belongs to member 1 and player 2 to member 2.
class HostChecks : public ::testing::Test {
protected:
  HostChecks()
      : m_network(true),
        m_f(3, {{Country{{B, E}}, Country{{A, C}}, Country{{B, D}}, Country{{C}}, Country{{A}}}}, GAMETYPE_WORLD_CONQUEST, &m_network)
  {
    m_f.Own(A, 1, 5);
    m_f.Own(E, 1, 3);
    m_f.Own(B, 2, 3);
    m_f.Own(C, 0, 2);
    m_f.Own(D, 0, 2);
    const std::string cards = "[REINVENTED]\n[CARD]\n0, 0\nN\n1\n[CARD]\n0, 1\nN\n2\n[CARD]\n0, 2\nN\n1\n[CARD]\n0, 3\nN\n1\n";
    EXPECT_EQ(m_f.Game().GetDeck().Load(m_dir.Write("cards.txt", cards).string().c_str()), 0);
    m_f.Game().GetDeck().Refill();
    CCardDeck& deck = m_f.Game().GetDeck();
    m_f.Player(1).AddCard(deck.TakeCard(0));
    m_f.Player(1).AddCard(deck.TakeCard(1));
    m_f.Player(0).AddCard(deck.TakeCard(2));
    m_f.Game().SetCurrentPlayer(&m_f.Player(1));
    m_f.Player(1).SetTurnState(TURNSTATE_REINFORCE);
    m_f.Player(1).AddReinforcements(5);
  }

  int Receive(int sender, const std::vector<uint8_t>& message)
  {
    return m_f.Game().ReceiveDecisionMessage(sender, message.data(), message.size());
  }

  TestGame::CNetworkStandIn m_network;
  XK::Test::TempDir m_dir;
  TestGame::CFixture m_f;
};

struct Refused {
  const char* name;
  int state;  // player 1's turn state when it arrives
  int sender;
  std::vector<uint8_t> message;
};

} // namespace

TEST_F(HostChecks, RefusesForgedOutOfTurnOutOfRangeAndWrongSenderDecisions)
{
  const Refused rows[] = {
    {"a member that owns no such player", TURNSTATE_REINFORCE, 2, Message(1, DECISION_REINFORCE, {0, 0, 2})},
    {"a member posing as the host's own player", TURNSTATE_REINFORCE, 1, Message(0, DECISION_REINFORCE, {0, 2, 2})},
    {"an issuer no player has", TURNSTATE_REINFORCE, 1, Message(7, DECISION_REINFORCE, {0, 0, 2})},
    {"a player whose turn it is not", TURNSTATE_REINFORCE, 2, Message(2, DECISION_REINFORCE, {0, 1, 2})},
    {"an attack while reinforcing", TURNSTATE_REINFORCE, 1, Message(1, DECISION_ATTACK, {0, 0, 0, 1, 0, 0, 0})},
    {"a move while reinforcing", TURNSTATE_REINFORCE, 1, Message(1, DECISION_MOVE, {0, 4, 0, 0, 1})},
    {"a country beyond the board", TURNSTATE_REINFORCE, 1, Message(1, DECISION_REINFORCE, {0, 9, 2})},
    {"a negative continent", TURNSTATE_REINFORCE, 1, Message(1, DECISION_REINFORCE, {-1, 0, 2})},
    {"a placement on another's country", TURNSTATE_REINFORCE, 1, Message(1, DECISION_REINFORCE, {0, 1, 2})},
    {"a move of negative troops", TURNSTATE_MOVE, 1, Message(1, DECISION_MOVE, {0, 4, 0, 0, -2})},
    {"a move of the most negative troops", TURNSTATE_MOVE, 1, Message(1, DECISION_MOVE, {0, 4, 0, 0, INT32_MIN})},
    {"a placement of the most negative troops", TURNSTATE_REINFORCE, 1, Message(1, DECISION_REINFORCE, {0, 0, INT32_MIN})},
    {"a move of more troops than there are", TURNSTATE_MOVE, 1, Message(1, DECISION_MOVE, {0, 4, 0, 0, 3})},
    {"a move to a country beyond the board", TURNSTATE_MOVE, 1, Message(1, DECISION_MOVE, {0, 4, 5, 0, 1})},
    {"a move into an enemy country", TURNSTATE_MOVE, 1, Message(1, DECISION_MOVE, {0, 0, 0, 1, 1})},
    {"an attack on its own country", TURNSTATE_ATTACK, 1, Message(1, DECISION_ATTACK, {0, 4, 0, 0, 0, 0, 0})},
    {"an attack on a country not linked", TURNSTATE_ATTACK, 1, Message(1, DECISION_ATTACK, {0, 0, 0, 2, 0, 0, 0})},
    {"an attack from beyond the board", TURNSTATE_ATTACK, 1, Message(1, DECISION_ATTACK, {3, 0, 0, 1, 0, 0, 0})},
    {"dice without an attack", TURNSTATE_ATTACK_SELECT_ATTACKERS, 1, Message(1, DECISION_ATTACK_SELECT_ATTACKERS, {2, 0})},
    {"cards the issuer does not hold", TURNSTATE_TRADE_CLASSIC, 1, Message(1, DECISION_TRADE_CARDS_CLASSIC, {2, 3, 1})},
    {"a trade of no cards", TURNSTATE_TRADE, 1, Message(1, DECISION_TRADE_CARDS, {0, 0})},
    {"a card award from a client", TURNSTATE_REINFORCE, 1, Message(1, DECISION_AWARD_STARS, {3})},
    {"an objective that does not exist, from a player marked finished", TURNSTATE_CHOOSE_REWARD, 1,
     Message(1, DECISION_CHOOSE_OBJECTIVE, {5, 1, 1})},
    {"an objective choice out of its state, from a player marked finished", TURNSTATE_REINFORCE, 1,
     Message(1, DECISION_CHOOSE_OBJECTIVE, {-1, 0, 1})},
    {"a freeze beyond the board", TURNSTATE_SELECT_FREEZE_TERRITORY, 1, Message(1, DECISION_FREEZE_TERRITORY, {2, 0})},
    {"a capture beyond the board", TURNSTATE_SELECT_CAPTURE_TERRITORY, 1, Message(1, DECISION_CAPTURE_TERRITORY, {0, 7})},
    {"an airfield beyond the board", TURNSTATE_PLACE_AIRFIELD, 1, Message(1, DECISION_PLACE_AIRFIELD, {-3, 0})},
    {"a flood out of its state", TURNSTATE_REINFORCE, 1, Message(1, DECISION_FLOOD_CONTINENT, {1})},
    {"a payload of the wrong size", TURNSTATE_REINFORCE, 1, Message(1, DECISION_REINFORCE, {0, 0})},
    {"an unknown kind", TURNSTATE_REINFORCE, 1, Message(1, 21, {})},
    {"a message shorter than its header", TURNSTATE_REINFORCE, 1, {0, 0, 0, 0, 1}},
  };
  // The host's own player is previewing a move: a refused message must not touch the previews.
  m_f.Board().GetCountryByRef(A).SetTemporaryTroops(-1);
  m_f.Board().GetCountryByRef(E).SetTemporaryTroops(1);
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.name);
    m_f.Player(1).SetTurnState(row.state);
    const std::string before = Snapshot(m_f);
    EXPECT_NE(Receive(row.sender, row.message), 0);
    EXPECT_EQ(Snapshot(m_f), before);
  }
  EXPECT_TRUE(m_network.sent.empty());
  m_f.Board().GetCountryByRef(A).SetTemporaryTroops(0);
  m_f.Board().GetCountryByRef(E).SetTemporaryTroops(0);

  // The same member's proper placement is applied, and passed on to every machine.
  m_f.Player(1).SetTurnState(TURNSTATE_REINFORCE);
  EXPECT_EQ(Receive(1, Message(1, DECISION_REINFORCE, {0, 0, 2})), 0);
  EXPECT_EQ(m_f.Board().GetTroopsAtRef(A), 7);
  EXPECT_EQ(m_f.Player(1).GetReinforcements(), 3);
  EXPECT_EQ(m_network.sent.size(), 1u);
}

// The decision that ends a turn and the next player's first decision can arrive in one receive,
// before the host's own frame hands the turn over.
TEST_F(HostChecks, TheNextPlayersDecisionHandsOverATurnThatHasFinished)
{
  m_f.Game().SetCurrentPlayer(&m_f.Player(0));
  m_f.Player(0).SetTurnState(TURNSTATE_FINISHING_TURN);
  EXPECT_EQ(Receive(1, Message(1, DECISION_ADVANCE_TURN_STATE, {})), 0);
  EXPECT_EQ(m_f.Game().GetCurrentPlayer(), &m_f.Player(1));
  EXPECT_EQ(m_network.sent.size(), 1u);
}

TEST_F(HostChecks, DiceCountsAndBattleStepsMustFitTheAttack)
{
  m_f.Player(1).SetTurnState(TURNSTATE_ATTACK);
  ASSERT_EQ(Receive(1, Message(1, DECISION_ATTACK, {0, 0, 0, 1, 0, 0, 0})), 0);
  ASSERT_NE(m_f.Game().GetCurrentAttack(), nullptr);
  ASSERT_EQ(m_f.Player(1).GetTurnState(), TURNSTATE_ATTACK_SELECT_ATTACKERS);
  const Refused rows[] = {
    {"four attacking dice", TURNSTATE_ATTACK_SELECT_ATTACKERS, 1, Message(1, DECISION_ATTACK_SELECT_ATTACKERS, {4, 0})},
    {"no attacking dice", TURNSTATE_ATTACK_SELECT_ATTACKERS, 1, Message(1, DECISION_ATTACK_SELECT_ATTACKERS, {0, 0})},
    {"attacking dice from the defender", TURNSTATE_ATTACK_SELECT_ATTACKERS, 2, Message(2, DECISION_ATTACK_SELECT_ATTACKERS, {1, 0})},
    {"three defending dice", TURNSTATE_ATTACK_WAITING_FOR_DEFENDER, 2, Message(2, DECISION_ATTACK_SELECT_DEFENDERS, {3})},
    {"defending dice from the attacker", TURNSTATE_ATTACK_WAITING_FOR_DEFENDER, 1, Message(1, DECISION_ATTACK_SELECT_DEFENDERS, {1})},
    {"defending dice from another member", TURNSTATE_ATTACK_WAITING_FOR_DEFENDER, 1, Message(2, DECISION_ATTACK_SELECT_DEFENDERS, {1})},
    {"finishing a battle not rolled", TURNSTATE_ATTACK_WAITING_FOR_DEFENDER, 1, Message(1, DECISION_ATTACK_FINISH_BATTLE, {})},
    {"a second attack during the first", TURNSTATE_ATTACK_SELECT_ATTACKERS, 1, Message(1, DECISION_ATTACK, {0, 4, 0, 0, 0, 0, 0})},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.name);
    m_f.Player(1).SetTurnState(row.state);
    const std::string before = Snapshot(m_f);
    EXPECT_NE(Receive(row.sender, row.message), 0);
    EXPECT_EQ(Snapshot(m_f), before);
  }
  // Two defending dice on a country of one troop.
  m_f.Own(B, 2, 1);
  m_f.Player(1).SetTurnState(TURNSTATE_ATTACK_WAITING_FOR_DEFENDER);
  std::string before = Snapshot(m_f);
  EXPECT_NE(Receive(2, Message(2, DECISION_ATTACK_SELECT_DEFENDERS, {2})), 0);
  EXPECT_EQ(Snapshot(m_f), before);
  m_f.Own(B, 2, 3);

  // Proper dice are taken: the host rolls and the defender defends at once.
  m_f.Player(1).SetTurnState(TURNSTATE_ATTACK_SELECT_ATTACKERS);
  EXPECT_EQ(Receive(1, Message(1, DECISION_ATTACK_SELECT_ATTACKERS, {3, 0})), 0);
  const CDiceRecord* dice = m_f.Game().GetCurrentAttack()->GetDiceRecord();
  ASSERT_NE(dice, nullptr);
  EXPECT_TRUE(dice->rolled);

  // The round is defended once: the defending member cannot roll it again.
  const CDiceRecord rolled = *dice;
  const size_t sent = m_network.sent.size();
  before = Snapshot(m_f);
  EXPECT_NE(Receive(2, Message(2, DECISION_ATTACK_SELECT_DEFENDERS, {1})), 0);
  EXPECT_EQ(Snapshot(m_f), before);
  EXPECT_EQ(std::vector<int32_t>(dice->defenderDice, dice->defenderDice + 3),
            std::vector<int32_t>(rolled.defenderDice, rolled.defenderDice + 3));
  EXPECT_EQ(m_network.sent.size(), sent);

  // Once the battle is finished, the next round takes attacking dice and a defence again.
  EXPECT_EQ(Receive(1, Message(1, DECISION_ATTACK_FINISH_BATTLE, {})), 0);
  if (m_f.Game().GetCurrentAttack() && !m_f.Game().GetCurrentAttack()->IsConquered() && m_f.Board().GetTroopsAtRef(A) > 1) {
    m_f.Player(1).SetTurnState(TURNSTATE_ATTACK_SELECT_ATTACKERS);
    EXPECT_EQ(Receive(1, Message(1, DECISION_ATTACK_SELECT_ATTACKERS, {1, 0})), 0);
    EXPECT_TRUE(m_f.Game().GetCurrentAttack()->GetDiceRecord()->rolled);
  }
}

// A client's attack comes without a seed (a seed it sent would be dropped): the host gives it one
// of its own and relays it, so two battles with the same troops roll their own dice, and the
// same draws on the host give the same battles again.
TEST_F(HostChecks, TheHostSeedsEveryClientsBattleAndRelaysTheSeed)
{
  struct Battle {
    int32_t relayedSeed;
    std::vector<int32_t> dice;
  };
  auto battle = [&](int32_t seedSent) {
    m_f.Own(A, 1, 5);
    m_f.Own(B, 2, 3);
    m_f.Player(1).SetTurnState(TURNSTATE_ATTACK);
    const size_t sent = m_network.sent.size();
    EXPECT_EQ(Receive(1, Message(1, DECISION_ATTACK, {0, 0, 0, 1, seedSent, 0, 0})), 0);
    EXPECT_EQ(Receive(1, Message(1, DECISION_ATTACK_SELECT_ATTACKERS, {3, 0})), 0);
    Battle out{0, {}};
    const CGame_DecisionAttack* attack = m_f.Game().GetCurrentAttack();
    if (attack == nullptr || attack->GetDiceRecord() == nullptr || m_network.sent.size() <= sent) {
      ADD_FAILURE() << "the battle was not rolled";
      return out;
    }
    const CDiceRecord& dice = *attack->GetDiceRecord();
    out.dice.assign(dice.attackerDice, dice.attackerDice + dice.attackerDiceRolled);
    out.dice.insert(out.dice.end(), dice.defenderDice, dice.defenderDice + dice.defenderDiceRolled);
    const std::vector<uint8_t>& relayed = m_network.sent[sent];
    EXPECT_EQ(relayed[5], DECISION_ATTACK);
    CByteReader reader(relayed.data() + 8 + 16, 4);
    out.relayedSeed = reader.I32();
    EXPECT_EQ(Receive(1, Message(1, DECISION_ATTACK_FINISH_BATTLE, {})), 0);
    EXPECT_EQ(Receive(1, Message(1, DECISION_CANCEL_ATTACK, {})), 0);
    EXPECT_EQ(m_f.Game().GetCurrentAttack(), nullptr);
    return out;
  };
  auto twoBattles = [&](uint32_t draws) {
    xk_Random_SetSeed(draws);
    const Battle first = battle(0);
    const Battle second = battle(1234);
    return std::vector<Battle>{first, second};
  };

  const std::vector<Battle> run = twoBattles(5);
  EXPECT_NE(run[0].relayedSeed, 0);
  EXPECT_NE(run[1].relayedSeed, 1234) << "the client's own seed is not taken";
  EXPECT_NE(run[0].relayedSeed, run[1].relayedSeed);
  EXPECT_NE(run[0].dice, run[1].dice);

  // The seed comes from the host's own draws: the game's state, which every machine draws from
  // alike (a seeded deal repeats from it), is left as it was.
  xk_Random_SetSeed(5);
  const uint32_t before = xk_Random_GetSeed();
  auto* attack = new CGame_DecisionAttack(&m_f.Player(1));
  m_f.Game().SeedAttack(*attack);
  EXPECT_NE(attack->GetSeed(), 0);
  EXPECT_EQ(xk_Random_GetSeed(), before) << "the host drew the seed from the game's own state";
  attack->Release();
}

// A new host catching up applies the old host's copy of an attack with the old host's seed and
// relays it unchanged: a seed of its own would roll other dice than the machines that rolled it.
TEST(NewHostChecks, ACatchUpCopyOfAnAttackKeepsTheOldHostsSeed)
{
  struct CNewHost : TestGame::CNetworkStandIn {
    CNewHost() : CNetworkStandIn(true) {}
    bool TakesCatchUpFrom(int member) const override { return member == 1; }
  } network;
  TestGame::CFixture f(2, {{Country{{B}}, Country{{A}}}}, GAMETYPE_WORLD_CONQUEST, &network);
  f.Own(A, 0, 5);
  f.Own(B, 1, 3);
  f.Game().SetCurrentPlayer(&f.Player(0));
  f.Player(0).SetTurnState(TURNSTATE_ATTACK);
  std::vector<uint8_t> copy = Message(0, DECISION_ATTACK, {0, 0, 0, 1, 777, 0, 0});
  copy[7] = CGame::RelayStamp(1);
  ASSERT_EQ(f.Game().ReceiveDecisionMessage(1, copy.data(), copy.size()), 0);
  ASSERT_NE(f.Game().GetCurrentAttack(), nullptr);
  EXPECT_EQ(f.Game().GetCurrentAttack()->GetSeed(), 777);
  ASSERT_EQ(network.sent.size(), 1u);
  CByteReader reader(network.sent[0].data() + 8 + 16, 4);
  EXPECT_EQ(reader.I32(), 777);
}

TEST_F(HostChecks, AnObjectiveChoiceMarksItsIssuerFinishedOnlyOnceApplied)
{
  m_f.Player(1).SetTurnState(TURNSTATE_CHOOSE_REWARD);
  EXPECT_EQ(Receive(1, Message(1, DECISION_CHOOSE_OBJECTIVE, {-1, 0, 1})), 0);
  EXPECT_TRUE(m_f.Player(1).IsTooSlow());
}

// Trades and card awards name real cards: they come back as the same cards of the issuer's hand
// (or, for an award, of the pile).
TEST_F(HostChecks, CardPayloadsRoundTripWithRealCards)
{
  CInGamePlayer& p1 = m_f.Player(1);
  auto roundTrip = [&](CGame_Decision& made) {
    uint8_t bytes[DECISION_MAX_PAYLOAD];
    const size_t size = made.Write(bytes, sizeof bytes);
    CGame_Decision* read = CGame_Decision::Create(made.GetKind(), made.GetIssuingPlayer(), &m_f.Board());
    EXPECT_TRUE(read->Read(bytes, size, &m_f.Game()));
    return read;
  };
  std::vector<const CCard*> hand;
  p1.CopyHand(hand);

  auto* trade = static_cast<CGame_DecisionTradeCards*>(CGame_Decision::Create(DECISION_TRADE_CARDS, &p1, &m_f.Board()));
  trade->SelectCardsForStars(3);
  EXPECT_EQ(trade->GetCards().size(), 2u);
  auto* tradeBack = static_cast<CGame_DecisionCards*>(roundTrip(*trade));
  EXPECT_EQ(tradeBack->GetCards(), trade->GetCards());
  EXPECT_EQ(m_f.Rules().GetCardStarsValue(*tradeBack), CGame_RulesRevised::StarTableValue(3));

  auto* classic = static_cast<CGame_DecisionTradeCardsClassic*>(CGame_Decision::Create(DECISION_TRADE_CARDS_CLASSIC, &p1, &m_f.Board()));
  classic->SelectCards(1, 0, -1);
  auto* classicBack = static_cast<CGame_DecisionCards*>(roundTrip(*classic));
  EXPECT_EQ(classicBack->GetCards(), hand);

  const int pile = m_f.Game().GetDeck().GetDrawPileSize();
  CGame_Decision* award = CGame_Decision::Create(DECISION_AWARD_STARS, &p1, &m_f.Board());
  const std::vector<uint8_t> three = {3, 0, 0, 0};
  ASSERT_TRUE(award->Read(three.data(), three.size(), &m_f.Game()));
  EXPECT_EQ(award->GetValue(), 3);
  EXPECT_EQ(m_f.Game().GetDeck().GetDrawPileSize(), pile - 1);
  CGame_Decision* awardBack = roundTrip(*award);
  EXPECT_EQ(awardBack->GetValue(), -1);  // the card is off the pile already: nothing to take twice

  for (CGame_Decision* d : {static_cast<CGame_Decision*>(trade), static_cast<CGame_Decision*>(tradeBack),
                            static_cast<CGame_Decision*>(classic), static_cast<CGame_Decision*>(classicBack), award, awardBack})
    d->Release();
}

// The client's side: it is member 1 and owns player 1.
TEST(ClientChecks, TakesDecisionsFromTheHostOnlyAndConfirmsByIssuerKindAndPayload)
{
  TestGame::CNetworkStandIn network(false);
  TestGame::CFixture f(2, {{Country{{{0, 1}}}, Country{{{0, 0}}}}}, GAMETYPE_WORLD_CONQUEST, &network);
  f.Own({0, 0}, 0, 3);
  f.Own({0, 1}, 1, 3);
  f.Game().SetCurrentPlayer(&f.Player(1));
  f.Player(1).SetTurnState(TURNSTATE_REINFORCE);
  f.Player(1).AddReinforcements(4);
  auto receive = [&](int sender, const std::vector<uint8_t>& m) { return f.Game().ReceiveDecisionMessage(sender, m.data(), m.size()); };

  EXPECT_NE(receive(2, Message(1, DECISION_REINFORCE, {0, 1, 1})), 0);
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 1}), 3);

  // Queued placements wait for the host's copies: the same issuer, kind and payload confirm the
  // first; anything else abandons the queue.
  for (int troops : {2, 1}) {
    auto* reinforce = new CGame_DecisionReinforce(&f.Player(1), &f.Board());
    reinforce->SetCountry({0, 1});
    reinforce->SetTroops(troops);
    f.Game().SubmitDecision(reinforce);
  }
  EXPECT_EQ(f.Game().GetQueuedDecisionCount(), 2);
  EXPECT_EQ(network.sent.size(), 2u);
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 1}), 3);
  EXPECT_EQ(network.sent[0][6], 1) << "the decision names this machine as its origin";
  std::vector<uint8_t> echo = Message(1, DECISION_REINFORCE, {0, 1, 2});
  echo[6] = 1;  // this machine's own decision, relayed by the host
  EXPECT_EQ(receive(0, echo), 0);
  EXPECT_EQ(f.Game().GetQueuedDecisionCount(), 1);
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 1}), 5);
  // A decision that another machine (or the host itself) first submitted leaves the queue alone.
  for (uint8_t origin : {uint8_t{0}, uint8_t{2}, uint8_t{255}}) {
    std::vector<uint8_t> foreign = Message(0, DECISION_REINFORCE, {0, 0, 1});
    foreign[6] = origin;
    EXPECT_EQ(receive(0, foreign), 0);
    EXPECT_EQ(f.Game().GetQueuedDecisionCount(), 1) << int(origin);
  }
  std::vector<uint8_t> otherIssuer = Message(0, DECISION_REINFORCE, {0, 1, 1});
  otherIssuer[6] = 1;
  EXPECT_EQ(receive(0, otherIssuer), 0);
  EXPECT_EQ(f.Game().GetQueuedDecisionCount(), 0);

  // The host's messages are held to the same ranges: an attack goes ahead, but dice beyond what
  // a side may roll are refused and change nothing.
  f.Game().SetCurrentPlayer(&f.Player(0));
  f.Player(0).SetTurnState(TURNSTATE_ATTACK);
  EXPECT_EQ(receive(0, Message(0, DECISION_ATTACK, {0, 0, 0, 1, 0, 0, 0})), 0);
  ASSERT_NE(f.Game().GetCurrentAttack(), nullptr);
  for (const auto& bad : {Message(0, DECISION_ATTACK_SELECT_ATTACKERS, {INT32_MIN, 0}), Message(0, DECISION_ATTACK_SELECT_ATTACKERS, {4, 0}),
                          Message(1, DECISION_ATTACK_SELECT_DEFENDERS, {INT32_MIN}), Message(0, DECISION_MOVE, {0, 0, 0, 1, INT32_MIN})}) {
    EXPECT_NE(receive(0, bad), 0);
    EXPECT_EQ(f.Game().GetCurrentAttack()->GetAttackerDiceCount(), 1);
    EXPECT_EQ(f.Board().GetTroopsAtRef({0, 0}), 3);
    EXPECT_EQ(f.Board().GetTroopsAtRef({0, 1}), 5);
  }
}
