// The HUD object's row table, its own fields and the helpers its rows share.
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"

#include "engine/foundation/core/text.h"
#include "game/script/localised_text.h"
#include "game/script/script_type_names.h"
#include "game/board/gfx.h"
#include "game/players/local_human_player.h"
#include "game/rules/faction_list.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

// Gives scripts their way into the HUD object: a table ties each script name to a member function,
// and helpers shared by those functions follow it. A row takes its arguments from the stream,
// pushes its answers there and returns how many values it pushed. The rows defined here deal in
// the object's own fields, which C++ callers fill beforehand through SetBody, SetMoveMax and
// SetAttackDialog. The helpers find players, the board and colours through the borrowed game and
// graphics pointers, and are written to cope with either pointer being null.
const char* const CGFX_Dialog::kLuaTypeName = ScriptTypeName::kDialog;

// The null pair must stay last: the header declares this array without a size, so the end mark is
// what tells a reader of the table where it stops, and new rows go above it. Six names are second
// names for a method that has a row of its own: next, cancel_attack, X360_finish_battle,
// X360_finish_attack, X360_is_manoeuvre_select and X360_is_manoeuvre_start. Changing one of those
// methods changes what both names do. X360_is_attack_select and X360_is_attack_start are not such
// pairs and have their own methods.
const XK::LuaMethodRow<CGFX_Dialog> CGFX_Dialog::kLuaMethods[] = {
    {"get_body", &CGFX_Dialog::get_body},
    {"get_max", &CGFX_Dialog::get_max},
    {"get_max_attackers", &CGFX_Dialog::get_max_attackers},
    {"get_max_defenders", &CGFX_Dialog::get_max_defenders},
    {"is_repeat_attack", &CGFX_Dialog::is_repeat_attack},
    {"set_dialog_count", &CGFX_Dialog::set_dialog_count},
    {"next_button", &CGFX_Dialog::next_button},
    {"next", &CGFX_Dialog::next_button},
    {"next_local", &CGFX_Dialog::next_local},
    {"yes_button", &CGFX_Dialog::yes_button},
    {"set_move_troops", &CGFX_Dialog::set_move_troops},
    {"no_button", &CGFX_Dialog::no_button},
    {"cancel", &CGFX_Dialog::cancel},
    {"cancel_attack", &CGFX_Dialog::cancel},
    {"cancel_button", &CGFX_Dialog::cancel_button},
    {"trade_stars", &CGFX_Dialog::trade_stars},
    {"select_set", &CGFX_Dialog::select_set},
    {"select_objective", &CGFX_Dialog::select_objective},
    {"select_objective_by_index", &CGFX_Dialog::select_objective_by_index},
    {"continue_button", &CGFX_Dialog::continue_button},
    {"finish_declaring_attackers", &CGFX_Dialog::finish_declaring_attackers},
    {"set_attack_all", &CGFX_Dialog::set_attack_all},
    {"start_dice_animation", &CGFX_Dialog::start_dice_animation},
    {"set_time_of_last_action", &CGFX_Dialog::set_time_of_last_action},
    {"finish_battle", &CGFX_Dialog::finish_battle},
    {"X360_finish_battle", &CGFX_Dialog::finish_battle},
    {"finish_attack", &CGFX_Dialog::finish_attack},
    {"X360_finish_attack", &CGFX_Dialog::finish_attack},
    {"set_rolling_all_the_time", &CGFX_Dialog::set_rolling_all_the_time},
    {"set_fast_attack", &CGFX_Dialog::set_fast_attack},
    {"set_fast_attack_with_bar", &CGFX_Dialog::set_fast_attack_with_bar},
    {"get_game_state", &CGFX_Dialog::get_game_state},
    {"get_turn_state", &CGFX_Dialog::get_turn_state},
    {"get_all_turn_state", &CGFX_Dialog::get_all_turn_state},
    {"get_human_current_phase", &CGFX_Dialog::get_human_current_phase},
    {"is_game_classic", &CGFX_Dialog::is_game_classic},
    {"is_game_world_conquest", &CGFX_Dialog::is_game_world_conquest},
    {"is_game_career", &CGFX_Dialog::is_game_career},
    {"get_num_players", &CGFX_Dialog::get_num_players},
    {"get_num_local_human_players", &CGFX_Dialog::get_num_local_human_players},
    {"get_current_player_id", &CGFX_Dialog::get_current_player_id},
    {"get_first_player_id", &CGFX_Dialog::get_first_player_id},
    {"get_local_human_player_id", &CGFX_Dialog::get_local_human_player_id},
    {"get_local_human_player_turn", &CGFX_Dialog::get_local_human_player_turn},
    {"get_local_player_turn", &CGFX_Dialog::get_local_player_turn},
    {"get_human_player_turn", &CGFX_Dialog::get_human_player_turn},
    {"is_current_player_not_local_human", &CGFX_Dialog::is_current_player_not_local_human},
    {"get_player_name_by_id", &CGFX_Dialog::get_player_name_by_id},
    {"get_current_player_name", &CGFX_Dialog::get_current_player_name},
    {"get_player_faction_by_id", &CGFX_Dialog::get_player_faction_by_id},
    {"get_current_player_faction", &CGFX_Dialog::get_current_player_faction},
    {"get_player_colour_by_id", &CGFX_Dialog::get_player_colour_by_id},
    {"get_current_player_colour", &CGFX_Dialog::get_current_player_colour},
    {"get_num_player_troops_by_id", &CGFX_Dialog::get_num_player_troops_by_id},
    {"get_num_player_reinforcements_by_id", &CGFX_Dialog::get_num_player_reinforcements_by_id},
    {"get_current_player_num_reinforcements", &CGFX_Dialog::get_current_player_num_reinforcements},
    {"get_human_num_reinforcements", &CGFX_Dialog::get_human_num_reinforcements},
    {"get_num_player_stars_by_id", &CGFX_Dialog::get_num_player_stars_by_id},
    {"get_current_player_num_stars", &CGFX_Dialog::get_current_player_num_stars},
    {"get_human_num_stars", &CGFX_Dialog::get_human_num_stars},
    {"get_capital_placed_by_id", &CGFX_Dialog::get_capital_placed_by_id},
    {"has_everyone_placed_capitals", &CGFX_Dialog::has_everyone_placed_capitals},
    {"get_player_rank_order_position_by_index", &CGFX_Dialog::get_player_rank_order_position_by_index},
    {"get_player_win_order_by_index", &CGFX_Dialog::get_player_win_order_by_index},
    {"get_player_turn_order_position_by_index", &CGFX_Dialog::get_player_turn_order_position_by_index},
    {"get_attacker_faction", &CGFX_Dialog::get_attacker_faction},
    {"get_defender_faction", &CGFX_Dialog::get_defender_faction},
    {"get_attacker_num_stars", &CGFX_Dialog::get_attacker_num_stars},
    {"get_defender_num_stars", &CGFX_Dialog::get_defender_num_stars},
    {"get_attacking_country_city", &CGFX_Dialog::get_attacking_country_city},
    {"get_attacking_country_cap", &CGFX_Dialog::get_attacking_country_cap},
    {"get_defending_country_city", &CGFX_Dialog::get_defending_country_city},
    {"get_defending_country_cap", &CGFX_Dialog::get_defending_country_cap},
    {"get_attacking_country_colour", &CGFX_Dialog::get_attacking_country_colour},
    {"get_defending_country_colour", &CGFX_Dialog::get_defending_country_colour},
    {"get_num_attacking_troops", &CGFX_Dialog::get_num_attacking_troops},
    {"get_num_defending_troops", &CGFX_Dialog::get_num_defending_troops},
    {"get_attack_successful", &CGFX_Dialog::get_attack_successful},
    {"have_we_dice_results", &CGFX_Dialog::have_we_dice_results},
    {"get_attacking_dice_sorted", &CGFX_Dialog::get_attacking_dice_sorted},
    {"get_defending_dice_sorted", &CGFX_Dialog::get_defending_dice_sorted},
    {"get_chance_attack_victory", &CGFX_Dialog::get_chance_attack_victory},
    {"get_text_attack_victory", &CGFX_Dialog::get_text_attack_victory},
    {"get_rolling_all_the_time", &CGFX_Dialog::get_rolling_all_the_time},
    {"get_set_bonus", &CGFX_Dialog::get_set_bonus},
    {"get_set_bonus_next_trade", &CGFX_Dialog::get_set_bonus_next_trade},
    {"get_num_cards", &CGFX_Dialog::get_num_cards},
    {"get_hud_button_to_show", &CGFX_Dialog::get_hud_button_to_show},
    {"get_troop_min", &CGFX_Dialog::get_troop_min},
    {"get_troop_range", &CGFX_Dialog::get_troop_range},
    {"get_point_in_convexpolygon", &CGFX_Dialog::get_point_in_convexpolygon},
    {"flash_country", &CGFX_Dialog::flash_country},
    {"flash_country_by_id", &CGFX_Dialog::flash_country_by_id},
    {"flash_continent", &CGFX_Dialog::flash_continent},
    {"flash_continent_objective", &CGFX_Dialog::flash_continent_objective},
    {"de_flash", &CGFX_Dialog::de_flash},
    {"grey_out_all_countries", &CGFX_Dialog::grey_out_all_countries},
    {"grey_out_countries_not_owned_by_player", &CGFX_Dialog::grey_out_countries_not_owned_by_player},
    {"flash_all_countries_with_capitals_owned_by_player", &CGFX_Dialog::flash_all_countries_with_capitals_owned_by_player},
    {"flash_all_countries_with_cities_owned_by_player", &CGFX_Dialog::flash_all_countries_with_cities_owned_by_player},
    {"flash_all_countries_with_capitals", &CGFX_Dialog::flash_all_countries_with_capitals},
    {"flash_all_countries_with_cities", &CGFX_Dialog::flash_all_countries_with_cities},
    {"flash_all_countries_with_crypts", &CGFX_Dialog::flash_all_countries_with_crypts},
    {"flash_all_countries_with_barracks", &CGFX_Dialog::flash_all_countries_with_barracks},
    {"flash_all_countries_with_mines", &CGFX_Dialog::flash_all_countries_with_mines},
    {"flash_all_countries_with_energy", &CGFX_Dialog::flash_all_countries_with_energy},
    {"flash_all_countries_with_solar", &CGFX_Dialog::flash_all_countries_with_solar},
    {"flash_all_countries_with_dam", &CGFX_Dialog::flash_all_countries_with_dam},
    {"flash_all_countries_with_temple", &CGFX_Dialog::flash_all_countries_with_temple},
    {"flash_all_countries_with_volc", &CGFX_Dialog::flash_all_countries_with_volc},
    {"get_attacker_name", &CGFX_Dialog::get_attacker_name},
    {"get_defender_name", &CGFX_Dialog::get_defender_name},
    {"is_attacker_ai", &CGFX_Dialog::is_attacker_ai},
    {"is_attacker_not_local_human", &CGFX_Dialog::is_attacker_not_local_human},
    {"is_defender_ai", &CGFX_Dialog::is_defender_ai},
    {"get_num_ai_attackers", &CGFX_Dialog::get_num_ai_attackers},
    {"get_num_ai_defenders", &CGFX_Dialog::get_num_ai_defenders},
    {"get_attacker_has_extra_dice", &CGFX_Dialog::get_attacker_has_extra_dice},
    {"get_defender_has_extra_dice", &CGFX_Dialog::get_defender_has_extra_dice},
    {"attacked_this_turn", &CGFX_Dialog::attacked_this_turn},
    {"get_attackers_objective", &CGFX_Dialog::get_attackers_objective},
    {"get_defenders_objective", &CGFX_Dialog::get_defenders_objective},
    {"get_attacking_country_name", &CGFX_Dialog::get_attacking_country_name},
    {"get_defending_country_name", &CGFX_Dialog::get_defending_country_name},
    {"get_move_source_country_name", &CGFX_Dialog::get_move_source_country_name},
    {"get_move_target_country_name", &CGFX_Dialog::get_move_target_country_name},
    {"get_battle_scene", &CGFX_Dialog::get_battle_scene},
    {"get_attacker_bigkilled", &CGFX_Dialog::get_attacker_bigkilled},
    {"get_attacker_overkilled", &CGFX_Dialog::get_attacker_overkilled},
    {"get_attacker_superoverkilled", &CGFX_Dialog::get_attacker_superoverkilled},
    {"get_defender_bigkilled", &CGFX_Dialog::get_defender_bigkilled},
    {"get_defender_overkilled", &CGFX_Dialog::get_defender_overkilled},
    {"is_fast_attack", &CGFX_Dialog::is_fast_attack},
    {"is_fast_attack_with_bar", &CGFX_Dialog::is_fast_attack_with_bar},
    {"is_dice_animation_playing", &CGFX_Dialog::is_dice_animation_playing},
    {"can_current_player_attack", &CGFX_Dialog::can_current_player_attack},
    {"has_attack_to_make", &CGFX_Dialog::has_attack_to_make},
    {"has_move_to_make", &CGFX_Dialog::has_move_to_make},
    {"tutorial_tip_shown", &CGFX_Dialog::tutorial_tip_shown},
    {"tutorial_tip_closed", &CGFX_Dialog::tutorial_tip_closed},
    {"list_cards", &CGFX_Dialog::list_cards},
    {"get_num_of_cards", &CGFX_Dialog::get_num_of_cards},
    {"get_num_single_stars", &CGFX_Dialog::get_num_single_stars},
    {"get_tradeable_stars", &CGFX_Dialog::get_tradeable_stars},
    {"get_star_trade_value", &CGFX_Dialog::get_star_trade_value},
    {"get_num_double_stars", &CGFX_Dialog::get_num_double_stars},
    {"get_card_name", &CGFX_Dialog::get_card_name},
    {"get_card_type", &CGFX_Dialog::get_card_type},
    {"get_owner_of_country_by_card_id", &CGFX_Dialog::get_owner_of_country_by_card_id},
    {"does_player_own_country", &CGFX_Dialog::does_player_own_country},
    {"get_last_traded_set", &CGFX_Dialog::get_last_traded_set},
    {"is_set_valid", &CGFX_Dialog::is_set_valid},
    {"get_number_of_stars_on_next_card", &CGFX_Dialog::get_number_of_stars_on_next_card},
    {"get_num_objectives", &CGFX_Dialog::get_num_objectives},
    {"get_num_objectives_by_id", &CGFX_Dialog::get_num_objectives_by_id},
    {"get_num_major_objectives_by_id", &CGFX_Dialog::get_num_major_objectives_by_id},
    {"get_num_minor_objectives_by_id", &CGFX_Dialog::get_num_minor_objectives_by_id},
    {"get_objective_by_index", &CGFX_Dialog::get_objective_by_index},
    {"get_current_objective", &CGFX_Dialog::get_current_objective},
    {"get_cont_to_flash", &CGFX_Dialog::get_cont_to_flash},
    {"get_reward_by_objective_index", &CGFX_Dialog::get_reward_by_objective_index},
    {"get_reward_by_objective_id", &CGFX_Dialog::get_reward_by_objective_id},
    {"is_objective_major_by_index", &CGFX_Dialog::is_objective_major_by_index},
    {"is_objective_minor_by_index", &CGFX_Dialog::is_objective_minor_by_index},
    {"get_colour_id_of_objective_by_index", &CGFX_Dialog::get_colour_id_of_objective_by_index},
    {"get_objective_by_index_achieved", &CGFX_Dialog::get_objective_by_index_achieved},
    {"get_obj_earned", &CGFX_Dialog::get_obj_earned},
    {"get_num_obj_earned", &CGFX_Dialog::get_num_obj_earned},
    {"are_rewards_available", &CGFX_Dialog::are_rewards_available},
    {"get_player_objective_by_id", &CGFX_Dialog::get_player_objective_by_id},
    {"get_obj_name", &CGFX_Dialog::get_obj_name},
    {"get_major_objective_id", &CGFX_Dialog::get_major_objective_id},
    {"get_minor_objective_id", &CGFX_Dialog::get_minor_objective_id},
    {"get_major_reward_id", &CGFX_Dialog::get_major_reward_id},
    {"get_minor_reward_id", &CGFX_Dialog::get_minor_reward_id},
    {"get_faction_of_obj", &CGFX_Dialog::get_faction_of_obj},
    {"get_colour_of_obj", &CGFX_Dialog::get_colour_of_obj},
    {"get_number_of_continents", &CGFX_Dialog::get_number_of_continents},
    {"get_continent_name_by_id", &CGFX_Dialog::get_continent_name_by_id},
    {"get_bonus_for_continent", &CGFX_Dialog::get_bonus_for_continent},
    {"is_continent_owned_by_player", &CGFX_Dialog::is_continent_owned_by_player},
    {"get_number_of_continents_owned_by_player", &CGFX_Dialog::get_number_of_continents_owned_by_player},
    {"get_max_num_countries", &CGFX_Dialog::get_max_num_countries},
    {"get_max_num_cities", &CGFX_Dialog::get_max_num_cities},
    {"get_max_num_capitals", &CGFX_Dialog::get_max_num_capitals},
    {"get_num_territories_owned_by_player", &CGFX_Dialog::get_num_territories_owned_by_player},
    {"get_num_cities_owned_by_player", &CGFX_Dialog::get_num_cities_owned_by_player},
    {"get_num_capitals_owned_by_player", &CGFX_Dialog::get_num_capitals_owned_by_player},
    {"no_more_countries_to_attack", &CGFX_Dialog::no_more_countries_to_attack},
    {"no_more_countries_to_move", &CGFX_Dialog::no_more_countries_to_move},
    {"get_country_id", &CGFX_Dialog::get_country_id},
    {"get_current_country_name", &CGFX_Dialog::get_current_country_name},
    {"get_name_country_where_last_city_placed", &CGFX_Dialog::get_name_country_where_last_city_placed},
    {"get_current_country_faction", &CGFX_Dialog::get_current_country_faction},
    {"get_current_country_num_troops", &CGFX_Dialog::get_current_country_num_troops},
    {"get_current_country_num_temp_troops", &CGFX_Dialog::get_current_country_num_temp_troops},
    {"get_current_country_city", &CGFX_Dialog::get_current_country_city},
    {"get_current_country_cap", &CGFX_Dialog::get_current_country_cap},
    {"get_current_country_airstrip", &CGFX_Dialog::get_current_country_airstrip},
    {"get_current_country_colour", &CGFX_Dialog::get_current_country_colour},
    {"get_current_country_lump", &CGFX_Dialog::get_current_country_lump},
    {"get_bordering_hostile_country_troop_num", &CGFX_Dialog::get_bordering_hostile_country_troop_num},
    {"get_bordering_hostile_country_name", &CGFX_Dialog::get_bordering_hostile_country_name},
    {"get_bordering_hostile_country_cap", &CGFX_Dialog::get_bordering_hostile_country_cap},
    {"get_bordering_hostile_country_city", &CGFX_Dialog::get_bordering_hostile_country_city},
    {"get_bordering_hostile_country_colour", &CGFX_Dialog::get_bordering_hostile_country_colour},
    {"get_cont_pos", &CGFX_Dialog::get_cont_pos},
    {"get_attacker_pos", &CGFX_Dialog::get_attacker_pos},
    {"get_source_cont_pos", &CGFX_Dialog::get_source_cont_pos},
    {"is_selected_country_num_obscured", &CGFX_Dialog::is_selected_country_num_obscured},
    {"get_doing_cities_anim", &CGFX_Dialog::get_doing_cities_anim},
    {"get_city_animation_complete", &CGFX_Dialog::get_city_animation_complete},
    {"get_number_of_cities_placed", &CGFX_Dialog::get_number_of_cities_placed},
    {"get_number_of_cities_left_to_place", &CGFX_Dialog::get_number_of_cities_left_to_place},
    {"get_max_num_barracks", &CGFX_Dialog::get_max_num_barracks},
    {"get_max_num_crypts", &CGFX_Dialog::get_max_num_crypts},
    {"get_max_num_ore_mines", &CGFX_Dialog::get_max_num_ore_mines},
    {"get_max_num_refineries", &CGFX_Dialog::get_max_num_refineries},
    {"get_num_barracks_owned_by_player", &CGFX_Dialog::get_num_barracks_owned_by_player},
    {"get_num_crypts_owned_by_player", &CGFX_Dialog::get_num_crypts_owned_by_player},
    {"get_num_ore_mines_owned_by_player", &CGFX_Dialog::get_num_ore_mines_owned_by_player},
    {"get_num_refineries_owned_by_player", &CGFX_Dialog::get_num_refineries_owned_by_player},
    {"get_num_ore_mined_by_player", &CGFX_Dialog::get_num_ore_mined_by_player},
    {"get_num_minerals_mined_by_player", &CGFX_Dialog::get_num_minerals_mined_by_player},
    {"get_max_num_ore_needed", &CGFX_Dialog::get_max_num_ore_needed},
    {"get_max_num_minerals_needed", &CGFX_Dialog::get_max_num_minerals_needed},
    {"get_temple_previous_owner", &CGFX_Dialog::get_temple_previous_owner},
    {"get_dam_previous_owner", &CGFX_Dialog::get_dam_previous_owner},
    {"is_dam_flooding", &CGFX_Dialog::is_dam_flooding},
    {"dialog_event", &CGFX_Dialog::dialog_event},
    {"close", &CGFX_Dialog::close},
    {"show_top_hud", &CGFX_Dialog::show_top_hud},
    {"hide_top_hud", &CGFX_Dialog::hide_top_hud},
    {"show_bottom_hud", &CGFX_Dialog::show_bottom_hud},
    {"hide_bottom_hud", &CGFX_Dialog::hide_bottom_hud},
    {"stop_start_button_pause", &CGFX_Dialog::stop_start_button_pause},
    {"show_gamer_card_in_game", &CGFX_Dialog::show_gamer_card_in_game},
    {"show_player_review_in_game", &CGFX_Dialog::show_player_review_in_game},
    {"hide_ingame_buttons", &CGFX_Dialog::hide_ingame_buttons},
    {"start_map_pause", &CGFX_Dialog::start_map_pause},
    {"stop_map_pause", &CGFX_Dialog::stop_map_pause},
    {"just_pause_selection", &CGFX_Dialog::just_pause_selection},
    {"finished_opening", &CGFX_Dialog::finished_opening},
    {"draw_debug_arrows", &CGFX_Dialog::draw_debug_arrows},
    {"enable_wrapping_debug_arrows", &CGFX_Dialog::enable_wrapping_debug_arrows},
    {"draw_map_info", &CGFX_Dialog::draw_map_info},
    {"zoom_on_country", &CGFX_Dialog::zoom_on_country},
    {"zoom_on_capital", &CGFX_Dialog::zoom_on_capital},
    {"exit_country_zoom", &CGFX_Dialog::exit_country_zoom},
    {"exit_capital_zoom", &CGFX_Dialog::exit_capital_zoom},
    {"set_tutorial_drafting_ended", &CGFX_Dialog::set_tutorial_drafting_ended},
    {"set_music_volume", &CGFX_Dialog::set_music_volume},
    {"waited_end_game_delay", &CGFX_Dialog::waited_end_game_delay},
    {"set_can_end_game_now", &CGFX_Dialog::set_can_end_game_now},
    {"end_game", &CGFX_Dialog::end_game},
    {"game_over_dialog_button_pressed", &CGFX_Dialog::game_over_dialog_button_pressed},
    {"next_campaign_dialog_button_pressed", &CGFX_Dialog::next_campaign_dialog_button_pressed},
    {"is_waiting_for_decision", &CGFX_Dialog::is_waiting_for_decision},
    {"get_attack_button_highlighted", &CGFX_Dialog::get_attack_button_highlighted},
    {"get_next_button_highlighted", &CGFX_Dialog::get_next_button_highlighted},
    {"get_cancel_button_highlighted", &CGFX_Dialog::get_cancel_button_highlighted},
    {"get_country_to_move_from", &CGFX_Dialog::get_country_to_move_from},
    {"get_is_country_to_move_from_selected", &CGFX_Dialog::get_is_country_to_move_from_selected},
    {"get_is_country_to_move_to_selected", &CGFX_Dialog::get_is_country_to_move_to_selected},
    {"can_add_reinforcements", &CGFX_Dialog::can_add_reinforcements},
    {"can_remove_reinforcements", &CGFX_Dialog::can_remove_reinforcements},
    {"camera_not_zooming", &CGFX_Dialog::camera_not_zooming},
    {"chosen_attackable", &CGFX_Dialog::chosen_attackable},
    {"get_arrow_dragged", &CGFX_Dialog::get_arrow_dragged},
    {"is_manoeuvre_select", &CGFX_Dialog::is_manoeuvre_select},
    {"X360_is_manoeuvre_select", &CGFX_Dialog::is_manoeuvre_select},
    {"is_manoeuvre_start", &CGFX_Dialog::is_manoeuvre_start},
    {"X360_is_manoeuvre_start", &CGFX_Dialog::is_manoeuvre_start},
    {"X360_is_attack_select", &CGFX_Dialog::X360_is_attack_select},
    {"X360_is_attack_start", &CGFX_Dialog::X360_is_attack_start},
    {"X360_select_country", &CGFX_Dialog::X360_select_country},
    {"X360_add_reinforcements", &CGFX_Dialog::X360_add_reinforcements},
    {"X360_remove_reinforcements", &CGFX_Dialog::X360_remove_reinforcements},
    {"X360_place_airstrip", &CGFX_Dialog::X360_place_airstrip},
    {"X360_get_source_country_name", &CGFX_Dialog::X360_get_source_country_name},
    {"X360_get_source_country_troops", &CGFX_Dialog::X360_get_source_country_troops},
    {"X360_is_source_country_capital", &CGFX_Dialog::X360_is_source_country_capital},
    {"X360_is_source_country_city", &CGFX_Dialog::X360_is_source_country_city},
    {"X360_is_source_country_airstrip", &CGFX_Dialog::X360_is_source_country_airstrip},
    {"ingame_mute_player", &CGFX_Dialog::ingame_mute_player},
    {"ingame_pushedintotalking", &CGFX_Dialog::ingame_pushedintotalking},
    {"ingame_is_player_muted", &CGFX_Dialog::ingame_is_player_muted},
    {"ingame_isPTTPressed", &CGFX_Dialog::ingame_isPTTPressed},
    {"ingame_isPTT", &CGFX_Dialog::ingame_isPTT},
    {"ingame_isHuman", &CGFX_Dialog::ingame_isHuman},
    {"ingame_isLocalHuman", &CGFX_Dialog::ingame_isLocalHuman},
    {"ingame_voiceEnabled", &CGFX_Dialog::ingame_voiceEnabled},
    {"ingame_isTalking", &CGFX_Dialog::ingame_isTalking},
    {"cheat_attacker_overkill", &CGFX_Dialog::cheat_attacker_overkill},
    {"cheat_attacker_superoverkill", &CGFX_Dialog::cheat_attacker_superoverkill},
    {"cheat_attacker_bigkill", &CGFX_Dialog::cheat_attacker_bigkill},
    {"cheat_defender_overkill", &CGFX_Dialog::cheat_defender_overkill},
    {"cheat_defender_bigkill", &CGFX_Dialog::cheat_defender_bigkill},
    {"cheat_give_bonus_dice", &CGFX_Dialog::cheat_give_bonus_dice},
    {"cheat_give_stars", &CGFX_Dialog::cheat_give_stars},
    {"cheat_earn_obj_by_index", &CGFX_Dialog::cheat_earn_obj_by_index},
    {"cheat_give_objective", &CGFX_Dialog::cheat_give_objective},
    {"get_skip_attack_anim", &CGFX_Dialog::get_skip_attack_anim},
    {"get_commander_anim", &CGFX_Dialog::get_commander_anim},
    {"human_faction_changed", &CGFX_Dialog::human_faction_changed},
    {"get_feature_dialog", &CGFX_Dialog::get_feature_dialog},
    {"get_zoom_text", &CGFX_Dialog::get_zoom_text},
    {"get_tutorial_drafting_started", &CGFX_Dialog::get_tutorial_drafting_started},
    {"take_refusal", &CGFX_Dialog::take_refusal},
    {"get_winner_by_id", &CGFX_Dialog::get_winner_by_id},
    {"get_multiplayer_time_remaining", &CGFX_Dialog::get_multiplayer_time_remaining},
    {"get_capital_name_by_id", &CGFX_Dialog::get_capital_name_by_id},
    {"get_human_player_colour", &CGFX_Dialog::get_human_player_colour},
    {"get_star_earned", &CGFX_Dialog::get_star_earned},
    {"get_guaranteed_card_by_faction", &CGFX_Dialog::get_guaranteed_card_by_faction},
    {"get_human_player_faction", &CGFX_Dialog::get_human_player_faction},
    {"has_gamertag", &CGFX_Dialog::has_gamertag},
    {"player_owns_faction_capital", &CGFX_Dialog::player_owns_faction_capital},
    {"get_is_player_ai", &CGFX_Dialog::get_is_player_ai},
    {"get_is_player_disconnected", &CGFX_Dialog::get_is_player_disconnected},
    {"get_player_seat_state_by_id", &CGFX_Dialog::get_player_seat_state_by_id},
    {"move_button", &CGFX_Dialog::move_button},
    {"objective_button", &CGFX_Dialog::objective_button},
    {nullptr, nullptr},
};

// The board adapter is made at once, around a null graphics root, because Board() dereferences
// m_gfxBoard without a test. SetGfx later replaces the adapter but does not empty the pointer, so
// a row can ask for the board before any graphics root has been given.
CGFX_Dialog::CGFX_Dialog() : m_gfxBoard(std::make_unique<CGfxHudBoard>(nullptr)) {}

// Destroys the adapter and the body text, which are held by value or by unique_ptr. The game,
// graphics root, board override and application are plain pointers and are left alone.
CGFX_Dialog::~CGFX_Dialog() = default;

// Switches the object to another graphics root, or to none when gfx is null. The adapter is bound
// to its root when constructed, so a new root needs a new adapter. A reference taken from Board()
// before the switch may point to the destroyed adapter afterwards, so fetch it again. An override
// set through SetBoard stays in force.
void CGFX_Dialog::SetGfx(CGFX* gfx)
{
  // Setting the same root again keeps the present adapter and the references to it. This also
  // covers a first call with null, since the constructor has already built an adapter around null.
  if (gfx == m_gfx) return;
  m_gfx = gfx;
  // The new adapter is fully built before the assignment destroys the old one, so m_gfxBoard does
  // not pass through null here.
  m_gfxBoard = std::make_unique<CGfxHudBoard>(gfx);
}

// Keeps "no name" apart from "empty name". Null makes get_body push nil, while an empty string
// makes it push an empty string, and a script can tell the two apart.
void CGFX_Dialog::SetBody(const char* name)
{
  m_hasBody = name != nullptr;
  // A std::string must not be assigned from a null char pointer, so null is turned into an empty
  // string first. This also drops the previous name instead of keeping it behind a false flag.
  m_body = name ? name : "";
}

// Stores one request as a unit, so that the three rows reading it answer for the same attack. The
// values are kept exactly as given and stay until the next call. Reading them does not use them
// up.
void CGFX_Dialog::SetAttackDialog(int maxAttackers, int maxDefenders, bool repeat)
{
  m_maxAttackers = maxAttackers;
  m_maxDefenders = maxDefenders;
  m_repeatAttack = repeat;
}

// --- helpers

xkText HudRow::Localised(const std::string& textId)
{
  // Returned by value, so a caller may alter the result, as PushLocalised does when it upper-cases
  // it.
  xkText name;
  // A null result means the id has no text. The id's own characters are then used, so a missing
  // entry shows on screen as its id instead of as a blank, and callers have no failure case to
  // handle.
  if (const xkText* text = GetLocalisedText(textId.c_str()))
    name = *text;
  else
    xk_Text_AssignAscii(&name, textId.c_str());
  return name;
}

// Pushes exactly one value and returns 1, so a row that answers with a single text can end by
// returning this call's result directly.
int HudRow::PushLocalised(IStack& stream, const std::string& textId, bool upper)
{
  xkText name = Localised(textId);
  // Upper-casing comes after the lookup for two reasons: the id is looked up in the case it was
  // given, and an id standing in for a missing text is upper-cased like a real one.
  if (upper) xk_Text_ToUpper(&name);
  stream.PushText(name);
  return 1;
}

// Finds the n-th neighbour, counting from 1, whose owner differs from the country's own. Suppose
// the country belongs to player 1 and its links lead to countries owned by 1, 2, 1 and 3. Then n =
// 1 gives the second link, n = 2 the fourth, and n = 3 null. The numbering follows link order and
// shifts when a neighbour changes hands, so a number should not be kept across a conquest.
const CCountry* HudRow::HostileNeighbour(const CBoard& board, const CCountry& country, int n)
{
  // Counting starts at 1. A smaller n could not reach zero by counting down, so the answer would
  // be null anyway; leaving here saves the scan and keeps the decrement below from overflowing.
  if (n < 1) return nullptr;
  // The false passed here must match the one passed to GetLink, so that k runs over the same set
  // of links that was counted.
  const int links = country.GetNumLinks(false);
  for (int k = 0; k < links; ++k) {
    const CCountry* linked = board.FindCountry(country.GetLink(k, false));
    // The order of these tests carries the count. The decrement is last, so it runs only for a
    // neighbour that was found and has another owner. Moved earlier, it would let missing or
    // friendly neighbours use up numbers, and the wrong country would be returned.
    if (linked && linked->GetOwner() != country.GetOwner() && --n == 0) return linked;
  }
  // Reached when fewer than n neighbours qualify, so a caller can step n up from 1 until it gets
  // null.
  return nullptr;
}

// Null has two causes here, no game or a game that returns no current player, and callers get the
// same answer for both. One null test on the result is therefore enough.
CInGamePlayer* CGFX_Dialog::CurrentPlayer() const { return m_game ? m_game->GetCurrentPlayer() : nullptr; }

// A dynamic_cast of null yields null, so the case without a game needs no test of its own. Any
// other kind of player also gives null. The choice is made by class, whereas FirstLocalHuman goes
// by the player type value.
CLocalHumanPlayer* CGFX_Dialog::CurrentLocalHuman() const { return dynamic_cast<CLocalHumanPlayer*>(CurrentPlayer()); }

// Turns the scripts' 1-based id into a list position. With four players, ids 1 to 4 give entries 0
// to 3; id 5 becomes position 4, which is not below the size of 4, and gives null. This id is not
// the index that PushColour takes, which may be 0.
CInGamePlayer* CGFX_Dialog::PlayerById(int id) const
{
  // The lower bound is checked while id is still signed. After this line id - 1 is zero or more,
  // so the subtraction cannot overflow and the casts to size_t cannot turn a negative number into
  // a huge one.
  if (!m_game || id < 1) return nullptr;
  const auto& players = m_game->GetPlayers();
  // An empty slot in the list comes back as null too, so a valid id alone does not promise a
  // player, and callers must test the result.
  return static_cast<size_t>(id - 1) < players.size() ? players[static_cast<size_t>(id - 1)] : nullptr;
}

// List order decides, not whose turn it is. With several people at one machine this keeps naming
// the same one throughout the round, while CurrentLocalHuman follows the turn and is null during
// other players' turns.
CInGamePlayer* CGFX_Dialog::FirstLocalHuman() const
{
  if (!m_game) return nullptr;
  // Entries are tested for null before their type is read, because the list may hold empty slots.
  for (CInGamePlayer* player : m_game->GetPlayers())
    if (player && player->GetPlayerType() == PLAYERTYPE_LOCAL_HUMAN) return player;
  return nullptr;
}

// An override wins for as long as it is set; otherwise the adapter answers, and it exists from
// construction on, so a reference can be returned without a null case. Rows should call this each
// time they need the board, since SetBoard and SetGfx can both change the answer between script
// calls.
IHudBoard& CGFX_Dialog::Board() const { return m_boardOverride ? *m_boardOverride : *m_gfxBoard; }

// Sound is reached through the running game's services, so between games a request is dropped
// silently and rows can call this without checking for a game first.
void CGFX_Dialog::PlayEffect(int effect) const
{
  // Only the game pointer is tested. The sound service is dereferenced straight away, so a game
  // set on this object must already have one.
  if (m_game) m_game->GetServices().sound->PlayEffect(effect);
}

// The lock goes to the game's own board view service and not through Board(), so a board set with
// SetBoard does not see it. Without a game the call does nothing, and the request is not
// remembered for the next one.
void CGFX_Dialog::LockBoardInput(bool locked) const
{
  if (m_game) m_game->GetBoardViewService().SetBoardInputLocked(locked);
}

// A player's colour as the board paints its countries: the first colour of the player's faction
// (a player index is not a faction id: the seats take their factions from the session).
void CGFX_Dialog::PushColour(IStack& stream, int playerIndex) const
{
  // Grey is the answer unless a colour is found below. It remains for a negative index, without a
  // graphics root, or when the root has no colour for the faction. Three numbers are pushed in
  // every case, so the calling row can return a fixed count.
  int red = 170, green = 170, blue = 170;
  // A negative index stands for no player and is kept away from GetPlayerByIndex.
  const CInGamePlayer* player = playerIndex >= 0 && m_game ? m_game->GetPlayerByIndex(playerIndex) : nullptr;
  // The faction comes from the player's session entry. When there is no game, no such player or no
  // session entry, the index itself is used as the faction: index 2 then gets the colour of
  // faction 2 instead of grey.
  const int faction = player && player->GetSessionPlayer() ? player->GetSessionPlayer()->faction : playerIndex;
  // The index is tested again because the fallback above would otherwise pass a negative number on
  // as a faction. The conditional operator binds last, so both the index and the graphics root
  // must pass before the lookup is made.
  if (const CFactionColour* colour = playerIndex >= 0 && m_gfx ? m_gfx->GetFactionColour(faction) : nullptr) {
    // Scales a channel from the range 0 to 1 up to 0 to 255. The cast cuts off the fraction, so
    // adding a half first rounds to the nearest whole number: 0.5 gives 127.5, then 128.0, then
    // 128, and 1.0 gives 255.5, which becomes 255. Nothing is clamped, so the result stays within
    // 0 to 255 only if the channel is within its own range.
    red = static_cast<int>(colour->red * 255.0f + 0.5f);
    green = static_cast<int>(colour->green * 255.0f + 0.5f);
    blue = static_cast<int>(colour->blue * 255.0f + 0.5f);
  }
  // Scripts receive the values by position, so red, green, blue is part of the contract. A row
  // calling this must count three values in what it returns.
  stream.PushS32(red).PushS32(green).PushS32(blue);
}

// --- fields

int CGFX_Dialog::get_body(IStack& stream)
{
  // Tests the flag and not whether the text is empty, because an empty name is still a name.
  // Either branch pushes one value, which keeps the returned count of 1 right.
  if (m_hasBody)
    stream.PushCString(m_body.c_str());
  else
    stream.PushNil();
  return 1;
}

// Answers with the last value given to SetMoveMax, or 0 before the first call. It is not worked
// out from the board here, so the limit has to be set before a script asks for it.
int CGFX_Dialog::get_max(IStack& stream)
{
  stream.PushS32(m_moveMax);
  return 1;
}

// Reads the request stored by SetAttackDialog, and is 0 until there has been one.
int CGFX_Dialog::get_max_attackers(IStack& stream)
{
  stream.PushS32(m_maxAttackers);
  return 1;
}

// Set in the same call as the attackers' limit, so a script that reads both in one go gets a
// matching pair.
int CGFX_Dialog::get_max_defenders(IStack& stream)
{
  stream.PushS32(m_maxDefenders);
  return 1;
}

// Reading does not clear the flag. It gives the same answer until the next SetAttackDialog, which
// must pass false to end a repeat.
int CGFX_Dialog::is_repeat_attack(IStack& stream)
{
  stream.PushBool(m_repeatAttack);
  return 1;
}

// Takes the total from the script and replaces the stored one; nothing is added up here. After
// calls with 2 and then 1 the count is 1. C++ code reads it through GetDialogCount, so that value
// is only as current as the scripts' last call.
int CGFX_Dialog::set_dialog_count(IStack& stream)
{
  // Starts at zero so that a defined number is stored even if the pop writes nothing.
  int32_t count = 0;
  stream.PopS32(count);
  m_dialogCount = count;
  // Nothing was pushed, so the script gets no result from this row.
  return 0;
}
