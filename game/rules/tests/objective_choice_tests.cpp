// Choosing a game's active objectives among the map's picks, their rewards, and claiming or
// declining one at the end of a turn.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "game/rules/objective.h"
#include "game/rules/reward.h"
#include "game/rules/tests/test_game.h"

namespace {

using TestBoard::Country;

// The player range includes both ends: a pick for 3 to 4 players is eligible in a game of 3 but
// not in one of 2 or 5.
struct Pick {
  bool major;
  int minPlayers, maxPlayers;
};

// A game's objectives made of picks (ids from 1 in order), every one met by anybody.
void AddPicks(CGameObjectives& objectives, const std::vector<Pick>& picks)
{
  int id = 0;
  for (const Pick& pick : picks) {
    auto objective = std::make_unique<CGame_ObjectiveCaptureANumberOfCountries>(++id, pick.major, 0, pick.minPlayers, pick.maxPlayers);
    // The raw pointer has to be registered before the move on the next line, which leaves
    // `objective` null. The pool owns the object from then on, while the pick list gets only its
    // address.
    objectives.AddPick(objective.get());
    objectives.AddToPool(std::move(objective));
  }
}

} // namespace

TEST(ObjectiveChoice, ActiveObjectivesAreEligiblePicksUpToTheClassCounts)
{
  // The counts asked for are upper limits, so `minors` and `majors` can come out lower when too
  // few picks fit the number of players.
  struct Row {
    const char* name;
    std::vector<Pick> picks;
    int minorCount, majorCount, players;
    int minors, majors;  // activated
  };
  // In the first row, four players fit the ranges 2 to 5 and 2 to 4 but not 5 to 6, so three
  // minors asked yield two. The one major fits and fills its count of one.
  const Row rows[] = {
    {"three minors asked, two eligible for four players", {{false, 2, 5}, {false, 2, 4}, {false, 5, 6}, {true, 2, 6}}, 3, 1, 4, 2, 1},
    {"a pick for 3 to 4 players is not eligible in a 2-player game", {{false, 3, 4}, {false, 2, 6}}, 2, 0, 2, 1, 0},
    {"nor in a 5-player game", {{false, 3, 4}, {false, 2, 6}}, 2, 0, 5, 1, 0},
    {"but is in a 3-player game", {{false, 3, 4}, {false, 2, 6}}, 2, 0, 3, 2, 0},
    {"no more than the counts", {{false, 2, 6}, {false, 2, 6}, {true, 2, 6}, {true, 2, 6}}, 1, 1, 2, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CGameObjectives objectives;
    AddPicks(objectives, row.picks);
    objectives.SetCounts(row.minorCount, row.majorCount);
    objectives.SelectActiveObjectives(row.players);
    int minors = 0, majors = 0;
    for (int i = 0; i < objectives.GetActiveCount(); ++i) {
      const CGame_Objective& active = objectives.GetActive(i);
      EXPECT_TRUE(active.IsEligible(row.players));
      // The conditional yields the counter itself, not a copy, so the increment lands on whichever
      // class the objective belongs to.
      ++(active.IsMajor() ? majors : minors);
    }
    EXPECT_EQ(minors, row.minors);
    EXPECT_EQ(majors, row.majors);
  }

  // Five minor objectives: the four minor rewards, each once, and none for the fifth.
  CGameObjectives five;
  AddPicks(five, std::vector<Pick>(5, {false, 2, 6}));
  five.SetCounts(5, 0);
  five.SelectActiveObjectives(4);
  CRewardPool pool;
  pool.Init();
  five.AssignRewards(pool);
  // A set drops duplicates, so four kinds in it need at least four rewarded objectives. With one
  // more left without a reward, that accounts for all five picks, and no kind can have been given
  // twice.
  std::set<int> kinds;
  int without = 0;
  for (int i = 0; i < five.GetActiveCount(); ++i) {
    const CReward* reward = five.GetActive(i).GetReward();
    if (reward == nullptr) {
      ++without;
    } else {
      EXPECT_FALSE(reward->major);
      kinds.insert(reward->kind);
    }
  }
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(without, 1);
}

TEST(ObjectiveChoice, ClaimingOrDecliningAnObjective)
{
  struct Row {
    const char* name;
    bool accepted;
    int reward;  // the kind the objective carries
    bool airfieldOwed, attackDie;
  };
  // The declined row carries reward 5 as well, so its missing die shows that the bonus depends on
  // the claim and not on the reward attached to the objective.
  const Row rows[] = {
    {"a minor airfield is owed", true, 0, true, false},
    {"a major airfield is owed", true, 4, true, false},
    {"reward 5 gives an extra attack die", true, 5, false, true},
    {"reward 6 helps defence only", true, 6, false, false},
    {"declining grants nothing", false, 5, false, false},
  };
  const CCountryRef from{0, 0}, to{0, 1};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestGame::CFixture f(2, {{Country{{to}}, Country{{from}}, Country{{}}}});
    f.Own(from, 0, 9);
    f.Own(to, 1, 9);
    f.Own({0, 2}, 1, 1);
    CGameObjectives& objectives = f.Game().GetObjectiveList();
    // Kinds from 4 up go on a major pick and lower ones on a minor pick. The counts of one for
    // each class let either be activated, so index 0 is the objective under test in every row.
    AddPicks(objectives, {{row.reward >= 4, 2, 6}});
    objectives.SetCounts(1, 1);
    objectives.SelectActiveObjectives(2);
    ASSERT_EQ(objectives.GetActiveCount(), 1);
    f.Game().GetRewardPool().Init();
    // The reward is set by hand, so the row decides the kind instead of the assignment from the
    // pool.
    objectives.GetActive(0).SetReward(f.Game().GetRewardPool().GetReward(row.reward));

    CInGamePlayer& player = f.Player(0);
    player.SetTurnState(TURNSTATE_CHOOSE_REWARD);
    player.CheckObjectives();
    // The ready list holds indexes into the active objectives, so the single objective appears as
    // 0.
    ASSERT_EQ(player.GetAvailableObjectives(), std::vector<int>{0});
    // The star is set beforehand so that finding it cleared later proves that applying the
    // decision spent it.
    player.SetStarEarned(true);
    auto* choice = new CGame_DecisionChooseObjective(&player);
    choice->Choose(0, row.accepted);
    f.Rules().ApplyChooseObjective(*choice, f.Board());
    choice->Release();

    // Claimed or not, the ready list and the turn's star are spent and the turn moves on.
    EXPECT_TRUE(player.GetAvailableObjectives().empty());
    EXPECT_FALSE(player.HasEarnedStar());
    EXPECT_EQ(player.GetTurnState(), TURNSTATE_CHOOSE_REWARD_FINISH);
    // The achiever is stored as a player index, with -1 for nobody, so 0 here means the first
    // player and not "unclaimed".
    EXPECT_EQ(objectives.GetActive(0).GetAchievedBy(), row.accepted ? 0 : -1);
    EXPECT_EQ(player.IsAirfieldOwed(), row.airfieldOwed);

    // The next attack rolls one more die with reward 5.
    auto* attack = static_cast<CGame_DecisionAttack*>(CGame_Decision::Create(DECISION_ATTACK, &player, &f.Board()));
    attack->SetFirstCountry(from);
    attack->SetSecondCountry(to);
    attack->SetDefender(&f.Player(1));
    // `Create` returns the base type, and the static cast is valid only while the decision
    // constant matches the class named in it.
    auto* attackers = static_cast<CGame_DecisionAttackSelectAttackers*>(CGame_Decision::Create(DECISION_ATTACK_SELECT_ATTACKERS, &player, &f.Board()));
    // A value of 2 gives two attacker dice, and a claimed reward 5 raises the roll to three.
    attackers->SetValue(2);
    attack->AttachAttackers(attackers);
    f.Rules().RollBattle(*attack, f.Board());
    // This must stop the test on failure, because the next line dereferences the record.
    ASSERT_NE(attack->GetDiceRecord(), nullptr);
    EXPECT_EQ(attack->GetDiceRecord()->attackerDiceRolled, row.attackDie ? 3 : 2);
    attack->Release();
  }
}
