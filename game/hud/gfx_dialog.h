#pragma once
// CGFX_Dialog: the HUD object, published to the main menu system's scripts as "dialog_sys"
// (type "Dialog_CallBack"). Everything the HUD scripts know of a running game, and every move
// a person makes through HUD buttons, goes through its rows: each pops its arguments, asks the
// game, its players or the board view, and pushes its results. The object keeps only the few
// values game classes leave for the scripts (the turn banner's player name, the move dialog's
// limit, the attack dialog's dice limits and repeat flag) and the scripts' count of open
// dialogs.
//
// Rows that index the player list, the objective slots or the cards check the index and answer
// their default outside it. Rows whose argument is used only in some turn states still consume
// it in every state, so a script's call never fails by the state it happens to run in.
//
// Ownership: the front end owns the one instance for the program's life. `game` and `gfx` are
// borrowed; the body text is the object's own copy. Main thread only, inside the menu system's
// script calls.

#include "engine/script/lua_class.h"
#include "game/hud/hud_board.h"
#include "game/hud/hud_mappings.h"

#include <cstdint>
#include <memory>
#include <string>

class CBoard;
class CCard;
class CContinent;
class CCountry;
class CGame;
class CGame_DecisionAttack;
class CGame_Objective;
class IHudApplication;
struct CDiceRecord;
struct CNetVoiceState;
struct CPlayerSummary;
class CGFX;
class CInGamePlayer;
class CLocalHumanPlayer;

class CGFX_Dialog final : public XK::CLuaClass<CGFX_Dialog> {
public:
  static const char* const kLuaTypeName;
  static const XK::LuaMethodRow<CGFX_Dialog> kLuaMethods[];

  CGFX_Dialog();
  ~CGFX_Dialog() override;

  // The running game, or null between games (set by the application).
  void SetGame(CGame* game) { m_game = game; }
  CGame* GetGame() const { return m_game; }
  // The graphics root (set again when the application makes a new one); the board rows use
  // its board view.
  void SetGfx(CGFX* gfx);
  // Replaces the board the rows use (tests give a recording board); null returns to the
  // graphics root's board view.
  void SetBoard(IHudBoard* board) { m_boardOverride = board; }
  // The application around the game (game over, leaving, music, voice); not owned, null for
  // none.
  void SetApplication(IHudApplication* app) { m_app = app; }

  // The start-of-turn banner's player name, copied (the player may die with its game before
  // the banner's text is read). Null clears it.
  void SetBody(const char* name);
  void SetMoveMax(int troops) { m_moveMax = troops; }
  // The attack dialog's request: dice limits and whether it repeats an attack.
  void SetAttackDialog(int maxAttackers, int maxDefenders, bool repeat);
  int GetDialogCount() const { return m_dialogCount; }

  // --- fields (own values)
  int get_body(IStack& stream);
  int get_max(IStack& stream);
  int get_max_attackers(IStack& stream);
  int get_max_defenders(IStack& stream);
  int is_repeat_attack(IStack& stream);
  int set_dialog_count(IStack& stream);

  // --- buttons and turn commands (gfx_dialog_commands.cpp)
  int next_button(IStack& stream);
  int next_local(IStack& stream);
  int yes_button(IStack& stream);
  int set_move_troops(IStack& stream);
  int no_button(IStack& stream);
  int cancel(IStack& stream);
  int cancel_button(IStack& stream);
  int trade_stars(IStack& stream);
  int select_set(IStack& stream);
  int select_objective(IStack& stream);
  int select_objective_by_index(IStack& stream);
  int continue_button(IStack& stream);
  int finish_declaring_attackers(IStack& stream);
  int set_attack_all(IStack& stream);
  int start_dice_animation(IStack& stream);
  int set_time_of_last_action(IStack& stream);
  int finish_battle(IStack& stream);
  int finish_attack(IStack& stream);
  int set_rolling_all_the_time(IStack& stream);
  int set_fast_attack(IStack& stream);
  int set_fast_attack_with_bar(IStack& stream);

  // --- turn, game state and players (gfx_dialog_queries.cpp)
  int get_game_state(IStack& stream);
  int get_turn_state(IStack& stream);
  int get_all_turn_state(IStack& stream);
  int get_human_current_phase(IStack& stream);
  int is_game_classic(IStack& stream);
  int is_game_world_conquest(IStack& stream);
  int is_game_career(IStack& stream);
  int get_num_players(IStack& stream);
  int get_num_local_human_players(IStack& stream);
  int get_current_player_id(IStack& stream);
  int get_first_player_id(IStack& stream);
  int get_local_human_player_id(IStack& stream);
  int get_local_human_player_turn(IStack& stream);
  int get_local_player_turn(IStack& stream);
  int get_human_player_turn(IStack& stream);
  int is_current_player_not_local_human(IStack& stream);
  int get_player_name_by_id(IStack& stream);
  int get_current_player_name(IStack& stream);
  int get_player_faction_by_id(IStack& stream);
  int get_current_player_faction(IStack& stream);
  int get_player_colour_by_id(IStack& stream);
  int get_current_player_colour(IStack& stream);
  int get_num_player_troops_by_id(IStack& stream);
  int get_num_player_reinforcements_by_id(IStack& stream);
  int get_current_player_num_reinforcements(IStack& stream);
  int get_human_num_reinforcements(IStack& stream);
  int get_num_player_stars_by_id(IStack& stream);
  int get_current_player_num_stars(IStack& stream);
  int get_human_num_stars(IStack& stream);
  int get_capital_placed_by_id(IStack& stream);
  int has_everyone_placed_capitals(IStack& stream);
  int get_player_rank_order_position_by_index(IStack& stream);
  int get_player_win_order_by_index(IStack& stream);
  int get_player_turn_order_position_by_index(IStack& stream);

  // --- battle (gfx_dialog_battle.cpp); the first cards rows (gfx_dialog_cards.cpp)
  int get_attacker_faction(IStack& stream);
  int get_defender_faction(IStack& stream);
  int get_attacker_num_stars(IStack& stream);
  int get_defender_num_stars(IStack& stream);
  int get_attacking_country_city(IStack& stream);
  int get_attacking_country_cap(IStack& stream);
  int get_defending_country_city(IStack& stream);
  int get_defending_country_cap(IStack& stream);
  int get_attacking_country_colour(IStack& stream);
  int get_defending_country_colour(IStack& stream);
  int get_num_attacking_troops(IStack& stream);
  int get_num_defending_troops(IStack& stream);
  int get_attack_successful(IStack& stream);
  int have_we_dice_results(IStack& stream);
  int get_attacking_dice_sorted(IStack& stream);
  int get_defending_dice_sorted(IStack& stream);
  int get_chance_attack_victory(IStack& stream);
  int get_text_attack_victory(IStack& stream);
  int get_rolling_all_the_time(IStack& stream);
  int get_set_bonus(IStack& stream);
  int get_set_bonus_next_trade(IStack& stream);
  int get_num_cards(IStack& stream);

  // --- HUD button state and the board (gfx_dialog_queries.cpp)
  int get_hud_button_to_show(IStack& stream);
  int get_troop_min(IStack& stream);
  int get_troop_range(IStack& stream);
  int get_point_in_convexpolygon(IStack& stream);

  // --- flashes and greying (gfx_dialog_flash.cpp)
  int flash_country(IStack& stream);
  int flash_country_by_id(IStack& stream);
  int flash_continent(IStack& stream);
  int flash_continent_objective(IStack& stream);
  int de_flash(IStack& stream);
  int grey_out_all_countries(IStack& stream);
  int grey_out_countries_not_owned_by_player(IStack& stream);
  int flash_all_countries_with_capitals_owned_by_player(IStack& stream);
  int flash_all_countries_with_cities_owned_by_player(IStack& stream);
  int flash_all_countries_with_capitals(IStack& stream);
  int flash_all_countries_with_cities(IStack& stream);
  int flash_all_countries_with_crypts(IStack& stream);
  int flash_all_countries_with_barracks(IStack& stream);
  int flash_all_countries_with_mines(IStack& stream);
  int flash_all_countries_with_energy(IStack& stream);
  int flash_all_countries_with_solar(IStack& stream);
  int flash_all_countries_with_dam(IStack& stream);
  int flash_all_countries_with_temple(IStack& stream);
  int flash_all_countries_with_volc(IStack& stream);

  // --- more of the battle (gfx_dialog_battle.cpp)
  int get_attacker_name(IStack& stream);
  int get_defender_name(IStack& stream);
  int is_attacker_ai(IStack& stream);
  int is_attacker_not_local_human(IStack& stream);
  int is_defender_ai(IStack& stream);
  int get_num_ai_attackers(IStack& stream);
  int get_num_ai_defenders(IStack& stream);
  int get_attacker_has_extra_dice(IStack& stream);
  int get_defender_has_extra_dice(IStack& stream);
  int attacked_this_turn(IStack& stream);
  int get_attackers_objective(IStack& stream);
  int get_defenders_objective(IStack& stream);
  int get_attacking_country_name(IStack& stream);
  int get_defending_country_name(IStack& stream);
  int get_move_source_country_name(IStack& stream);
  int get_move_target_country_name(IStack& stream);
  int get_battle_scene(IStack& stream);
  int get_attacker_bigkilled(IStack& stream);
  int get_attacker_overkilled(IStack& stream);
  int get_attacker_superoverkilled(IStack& stream);
  int get_defender_bigkilled(IStack& stream);
  int get_defender_overkilled(IStack& stream);
  int is_fast_attack(IStack& stream);
  int is_fast_attack_with_bar(IStack& stream);
  int is_dice_animation_playing(IStack& stream);
  int can_current_player_attack(IStack& stream);

  // --- the tutorial's steps (gfx_dialog_tutorial.cpp)
  int has_attack_to_make(IStack& stream);
  int has_move_to_make(IStack& stream);
  int tutorial_tip_shown(IStack& stream);
  int tutorial_tip_closed(IStack& stream);

  // --- cards and trades (gfx_dialog_cards.cpp)
  int list_cards(IStack& stream);
  int get_num_of_cards(IStack& stream);
  int get_num_single_stars(IStack& stream);
  int get_tradeable_stars(IStack& stream);
  int get_star_trade_value(IStack& stream);
  int get_num_double_stars(IStack& stream);
  int get_card_name(IStack& stream);
  int get_card_type(IStack& stream);
  int get_owner_of_country_by_card_id(IStack& stream);
  int does_player_own_country(IStack& stream);
  int get_last_traded_set(IStack& stream);
  int is_set_valid(IStack& stream);
  int get_number_of_stars_on_next_card(IStack& stream);

  // --- objectives and rewards (gfx_dialog_objectives.cpp)
  int get_num_objectives(IStack& stream);
  int get_num_objectives_by_id(IStack& stream);
  int get_num_major_objectives_by_id(IStack& stream);
  int get_num_minor_objectives_by_id(IStack& stream);
  int get_objective_by_index(IStack& stream);
  int get_current_objective(IStack& stream);
  int get_cont_to_flash(IStack& stream);
  int get_reward_by_objective_index(IStack& stream);
  int get_reward_by_objective_id(IStack& stream);
  int is_objective_major_by_index(IStack& stream);
  int is_objective_minor_by_index(IStack& stream);
  int get_colour_id_of_objective_by_index(IStack& stream);
  int get_objective_by_index_achieved(IStack& stream);
  int get_obj_earned(IStack& stream);
  int get_num_obj_earned(IStack& stream);
  int are_rewards_available(IStack& stream);
  int get_player_objective_by_id(IStack& stream);
  int get_obj_name(IStack& stream);
  int get_major_objective_id(IStack& stream);
  int get_minor_objective_id(IStack& stream);
  int get_major_reward_id(IStack& stream);
  int get_minor_reward_id(IStack& stream);
  int get_faction_of_obj(IStack& stream);
  int get_colour_of_obj(IStack& stream);

  // --- board, continents, current country, labels, opening sweep (gfx_dialog_board.cpp)
  int get_number_of_continents(IStack& stream);
  int get_continent_name_by_id(IStack& stream);
  int get_bonus_for_continent(IStack& stream);
  int is_continent_owned_by_player(IStack& stream);
  int get_number_of_continents_owned_by_player(IStack& stream);
  int get_max_num_countries(IStack& stream);
  int get_max_num_cities(IStack& stream);
  int get_max_num_capitals(IStack& stream);
  int get_num_territories_owned_by_player(IStack& stream);
  int get_num_cities_owned_by_player(IStack& stream);
  int get_num_capitals_owned_by_player(IStack& stream);
  int no_more_countries_to_attack(IStack& stream);
  int no_more_countries_to_move(IStack& stream);
  int get_country_id(IStack& stream);
  int get_current_country_name(IStack& stream);
  int get_name_country_where_last_city_placed(IStack& stream);
  int get_current_country_faction(IStack& stream);
  int get_current_country_num_troops(IStack& stream);
  int get_current_country_num_temp_troops(IStack& stream);
  int get_current_country_city(IStack& stream);
  int get_current_country_cap(IStack& stream);
  int get_current_country_airstrip(IStack& stream);
  int get_current_country_colour(IStack& stream);
  int get_current_country_lump(IStack& stream);
  int get_bordering_hostile_country_troop_num(IStack& stream);
  int get_bordering_hostile_country_name(IStack& stream);
  int get_bordering_hostile_country_cap(IStack& stream);
  int get_bordering_hostile_country_city(IStack& stream);
  int get_bordering_hostile_country_colour(IStack& stream);
  int get_cont_pos(IStack& stream);
  int get_attacker_pos(IStack& stream);
  int get_source_cont_pos(IStack& stream);
  int is_selected_country_num_obscured(IStack& stream);
  int get_doing_cities_anim(IStack& stream);
  int get_city_animation_complete(IStack& stream);
  int get_number_of_cities_placed(IStack& stream);
  int get_number_of_cities_left_to_place(IStack& stream);

  // --- map features (gfx_dialog_features.cpp)
  int get_max_num_barracks(IStack& stream);
  int get_max_num_crypts(IStack& stream);
  int get_max_num_ore_mines(IStack& stream);
  int get_max_num_refineries(IStack& stream);
  int get_num_barracks_owned_by_player(IStack& stream);
  int get_num_crypts_owned_by_player(IStack& stream);
  int get_num_ore_mines_owned_by_player(IStack& stream);
  int get_num_refineries_owned_by_player(IStack& stream);
  int get_num_ore_mined_by_player(IStack& stream);
  int get_num_minerals_mined_by_player(IStack& stream);
  int get_max_num_ore_needed(IStack& stream);
  int get_max_num_minerals_needed(IStack& stream);
  int get_temple_previous_owner(IStack& stream);
  int get_dam_previous_owner(IStack& stream);
  int is_dam_flooding(IStack& stream);

  // --- dialog flow, map pause, view control, game end (gfx_dialog_flow.cpp)
  int dialog_event(IStack& stream);
  int close(IStack& stream);
  int show_top_hud(IStack& stream);
  int hide_top_hud(IStack& stream);
  int show_bottom_hud(IStack& stream);
  int hide_bottom_hud(IStack& stream);
  int stop_start_button_pause(IStack& stream);
  int show_gamer_card_in_game(IStack& stream);
  int show_player_review_in_game(IStack& stream);
  int hide_ingame_buttons(IStack& stream);
  int start_map_pause(IStack& stream);
  int stop_map_pause(IStack& stream);
  int just_pause_selection(IStack& stream);
  int finished_opening(IStack& stream);
  int draw_debug_arrows(IStack& stream);
  int enable_wrapping_debug_arrows(IStack& stream);
  int draw_map_info(IStack& stream);
  int zoom_on_country(IStack& stream);
  int zoom_on_capital(IStack& stream);
  int exit_country_zoom(IStack& stream);
  int exit_capital_zoom(IStack& stream);
  int set_tutorial_drafting_ended(IStack& stream);
  int set_music_volume(IStack& stream);
  int waited_end_game_delay(IStack& stream);
  int set_can_end_game_now(IStack& stream);
  int end_game(IStack& stream);
  int game_over_dialog_button_pressed(IStack& stream);
  int next_campaign_dialog_button_pressed(IStack& stream);

  // --- HUD button and input state (gfx_dialog_buttons.cpp)
  int is_waiting_for_decision(IStack& stream);
  int get_attack_button_highlighted(IStack& stream);
  int get_next_button_highlighted(IStack& stream);
  int get_cancel_button_highlighted(IStack& stream);
  int get_country_to_move_from(IStack& stream);
  int get_is_country_to_move_from_selected(IStack& stream);
  int get_is_country_to_move_to_selected(IStack& stream);
  int can_add_reinforcements(IStack& stream);
  int can_remove_reinforcements(IStack& stream);
  int camera_not_zooming(IStack& stream);
  int chosen_attackable(IStack& stream);
  int get_arrow_dragged(IStack& stream);
  int is_manoeuvre_select(IStack& stream);
  int is_manoeuvre_start(IStack& stream);
  int X360_is_attack_select(IStack& stream);
  int X360_is_attack_start(IStack& stream);

  // --- controller rows (gfx_dialog_controller.cpp)
  int X360_select_country(IStack& stream);
  int X360_add_reinforcements(IStack& stream);
  int X360_remove_reinforcements(IStack& stream);
  int X360_place_airstrip(IStack& stream);
  int X360_get_source_country_name(IStack& stream);
  int X360_get_source_country_troops(IStack& stream);
  int X360_is_source_country_capital(IStack& stream);
  int X360_is_source_country_city(IStack& stream);
  int X360_is_source_country_airstrip(IStack& stream);

  // --- voice chat (gfx_dialog_voice.cpp)
  int ingame_mute_player(IStack& stream);
  int ingame_pushedintotalking(IStack& stream);
  int ingame_is_player_muted(IStack& stream);
  int ingame_isPTTPressed(IStack& stream);
  int ingame_isPTT(IStack& stream);
  int ingame_isHuman(IStack& stream);
  int ingame_isLocalHuman(IStack& stream);
  int ingame_voiceEnabled(IStack& stream);
  int ingame_isTalking(IStack& stream);

  // --- debug rows (gfx_dialog_debug.cpp)
  int cheat_attacker_overkill(IStack& stream);
  int cheat_attacker_superoverkill(IStack& stream);
  int cheat_attacker_bigkill(IStack& stream);
  int cheat_defender_overkill(IStack& stream);
  int cheat_defender_bigkill(IStack& stream);
  int cheat_give_bonus_dice(IStack& stream);
  int cheat_give_stars(IStack& stream);
  int cheat_earn_obj_by_index(IStack& stream);
  int cheat_give_objective(IStack& stream);

  // --- more of the turn state and players (gfx_dialog_queries.cpp)
  int get_skip_attack_anim(IStack& stream);
  int get_commander_anim(IStack& stream);
  int human_faction_changed(IStack& stream);
  int get_feature_dialog(IStack& stream);
  int get_zoom_text(IStack& stream);
  int get_tutorial_drafting_started(IStack& stream);
  int take_refusal(IStack& stream);
  int get_winner_by_id(IStack& stream);
  int get_multiplayer_time_remaining(IStack& stream);
  int get_capital_name_by_id(IStack& stream);
  int get_human_player_colour(IStack& stream);
  int get_star_earned(IStack& stream);
  int get_guaranteed_card_by_faction(IStack& stream);
  int get_human_player_faction(IStack& stream);
  int has_gamertag(IStack& stream);
  int player_owns_faction_capital(IStack& stream);
  int get_is_player_ai(IStack& stream);
  int get_is_player_disconnected(IStack& stream);
  // What became of a seat no longer played from its own machine (the players' list marks it):
  // 0 still played there, 1 its player left and 2 its machine lost the connection (the computer
  // plays it on in both), 3 removed for running out of time two turns in a row.
  int get_player_seat_state_by_id(IStack& stream);

  // --- board and objective buttons (gfx_dialog_commands.cpp)
  int move_button(IStack& stream);
  int objective_button(IStack& stream);

private:
  // The current player, or null (also while no game runs).
  CInGamePlayer* CurrentPlayer() const;
  // The current player as a local human player, or null.
  CLocalHumanPlayer* CurrentLocalHuman() const;
  // Entry id - 1 of the player list (ids are 1-based), or null outside it or without a game.
  CInGamePlayer* PlayerById(int id) const;
  // The first entry of session type local human, or null.
  CInGamePlayer* FirstLocalHuman() const;
  IHudBoard& Board() const;
  // The game's current attack, or null (also while no game runs).
  const CGame_DecisionAttack* CurrentAttack() const;
  // The current attack's dice record, or null.
  const CDiceRecord* CurrentDice() const;
  // Battle rows on the attacking (from) or defending country.
  int AttackCountryFlag(IStack& stream, bool from, bool capital) const;
  int AttackCountryColour(IStack& stream, bool from) const;
  // What the troop selector's bounds depend on, read from the game and the board.
  HudMap::TroopInput TroopSelectorInput() const;
  void PlayEffect(int effect) const;
  void LockBoardInput(bool locked) const;
  // The next-step handler; objectiveId is the argument the row consumed (used in CHOOSE_REWARD).
  void NextStep(bool hasObjectiveId, int objectiveId);
  void ChooseObjectiveById(int id);
  // Pushes the colour of a player index (170 grey for -2: not ready).
  void PushColour(IStack& stream, int playerIndex) const;
  // A flash row: checks the count, pops the row's integers then its boolean.
  int FlashRow(IStack& stream, const char* message, int integers, EHudFlash what, int firstOffset);

  // Battle helpers: the k-th objective (popped) a side has won; a flag of the dice record.
  int SideObjective(IStack& stream, bool attacker) const;
  int DiceFlag(IStack& stream, bool CDiceRecord::*flag) const;

  // Cards: card id n names entry n - 1 of the game's card list (null outside it); the hand of
  // the player whose index is the optional popped argument less one, or of the current player.
  const CCard* CardById(int id) const;
  const CInGamePlayer* HandOwner(IStack& stream) const;

  // Objectives: active objective at a 0-based position (null outside the list); the first alive
  // entry with a player index; rows answering one value of a position or panel slot.
  const CGame_Objective* ActiveObjective(int position) const;
  const CInGamePlayer* AlivePlayerOfIndex(int index) const;
  int CountObjectivesWonBy(IStack& stream, bool major) const;
  int ObjectiveAtPosition(IStack& stream, int (*value)(const CGame_Objective&)) const;
  int SlotValue(IStack& stream, bool major, int (*value)(const CGame_Objective&)) const;

  // Board: the current country (selected, else last selected; null between games), the selected
  // country, continent id n (1-based; null outside the board).
  const CCountry* CurrentCountry() const;
  const CCountry* SelectedCountry() const;
  const CContinent* ContinentById(int id) const;
  int BoardCount(IStack& stream, int (CBoard::*count)() const) const;
  int PlayerBoardCount(IStack& stream, int (CBoard::*count)(int) const) const;
  int PlayerSummaryValue(IStack& stream, int CPlayerSummary::*value) const;
  int CurrentCountryName(IStack& stream, const char* none) const;
  const CCountry* PopHostileNeighbour(IStack& stream) const;
  int LabelPosition(IStack& stream, EHudLabel label) const;
  // The troop number shown on the selected country is covered by the HUD's own numbers.
  bool IsTroopNumberObscured() const;
  int LastObjectiveParameter(IStack& stream, int kind) const;

  // Turn: a game runs and no network leave reason is recorded.
  bool IsGameShown() const;
  // Dialog flow and controller helpers.
  int ZoomOnCountry(IStack& stream, EHudZoom kind);
  const CLocalHumanPlayer* HumanInStep(bool moveStep) const;
  bool IsMoveSelect() const;
  bool CanAdjustTroops() const;
  int AdjustTroops(IStack& stream, bool add);
  const CCountry* ActionSourceCountry() const;
  // The pending move's source or target country by name, for the move dialog's rows.
  int MoveCountryName(IStack& stream, bool target) const;

  // Voice: the entry of a 1-based id with its network player's voice bytes (null when none).
  struct VoiceEntry {
    const CInGamePlayer* player = nullptr;
    int netPlayer = -1;
    int controller = 0;
    CNetVoiceState* voice = nullptr;
  };
  bool IsOnlineSession() const;
  VoiceEntry FindVoiceEntry(int id) const;

  CGame* m_game = nullptr;
  CGFX* m_gfx = nullptr;
  std::string m_body;
  bool m_hasBody = false;
  int32_t m_moveMax = 0;
  int32_t m_maxAttackers = 0;
  int32_t m_maxDefenders = 0;
  bool m_repeatAttack = false;
  int32_t m_dialogCount = 0;
  std::unique_ptr<CGfxHudBoard> m_gfxBoard;
  IHudBoard* m_boardOverride = nullptr;
  IHudApplication* m_app = nullptr;
};
