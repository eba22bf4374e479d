// The brain: weights file, position features, and the choices made without a search.

#include <gtest/gtest.h>

#include <memory>

#include "game/players/ai_features.h"
#include "game/players/tests/ai_fixture.h"
#include "game/rules/decision.h"
#include "game/rules/objective.h"
#include "game/rules/reward.h"
#include "testsupport/temp_dir.h"

namespace {

using TestBoard::Country;

// The file's layout: the id of the weight set (7 here), the number of weights, then one weight to
// a line. The count line matches the weights that follow, so a count that does not fit is one that
// differs from the network's.
std::string WeightsFile(int count, float value) {
  std::string text = "7\n" + std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) text += std::to_string(value) + "\n";
  return text;
}

// The weights of a one-neuron network, read through its evaluation: inputs 0 to n-1 (the
// output for that input alone at 1, less the bias), then the bias weight (the output for
// no input).
std::vector<float> WeightsOf(const CLocalAIPlayer_Network& network) {
  const int inputs = network.CountWeights() - 1;
  std::vector<float> in(static_cast<size_t>(inputs), 0.0f), out;
  network.Evaluate(out, in);
  const float bias = out.at(0);
  std::vector<float> weights;
  for (int k = 0; k < inputs; ++k) {
    in.assign(static_cast<size_t>(inputs), 0.0f);
    in[static_cast<size_t>(k)] = 1.0f;
    network.Evaluate(out, in);
    // Input k alone gives its weight plus the bias, so the bias comes off: with every weight 1 the
    // output is 2 and the result 1. This relies on the output being the plain weighted sum.
    weights.push_back(out.at(0) - bias);
  }
  weights.push_back(bias);
  return weights;
}

// A pending decision of the computer player, of the expected kind.
template <typename Decision> const Decision& Pending(CAIFixture& f, int kind) {
  // The cast below is unchecked, so Decision must be the type that goes with kind, or a base of
  // it. The reference is to the player's own pending decision: read it before
  // ReleasePendingDecision.
  const CGame_Decision* decision = f.AI().GetCurrentDecision();
  EXPECT_NE(decision, nullptr);
  EXPECT_EQ(decision ? decision->GetKind() : 0, kind);
  return *static_cast<const Decision*>(decision);
}

}  // namespace

TEST(AIBrain, WeightsFileSetsTheNetworkOnlyWhenItsCountFits) {
  CAIFixture f({{Country{{}}}});
  XK::Test::TempDir dir;
  const std::vector<float> start = WeightsOf(f.Brain().GetNetwork());
  ASSERT_EQ(start.size(), 19u);
  // A file with the wrong count still returns true; only the unchanged weights show that it was
  // turned down. The missing file returns false.
  EXPECT_TRUE(f.Brain().LoadWeights(dir.Write("short.txt", WeightsFile(18, 1.0f)).string().c_str(), false));
  EXPECT_EQ(WeightsOf(f.Brain().GetNetwork()), start);
  EXPECT_FALSE(f.Brain().LoadWeights((dir.Path() / "missing.txt").string().c_str(), false));
  EXPECT_EQ(WeightsOf(f.Brain().GetNetwork()), start);

  // With every weight 1 a state without features scores the bias alone.
  EXPECT_TRUE(f.Brain().LoadWeights(dir.Write("ones.txt", WeightsFile(19, 1.0f)).string().c_str(), false));
  EXPECT_EQ(f.Brain().GetWeightSetId(), 7);
  f.Set(0, 0, 0, 3);
  EXPECT_FLOAT_EQ(f.Brain().Evaluate(TURNSTATE_START_FIRST_TURN), 1.0f);
  // Jitter moves each weight by at most 0.1.
  EXPECT_TRUE(f.Brain().LoadWeights((dir.Path() / "ones.txt").string().c_str(), true));
  for (float w : WeightsOf(f.Brain().GetNetwork())) EXPECT_NEAR(w, 1.0f, 0.1f);
}

TEST(AIBrain, FeaturesCountAirfieldsAndAvoidEmptyDivisions) {
  // 0:0 holds an airfield; 0:1 is linked to it; 0:2 is alone.
  CAIFixture f({{Country{{{0, 1}}}, Country{{{0, 0}}}, Country{{}}}});
  f.Set(0, 0, 0, 0);
  f.Country(0, 0).SetAirfield();
  f.Set(0, 1, 0, 3);
  f.Set(0, 2, 1, 3);
  // Built once for the whole test: it reads the board at each call, so the changes made by Set
  // below show in its answers.
  const CLocalAIPlayer_Features features(f.Board(), nullptr);
  EXPECT_EQ(features.EffectiveTroops(f.Country(0, 1)), 3);  // the airfield country is empty, so nobody's
  // One troop is enough for the airfield country to count as player 0's, and the linked 0:1 now
  // counts 3 + 1 = 4. 0:2 has no link and stays at its 3.
  f.Set(0, 0, 0, 1);
  EXPECT_EQ(features.EffectiveTroops(f.Country(0, 1)), 4);
  EXPECT_EQ(features.EffectiveTroops(f.Country(0, 2)), 3);
  // With 0:0 ownerless each player has 3 of the 6 troops on the board, a share of 0.5. The board
  // has no city, so the city share must come out as 0 and not as 0 / 0.
  f.Set(0, 0, -1, 0);
  EXPECT_EQ(features.EffectiveTroops(f.Country(0, 0)), 0);
  EXPECT_FLOAT_EQ(features.CityShare(0), 0.0f);
  EXPECT_FLOAT_EQ(features.TroopShare(0), 0.5f);
}

TEST(AIBrain, DiceChoicesFollowTheTroopsOnTheBoard) {
  CAIFixture f({{Country{{{0, 1}}, {EMapFeature::FirstDam}}, Country{{{0, 0}}, {EMapFeature::SecondDam}}, Country{{{0, 3}}},
                 Country{{{0, 2}}}}});
  struct Case {
    int from, to, attackerTroops, defenderTroops;
    int kind, dice;
  };
  // One troop stays behind, so 2 troops roll 1 die and 5 roll 3; 3 defenders roll 2. A called-off
  // attack carries the value 0.
  const Case cases[] = {
      {2, 3, 2, 1, DECISION_CANCEL_ATTACK, 0},            // 1 die against 1: called off
      {2, 3, 5, 3, DECISION_ATTACK_SELECT_ATTACKERS, 3},  // 3 against 2: goes ahead
      {0, 1, 5, 3, DECISION_CANCEL_ATTACK, 0},            // the same between two dams
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attackerTroops << " vs " << c.defenderTroops);
    f.Set(0, c.from, 0, c.attackerTroops);
    f.Set(0, c.to, 1, c.defenderTroops);
    CLocalAIPlayer_ThinkSnapshot snapshot;
    snapshot.pacing = 0.0f;
    snapshot.attackFrom = {0, c.from};
    snapshot.attackTo = {0, c.to};
    f.Brain().SetSnapshot(snapshot);
    f.Brain().Think(TURNSTATE_ATTACK_SELECT_ATTACKERS);
    EXPECT_EQ(Pending<CGame_Decision>(f, c.kind).GetValue(), c.dice);
    f.AI().ReleasePendingDecision();
  }
  // The defender's side: a lone troop gives 1 die, and 5 troops give only 2. The snapshot names
  // just the attacked country here.
  for (const auto& [troops, dice] : {std::pair{1, 1}, std::pair{5, 2}}) {
    f.Set(0, 3, 1, troops);
    CLocalAIPlayer_ThinkSnapshot snapshot;
    snapshot.attackTo = {0, 3};
    f.Brain().SetSnapshot(snapshot);
    f.Brain().Think(TURNSTATE_DEFEND);
    EXPECT_EQ(Pending<CGame_Decision>(f, DECISION_ATTACK_SELECT_DEFENDERS).GetValue(), dice);
    f.AI().ReleasePendingDecision();
  }
}

TEST(AIBrain, ObjectiveChoiceFollowsTheRewardPreferenceAndClaimsUnrewardedObjectives) {
  struct Case {
    const char* name;
    std::vector<int> rewards;  // the reward kind of each active objective, all met; -1 for none
    int claimedKind;           // the reward of the claimed objective; -1: the first one
  };
  const Case cases[] = {
      {"reward 5 before reward 3", {3, 5}, 5},
      {"a single candidate whatever its reward", {1}, 1},
      {"two candidates without rewards: the first", {-1, -1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAIFixture f({{Country{{{0, 1}}}, Country{{{0, 0}}}}});
    f.Set(0, 0, 0, 3);
    f.Set(0, 1, 1, 1);
    CRewardPool pool;
    pool.Init();
    CGameObjectives& objectives = f.Game().GetObjectiveList();
    for (size_t i = 0; i < c.rewards.size(); ++i) {
      auto objective = std::make_unique<CGame_ObjectiveCaptureANumberOfCountries>(static_cast<int>(i) + 1, false, 1);
      if (c.rewards[i] >= 0) objective->SetReward(pool.GetReward(c.rewards[i]));
      // AddPick takes the plain pointer before the move: after AddToPool has taken the objective
      // over, get() would give null.
      objectives.AddPick(objective.get());
      objectives.AddToPool(std::move(objective));
    }
    objectives.SetCounts(static_cast<int>(c.rewards.size()), 0);
    objectives.SelectActiveObjectives(2);
    f.Brain().Think(TURNSTATE_CHOOSE_REWARD);
    const auto& choice = Pending<CGame_DecisionChooseObjective>(f, DECISION_CHOOSE_OBJECTIVE);
    EXPECT_TRUE(choice.IsAccepted());
    ASSERT_GE(choice.GetValue(), 0);
    // The claimed objective is checked by its reward, so its place in the active list does not
    // matter. Without rewards nothing else tells the two apart, and the index itself must be 0.
    const CReward* reward = objectives.GetActive(choice.GetValue()).GetReward();
    if (c.claimedKind < 0) EXPECT_EQ(choice.GetValue(), 0);
    else EXPECT_EQ(reward ? reward->kind : -1, c.claimedKind);
    f.AI().ReleasePendingDecision();
  }
}

TEST(AIBrain, MoveAfterAConquestKeepsTroopsOnTheFrontLine) {
  // 0:0 conquered 0:1 (which borders nothing else); 0:2 is an enemy next to 0:0 or not.
  struct Case {
    // Where this is false the enemy 0:2 borders the conquered 0:1 instead, so the front has moved
    // on with the conquest.
    bool sourceOnFront;
    // Of the 6 troops in 0:0 one must stay, so 5 is the most that can follow; 0 sends no more
    // along.
    int troops;
  };
  for (const Case& c : {Case{true, 0}, Case{false, 5}}) {
    CAIFixture f = c.sourceOnFront ? CAIFixture({{Country{{{0, 1}, {0, 2}}}, Country{{{0, 0}}}, Country{{{0, 0}}}}})
                                   : CAIFixture({{Country{{{0, 1}}}, Country{{{0, 0}, {0, 2}}}, Country{{{0, 1}}}}});
    f.Set(0, 0, 0, 6);
    f.Set(0, 1, 0, 1);
    f.Set(0, 2, 1, 2);
    f.AI().SetLastMove({0, 0}, {0, 1});
    f.Brain().MoveAfterConquest();
    EXPECT_EQ(Pending<CGame_DecisionMove>(f, DECISION_MOVE).GetTroops(), c.troops);
    f.AI().ReleasePendingDecision();
  }
}

TEST(AIBrain, StarTradesAlwaysWithTenStarsAndNeverWithOne) {
  // The computer player is the stronger of the two, so only its hand decides.
  CAIFixture f({{Country{{{0, 1}}}, Country{{{0, 0}}}}});
  f.Set(0, 0, 0, 9);
  f.Set(0, 1, 1, 1);
  const std::vector<CCard> twoStars = {{0, {0, 0}, 2, 1}, {1, {0, 0}, 2, 1}, {2, {0, 0}, 2, 1}, {3, {0, 0}, 2, 1}, {4, {0, 0}, 2, 1}};
  const CCard oneStar{5, {0, 1}, 1, 2};
  CLocalAIPlayer_ThinkSnapshot snapshot;
  snapshot.pacing = 0.0f;
  snapshot.delayScale = 0.0f;
  f.Brain().SetSnapshot(snapshot);

  f.AI().AddCard(&oneStar);
  f.Brain().TradeCards();
  Pending<CGame_Decision>(f, DECISION_ADVANCE_TURN_STATE);
  f.AI().ReleasePendingDecision();

  f.AI().RemoveCards({&oneStar});
  for (const CCard& card : twoStars) f.AI().AddCard(&card);
  // One trade would not show that ten stars always trade, so the same hand is asked five times.
  // Releasing the decision leaves the cards in the hand for the next attempt.
  for (int attempt = 0; attempt < 5; ++attempt) {
    f.Brain().TradeCards();
    Pending<CGame_Decision>(f, DECISION_TRADE_CARDS);
    f.AI().ReleasePendingDecision();
  }
  // f is declared before the cards and so outlives them: the hand is emptied before the cards are
  // destroyed.
  f.AI().RemoveCards({&twoStars[0], &twoStars[1], &twoStars[2], &twoStars[3], &twoStars[4]});
}

TEST(AIBrain, ClassicTradeFindsASetWheneverTheRulesForceOne) {
  // Five countries, all the computer player's; card i names country 0:(i mod 5). Kinds: 1 infantry,
  // 2 cavalry, 3 artillery, 4 wild.
  CAIFixture f({{Country{{}}, Country{{}}, Country{{}}, Country{{}}, Country{{}}}}, 2, GAMETYPE_CLASSIC);
  for (int i = 0; i < 5; ++i) f.Set(0, i, 0, 2);
  XK::Test::TempDir dir;
  std::string cards = "[CLASSIC]\n";
  // By card index: 0, 1 and 6 are infantry, 2 and 3 cavalry, 5 artillery and 4 the wild card. The
  // hands below name cards by these indices, so reordering the kinds here changes what the hands
  // hold.
  const int kinds[] = {1, 1, 2, 2, 4, 3, 1};
  for (int i = 0; i < 7; ++i) cards += "[CARD]\n0, " + std::to_string(i % 5) + "\nN\n" + std::to_string(kinds[i]) + "\n";
  ASSERT_EQ(f.Game().GetDeck().Load(dir.Write("cards.txt", cards).string().c_str()), 0);
  CLocalAIPlayer_ThinkSnapshot snapshot;
  snapshot.gameType = GAMETYPE_CLASSIC;
  snapshot.pacing = 0.0f;
  snapshot.delayScale = 0.0f;
  f.Brain().SetSnapshot(snapshot);

  struct Case {
    const char* name;
    std::vector<int> hand;  // card indices
    bool trades;
  };
  // Five cards force a trade, so the first hand, kinds 1 1 2 2 4, has to spend its wild card; the
  // hand 1 2 4 keeps it, as three cards force nothing. The hand 1 1 2 2 holds no set at all.
  const Case cases[] = {
      {"two pairs and a wild card: a forced trade", {0, 1, 2, 3, 4}, true},
      {"three kinds", {0, 2, 5}, true},
      {"three of a kind among five", {0, 1, 6, 2, 3}, true},
      {"two cards and a wild one, not forced", {0, 2, 4}, false},
      {"two pairs", {0, 1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int index : c.hand) f.AI().AddCard(f.Game().GetDeck().GetCard(index));
    f.Brain().TradeCards();
    if (c.trades) {
      const auto& trade = Pending<CGame_DecisionTradeCardsClassic>(f, DECISION_TRADE_CARDS_CLASSIC);
      ASSERT_EQ(trade.GetCards().size(), 3u);
      // Only the rules judge the set, as more than one may be right: from 1 1 2 2 4 both 1 1 4 and
      // 2 2 4 would do.
      EXPECT_TRUE(f.Game().IsClassicSet(trade.GetCards()[0]->GetIndex(), trade.GetCards()[1]->GetIndex(), trade.GetCards()[2]->GetIndex()));
    } else {
      Pending<CGame_Decision>(f, DECISION_ADVANCE_TURN_STATE);
    }
    f.AI().ReleasePendingDecision();
    // The trade was released and not carried out, so the cards are still in the hand; taking them
    // until null comes back empties it for the next case.
    while (f.AI().TakeFirstCard()) {
    }
  }
}

namespace {

// The board view calls a computer player's decision makes, as "select r:c" or "normal".
class CRecordingBoardView : public IBoardView {
public:
  void SelectCountry(const CCountryRef& country) override { calls.push_back("select " + std::to_string(country.continent) + ":" + std::to_string(country.country)); }
  void ShowCountriesNormally() override { calls.push_back("normal"); }
  std::vector<std::string> calls;
};

}  // namespace

TEST(AIPlayer, DecisionsPointTheBoardViewAtTheirCountry) {
  // Declared before the fixture, whose game is given a pointer to it through the services, so the
  // view outlives the game.
  CRecordingBoardView view;
  CGameServices services;
  services.boardView = &view;
  CAIFixture f({{Country{{{0, 1}}}, Country{{{0, 0}, {0, 2}}}, Country{{{0, 1}}}}}, 2, GAMETYPE_WORLD_CONQUEST, services);
  CInGamePlayer* me = &f.AI();
  CBoard* board = &f.Game().GetBoard();
  auto reinforce = [&](CCountryRef country) {
    auto* d = new CGame_DecisionReinforce(me, board);
    d->SetCountry(country);
    return d;
  };
  auto move = [&] {
    auto* d = new CGame_DecisionMove(me, board);
    d->SetFromCountry({0, 0});
    d->SetToCountry({0, 2});
    return d;
  };
  auto airfield = [&] {
    auto* d = new CGame_DecisionPlaceAirfield(me);
    d->SetCountry({0, 1});
    return d;
  };
  struct Case {
    CGame_Decision* decision;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {reinforce({0, 1}), {"select 0:1"}},
      {reinforce({3, 0}), {}},  // no such country: nothing to show
      {move(), {"select 0:2"}},
      {airfield(), {"select 0:1"}},
      {new CGame_DecisionAttackSelectDefenders(me), {}},
      {new CGame_DecisionAdvanceTurnState(me), {"normal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decision->GetKind());
    // The table holds plain pointers from new; Adopt takes that first reference over, so each
    // decision is released at the end of its pass.
    const XK::Ref<CGame_Decision> decision = XK::Ref<CGame_Decision>::Adopt(c.decision);
    view.calls.clear();
    f.AI().ShowDecisionTarget(*decision);
    EXPECT_EQ(view.calls, c.calls);
  }
}

// A beginner follows no plan: once it has conquered in a turn it attacks no more, where a plan
// to finish off a player one troop from defeat attacks on.
TEST(AIBrain, ABeginnerFollowsNoPlanAndStopsAfterItsFirstConquest) {
  CAIFixture f({{Country{{{0, 1}}}, Country{{{0, 0}}}}});
  for (const bool beginner : {false, true}) {
    SCOPED_TRACE(beginner ? "beginner" : "usual");
    f.Set(0, 0, 0, 20);
    f.Set(0, 1, 1, 1);
    // Plans are built in both passes, so a plan to finish off player 1, whose only country holds 1
    // troop, is there for the beginner too; only the flag in the snapshot keeps it from attacking.
    f.Brain().BuildPlans();
    CLocalAIPlayer_ThinkSnapshot snapshot;
    snapshot.pacing = snapshot.delayScale = 0.0f;
    snapshot.conqueredThisTurn = true;
    snapshot.beginner = beginner;
    f.Brain().SetSnapshot(snapshot);
    f.Brain().Think(TURNSTATE_ATTACK);
    Pending<CGame_Decision>(f, beginner ? DECISION_ADVANCE_TURN_STATE : DECISION_ATTACK);
    f.AI().ReleasePendingDecision();
  }
}
