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

class CGame;
class CGame_DecisionAttack;
struct CDiceRecord;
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

  // --- battle and cards (gfx_dialog_battle.cpp)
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
};
