#pragma once
// CFrontEndCallBack: the "game" script object (type "Halden_CFrontEndCallBack") through which
// the menu scripts start, load, save, pause and quit games, move between front-end screens,
// read the war record, page leaderboards, award achievements, steer the main player's
// controller, play movies and read timing, random numbers and screen data. Each row pops its
// arguments first to last, calls the front end, the application or a model, pushes its
// results and returns their count; a row that finds no game, profile or entry answers a
// fixed default instead of raising.
//
// Threads: a row runs on the thread that runs the calling script (the main thread for the
// per-frame menu steps, the loading thread for "loading_screen", the data thread for
// "menu_boot"), inside the script lock of that call.

#include "engine/script/lua_class.h"

#include <cstdint>

class CFrontEnd;
class CHalden;
class CLeaderboardView;
struct CLeaderboardEntryRecord;

namespace XK {
class CPlayerProfile;
class CProfileData;
}

class CFrontEndCallBack final : public XK::CLuaClass<CFrontEndCallBack> {
public:
  static const char* const kLuaTypeName;
  static const XK::LuaMethodRow<CFrontEndCallBack> kLuaMethods[];
  // Engine time, past the first call that found the splash shown, before the splash counts as
  // shown.
  static constexpr int32_t kSplashMs = 4500;
  // Leaderboards: the model's number of boards and what a missing entry reads as.
  static constexpr int kLeaderboardCount = 7;
  static constexpr const char* kNoScore = " --- ";
  // Rows a page moves, and the highest page a script may ask for (so rows stay in range).
  static constexpr int32_t kLeaderboardPageRows = 10;
  static constexpr uint32_t kLeaderboardMaxPage = 1000000;

  explicit CFrontEndCallBack(CFrontEnd* owner);
  ~CFrontEndCallBack() override;

  CFrontEnd& GetFrontEnd() const { return *m_owner; }

  // Script rows (the row "set_filter" runs lb_set_filter).
  int start(IStack& stream);
  int loadgame(IStack& stream);
  int save_game_exists(IStack& stream);
  int save_game_delete(IStack& stream);
  // The load screen's line for a slot (uint slot): the map's name, the name of the seat whose
  // turn it is ("" for the human's) and the time of the save ("" when the record holds
  // none); no results for a slot without a saved game.
  int save_game_summary(IStack& stream);
  // Whether the saved-games file was found damaged (and kept aside) since the player was last
  // told; asking tells the player, so the next answer is false until it is found again.
  int save_games_damaged(IStack& stream);
  // Whether the slot (uint slot) reads as damaged: its file is damaged where it holds a game,
  // or its record was refused by the record checks or a load.
  int save_game_damaged(IStack& stream);
  // Prints a message box's text (a text) on standard error, as every box is.
  int print_message(IStack& stream);
  // Why the last save could not be written, in the system's words ("" when not known).
  int save_failure_reason(IStack& stream);
  int can_save_game(IStack& stream);
  int cycle_player_faction(IStack& stream);
  int swap_local_player_faction(IStack& stream);
  int quit(IStack& stream);
  int unpause_game(IStack& stream);
  int AreWePaused(IStack& stream);
  int abandon_game(IStack& stream);
  int abandon_game_classic(IStack& stream);
  int abandon_or_quit_game(IStack& stream);
  int save_and_quit(IStack& stream);
  int frame_period(IStack& stream);
  int frame_rate_average(IStack& stream);
  int speed_multiply(IStack& stream);
  int speed_skip(IStack& stream);
  int toggled_AI_skip_this_turn(IStack& stream);
  int get_game_state(IStack& stream);
  int screen_scale(IStack& stream);
  int get_time_ms(IStack& stream);
  int set_random_seed(IStack& stream);
  int get_random_int(IStack& stream);
  int get_random_scalar(IStack& stream);
  int dbg_print(IStack& stream);
  int move_background_camera(IStack& stream);
  int play_movie(IStack& stream);
  int stop_movie(IStack& stream);
  int has_movie_finished(IStack& stream);
  int on_show_start_screen(IStack& stream);
  int on_hide_start_screen(IStack& stream);
  int on_show_main_menu(IStack& stream);
  int on_hide_main_menu(IStack& stream);
  int on_show_frontend_main_screen(IStack& stream);
  int lock_profile_index(IStack& stream);
  int cheat_can_start_campaign(IStack& stream);
  int unlock_all_campaign(IStack& stream);
  int launch_sign_in_blade(IStack& stream);
  int process_cheat_codes(IStack& stream);
  int on_show_war_record(IStack& stream);
  int on_hide_war_record(IStack& stream);
  int controller_disconnected_dialog_closed(IStack& stream);
  int has_first_splash_been_shown(IStack& stream);
  int do_we_continue_campaign(IStack& stream);
  int set_doing_attack_speech(IStack& stream);
  int get_turns_played(IStack& stream);
  int reload_campaign(IStack& stream);
  int blackout_screen(IStack& stream);
  int wr_wins(IStack& stream);
  int wr_losses(IStack& stream);
  int wr_plays(IStack& stream);
  int wr_percent_wins(IStack& stream);
  int wr_overkills(IStack& stream);
  int wr_super_overkills(IStack& stream);
  int wr_time_played(IStack& stream);
  int wr_fav_faction(IStack& stream);
  int wr_num_obj(IStack& stream);
  int wr_total_units_destroyed(IStack& stream);
  int wr_faction_units_destroyed(IStack& stream);
  int wr_total_units_lost(IStack& stream);
  int wr_dice_results(IStack& stream);
  int wr_wins_per_map(IStack& stream);
  int wr_loses_pre_map(IStack& stream);
  int profile_signed_in(IStack& stream);
  int can_profile_play_online(IStack& stream);
  int is_profile_online(IStack& stream);
  int clear_main_player_index(IStack& stream);
  int restrict_main_player_index(IStack& stream);
  int set_main_player_index(IStack& stream);
  int set_main_player_index_as_last_player(IStack& stream);
  int was_last_pressed_main_player(IStack& stream);
  int update_luas_main_player_index(IStack& stream);
  int current_profile_is_valid(IStack& stream);
  int return_to_arcade(IStack& stream);
  int show_achievements(IStack& stream);
  int update_leaderboards(IStack& stream);
  int lb_is_initialising(IStack& stream);
  int lb_doPostLoadRefresh(IStack& stream);
  int lb_set_filter(IStack& stream);
  int lb_set_game_type(IStack& stream);
  int lb_update_draw(IStack& stream);
  int lb_get_rank(IStack& stream);
  int lb_get_name(IStack& stream);
  int lb_get_score(IStack& stream);
  int lb_set_page_absolute(IStack& stream);
  int lb_page_up(IStack& stream);
  int lb_page_down(IStack& stream);
  int lb_page_up_num(IStack& stream);
  int lb_page_down_num(IStack& stream);
  int lb_scroll_up(IStack& stream);
  int lb_scroll_down(IStack& stream);
  int lb_get_error_msg(IStack& stream);
  int lb_clear_leaderboards(IStack& stream);
  int lb_show_gamercard(IStack& stream);
  int lb_get_num_boards(IStack& stream);
  int lb_start_getting_just_me(IStack& stream);
  int lb_update_just_me(IStack& stream);
  int lb_get_rank_me_only(IStack& stream);
  int lb_get_name_me_only(IStack& stream);
  int lb_get_score_me_only(IStack& stream);
  int lb_refresh(IStack& stream);
  int lb_get_my_index_onscreen(IStack& stream);
  int lb_get_num_entries(IStack& stream);
  int lb_get_board_size(IStack& stream);
  int lb_set_as_active(IStack& stream);
  int get_map_indices_by_num_players(IStack& stream);
  int get_map_name_by_index(IStack& stream);
  int get_num_players_for_map_by_index(IStack& stream);
  int set_map_index_for_3d_map(IStack& stream);
  int show_3d_map(IStack& stream);
  int hide_3d_map(IStack& stream);
  int frontend_is_online(IStack& stream);
  int frontend_is_not_online(IStack& stream);
  int hide_mouse(IStack& stream);
  int set_keyboard_capture(IStack& stream);
  int save(IStack& stream);
  int load(IStack& stream);
  int continue_without_saving(IStack& stream);
  int save_profile_with_fail_check(IStack& stream);
  int is_debug(IStack& stream);
  int is_cheat_version(IStack& stream);
  int is_steam_internal_version(IStack& stream);
  int pause_game(IStack& stream);
  int load_sound_volumes(IStack& stream);
  int send_quit_early_message(IStack& stream);
  int loading_screen_continue(IStack& stream);
  int is_network_game(IStack& stream);
  int is_resumed_game(IStack& stream);
  int leave_counts_as_lost(IStack& stream);
  int get_locale(IStack& stream);
  int get_region(IStack& stream);
  int dialog_ok_default(IStack& stream);
  int giveThisCheevo(IStack& stream);
  int doWeHaveThisCheevo(IStack& stream);
  int removeThisCheevo(IStack& stream);
  int IsProfileOnCloud(IStack& stream);
  int IsSaveGameOnCloud(IStack& stream);
  int PurgeProfile(IStack& stream);
  int postRandomScoresToLB(IStack& stream);
  int SaveStats(IStack& stream);
  int PrintSavedStat(IStack& stream);
  int SetMemoryDiagnosticToMax(IStack& stream);
  int PostToTwitter(IStack& stream);
  int PostToFacebook(IStack& stream);
  int Cheat_AddCards(IStack& stream);
  int Cheat_ToggleCountryLinkArrows(IStack& stream);
  int Cheat_ToggleCountryArrowWrapping(IStack& stream);
  int Cheat_ShowAllAirfields(IStack& stream);
  int Cheat_RemoveAllAirfields(IStack& stream);
  int Cheat_EarnObjective(IStack& stream);
  int Cheat_WinGame(IStack& stream);
  int Cheat_NextObjective(IStack& stream);
  int Cheat_PrevObjective(IStack& stream);
  int Cheat_GetObjective(IStack& stream);
  int Cheat_SetObjective(IStack& stream);
  int restartmenuSystem(IStack& stream);
  int set_ai_skip(IStack& stream);
  int get_ai_skip(IStack& stream);
  int get_screen_width(IStack& stream);
  int get_screen_height(IStack& stream);
  int is_joypad_connected(IStack& stream);
  int isCampaignComplete(IStack& stream);

private:
  CHalden& App() const;
  // The active profile, null without one; its data record, or the default record without one.
  XK::CPlayerProfile* ActiveProfile() const;
  const XK::CProfileData& ActiveData() const;
  // The controller kept in the active profile's name record, 0 without a profile.
  int ProfileController() const;
  // The controller that gave the last input, 0 when none did.
  int LastInputController() const;
  int PushBool(IStack& stream, bool value);
  int PushInt(IStack& stream, int32_t value);
  // The leaderboard model's selected board; the board a script names (1-based, popped); entry
  // `row` (1-based) of the page stored for drawing. Null when there is none.
  CLeaderboardView* SelectedBoard() const;
  CLeaderboardView* BoardArgument(IStack& stream) const;
  const CLeaderboardEntryRecord* DrawnEntry(int32_t row) const;
  // Rows of `pages` pages, the pages capped at kLeaderboardMaxPage.
  static int32_t PagesInRows(uint32_t pages);

  CFrontEnd* m_owner;
  // has_first_splash_been_shown: the engine time of the first call that found the splash
  // drawn (-1 before it).
  int32_t m_splashSeenMs = -1;
};
