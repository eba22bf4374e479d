// The HUD's queries on a seeded game: the battle being fought, cards, objectives, the board
// around the selected country and map features, each as a table of calls and answers.
#include "game/hud/tests/hud_test_fixture.h"

#include "game/rules/dice_record.h"
#include "game/rules/rules.h"

#include "engine/foundation/data/text_table.h"
#include "testsupport/temp_dir.h"

#include <map>

namespace {
using namespace HudTest;

class GameRows : public SeededGame {};

TEST_F(GameRows, BattleRowsDescribeTheAttackAndItsDice)
{
  StartSeededGame();
  game->GetBoard().GetContinent(0).SetModelPath("\\Scenes\\battle_north");
  ActivatePanelObjectives();
  game->GetObjectiveList().GetActive(1).SetAchievedBy(0);
  game->GetObjectiveList().GetActive(4).SetAchievedBy(0);
  CGame_DecisionAttack& attack = StartAttack(3);
  // An attack dialog that offers no attacking dice: the computer's choice of 3 shows as 1.
  dialog.SetAttackDialog(0, 2, false);
  CDiceRecord& dice = attack.EnsureDiceRecord();
  dice.doubleSix = true;
  dice.rolled = true;
  board.fastAttackMode = 2;
  Expect({
      {"dialog_sys:get_attacker_name(), dialog_sys:get_defender_name()", "Seat0 Seat1"},
      {"dialog_sys:is_attacker_ai(), dialog_sys:is_attacker_not_local_human(), dialog_sys:is_defender_ai()",
       "false false true"},
      {"dialog_sys:get_num_ai_attackers(), dialog_sys:get_num_ai_defenders()", "1 0"},
      {"dialog_sys:get_attacker_overkilled(), dialog_sys:get_attacker_bigkilled(), dialog_sys:get_defender_overkilled()",
       "true false false"},
      {"dialog_sys:get_attacking_country_name(), dialog_sys:get_defending_country_name()", "COUNTRY_0_0 COUNTRY_0_1"},
      {"dialog_sys:get_attacking_country_city(), dialog_sys:get_defending_country_cap()", "true true"},
      {"dialog_sys:get_battle_scene()", "\\Scenes\\battle_north"},
      {"dialog_sys:is_fast_attack(), dialog_sys:is_fast_attack_with_bar()", "true false"},
      {"dialog_sys:attacked_this_turn()", "false"},
      // The attacker won positions 1 (major id 6, reward 5) and 4 (minor id 1, reward 1).
      {"dialog_sys:get_attackers_objective(1)", "1 2 true"},
      {"dialog_sys:get_attackers_objective(2)", "2 2 false"},
      {"dialog_sys:get_attackers_objective(3)", "-1 -1 false"},
      {"dialog_sys:get_attackers_objective(0)", "-1 -1 false"},
      {"dialog_sys:get_defenders_objective(1)", "-1 -1 false"},
  });
  // Once the round is over the attacker is no longer "being decided".
  game->GetPlayers()[1]->GetSessionPlayer()->type = PLAYERTYPE_LOCAL_AI;
  EXPECT_EQ(Eval("dialog_sys:is_defender_ai()"), "true");
  attack.SetFinished(true);
  EXPECT_EQ(Eval("dialog_sys:is_defender_ai()"), "false");
  Human().CountAttack(false);
  EXPECT_EQ(Eval("dialog_sys:attacked_this_turn()"), "true");
  // An empty battle-scene path reads as nil.
  game->GetBoard().GetContinent(0).SetModelPath("");
  EXPECT_EQ(Eval("tostring(dialog_sys:get_battle_scene())"), "nil");
}

// The commander views (0 current, 1 attack, 2 defence) show the default, the current attack's
// animations of the attacker and the defender, and nothing in a Classic game.
TEST_F(GameRows, CommanderViewsFollowTheAttackOutsideClassicGames)
{
  StartSeededGame();
  const char* views = "dialog_sys:get_commander_anim(0), dialog_sys:get_commander_anim(1), "
                      "dialog_sys:get_commander_anim(2)";
  EXPECT_EQ(Eval(views), "60 60 60");
  CGame_DecisionAttack& attack = StartAttack(3);
  EXPECT_EQ(Eval(views), "0 0 0");  // no dice rolled yet
  CDiceRecord& dice = attack.EnsureDiceRecord();
  dice.attackerDiceRolled = 3;
  dice.defenderDiceRolled = 1;
  dice.rolled = true;
  EXPECT_EQ(Eval(views), "65 65 65");
  dice.attackerLosses = 1;
  dice.defenderLosses = 1;
  attack.SetFinished(true);
  EXPECT_EQ(Eval(views), "67 67 67");
  session.gameType = GAMETYPE_CLASSIC;
  attack.ResetDice();
  EXPECT_EQ(Eval(views), "0 0 0");
  game->CancelCurrentAttack();
  EXPECT_EQ(Eval(views), "0 0 0");
  session.gameType = GAMETYPE_WORLD_CONQUEST;
  EXPECT_EQ(Eval(views), "60 60 60");
}

// The attack's dialog request gives the HUD its dice limits (3 attacking, 2 defending) and the
// repeat flag; the dice the attack dialog offers (at most that limit and the attacking troops,
// which are the country's troops less the one that stays) are what the rules let the attacker roll.
TEST_F(GameRows, TheAttackDialogOffersUpToThreeDiceAndOneFewerThanTheCountrysTroops)
{
  StartSeededGame();
  EXPECT_EQ(Eval("dialog_sys:get_max_attackers(), dialog_sys:get_max_defenders()"), "0 0");
  const char* offered = "math.max(1, math.min(dialog_sys:get_max_attackers(), dialog_sys:get_num_attacking_troops()))";
  const struct {
    int troops;
    int dice;
  } cases[] = {{2, 1}, {3, 2}, {4, 3}, {5, 3}, {12, 3}};
  const auto legal = [this](CGame_DecisionAttack& attack, int dice) {
    auto* choice = new CGame_DecisionAttackSelectAttackers(&Human());
    choice->SetValue(dice);
    attack.AttachAttackers(choice);
    return game->GetRules().ValidateAttack(attack, game->GetBoard()) == RESULT_OK;
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.troops << " troops");
    game->GetBoard().GetCountry(0, 0).SetTroops(c.troops, 0);
    Human().SetTurnState(TURNSTATE_ATTACK);
    CGame_DecisionAttack& attack = StartAttack(1);
    // The same attack again is a repeat.
    EXPECT_EQ(Eval("dialog_sys:get_max_attackers(), dialog_sys:get_max_defenders(), dialog_sys:is_repeat_attack()"),
              first ? "3 2 false" : "3 2 true");
    first = false;
    EXPECT_EQ(Eval(offered), std::to_string(c.dice));
    EXPECT_TRUE(legal(attack, c.dice));
    // One die more leaves the country empty, unless the dialog's limit held the offer back.
    EXPECT_EQ(legal(attack, c.dice + 1), c.dice == 3 && c.troops > 4);
  }
  EXPECT_TRUE(view.inputLocked);
}

TEST_F(GameRows, WithoutAnAttackTheAttackingCountryIsThePlayersSelection)
{
  StartSeededGame();
  EXPECT_EQ(Eval("dialog_sys:get_attacking_country_name(), dialog_sys:get_defending_country_name()"), " ");
  ASSERT_TRUE(Human().SelectOwnCountry(0, 0));
  EXPECT_EQ(Eval("dialog_sys:get_attacking_country_name()"), "COUNTRY_0_0");
  Expect({{"tostring(dialog_sys:get_battle_scene())", "nil"},
          {"dialog_sys:get_attacker_overkilled(), dialog_sys:get_num_ai_attackers()", "false 0"}});
}

TEST_F(GameRows, CanAttackFromASelectedCountryWithTroopsAndAnEnemyNeighbour)
{
  StartSeededGame();
  const struct {
    CCountryRef selected;
    int state;
    const char* expected;
  } cases[] = {
      {{0, 0}, TURNSTATE_ATTACK, "true"},
      {{0, 3}, TURNSTATE_ATTACK, "false"},  // one troop
      {{}, TURNSTATE_ATTACK, "false"},
      {{}, TURNSTATE_ATTACK_SELECT_ATTACKERS, "true"},
      {{0, 0}, TURNSTATE_MOVE, "false"},
  };
  for (const auto& c : cases) {
    board.selected = c.selected;
    Human().SetTurnState(c.state);
    EXPECT_EQ(Eval("dialog_sys:can_current_player_attack()"), c.expected) << c.selected.continent << "," << c.selected.country;
  }
}

// The steps the tutorial waits for: an attack with the odds, and troops behind the front that
// may be brought up to it.
TEST_F(GameRows, TheTutorialsStepsAreOpenWhileAnAttackOrAMoveIsWorthMaking)
{
  StartSeededGame();
  // Country 0 (6 troops) faces country 1 (2 troops of the other seat); country 3 behind it holds
  // a single troop, which cannot move.
  EXPECT_EQ(Eval("dialog_sys:has_attack_to_make(), dialog_sys:has_move_to_make()"), "true false");
  game->GetBoard().AddTroopsAt({0, 3}, 0, 2);
  EXPECT_EQ(Eval("dialog_sys:has_move_to_make()"), "true");
  // As many defenders as attackers: no attack has the odds.
  game->GetBoard().AddTroopsAt({0, 1}, 1, 4);
  EXPECT_EQ(Eval("dialog_sys:has_attack_to_make()"), "false");
}

TEST_F(GameRows, CardRowsReadTheCardListByIdAndAnswerDefaultsOutsideIt)
{
  StartSeededGame();
  XK::Test::TempDir dir;
  // Infantry on country 0, cavalry on country 1, a wild card on no country.
  const std::string cards = "[CLASSIC]\n[CARD]\n0, 0\nN\n1\n[CARD]\n0, 1\nN\n2\n[CARD]\n-1, -1\nN\n4\n";
  ASSERT_EQ(game->GetDeck().Load(dir.Write("cards.txt", cards).string().c_str()), 0);
  game->GetDeck().Refill();
  Human().AddCard(game->GetDeck().TakeCard(2));
  Human().AddCard(game->GetDeck().TakeCard(0));
  Expect({
      {"dialog_sys:get_card_name(0), dialog_sys:get_card_name(4), dialog_sys:get_card_name(-2)", "CARD CARD CARD"},
      {"dialog_sys:get_card_name(2), dialog_sys:get_card_name(3)", "COUNTRY_0_1 WILD_CARD"},
      {"dialog_sys:get_card_type(1), dialog_sys:get_card_type(3), dialog_sys:get_card_type(9)", "1 4 1"},
      {"dialog_sys:get_owner_of_country_by_card_id(2), dialog_sys:get_owner_of_country_by_card_id(3)", "2 0"},
      {"dialog_sys:does_player_own_country(1), dialog_sys:does_player_own_country(2)", "true false"},
      {"dialog_sys:does_player_own_country(2, 2), dialog_sys:does_player_own_country(3, 1)", "true false"},
      {"dialog_sys:get_num_cards(), dialog_sys:get_num_cards(1), dialog_sys:get_num_cards(5)", "2 2 0"},
      {"dialog_sys:list_cards()", "3 1"},
      {"select('#', dialog_sys:list_cards(2))", "0"},
      {"dialog_sys:get_last_traded_set()", "0 0 0"},
      {"dialog_sys:is_set_valid(1, 2, 3), dialog_sys:is_set_valid(1, 2, 9), dialog_sys:is_set_valid()", "true false false"},
      {"dialog_sys:get_number_of_stars_on_next_card()", "0"},
  });
}

// The star trade dialog over every star count a hand can hold (the whole deck: 40 two-star and
// 10 one-star cards), each count held as two-star cards first and as one-star cards first: the
// figure it shows is what Trade adds, and Trade is offered exactly where a trade happens. One
// trade takes at most the star table's last row (10 stars); a single star, or an odd count of
// two-star cards alone beyond it, trades what the cards can make.
TEST_F(GameRows, TheStarTradeDialogShowsWhatTheTradeAddsAndOffersTradeOnlyWhereOneHappens)
{
  StartSeededGame();
  XK::Test::TempDir dir;
  std::string cards = "[REINVENTED]\n";
  for (int i = 0; i < 50; ++i)
    cards += "[CARD]\n0, 0\nN\n" + std::string(i < 40 ? "2" : "1") + "\n";
  ASSERT_EQ(game->GetDeck().Load(dir.Write("cards.txt", cards).string().c_str()), 0);
  const int mostStars = 40 * 2 + 10;
  // Anchors of the rules' star table: stars held (two-star cards first) and the troops.
  const std::map<int, int> anchors = {{0, 0}, {1, 0}, {2, 2}, {3, 4}, {4, 7}, {9, 25}, {10, 30}, {11, 30}, {mostStars, 30}};
  for (int stars = 0; stars <= mostStars; ++stars)
    for (const bool twosFirst : {true, false}) {
      const int ones = twosFirst ? std::max(0, stars - 80) : std::min(stars, 10);
      const int twos = (stars - ones) / 2;
      if (ones + 2 * twos != stars || twos > 40)
        continue;
      SCOPED_TRACE("stars " + std::to_string(stars) + ": " + std::to_string(twos) + " two-star and " + std::to_string(ones) +
                   " one-star cards");
      while (Human().GetHandSize() > 0)
        Human().TakeFirstCard();
      game->GetDeck().Refill();
      for (int i = 0; i < twos; ++i)
        Human().AddCard(game->GetDeck().TakeCard(i));
      for (int i = 0; i < ones; ++i)
        Human().AddCard(game->GetDeck().TakeCard(40 + i));
      Human().SetReinforcements(0);
      Human().SetTurnState(TURNSTATE_TRADE);
      const int figure = std::stoi(Eval("dialog_sys:get_star_trade_value()"));
      if (twosFirst && anchors.count(stars))
        EXPECT_EQ(figure, anchors.at(stars));
      ASSERT_EQ(Run("dialog_sys:trade_stars(dialog_sys:get_tradeable_stars())"), "");
      const bool traded = Human().CountStars() < stars;
      EXPECT_EQ(figure > 0, traded) << "Trade offered where no trade happens, or the other way round";
      EXPECT_EQ(Human().GetReinforcements(), figure);
      if (traded)
        EXPECT_NE(Human().GetTurnState(), TURNSTATE_TRADE);
    }
}

// One continent objective serves every map: its text names the continent of the board played.
TEST_F(GameRows, AContinentsObjectiveNamesTheBoardsContinent)
{
  StartSeededGame();
  ActivatePanelObjectives();
  XK::TextTable table;
  xk_TextTable_Construct(&table);
  const auto put = [&table](const std::string& key, const char* text) {
    xkText k, t;
    xk_Text_AssignAscii(&k, key.c_str());
    xk_Text_AssignAscii(&t, text);
    table.maps[0][k] = t;
  };
  put("OBJECTIVE_0", "Capture %0");
  put("OBJECTIVE_3", "Capture %0 countries");
  put(game->GetBoard().GetContinent(0).GetNameId(), "Westmark");
  // Panel id 0 is the continent objective (of continent 0); panel id 3 counts countries.
  Expect({{"dialog_sys:get_obj_name(0), dialog_sys:get_obj_name(3)", "Capture Westmark Capture %0 countries"}});
  xk_TextTable_Destroy(&table);
}

TEST_F(GameRows, ObjectiveRowsByPositionSlotAndId)
{
  StartSeededGame();
  ActivatePanelObjectives();
  game->GetObjectiveList().GetActive(2).SetAchievedBy(1);
  Expect({
      {"dialog_sys:get_num_objectives()", "8"},
      {"dialog_sys:get_objective_by_index(1), dialog_sys:get_objective_by_index(4), dialog_sys:get_objective_by_index(9)",
       "6 1 0"},
      {"dialog_sys:get_objective_by_index(0), dialog_sys:get_objective_by_index(-5)", "0 0"},
      {"dialog_sys:get_current_objective(4), dialog_sys:get_cont_to_flash(4), dialog_sys:get_cont_to_flash(5)",
       "2 1 1"},
      {"dialog_sys:get_reward_by_objective_index(2), dialog_sys:get_reward_by_objective_id(3)", "6 4"},
      {"dialog_sys:get_reward_by_objective_id(42)", "1"},
      {"dialog_sys:is_objective_major_by_index(3), dialog_sys:is_objective_minor_by_index(3)", "true false"},
      {"dialog_sys:is_objective_major_by_index(9), dialog_sys:is_objective_minor_by_index(9)", "false false"},
      {"dialog_sys:get_colour_id_of_objective_by_index(3), dialog_sys:get_colour_id_of_objective_by_index(1)", "1 -1"},
      {"dialog_sys:get_colour_id_of_objective_by_index(12)", "-1"},
      // Panel ids: 0..4 are the minors at positions 3..7, 5..7 the majors at 0..2.
      {"dialog_sys:get_obj_name(0), dialog_sys:get_obj_name(7)", "OBJECTIVE_0 OBJECTIVE_7"},
      {"dialog_sys:get_obj_name(13), dialog_sys:get_obj_name(-1)", " "},
      {"dialog_sys:get_faction_of_obj(7), dialog_sys:get_faction_of_obj(5)", "2 0"},
      {"dialog_sys:get_colour_of_obj(5)", "170 170 170"},
      // Slots: major slot -3 is position 0; minor slot 6 is position 1; past the list answers 1.
      {"dialog_sys:get_major_objective_id(-3), dialog_sys:get_major_reward_id(-3)", "0 1"},
      {"dialog_sys:get_minor_objective_id(6), dialog_sys:get_minor_reward_id(6)", "7 6"},
      {"dialog_sys:get_minor_objective_id(99), dialog_sys:get_major_reward_id(9)", "1 1"},
      {"dialog_sys:get_num_major_objectives_by_id(2), dialog_sys:get_num_minor_objectives_by_id(2)", "1 0"},
      {"dialog_sys:get_max_num_ore_needed(), dialog_sys:get_max_num_minerals_needed()", "4 0"},
  });
  session.gameType = GAMETYPE_CLASSIC;
  Expect({{"dialog_sys:get_objective_by_index(1), dialog_sys:get_reward_by_objective_id(3)", "0 1"}});
}

TEST_F(GameRows, ObjectivesReadyAndClaimedByThePlayers)
{
  StartSeededGame();
  ActivatePanelObjectives();
  Expect({{"dialog_sys:get_obj_earned(1)", "0 0 false -1"},
          {"dialog_sys:get_num_obj_earned(), dialog_sys:are_rewards_available()", "0 false"},
          // The human holds one city: "capture 1 city" (position 5) is met, nothing else.
          {"dialog_sys:get_objective_by_index_achieved(6), dialog_sys:get_objective_by_index_achieved(7)", "true false"}});
  Human().AddAvailableObjective(5);
  Expect({{"dialog_sys:get_obj_earned(1)", "3 3 false 6"},
          {"dialog_sys:get_obj_earned(2)", "0 0 false -1"},
          {"dialog_sys:get_obj_earned(0)", "0 0 false -1"},
          {"dialog_sys:get_num_obj_earned(), dialog_sys:are_rewards_available()", "1 true"}});
  // Claimed: the winner is set, the reward granted, and the player's list grows.
  game->GetObjectiveList().GetActive(5).SetAchievedBy(0);
  Human().ClaimObjective(5);
  Human().GrantReward(2);
  Expect({{"dialog_sys:get_objective_by_index_achieved(6)", "false"},
          {"dialog_sys:get_num_objectives_by_id(1), dialog_sys:get_num_objectives_by_id(2)", "1 0"},
          {"dialog_sys:get_player_objective_by_id(1, 1)", "3 3 false"},
          {"dialog_sys:get_player_objective_by_id(1, 2)", "0 0 false"},
          {"dialog_sys:get_player_objective_by_id(7, 1)", "0 0 false"}});
}

TEST_F(GameRows, BoardRowsAroundTheSelectedCountry)
{
  StartSeededGame();
  Expect({{"dialog_sys:get_country_id()", "-1 -1"},
          {"dialog_sys:get_current_country_num_troops(), dialog_sys:get_current_country_faction()", "1 1"},
          {"dialog_sys:get_current_country_name(), dialog_sys:get_name_country_where_last_city_placed()", " NO COUNTRY"},
          {"dialog_sys:is_selected_country_num_obscured(0, -1000, 1000, 1000)", "false"}});
  board.lastSelected = {0, 1};
  Expect({{"dialog_sys:get_current_country_num_troops(), dialog_sys:get_current_country_faction()", "2 2"},
          {"dialog_sys:get_current_country_cap(), dialog_sys:get_country_id()", "true -1 -1"}});
  board.selected = {0, 0};
  game->GetBoard().GetCountry(0, 0).SetTemporaryTroops(3);
  Expect({
      {"dialog_sys:get_country_id()", "0 0"},
      {"dialog_sys:get_current_country_name(), dialog_sys:get_current_country_city()", "COUNTRY_0_0 true"},
      {"dialog_sys:get_current_country_num_troops(), dialog_sys:get_current_country_num_temp_troops()", "6 9"},
      // Hostile neighbours in link order: country 1 (the remote player's), country 2 (empty).
      {"dialog_sys:get_bordering_hostile_country_name(1), dialog_sys:get_bordering_hostile_country_troop_num(1)",
       "COUNTRY_0_1 2"},
      {"dialog_sys:get_bordering_hostile_country_cap(1), dialog_sys:get_bordering_hostile_country_name(2)",
       "true COUNTRY_0_2"},
      {"dialog_sys:get_bordering_hostile_country_troop_num(3), dialog_sys:get_bordering_hostile_country_colour(0)",
       "0 0 0 0"},
      {"dialog_sys:get_number_of_continents(), dialog_sys:get_continent_name_by_id(1)", "1 CONTINENT_0"},
      {"dialog_sys:get_continent_name_by_id(2), dialog_sys:get_bonus_for_continent(0)", " 0"},
      {"dialog_sys:is_continent_owned_by_player(1, 1), dialog_sys:is_continent_owned_by_player(5, 1)", "false false"},
      {"dialog_sys:get_num_territories_owned_by_player(1), dialog_sys:get_num_cities_owned_by_player(1)", "2 1"},
      {"dialog_sys:get_num_capitals_owned_by_player(2), dialog_sys:get_max_num_countries()", "1 4"},
      {"dialog_sys:no_more_countries_to_attack(1), dialog_sys:no_more_countries_to_move(1)", "false false"},
      {"dialog_sys:no_more_countries_to_attack(2), dialog_sys:no_more_countries_to_move(2)", "false true"},
  });
  // Freezing country 1 closes its links: the only enemy neighbour left is the empty country.
  game->GetBoard().FreezeCountry({0, 1}, 0);
  Expect({{"dialog_sys:get_bordering_hostile_country_name(1), dialog_sys:get_bordering_hostile_country_name(2)",
           "COUNTRY_0_2 "}});
}

TEST_F(GameRows, LabelPositionsAndTheCoveredTroopNumber)
{
  StartSeededGame();
  board.selected = {0, 0};
  board.selectedLabel = {700, 400};
  board.attackerLabel = {640, 360};
  Expect({{"dialog_sys:get_cont_pos()", "60 40"},
          {"dialog_sys:get_attacker_pos()", "0 0"},
          // Arguments (unused, y1, x1, y2): the label at (60, 40) is not left of 50.
          {"dialog_sys:is_selected_country_num_obscured(0, 0, 50, 50)", "false"}});
  // A remote player's turn covers the number: the label moves 100 left, once (to -40).
  game->SetCurrentPlayer(game->GetPlayers()[1]);
  Expect({{"dialog_sys:is_selected_country_num_obscured(0, 0, 50, 50)", "true"},
          {"dialog_sys:is_selected_country_num_obscured(0, 0, -40, 50)", "false"},
          {"dialog_sys:is_selected_country_num_obscured(0, 40, 50, 50)", "false"}});
}

TEST_F(GameRows, MapFeaturesAndTheOpeningSweep)
{
  StartSeededGame();
  Human().SetOreDeposits(12);
  board.templeOwner = 1;
  board.sweepCount = 4;
  board.sweepDone = false;
  Expect({
      {"dialog_sys:get_max_num_ore_mines(), dialog_sys:get_num_ore_mines_owned_by_player(1)", "1 1"},
      {"dialog_sys:get_num_ore_mines_owned_by_player(2), dialog_sys:get_max_num_barracks()", "0 0"},
      {"dialog_sys:get_num_ore_mined_by_player(1), dialog_sys:get_num_ore_mined_by_player(0)", "12 0"},
      {"dialog_sys:get_temple_previous_owner(), dialog_sys:get_dam_previous_owner()", "2 0"},
      {"dialog_sys:get_number_of_cities_left_to_place(), dialog_sys:get_number_of_cities_placed()", "11 4"},
      {"dialog_sys:get_doing_cities_anim(), dialog_sys:get_city_animation_complete()", "true false"},
  });
  dialog.SetGame(nullptr);
  Expect({{"dialog_sys:get_number_of_cities_left_to_place(), dialog_sys:get_temple_previous_owner()", "15 0"}});
}

} // namespace

namespace {

// The players' list marks a seat whose player left (1) or lost the connection (2), the computer
// playing it on, and one removed for running out of time twice (3); a seat still played from
// its machine, and an id outside the list, read 0.
TEST_F(GameRows, TheSeatStateSaysWhatBecameOfAPlayer)
{
  StartSeededGame();
  CInGamePlayer& other = *game->GetPlayers()[1];
  CSessionPlayer& seat = *other.GetSessionPlayer();
  const std::string rows = "dialog_sys:get_player_seat_state_by_id(1), dialog_sys:get_player_seat_state_by_id(2), "
                           "dialog_sys:get_player_seat_state_by_id(9)";
  EXPECT_EQ(Eval(rows), "0 0 0");
  seat.type = PLAYERTYPE_REMOTE_AI;
  other.SetPassive(true);
  EXPECT_EQ(Eval(rows), "0 1 0");
  seat.disconnected = true;
  EXPECT_EQ(Eval(rows), "0 2 0");
  Human().SetFinished();
  EXPECT_EQ(Eval(rows), "3 2 0");
}

TEST_F(GameRows, PlayerRowsOfCapitalsRewardsAndTheWinner)
{
  StartSeededGame();
  Human().SetBoardId(0);
  game->GetPlayers()[1]->SetBoardId(1);
  game->GetPlayers()[1]->GrantReward(3);
  board.featureDialog = 5;
  Expect({
      {"dialog_sys:get_capital_name_by_id(2), dialog_sys:get_capital_name_by_id(1), dialog_sys:get_capital_name_by_id(0)",
       "COUNTRY_0_1  "},
      {"dialog_sys:player_owns_faction_capital(2, 2), dialog_sys:player_owns_faction_capital(1, 2)", "true false"},
      {"dialog_sys:player_owns_faction_capital(1, 1)", "false"},
      {"dialog_sys:get_guaranteed_card_by_faction(2), dialog_sys:get_guaranteed_card_by_faction(1)", "true false"},
      {"dialog_sys:get_star_earned()", "false"},
      {"dialog_sys:get_is_player_disconnected(2), dialog_sys:get_is_player_disconnected(1)", "true false"},
      {"dialog_sys:get_is_player_disconnected(9)", "false"},
      // Only a call with exactly one id is answered.
      {"dialog_sys:has_gamertag(2), dialog_sys:has_gamertag(9), dialog_sys:has_gamertag()", "true false false"},
      {"dialog_sys:get_human_player_faction(), dialog_sys:get_feature_dialog()", "1 5"},
      {"dialog_sys:get_multiplayer_time_remaining()", "-1"},
  });
  Human().SetStarEarned(true);
  EXPECT_EQ(Eval("dialog_sys:get_star_earned(), dialog_sys:are_rewards_available()"), "true true");
  // A finishing place is given when a player is out: the one still playing ranks above it, and
  // of two places the later one.
  game->GetPlayers()[1]->SetFinishingPlace(1);
  EXPECT_EQ(Eval("dialog_sys:get_winner_by_id()"), "1");
  Human().SetFinishingPlace(1);
  game->GetPlayers()[1]->SetFinishingPlace(2);
  EXPECT_EQ(Eval("dialog_sys:get_winner_by_id()"), "2");
  // On the remote player's turn the HUD shows the faction of the local human on the active
  // controller, and the first faction when no local human uses it.
  game->SetCurrentPlayer(game->GetPlayers()[1]);
  Human().SetIndex(3);
  seats[0]->controller = 2;
  app.activeController = 2;
  EXPECT_EQ(Eval("dialog_sys:get_human_player_faction()"), "4");
  app.activeController = 1;
  EXPECT_EQ(Eval("dialog_sys:get_human_player_faction()"), "1");
}

// The battle's dice stay off the board when the set-up turned battle animations off or the
// viewing profile asks to skip them; the remote human's battle throws them only otherwise.
TEST_F(GameRows, BattleAnimationsAreSkippedByTheSetUpOrTheProfile)
{
  StartSeededGame();
  struct Case {
    bool animations;
    bool profileSkips;
    const char* skipped;
  };
  for (const Case c : {Case{true, false, "false"}, Case{false, false, "true"}, Case{true, true, "true"}, Case{false, true, "true"}}) {
    session.options = c.animations ? CGameSession::OPTION_ANIMATIONS : 0;
    gameApp.skipAttackAnimation = c.profileSkips;
    EXPECT_EQ(Eval("dialog_sys:get_skip_attack_anim()"), c.skipped) << c.animations << c.profileSkips;
  }
  dialog.SetGame(nullptr);
  EXPECT_EQ(Eval("dialog_sys:get_skip_attack_anim()"), "false");
}

// A change of the current player's board id raises the flag on the game's next update and
// refreshes the menus; the HUD reads it once, and the update after the reading clears it.
TEST_F(GameRows, HumanFactionChangedIsRaisedByANewBoardIdAndClearedOnceRead)
{
  StartSeededGame();
  game->BeginSetup(false);
  game->SetCurrentPlayer(&Human());
  game->Update(0.0f);
  EXPECT_EQ(Eval("dialog_sys:human_faction_changed(), dialog_sys:human_faction_changed()"), "true true");
  game->Update(0.0f);
  EXPECT_EQ(Eval("dialog_sys:human_faction_changed()"), "false") << "the flag read is cleared";
  const int refreshes = menus.refreshes;
  game->Update(0.0f);
  EXPECT_EQ(menus.refreshes, refreshes) << "an unchanged board id refreshes nothing";
  Human().SetBoardId(static_cast<uint8_t>(Human().GetBoardId() + 1));
  game->Update(0.0f);
  EXPECT_EQ(menus.refreshes, refreshes + 1);
  // Unread, the flag stays raised over later updates.
  game->Update(0.0f);
  EXPECT_EQ(Eval("dialog_sys:human_faction_changed()"), "true");
}

// A network game names its winner while a human of another machine is still there to see the
// game-over screen, and also once every other machine is gone: the player who stayed ranks
// above the one who left.
TEST_F(GameRows, NetworkGameNamesItsWinnerWhetherOrNotARemoteHumanWaits)
{
  HostingNetwork network;
  StartGame(&network);
  game->Reset();
  ASSERT_TRUE(game->IsNetworkGame());
  game->GetPlayers()[1]->SetFinishingPlace(1);
  EXPECT_EQ(Eval("dialog_sys:get_winner_by_id()"), "1");
  network.waitingForPlayers = false;
  EXPECT_EQ(Eval("dialog_sys:get_winner_by_id()"), "1");
}

// The local human's turn clock in a network game counts whole seconds down from a minute after
// its last action and stays at 0 once it has run out (past the limit it would read as no clock);
// another machine's player has no clock here.
TEST_F(GameRows, TheNetworkTurnClockCountsDownToZero)
{
  HostingNetwork network;
  StartGame(&network);
  game->Reset();
  Human().ResetActionTimer();
  const struct {
    float elapsed;
    const char* shown;
  } cases[] = {{0.0f, "60"}, {18.5f, "41"}, {59.5f, "0"}, {61.5f, "0"}, {3600.0f, "0"}};
  float clock = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.elapsed << " s");
    gameApp.AdvanceClock(c.elapsed - clock);
    clock = c.elapsed;
    EXPECT_EQ(Eval("dialog_sys:get_multiplayer_time_remaining()"), c.shown);
  }
  game->SetCurrentPlayer(game->GetPlayers()[1]);
  EXPECT_EQ(Eval("dialog_sys:get_multiplayer_time_remaining()"), "-1");
}

} // namespace
