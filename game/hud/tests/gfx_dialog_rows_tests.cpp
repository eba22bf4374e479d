// The "dialog_sys" rows driven from Lua: argument-count errors, defaults between games and for
// ids outside the player list, the copied banner text, and the next-step handler on a small
// game of one local human and one remote player.
#include "game/hud/tests/hud_test_fixture.h"

#include "game/rules/decision.h"
#include "game/rules/dice_record.h"

namespace {
using namespace HudTest;

// Drives the rows as Lua source through two fixture helpers: Eval gives the values of an
// expression as text joined by spaces, and Run executes statements and gives the error text, empty
// on success. Effects that Lua cannot see are read from the fixture's records, such as
// board.flashes, board.arrowsHidden and menus.opened. Tests that need players call StartGame
// first; after it Human() has Lua id 1 and the remote player, GetPlayers()[1], has id 2. Turn
// states and the current attack are then set directly on the game objects before the rows are
// asked.
TEST_F(DialogRows, EveryRowIsBoundUnderItsName)
{
  for (const auto* row = CGFX_Dialog::kLuaMethods; row->name; ++row)
    EXPECT_EQ(Eval(std::string("type(dialog_sys.") + row->name + ")"), "function") << row->name;
}

// Covers too few arguments as well as too many: flash_country(2, 3) lacks its flag, and
// flash_country_by_id(2, 3, true, 1) has one value more than it takes.
TEST_F(DialogRows, CheckedRowsRaiseTheirMessageOnAWrongCountAndFlashNothing)
{
  struct Case {
    const char* call;
    const char* message;
  } const cases[] = {
      {"dialog_sys:flash_country(2, 3)", "requires (continentid, countryid, bool) "},
      {"dialog_sys:flash_country_by_id(2, 3, true, 1)", "requires (continentid, countryid, bool) "},
      {"dialog_sys:flash_continent(2)", "requires (continentId, effectTime) "},
      {"dialog_sys:flash_continent_objective()", "requires (continentId, effectTime) "},
      {"dialog_sys:grey_out_all_countries()", "requires (effectTime) "},
      {"dialog_sys:flash_all_countries_with_volc(true, true)", "requires (bool) "},
      {"dialog_sys:flash_all_countries_with_capitals()", "requires (bool) "},
      {"dialog_sys:grey_out_countries_not_owned_by_player(true)", "requires (playerId, bool) "},
      {"dialog_sys:flash_all_countries_with_cities_owned_by_player(1, true, 3)", "requires (playerId, bool) "},
  };
  for (const Case& c : cases) {
    const std::string error = Run(c.call);
    // Searches within the error instead of comparing all of it, so text placed around the message
    // does not matter.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.call << ": " << error;
  }
  // Shows that the count is checked before the board is asked for anything; a row that flashed
  // first and complained afterwards would leave an entry here.
  EXPECT_TRUE(board.flashes.empty());
}

TEST_F(DialogRows, FlashRowsPassCountryPairsAsIsAndIdsLessOne)
{
  // The five calls run in one chunk, so the recorded flashes follow in the same order, at
  // positions 0 to 4.
  ASSERT_EQ(Run("dialog_sys:flash_country(2, 3, true) dialog_sys:flash_continent(2, false) "
                "dialog_sys:flash_all_countries_with_capitals_owned_by_player(1, true) "
                "dialog_sys:flash_all_countries_with_dam(true) dialog_sys:de_flash()"),
            "");
  // An ASSERT, because the lines below index up to 4 and would read past the end of a shorter
  // list.
  ASSERT_EQ(board.flashes.size(), 5u);
  EXPECT_EQ(board.flashes[0].what, EHudFlash::Country);
  // The country pair arrives unchanged as 2 and 3, unlike the continent and player ids below.
  EXPECT_EQ(board.flashes[0].first, 2);
  EXPECT_EQ(board.flashes[0].second, 3);
  EXPECT_TRUE(board.flashes[0].on);
  EXPECT_EQ(board.flashes[1].what, EHudFlash::ContinentCountries);
  // Lua counts continents from 1 and the board from 0, so continent 2 is recorded as 1.
  EXPECT_EQ(board.flashes[1].first, 1);
  EXPECT_FALSE(board.flashes[1].on);
  EXPECT_EQ(board.flashes[2].what, EHudFlash::CapitalsOfPlayer);
  // Player ids shift in the same way: id 1 becomes position 0.
  EXPECT_EQ(board.flashes[2].first, 0);
  EXPECT_EQ(board.flashes[3].what, EHudFlash::Dams);
  EXPECT_EQ(board.flashes[4].what, EHudFlash::ClearAll);
}

// No StartGame here. The defaults are not uniform: the current player id is 0 but the first player
// id is -1, and the button, troop minimum and troop range are 1, not 0.
TEST_F(DialogRows, DefaultsBetweenGames)
{
  struct Case {
    const char* call;
    const char* expected;
  } const cases[] = {
      {"tostring(dialog_sys:get_body())", "nil"},
      {"dialog_sys:get_max_attackers(), dialog_sys:get_max_defenders(), dialog_sys:is_repeat_attack()", "0 0 false"},
      {"dialog_sys:get_game_state()", "0"},
      {"dialog_sys:get_turn_state(), dialog_sys:get_all_turn_state()", "0 0"},
      {"dialog_sys:get_human_current_phase()", "0"},
      {"dialog_sys:get_num_players()", "0"},
      {"dialog_sys:get_current_player_id(), dialog_sys:get_first_player_id()", "0 -1"},
      {"dialog_sys:get_player_name_by_id(1)", "NO PLAYER!"},
      {"dialog_sys:get_current_player_name()", ""},
      {"dialog_sys:get_current_player_faction()", "-1"},
      {"dialog_sys:get_current_player_colour()", "170 170 170"},
      {"dialog_sys:get_hud_button_to_show()", "1"},
      {"dialog_sys:get_troop_min(), dialog_sys:get_troop_range()", "1 1"},
      {"dialog_sys:is_game_classic(), dialog_sys:get_local_player_turn()", "false false"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.expected) << c.call;
  // Commands between games do nothing and still take their arguments.
  EXPECT_EQ(Run("dialog_sys:next_button() dialog_sys:yes_button(2) dialog_sys:no_button() dialog_sys:cancel() "
                "dialog_sys:select_objective(3) dialog_sys:trade_stars(2) dialog_sys:set_dialog_count(2)"),
            "");
  // This command does take effect without a game: the count is read back from the dialog itself.
  EXPECT_EQ(dialog.GetDialogCount(), 2);
}

// With two players the ids 1 and 2 are in the list, so 0, 3, 9 and -4 fall outside it. The default
// depends on the row: a faction answers 1, a name "NO PLAYER!", and counts and colour parts 0.
TEST_F(DialogRows, PlayerRowsAnswerTheirDefaultOutsideTheList)
{
  StartGame();
  struct Case {
    const char* call;
    const char* expected;
  } const cases[] = {
      {"dialog_sys:get_num_players(), dialog_sys:get_num_local_human_players()", "2 1"},
      {"dialog_sys:get_player_name_by_id(2)", "Seat1"},
      {"dialog_sys:get_player_name_by_id(0), dialog_sys:get_player_name_by_id(3)", "NO PLAYER! NO PLAYER!"},
      {"dialog_sys:get_player_faction_by_id(2), dialog_sys:get_player_faction_by_id(9)", "2 1"},
      {"dialog_sys:get_num_player_troops_by_id(-4), dialog_sys:get_num_player_troops_by_id(3)", "0 0"},
      {"dialog_sys:get_num_player_reinforcements_by_id(3), dialog_sys:get_num_player_stars_by_id(3)", "0 0"},
      {"dialog_sys:get_capital_placed_by_id(3)", "false"},
      {"dialog_sys:get_player_colour_by_id(3)", "0 0 0"},
      {"dialog_sys:get_player_win_order_by_index(3), dialog_sys:get_player_turn_order_position_by_index(0)", "0 0"},
      {"dialog_sys:get_local_human_player_id()", "1"},
      {"dialog_sys:get_local_human_player_turn(), dialog_sys:is_current_player_not_local_human()", "true false"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.expected) << c.call;
}

TEST_F(DialogRows, TurnStateAndPhaseOfTheCurrentPlayer)
{
  StartGame();
  Human().SetTurnState(TURNSTATE_MOVE_AFTER_ATTACK);
  // MOVE_AFTER_ATTACK is state number 20; the phase and the button, both 4, agree with the HudMap
  // tables.
  EXPECT_EQ(Eval("dialog_sys:get_turn_state(), dialog_sys:get_human_current_phase(), dialog_sys:get_hud_button_to_show()"),
            "20 4 4");
  // A phase of 0 also occurs on the local human's own turn, so it does not by itself mean that
  // somebody else is playing.
  Human().SetTurnState(TURNSTATE_CHOOSE_REWARD);
  EXPECT_EQ(Eval("dialog_sys:get_human_current_phase()"), "0");
  // The human is left in CHOOSE_REWARD, so the 12 read below, the number of ATTACK, can come only
  // from the new current player. For a local human the phase in ATTACK would be 3.
  game->SetCurrentPlayer(game->GetPlayers()[1]);
  game->GetPlayers()[1]->SetTurnState(TURNSTATE_ATTACK);
  // A remote human's state is shown; its phase and the action button are a local human's only.
  EXPECT_EQ(Eval("dialog_sys:get_turn_state(), dialog_sys:get_human_current_phase(), dialog_sys:get_hud_button_to_show()"),
            "12 0 1");
}

TEST_F(DialogRows, BannerTextIsACopyThatOutlivesThePlayersName)
{
  {
    // The string is destroyed at the end of this block, before get_body runs. A dialog that kept
    // the pointer would then read freed memory.
    auto name = std::make_unique<std::string>("Commander Vessa");
    dialog.SetBody(name->c_str());
  }
  EXPECT_EQ(Eval("dialog_sys:get_body()"), "Commander Vessa");
  dialog.SetMoveMax(4);
  dialog.SetAttackDialog(3, 2, true);
  EXPECT_EQ(Eval("dialog_sys:get_max(), dialog_sys:get_max_attackers(), dialog_sys:get_max_defenders(), "
                 "dialog_sys:is_repeat_attack()"),
            "4 3 2 true");
}

TEST_F(DialogRows, NextStepInReinforceAsksForConfirmationWhileTroopsRemain)
{
  StartGame();
  Human().SetTurnState(TURNSTATE_REINFORCE);
  // The three troops still to be placed are what makes the step ask first.
  Human().SetReinforcements(3);
  ASSERT_EQ(Run("dialog_sys:next_button()"), "");
  ASSERT_EQ(menus.opened.size(), 1u);
  EXPECT_EQ(menus.opened[0], "reinforcement_confirmation_dialog");
  // The turn does not move on while the question is open; opening the dialog is all that happens
  // to it.
  EXPECT_EQ(Human().GetTurnState(), TURNSTATE_REINFORCE);
  // The arrows are hidden even though the step was held back.
  EXPECT_EQ(board.arrowsHidden, 1);
}

TEST_F(DialogRows, NextButtonTakesItsObjectiveIdInEveryState)
{
  StartGame();
  // The id is the row's argument in CHOOSE_REWARD only; elsewhere it is consumed and unused.
  for (int state : {TURNSTATE_ATTACK, TURNSTATE_CHOOSE_REWARD, TURNSTATE_DEFEND}) {
    // Set again on each pass, since a next step may move the turn on.
    Human().SetTurnState(state);
    EXPECT_EQ(Run("dialog_sys:next_button(5)"), "") << GetTurnStateName(state);
    EXPECT_EQ(Run("dialog_sys:next(6)"), "") << GetTurnStateName(state);
  }
  // continue_button takes its two arguments whatever the state.
  for (int state : {TURNSTATE_ATTACK, TURNSTATE_ATTACK_SELECT_ATTACKERS}) {
    Human().SetTurnState(state);
    EXPECT_EQ(Run("dialog_sys:continue_button(0, 3)"), "") << GetTurnStateName(state);
  }
  // Remote player's turn: nothing happens, and the argument is still taken.
  game->SetCurrentPlayer(game->GetPlayers()[1]);
  EXPECT_EQ(Run("dialog_sys:next_button(2)"), "");
  // Six fits one hide for each next_button and next call in the three states, 3 x 2. The two
  // continue_button calls and the call on the remote player's turn add nothing.
  EXPECT_EQ(board.arrowsHidden, 6);
}

TEST_F(DialogRows, BattleRowsReadTheCurrentAttackAndCheckTheDiceIndex)
{
  // Without an attack both troop counts answer 1, not 0, the faction is -1 and the victory chance
  // is 70.
  EXPECT_EQ(Eval("dialog_sys:get_num_attacking_troops(), dialog_sys:get_num_defending_troops(), "
                 "dialog_sys:get_attacker_faction(), dialog_sys:get_attacking_dice_sorted(1), "
                 "dialog_sys:have_we_dice_results(), dialog_sys:get_text_attack_victory()"),
            "1 1 -1 0 false 70");
  StartGame();
  const CCountryRef from{0, 0}, to{0, 1};
  game->GetBoard().AddTroopsAt(from, Human().GetIndex(), 6);
  game->GetBoard().AddTroopsAt(to, game->GetPlayers()[1]->GetIndex(), 2);
  auto* attack = new CGame_DecisionAttack(&Human());
  attack->SetFirstCountry(from);
  attack->SetSecondCountry(to);
  game->SetCurrentAttack(attack);
  // A reference into the attack's own record, so the dice written below are what the rows read.
  CDiceRecord& dice = attack->EnsureDiceRecord();
  // The -1 marks a die that was not rolled. Sorted, the rest are 6, 3, 1: index 1 gives 6, index 3
  // gives 1 and index 4 gives 0.
  const int32_t attackerDice[4] = {3, 6, 1, -1};
  std::copy(attackerDice, attackerDice + 4, dice.attackerDice);
  dice.defenderDice[0] = 2;
  dice.defenderDice[1] = 5;
  dice.rolled = true;
  // One of the 6 troops stays behind, so 5 attack, while both defenders count.
  EXPECT_EQ(Eval("dialog_sys:get_num_attacking_troops(), dialog_sys:get_num_defending_troops(), "
                 "dialog_sys:get_attacker_faction(), dialog_sys:get_defender_faction(), dialog_sys:have_we_dice_results()"),
            "5 2 1 2 true");
  // Highest first; an index past the dice rolled or outside the record answers 0.
  EXPECT_EQ(Eval("dialog_sys:get_attacking_dice_sorted(1), dialog_sys:get_attacking_dice_sorted(3), "
                 "dialog_sys:get_attacking_dice_sorted(4), dialog_sys:get_attacking_dice_sorted(0), "
                 "dialog_sys:get_attacking_dice_sorted(99), dialog_sys:get_defending_dice_sorted(2), "
                 "dialog_sys:get_defending_dice_sorted(-3)"),
            "6 1 0 0 0 2 0");
  // After the conquest 6 stand in the attacking country and none in the taken one.
  game->GetBoard().GetCountryByRef(to).RemoveTroops(2);
  attack->SetConquered(true);
  // Again 6 - 1 = 5 attackers. The defender count is a real 0 and is not raised to the 1 that is
  // given without an attack.
  EXPECT_EQ(Eval("dialog_sys:get_num_attacking_troops(), dialog_sys:get_num_defending_troops()"), "5 0");
}

TEST_F(DialogRows, PointInConvexPolygonTakesFiveNumbers)
{
  // Just the type is checked; which points lie inside is tested on HudMap::PointInConvexPolygon.
  EXPECT_EQ(Eval("type(dialog_sys:get_point_in_convexpolygon(10, 20, 30, 40, 15))"), "boolean");
  // Two of the five numbers raise an error; the missing ones are not filled in.
  EXPECT_NE(Run("dialog_sys:get_point_in_convexpolygon(10, 20)"), "");
}

} // namespace
