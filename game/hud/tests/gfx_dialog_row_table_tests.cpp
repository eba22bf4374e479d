// Every row of "dialog_sys", called from Lua with the arguments it declares: it pushes exactly
// the results it returns (between games, and queries in a running game), and a row that needs
// arguments raises the stream's error when called without them.
#include "game/hud/tests/hud_test_fixture.h"

#include <set>

namespace {
using namespace HudTest;

// One table drives these tests: a group pairs an argument string and an expected result count with
// the rows that share them. The first test compares the table with CGFX_Dialog::kLuaMethods, so
// the other three can take it as the full list of bound rows. Those three join a row name and its
// arguments into Lua source and run it through the fixture's Eval or Run. They look at how many
// values come back, or whether an error does, and not at the values themselves. StartGame has to
// come before the loop in a test that wants a running game.
struct RowGroup {
  // Lua source placed as it stands between the call's parentheses, so "1, 2, true" becomes three
  // arguments. An empty string gives a call without arguments.
  const char* args;
  // How many values come back while no game is running. The in-game test skips groups with 0 here,
  // because the count of such a row can change once there are players: get_is_player_ai goes from
  // 0 to 1.
  int results;
  // Kept by hand beside args, and true in the table exactly where args is not empty. The
  // missing-argument test picks its groups by this flag, so a new group that takes arguments has
  // to set both fields.
  bool argumentsRequired;
  // The names are string literals, which live as long as the program, so plain pointers are
  // enough. A name goes into a single group, the one that fits both its arguments and its result
  // count.
  std::vector<const char*> rows;
};

// Rows grouped by the arguments they take and the results they push between games.
const std::vector<RowGroup>& RowGroups()
{
  // Built on the first call and shared from then on, so the reference handed out stays valid for
  // the whole run. A newly bound row has to be entered here, or TheTableNamesEveryRowOnce fails.
  // For example, get_player_objective_by_id sits under "1, 2" with 3 results: it is called as
  // dialog_sys:get_player_objective_by_id(1, 2) and has to give three values.
  static const std::vector<RowGroup> groups = {
      {"", 0, false,
       {"next_button", "next", "next_local", "no_button", "cancel", "cancel_attack", "cancel_button", "select_set",
        "set_attack_all", "start_dice_animation", "set_time_of_last_action", "finish_battle", "X360_finish_battle",
        "finish_attack", "X360_finish_attack", "move_button", "objective_button", "close", "show_top_hud", "hide_top_hud",
        "show_bottom_hud", "hide_bottom_hud", "stop_map_pause", "start_map_pause", "just_pause_selection",
        "stop_start_button_pause", "finished_opening", "set_can_end_game_now", "set_tutorial_drafting_ended", "end_game",
        "game_over_dialog_button_pressed", "next_campaign_dialog_button_pressed", "draw_debug_arrows",
        "enable_wrapping_debug_arrows", "exit_country_zoom", "exit_capital_zoom", "de_flash", "X360_select_country",
        "X360_add_reinforcements", "X360_remove_reinforcements", "X360_place_airstrip", "cheat_give_bonus_dice",
        "cheat_give_stars", "cheat_attacker_overkill", "cheat_attacker_superoverkill", "cheat_attacker_bigkill",
        "cheat_defender_overkill", "cheat_defender_bigkill", "get_current_country_lump", "list_cards", "tutorial_tip_closed"}},
      {"1", 0, true,
       {"yes_button", "set_move_troops", "trade_stars", "select_objective", "select_objective_by_index", "finish_declaring_attackers",
        "set_dialog_count", "dialog_event", "show_gamer_card_in_game", "show_player_review_in_game",
        "cheat_earn_obj_by_index", "cheat_give_objective", "get_is_player_ai", "ingame_is_player_muted",
        "ingame_voiceEnabled", "ingame_isTalking"}},
      {"true", 0, true,
       {"set_rolling_all_the_time", "set_fast_attack", "set_fast_attack_with_bar", "hide_ingame_buttons",
        "grey_out_all_countries", "flash_all_countries_with_capitals", "flash_all_countries_with_cities",
        "flash_all_countries_with_crypts", "flash_all_countries_with_barracks", "flash_all_countries_with_mines",
        "flash_all_countries_with_energy", "flash_all_countries_with_solar", "flash_all_countries_with_dam",
        "flash_all_countries_with_temple", "flash_all_countries_with_volc"}},
      {"1, true", 0, true,
       {"flash_continent", "flash_continent_objective", "grey_out_countries_not_owned_by_player",
        "flash_all_countries_with_capitals_owned_by_player", "flash_all_countries_with_cities_owned_by_player",
        "ingame_mute_player", "ingame_pushedintotalking"}},
      {"1, 2, true", 0, true, {"flash_country", "flash_country_by_id"}},
      {"1, 2", 0, true, {"continue_button", "zoom_on_country", "zoom_on_capital", "set_music_volume", "tutorial_tip_shown"}},
      {"", 1, false,
       {"get_max", "get_body", "get_max_attackers", "get_max_defenders", "is_repeat_attack", "waited_end_game_delay",
        "draw_map_info", "is_waiting_for_decision", "get_attack_button_highlighted", "get_next_button_highlighted",
        "get_cancel_button_highlighted", "get_country_to_move_from", "get_is_country_to_move_from_selected",
        "get_is_country_to_move_to_selected", "get_hud_button_to_show", "is_manoeuvre_start", "X360_is_manoeuvre_start",
        "is_manoeuvre_select", "X360_is_manoeuvre_select", "X360_is_attack_select", "X360_is_attack_start",
        "can_add_reinforcements", "can_remove_reinforcements", "camera_not_zooming", "chosen_attackable",
        "get_troop_range", "get_troop_min", "get_tradeable_stars", "get_star_trade_value", "get_arrow_dragged", "X360_get_source_country_name",
        "X360_get_source_country_troops", "X360_is_source_country_capital", "X360_is_source_country_city",
        "X360_is_source_country_airstrip", "get_skip_attack_anim", "get_turn_state", "get_feature_dialog",
        "get_zoom_text", "take_refusal", "get_game_state", "get_all_turn_state", "get_tutorial_drafting_started",
        "human_faction_changed", "get_winner_by_id", "get_human_current_phase", "get_multiplayer_time_remaining",
        "is_game_classic", "is_game_world_conquest", "is_game_career", "get_human_num_stars",
        "get_current_player_num_stars", "get_human_num_reinforcements", "get_current_player_num_reinforcements",
        "has_everyone_placed_capitals", "get_local_human_player_id", "get_first_player_id", "get_num_players",
        "get_num_local_human_players", "get_local_human_player_turn", "get_local_player_turn", "get_human_player_turn",
        "get_current_player_id", "get_star_earned", "get_current_player_name", "get_current_player_faction",
        "get_human_player_faction", "is_current_player_not_local_human", "get_attacker_num_stars",
        "get_defender_num_stars", "have_we_dice_results", "is_attacker_ai", "is_attacker_not_local_human",
        "is_defender_ai", "get_num_ai_attackers", "get_num_ai_defenders", "get_num_attacking_troops",
        "get_num_defending_troops", "get_attacker_faction", "get_defender_faction", "get_attacker_name",
        "get_defender_name", "get_attacking_country_name", "get_defending_country_name", "get_move_source_country_name",
        "get_move_target_country_name", "get_attacking_country_city",
        "get_defending_country_city", "get_attacking_country_cap", "get_defending_country_cap",
        "get_rolling_all_the_time", "get_chance_attack_victory", "get_text_attack_victory",
        "get_attacker_has_extra_dice", "get_defender_has_extra_dice", "get_attack_successful", "is_fast_attack",
        "is_fast_attack_with_bar", "is_dice_animation_playing", "get_attacker_overkilled", "get_defender_overkilled",
        "get_attacker_superoverkilled", "get_attacker_bigkilled", "get_defender_bigkilled", "get_battle_scene",
        "can_current_player_attack", "has_attack_to_make", "has_move_to_make", "attacked_this_turn", "get_num_single_stars", "get_num_double_stars",
        "get_num_cards", "get_set_bonus", "get_set_bonus_next_trade", "is_set_valid",
        "get_number_of_stars_on_next_card", "get_doing_cities_anim", "get_current_country_name",
        "get_current_country_faction", "get_current_country_num_troops", "get_current_country_num_temp_troops",
        "get_current_country_city", "get_current_country_cap", "get_current_country_airstrip",
        "get_number_of_cities_placed", "get_name_country_where_last_city_placed", "get_city_animation_complete",
        "get_number_of_cities_left_to_place", "get_number_of_continents", "get_max_num_countries", "get_max_num_cities",
        "get_max_num_capitals", "is_dam_flooding", "get_max_num_barracks", "get_max_num_crypts",
        "get_max_num_ore_mines", "get_max_num_refineries", "get_max_num_ore_needed", "get_max_num_minerals_needed",
        "get_dam_previous_owner", "get_temple_previous_owner", "get_num_obj_earned", "get_num_objectives",
        "are_rewards_available", "has_gamertag"}},
      {"", 2, false, {"get_country_id", "get_cont_pos", "get_attacker_pos", "get_source_cont_pos"}},
      {"", 3, false,
       {"get_current_player_colour", "get_human_player_colour", "get_attacking_country_colour",
        "get_defending_country_colour", "get_current_country_colour", "get_last_traded_set"}},
      {"1", 1, true,
       {"get_commander_anim", "get_player_turn_order_position_by_index", "get_player_rank_order_position_by_index",
        "get_player_win_order_by_index", "get_capital_placed_by_id", "get_capital_name_by_id", "get_player_name_by_id",
        "get_player_faction_by_id", "get_num_player_troops_by_id", "get_num_player_reinforcements_by_id",
        "get_num_player_stars_by_id", "get_guaranteed_card_by_faction", "get_is_player_disconnected", "get_player_seat_state_by_id",
        "get_attacking_dice_sorted", "get_defending_dice_sorted", "get_num_of_cards", "get_card_name", "get_card_type",
        "does_player_own_country", "get_owner_of_country_by_card_id", "ingame_isLocalHuman", "ingame_isHuman",
        "ingame_isPTT", "ingame_isPTTPressed", "get_bordering_hostile_country_troop_num",
        "get_bordering_hostile_country_name", "get_bordering_hostile_country_city", "get_bordering_hostile_country_cap",
        "get_number_of_continents_owned_by_player", "get_num_territories_owned_by_player",
        "get_num_cities_owned_by_player", "get_num_capitals_owned_by_player", "get_bonus_for_continent",
        "get_continent_name_by_id", "no_more_countries_to_attack", "no_more_countries_to_move", "get_cont_to_flash",
        "get_num_barracks_owned_by_player", "get_num_crypts_owned_by_player", "get_num_ore_mines_owned_by_player",
        "get_num_refineries_owned_by_player", "get_num_ore_mined_by_player", "get_num_minerals_mined_by_player",
        "get_obj_name", "get_major_objective_id", "get_minor_objective_id", "get_major_reward_id",
        "get_minor_reward_id", "get_faction_of_obj", "get_num_objectives_by_id", "get_num_major_objectives_by_id",
        "get_num_minor_objectives_by_id", "get_reward_by_objective_index", "get_reward_by_objective_id",
        "get_objective_by_index", "is_objective_major_by_index", "is_objective_minor_by_index",
        "get_objective_by_index_achieved", "get_colour_id_of_objective_by_index", "get_current_objective"}},
      {"1", 3, true,
       {"get_player_colour_by_id", "get_bordering_hostile_country_colour", "get_attackers_objective",
        "get_defenders_objective", "get_colour_of_obj"}},
      {"1", 4, true, {"get_obj_earned"}},
      {"1, 2", 1, true, {"is_continent_owned_by_player", "player_owns_faction_capital"}},
      {"1, 2", 3, true, {"get_player_objective_by_id"}},
      {"0, 100, 700, 200", 1, true, {"is_selected_country_num_obscured"}},
      {"10, 20, 30, 40, 15", 1, true, {"get_point_in_convexpolygon"}},
  };
  return groups;
}

// Adds one counting helper to the shared fixture. GoogleTest builds a new fixture object for each
// TEST_F, so a test that wants a running game calls StartGame itself and cannot lean on an earlier
// test having done so.
class DialogRowTable : public DialogRows {
protected:
  // The number of values a call pushes (its error text when it fails).
  std::string Count(const std::string& row, const std::string& args)
  {
    // Lua's select('#', ...) counts its extra arguments, and a call in last place expands to all
    // its results. A nil result is therefore counted as one value, where a check of the value
    // itself could not tell it from no result. With row "get_country_id" and no arguments the
    // source is select('#', dialog_sys:get_country_id()), which gives "2". The colon passes
    // dialog_sys as the first argument, which the declared arguments leave out.
    return Eval("select('#', dialog_sys:" + row + "(" + args + "))");
  }
};

// Works in both directions: a bound row that the table lacks fails the final comparison, and so
// does a table entry whose name is no longer bound. The count tests depend on this, since they
// visit just the rows listed.
TEST_F(DialogRowTable, TheTableNamesEveryRowOnce)
{
  // insert reports false in second when the name is already there. That has to be checked at this
  // point, because the finished set holds a repeated name once and the comparison below would not
  // show it.
  std::set<std::string> listed;
  for (const RowGroup& group : RowGroups())
    for (const char* row : group.rows) EXPECT_TRUE(listed.insert(row).second) << row << " listed twice";
  // Copies the names into std::string, so that the comparison is by text. Two const char pointers
  // to equal names need not be the same address.
  std::set<std::string> bound;
  // The method array carries no length; its last entry has a null name, and the loop stops there.
  // Without that entry the walk would run past the end of the array.
  for (const auto* row = CGFX_Dialog::kLuaMethods; row->name; ++row) bound.insert(row->name);
  // Both sets are sorted, so the order of the groups and the order of binding do not matter.
  EXPECT_EQ(listed, bound);
}

// StartGame is left out on purpose for this test, so the rows have no game to read. A query still
// has to give its full number of values here, because Lua code that unpacks three colour values
// would otherwise receive nil.
TEST_F(DialogRowTable, BetweenGamesEveryRowPushesWhatItReturns)
{
  // The rows run one after another on the same fixture, commands included, so a row meets whatever
  // state the rows before it left. Eval answers in text, hence the expected count is turned into a
  // string.
  for (const RowGroup& group : RowGroups())
    for (const char* row : group.rows) EXPECT_EQ(Count(row, group.args), std::to_string(group.results)) << row;
}

// Repeats the count check with players present, where a query can take a different path from the
// one that gives its default. The number of values must be the same on both paths.
TEST_F(DialogRowTable, InAGameEveryQueryPushesWhatItReturns)
{
  StartGame();
  for (const RowGroup& group : RowGroups()) {
    // Leaves out the commands, which could change the game under the queries that follow, and the
    // rows whose count differs between the two situations. Two of the latter are checked by name
    // after the loop.
    if (group.results == 0) continue;
    for (const char* row : group.rows) EXPECT_EQ(Count(row, group.args), std::to_string(group.results)) << row;
  }
  // Inside the list the AI row answers; the voice state rows stay silent offline.
  EXPECT_EQ(Count("get_is_player_ai", "1"), "1");
  // "0" means that no value at all came back; a row answering false or nil would count as "1".
  EXPECT_EQ(Count("ingame_isTalking", "1"), "0");
}

// Complements the count tests: the same rows that succeed with their declared arguments must fail
// with none, instead of going on with made-up values.
TEST_F(DialogRowTable, RowsThatNeedArgumentsRaiseAnErrorWithoutThem)
{
  StartGame();
  for (const RowGroup& group : RowGroups()) {
    // Rows declared without arguments would succeed with empty parentheses, so they have no place
    // in this check. Groups with 0 results do stay in, unlike in the in-game test, because
    // commands also have to refuse the call.
    if (!group.argumentsRequired) continue;
    // Run gives back the error text, or an empty string when the code ran through. Any text passes
    // here; the exact wording is checked for some of the rows in the DialogRows tests.
    for (const char* row : group.rows)
      EXPECT_NE(Run(std::string("dialog_sys:") + row + "()"), "") << row << " ran without its arguments";
  }
}

} // namespace
