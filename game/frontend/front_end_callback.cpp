// The "game" object's method table and its rows of game flow, screens, controllers, profiles,
// session set-up, time and randomness, and movies.
#include "game/frontend/front_end_callback.h"

#include "game/app/app_platform.h"
#include "game/state/app_state.h"
#include "game/sound/game_sound.h"
#include "game/app/halden.h"
#include "game/script/script_type_names.h"
#include "game/save/save_record.h"
#include "game/board/gfx.h"
#include "game/frontend/front_end.h"
#include "game/frontend/saved_at_text.h"
#include "game/rules/game.h"
#include "game/rules/map_list.h"

#include "engine/foundation/random/random.h"
#include "engine/foundation/time/clock.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/input.h"
#include "engine/menu/lube.h"
#include "engine/render/movie/movie.h"
#include "engine/render/viewport.h"
#include "platform/online/online_startup.h"
#include "platform/os/message_box_text.h"

#include <algorithm>
#include <ctime>
#include <string>

// Lets the Lua scripts drive the application: a table pairs script names with member functions,
// and a call takes its arguments off an IStack in the order given, acts, pushes its answers and
// returns how many it pushed. Most of the work is forwarded to the front end held in m_owner, or
// to the application object reached through it. Scripts count players, maps and profiles from 1
// where the C++ side counts from 0, so indices are shifted at this border. Little is remembered
// here between calls apart from m_splashSeenMs, the start of the splash wait.
const char* const CFrontEndCallBack::kLuaTypeName = ScriptTypeName::kFrontEnd;

// The strings are what scripts call, so renaming one breaks its callers without any compile error,
// while the C++ names can change freely. Two names may share a method, as set_filter and
// lb_set_filter do. The pair of nulls closes the table, so new rows belong above it.
const XK::LuaMethodRow<CFrontEndCallBack> CFrontEndCallBack::kLuaMethods[] = {
    {"start", &CFrontEndCallBack::start},
    {"loadgame", &CFrontEndCallBack::loadgame},
    {"save_game_exists", &CFrontEndCallBack::save_game_exists},
    {"save_game_delete", &CFrontEndCallBack::save_game_delete},
    {"save_game_summary", &CFrontEndCallBack::save_game_summary},
    {"save_games_damaged", &CFrontEndCallBack::save_games_damaged},
    {"save_game_damaged", &CFrontEndCallBack::save_game_damaged},
    {"print_message", &CFrontEndCallBack::print_message},
    {"save_failure_reason", &CFrontEndCallBack::save_failure_reason},
    {"can_save_game", &CFrontEndCallBack::can_save_game},
    {"cycle_player_faction", &CFrontEndCallBack::cycle_player_faction},
    {"swap_local_player_faction", &CFrontEndCallBack::swap_local_player_faction},
    {"quit", &CFrontEndCallBack::quit},
    {"unpause_game", &CFrontEndCallBack::unpause_game},
    {"AreWePaused", &CFrontEndCallBack::AreWePaused},
    {"abandon_game", &CFrontEndCallBack::abandon_game},
    {"abandon_game_classic", &CFrontEndCallBack::abandon_game_classic},
    {"abandon_or_quit_game", &CFrontEndCallBack::abandon_or_quit_game},
    {"save_and_quit", &CFrontEndCallBack::save_and_quit},
    {"frame_period", &CFrontEndCallBack::frame_period},
    {"frame_rate_average", &CFrontEndCallBack::frame_rate_average},
    {"speed_multiply", &CFrontEndCallBack::speed_multiply},
    {"speed_skip", &CFrontEndCallBack::speed_skip},
    {"toggled_AI_skip_this_turn", &CFrontEndCallBack::toggled_AI_skip_this_turn},
    {"get_game_state", &CFrontEndCallBack::get_game_state},
    {"screen_scale", &CFrontEndCallBack::screen_scale},
    {"get_time_ms", &CFrontEndCallBack::get_time_ms},
    {"set_random_seed", &CFrontEndCallBack::set_random_seed},
    {"get_random_int", &CFrontEndCallBack::get_random_int},
    {"get_random_scalar", &CFrontEndCallBack::get_random_scalar},
    {"dbg_print", &CFrontEndCallBack::dbg_print},
    {"move_background_camera", &CFrontEndCallBack::move_background_camera},
    {"play_movie", &CFrontEndCallBack::play_movie},
    {"stop_movie", &CFrontEndCallBack::stop_movie},
    {"has_movie_finished", &CFrontEndCallBack::has_movie_finished},
    {"on_show_start_screen", &CFrontEndCallBack::on_show_start_screen},
    {"on_hide_start_screen", &CFrontEndCallBack::on_hide_start_screen},
    {"on_show_main_menu", &CFrontEndCallBack::on_show_main_menu},
    {"on_hide_main_menu", &CFrontEndCallBack::on_hide_main_menu},
    {"on_show_frontend_main_screen", &CFrontEndCallBack::on_show_frontend_main_screen},
    {"lock_profile_index", &CFrontEndCallBack::lock_profile_index},
    {"cheat_can_start_campaign", &CFrontEndCallBack::cheat_can_start_campaign},
    {"unlock_all_campaign", &CFrontEndCallBack::unlock_all_campaign},
    {"launch_sign_in_blade", &CFrontEndCallBack::launch_sign_in_blade},
    {"process_cheat_codes", &CFrontEndCallBack::process_cheat_codes},
    {"on_show_war_record", &CFrontEndCallBack::on_show_war_record},
    {"on_hide_war_record", &CFrontEndCallBack::on_hide_war_record},
    {"controller_disconnected_dialog_closed", &CFrontEndCallBack::controller_disconnected_dialog_closed},
    {"has_first_splash_been_shown", &CFrontEndCallBack::has_first_splash_been_shown},
    {"do_we_continue_campaign", &CFrontEndCallBack::do_we_continue_campaign},
    {"set_doing_attack_speech", &CFrontEndCallBack::set_doing_attack_speech},
    {"get_turns_played", &CFrontEndCallBack::get_turns_played},
    {"reload_campaign", &CFrontEndCallBack::reload_campaign},
    {"blackout_screen", &CFrontEndCallBack::blackout_screen},
    {"wr_wins", &CFrontEndCallBack::wr_wins},
    {"wr_losses", &CFrontEndCallBack::wr_losses},
    {"wr_plays", &CFrontEndCallBack::wr_plays},
    {"wr_percent_wins", &CFrontEndCallBack::wr_percent_wins},
    {"wr_overkills", &CFrontEndCallBack::wr_overkills},
    {"wr_super_overkills", &CFrontEndCallBack::wr_super_overkills},
    {"wr_time_played", &CFrontEndCallBack::wr_time_played},
    {"wr_fav_faction", &CFrontEndCallBack::wr_fav_faction},
    {"wr_num_obj", &CFrontEndCallBack::wr_num_obj},
    {"wr_total_units_destroyed", &CFrontEndCallBack::wr_total_units_destroyed},
    {"wr_faction_units_destroyed", &CFrontEndCallBack::wr_faction_units_destroyed},
    {"wr_total_units_lost", &CFrontEndCallBack::wr_total_units_lost},
    {"wr_dice_results", &CFrontEndCallBack::wr_dice_results},
    {"wr_wins_per_map", &CFrontEndCallBack::wr_wins_per_map},
    {"wr_loses_pre_map", &CFrontEndCallBack::wr_loses_pre_map},
    {"profile_signed_in", &CFrontEndCallBack::profile_signed_in},
    {"can_profile_play_online", &CFrontEndCallBack::can_profile_play_online},
    {"is_profile_online", &CFrontEndCallBack::is_profile_online},
    {"clear_main_player_index", &CFrontEndCallBack::clear_main_player_index},
    {"restrict_main_player_index", &CFrontEndCallBack::restrict_main_player_index},
    {"set_main_player_index", &CFrontEndCallBack::set_main_player_index},
    {"set_main_player_index_as_last_player", &CFrontEndCallBack::set_main_player_index_as_last_player},
    {"was_last_pressed_main_player", &CFrontEndCallBack::was_last_pressed_main_player},
    {"update_luas_main_player_index", &CFrontEndCallBack::update_luas_main_player_index},
    {"current_profile_is_valid", &CFrontEndCallBack::current_profile_is_valid},
    {"return_to_arcade", &CFrontEndCallBack::return_to_arcade},
    {"show_achievements", &CFrontEndCallBack::show_achievements},
    {"update_leaderboards", &CFrontEndCallBack::update_leaderboards},
    {"lb_is_initialising", &CFrontEndCallBack::lb_is_initialising},
    {"lb_doPostLoadRefresh", &CFrontEndCallBack::lb_doPostLoadRefresh},
    {"set_filter", &CFrontEndCallBack::lb_set_filter},
    {"lb_set_filter", &CFrontEndCallBack::lb_set_filter},
    {"lb_set_game_type", &CFrontEndCallBack::lb_set_game_type},
    {"lb_update_draw", &CFrontEndCallBack::lb_update_draw},
    {"lb_get_rank", &CFrontEndCallBack::lb_get_rank},
    {"lb_get_name", &CFrontEndCallBack::lb_get_name},
    {"lb_get_score", &CFrontEndCallBack::lb_get_score},
    {"lb_set_page_absolute", &CFrontEndCallBack::lb_set_page_absolute},
    {"lb_page_up", &CFrontEndCallBack::lb_page_up},
    {"lb_page_down", &CFrontEndCallBack::lb_page_down},
    {"lb_page_up_num", &CFrontEndCallBack::lb_page_up_num},
    {"lb_page_down_num", &CFrontEndCallBack::lb_page_down_num},
    {"lb_scroll_up", &CFrontEndCallBack::lb_scroll_up},
    {"lb_scroll_down", &CFrontEndCallBack::lb_scroll_down},
    {"lb_get_error_msg", &CFrontEndCallBack::lb_get_error_msg},
    {"lb_clear_leaderboards", &CFrontEndCallBack::lb_clear_leaderboards},
    {"lb_show_gamercard", &CFrontEndCallBack::lb_show_gamercard},
    {"lb_get_num_boards", &CFrontEndCallBack::lb_get_num_boards},
    {"lb_start_getting_just_me", &CFrontEndCallBack::lb_start_getting_just_me},
    {"lb_update_just_me", &CFrontEndCallBack::lb_update_just_me},
    {"lb_get_rank_me_only", &CFrontEndCallBack::lb_get_rank_me_only},
    {"lb_get_name_me_only", &CFrontEndCallBack::lb_get_name_me_only},
    {"lb_get_score_me_only", &CFrontEndCallBack::lb_get_score_me_only},
    {"lb_refresh", &CFrontEndCallBack::lb_refresh},
    {"lb_get_my_index_onscreen", &CFrontEndCallBack::lb_get_my_index_onscreen},
    {"lb_get_num_entries", &CFrontEndCallBack::lb_get_num_entries},
    {"lb_get_board_size", &CFrontEndCallBack::lb_get_board_size},
    {"lb_set_as_active", &CFrontEndCallBack::lb_set_as_active},
    {"get_map_indices_by_num_players", &CFrontEndCallBack::get_map_indices_by_num_players},
    {"get_map_name_by_index", &CFrontEndCallBack::get_map_name_by_index},
    {"get_num_players_for_map_by_index", &CFrontEndCallBack::get_num_players_for_map_by_index},
    {"set_map_index_for_3d_map", &CFrontEndCallBack::set_map_index_for_3d_map},
    {"show_3d_map", &CFrontEndCallBack::show_3d_map},
    {"hide_3d_map", &CFrontEndCallBack::hide_3d_map},
    {"frontend_is_online", &CFrontEndCallBack::frontend_is_online},
    {"frontend_is_not_online", &CFrontEndCallBack::frontend_is_not_online},
    {"hide_mouse", &CFrontEndCallBack::hide_mouse},
    {"set_keyboard_capture", &CFrontEndCallBack::set_keyboard_capture},
    {"save", &CFrontEndCallBack::save},
    {"load", &CFrontEndCallBack::load},
    {"continue_without_saving", &CFrontEndCallBack::continue_without_saving},
    {"save_profile_with_fail_check", &CFrontEndCallBack::save_profile_with_fail_check},
    {"is_debug", &CFrontEndCallBack::is_debug},
    {"is_cheat_version", &CFrontEndCallBack::is_cheat_version},
    {"is_steam_internal_version", &CFrontEndCallBack::is_steam_internal_version},
    {"pause_game", &CFrontEndCallBack::pause_game},
    {"load_sound_volumes", &CFrontEndCallBack::load_sound_volumes},
    {"send_quit_early_message", &CFrontEndCallBack::send_quit_early_message},
    {"loading_screen_continue", &CFrontEndCallBack::loading_screen_continue},
    {"is_network_game", &CFrontEndCallBack::is_network_game},
    {"is_resumed_game", &CFrontEndCallBack::is_resumed_game},
    {"leave_counts_as_lost", &CFrontEndCallBack::leave_counts_as_lost},
    {"get_locale", &CFrontEndCallBack::get_locale},
    {"get_region", &CFrontEndCallBack::get_region},
    {"dialog_ok_default", &CFrontEndCallBack::dialog_ok_default},
    {"giveThisCheevo", &CFrontEndCallBack::giveThisCheevo},
    {"doWeHaveThisCheevo", &CFrontEndCallBack::doWeHaveThisCheevo},
    {"removeThisCheevo", &CFrontEndCallBack::removeThisCheevo},
    {"IsProfileOnCloud", &CFrontEndCallBack::IsProfileOnCloud},
    {"IsSaveGameOnCloud", &CFrontEndCallBack::IsSaveGameOnCloud},
    {"PurgeProfile", &CFrontEndCallBack::PurgeProfile},
    {"postRandomScoresToLB", &CFrontEndCallBack::postRandomScoresToLB},
    {"SaveStats", &CFrontEndCallBack::SaveStats},
    {"PrintSavedStat", &CFrontEndCallBack::PrintSavedStat},
    {"SetMemoryDiagnosticToMax", &CFrontEndCallBack::SetMemoryDiagnosticToMax},
    {"PostToTwitter", &CFrontEndCallBack::PostToTwitter},
    {"PostToFacebook", &CFrontEndCallBack::PostToFacebook},
    {"Cheat_AddCards", &CFrontEndCallBack::Cheat_AddCards},
    {"Cheat_ToggleCountryLinkArrows", &CFrontEndCallBack::Cheat_ToggleCountryLinkArrows},
    {"Cheat_ToggleCountryArrowWrapping", &CFrontEndCallBack::Cheat_ToggleCountryArrowWrapping},
    {"Cheat_ShowAllAirfields", &CFrontEndCallBack::Cheat_ShowAllAirfields},
    {"Cheat_RemoveAllAirfields", &CFrontEndCallBack::Cheat_RemoveAllAirfields},
    {"Cheat_EarnObjective", &CFrontEndCallBack::Cheat_EarnObjective},
    {"Cheat_WinGame", &CFrontEndCallBack::Cheat_WinGame},
    {"Cheat_NextObjective", &CFrontEndCallBack::Cheat_NextObjective},
    {"Cheat_PrevObjective", &CFrontEndCallBack::Cheat_PrevObjective},
    {"Cheat_GetObjective", &CFrontEndCallBack::Cheat_GetObjective},
    {"Cheat_SetObjective", &CFrontEndCallBack::Cheat_SetObjective},
    {"restartmenuSystem", &CFrontEndCallBack::restartmenuSystem},
    {"set_ai_skip", &CFrontEndCallBack::set_ai_skip},
    {"get_ai_skip", &CFrontEndCallBack::get_ai_skip},
    {"get_screen_width", &CFrontEndCallBack::get_screen_width},
    {"get_screen_height", &CFrontEndCallBack::get_screen_height},
    {"is_joypad_connected", &CFrontEndCallBack::is_joypad_connected},
    {"isCampaignComplete", &CFrontEndCallBack::isCampaignComplete},
    {nullptr, nullptr},
};

namespace {

// The value starts at 0, so a pop that stores nothing gives 0 instead of an uninitialised number.
// Callers that subtract 1 for a 1-based argument then arrive at -1.
int32_t PopS32(IStack& stream)
{
  int32_t value = 0;
  stream.PopS32(value);
  return value;
}

// Used for save slots and the random seed. Slot callers must compare the result with INT32_MAX
// before narrowing it to int, because a larger value would not survive the cast.
uint32_t PopU32(IStack& stream)
{
  uint32_t value = 0;
  stream.PopU32(value);
  return value;
}

// Starts from false, so a pop that stores nothing counts as false.
bool PopBool(IStack& stream)
{
  bool value = false;
  stream.PopBool(value);
  return value;
}

} // namespace

// The owner is kept as given and dereferenced without a test throughout, so it must not be null
// and must outlive the calls made on this object.
CFrontEndCallBack::CFrontEndCallBack(CFrontEnd* owner) : m_owner(owner) {}

CFrontEndCallBack::~CFrontEndCallBack() = default;

CHalden& CFrontEndCallBack::App() const
{
  return m_owner->GetApplication();
}

// Can be null when no profile is active, so callers test it before reaching into saves, data or
// status.
XK::CPlayerProfile* CFrontEndCallBack::ActiveProfile() const
{
  return App().GetProfileManager().GetActiveProfile();
}

// Dereferences the active data straight away, unlike ActiveProfile, which leaves the test to its
// caller. Call it only where an active data record is sure to exist.
const XK::CProfileData& CFrontEndCallBack::ActiveData() const
{
  return *App().GetProfileManager().GetActiveData();
}

// Falls back to controller 0 both with no active profile and with a profile bound to none (a
// negative number): a stored 2 gives 2, a stored -1 gives 0.
int CFrontEndCallBack::ProfileController() const
{
  const XK::CPlayerProfile* profile = ActiveProfile();
  return profile && profile->name.controller >= 0 ? profile->name.controller : 0;
}

// The result is held within 0 to kControllerMax - 1, so callers can pass it on as an index without
// testing it. With no usable last input, controller 0 stands in, which a caller cannot tell from a
// real press on controller 0.
int CFrontEndCallBack::LastInputController() const
{
  const int controller = App().GetLastInputController();
  return controller >= 0 && controller < XK::kControllerMax ? controller : 0;
}

// Returns the result count, not the value, so that a method can end with "return PushBool(...)"
// and report exactly one result.
int CFrontEndCallBack::PushBool(IStack& stream, bool value)
{
  stream.PushBool(value);
  return 1;
}

int CFrontEndCallBack::PushInt(IStack& stream, int32_t value)
{
  stream.PushS32(value);
  return 1;
}

// ---- game flow

int CFrontEndCallBack::start(IStack& stream)
{
  // The first argument has to come off before the second can be read, so this pop must stay first
  // even though its value is merely handed on.
  const int ignored = PopS32(stream);
  const int career = PopS32(stream);
  // The scripts' career number is 1-based: 1 becomes 0, and 0 becomes -1.
  m_owner->StartGame(ignored, career - 1);
  return 0;
}

// Slots above INT32_MAX do not fit an int, so they all collapse to -1: 3000000000 and 4294967295
// both arrive as -1, while 7 stays 7. No result is pushed, so the script does not learn the
// outcome from this call.
int CFrontEndCallBack::loadgame(IStack& stream)
{
  const uint32_t slot = PopU32(stream);
  // Slots past the store's range are refused by the load itself (an invalid slot shows
  // "LOAD_PROFILE_FAILED").
  m_owner->LoadSavedGame(slot > uint32_t(INT32_MAX) ? -1 : int(slot));
  return 0;
}

// Uses slot 0, the same slot that save writes, so the two act as a pair. Change the number in both
// or in neither.
int CFrontEndCallBack::load(IStack&)
{
  m_owner->LoadSavedGame(0);
  return 0;
}

int CFrontEndCallBack::quit(IStack&)
{
  m_owner->Quit();
  return 0;
}

int CFrontEndCallBack::pause_game(IStack&)
{
  m_owner->Pause();
  return 0;
}

int CFrontEndCallBack::unpause_game(IStack&)
{
  m_owner->Unpause();
  return 0;
}

int CFrontEndCallBack::AreWePaused(IStack& stream)
{
  return PushBool(stream, m_owner->IsPaused());
}

// The state goes out as its plain number, so scripts depend on the numeric values of the
// application states. Reordering those constants changes what scripts see. The screen hooks
// further down are among the places that set it.
int CFrontEndCallBack::get_game_state(IStack& stream)
{
  return PushInt(stream, App().GetAppState());
}

int CFrontEndCallBack::abandon_game(IStack&)
{
  m_owner->AbandonGame();
  return 0;
}

// Makes the same call as abandon_game, so the two script names behave alike. The classic variant
// below goes through a separate owner method.
int CFrontEndCallBack::abandon_or_quit_game(IStack&)
{
  m_owner->AbandonGame();
  return 0;
}

int CFrontEndCallBack::abandon_game_classic(IStack&)
{
  m_owner->AbandonClassicGame();
  return 0;
}

// Having no game saver is a normal case and reads as "cannot save".
int CFrontEndCallBack::can_save_game(IStack& stream)
{
  IGameSaver* saver = m_owner->GetGameSaver();
  return PushBool(stream, saver && saver->CanSaveGame());
}

// The tests run left to right, so SaveGame is reached only with a saver that allows saving at this
// moment. False therefore covers three cases: no saver, saving not allowed, or a save that failed.
int CFrontEndCallBack::save(IStack& stream)
{
  IGameSaver* saver = m_owner->GetGameSaver();
  return PushBool(stream, saver && saver->CanSaveGame() && saver->SaveGame(0));
}

int CFrontEndCallBack::save_and_quit(IStack& stream)
{
  return PushBool(stream, m_owner->SaveAndQuit());
}

// The range test comes before the cast, so an oversized slot number answers false and never
// reaches the application as a negative slot.
int CFrontEndCallBack::save_game_exists(IStack& stream)
{
  const uint32_t slot = PopU32(stream);
  return PushBool(stream, slot <= uint32_t(INT32_MAX) && App().IsSaveSlotValid(int(slot)));
}

int CFrontEndCallBack::save_game_delete(IStack& stream)
{
  const uint32_t slot = PopU32(stream);
  // A damaged slot can be deleted as well as a valid one, otherwise a script could not clear it. A
  // slot that is neither is left alone, and no result tells the script which case applied.
  if (slot <= uint32_t(INT32_MAX) && (App().IsSaveSlotValid(int(slot)) || App().IsSaveSlotDamaged(int(slot))))
    App().DeleteSaveSlot(int(slot));
  return 0;
}

// Pushes three results in a fixed order: the map or tutorial name, the name of the seat to move,
// and the text for when it was saved. If the slot is out of range, not valid or unreadable it
// pushes none, which Lua sees as nil, so scripts should test the first value before using the
// rest.
int CFrontEndCallBack::save_game_summary(IStack& stream)
{
  const uint32_t slot = PopU32(stream);
  CSaveRecord record;
  if (slot > uint32_t(INT32_MAX) || !App().IsSaveSlotValid(int(slot)) || !App().ReadSaveRecord(int(slot), &record))
    return 0;
  // The tutorial is named as itself; a game by its map (the game loads the first map for an index
  // outside the list, and so names it).
  const CMapEntry* map = App().GetMapList().GetMapEntry(record.mapIndex);
  // The tutorial flag wins over the map, so a tutorial save never shows its map's name. A missing
  // map entry gives an empty text, which keeps the later results in their positions.
  if (record.tutorial != 0)
    stream.PushText(CFrontEnd::LocalisedText("FE_CAMPAIGN_TUTORIAL"));
  else
    stream.PushText(map ? CFrontEnd::LocalisedText(map->nameId.c_str()) : xkText());
  const int seat = record.currentPlayer;
  // The bound is tested first so that playerTypes is not read at a seat past the players in the
  // record: with 3 players, seat 3 counts as human without touching the array.
  const bool humans = seat >= record.numPlayers || record.playerTypes[seat] == PLAYERTYPE_LOCAL_HUMAN;
  // An empty string means a human seat is to move; other seats are pushed with the name worked out
  // from the record.
  stream.PushCString(humans ? "" : App().SavedSeatName(record, seat).c_str());
  // The current time is passed beside the saved time, so the same record can read differently when
  // asked again later.
  stream.PushCString(xk_SavedAt_Text(record.savedAt, static_cast<int64_t>(std::time(nullptr))).c_str());
  return 3;
}

// More than a query: it reads the saves file again and acknowledges the damage as it answers. With
// no active profile it answers false and does neither.
int CFrontEndCallBack::save_games_damaged(IStack& stream)
{
  XK::CPlayerProfile* profile = ActiveProfile();
  if (!profile)
    return PushBool(stream, false);
  profile->saves.ReadFile();
  // The flag is copied after the fresh read and before the acknowledgement, so the answer
  // describes the file just read, whatever the acknowledgement changes.
  const bool damaged = profile->saves.IsSaveCorrupt();
  App().GetProfileManager().AcknowledgeDamagedSaves();
  return PushBool(stream, damaged);
}

int CFrontEndCallBack::save_game_damaged(IStack& stream)
{
  const uint32_t slot = PopU32(stream);
  return PushBool(stream, slot <= uint32_t(INT32_MAX) && App().IsSaveSlotDamaged(int(slot)));
}

int CFrontEndCallBack::print_message(IStack& stream)
{
  // A text-table text, or a message the scripts composed (a plain string).
  std::string line;
  // The size is tested first so that an empty stack is not asked for its type. A call without
  // arguments takes the plain-string branch and shows an empty message.
  if (stream.Size() > 0 && stream.IsText(1)) {
    xkText text;
    stream.PopText(text);
    xk_Text_ToUtf8(text, &line);
  } else {
    const char* plain = nullptr;
    stream.PopCString(plain);
    // Assigning a null pointer to a std::string is undefined behaviour, so a pop that yields no
    // string has to be turned into an empty one here.
    line = plain ? plain : "";
  }
  XK::xk_Os_PrintMessageBox("Tolmaran", line, XK::OsMessageKind::Information);
  return 0;
}

// Gives the reason for the active profile's last failed write, as a companion to
// save_profile_with_fail_check. With no active profile the answer is an empty string, so a script
// always receives one string.
int CFrontEndCallBack::save_failure_reason(IStack& stream)
{
  const XK::CPlayerProfile* profile = ActiveProfile();
  stream.PushCString(profile ? profile->saves.LastWriteFailure().c_str() : "");
  return 1;
}

// The player has read that a profile write failed and goes on: a game's exit held for the
// answer goes on too.
int CFrontEndCallBack::continue_without_saving(IStack&)
{
  App().GetProfileManager().MarkSavesHealthy();
  App().ContinueWithoutSaving();
  return 0;
}

int CFrontEndCallBack::send_quit_early_message(IStack&)
{
  m_owner->SendQuitEarly();
  return 0;
}

int CFrontEndCallBack::is_network_game(IStack& stream)
{
  // The current game is null while only menus are up, and that reads as not being a network game.
  const CGame* game = App().GetCurrentGame();
  return PushBool(stream, game && game->IsNetworkGame());
}

// A game loaded from a saved game: leaving it deletes that saved game, which its quit question says.
int CFrontEndCallBack::is_resumed_game(IStack& stream)
{
  // The resumed mark belongs to the application rather than the game, so it is trusted only while
  // a game exists. A mark left standing with no game running answers false.
  return PushBool(stream, App().GetCurrentGame() && App().IsResumedGame());
}

// Leaving now counts as a game lost in the record (not in the tutorial), which the leave
// question says.
int CFrontEndCallBack::leave_counts_as_lost(IStack& stream)
{
  const CGame* game = App().GetCurrentGame();
  return PushBool(stream, game && game->LeaveCountsAsLost());
}

int CFrontEndCallBack::get_turns_played(IStack& stream)
{
  const CGame* game = App().GetCurrentGame();
  // 0 means either no game or a game with no rounds counted yet. A script that needs to tell them
  // apart must ask something else.
  return PushInt(stream, game ? game->GetRoundsCounted() : 0);
}

int CFrontEndCallBack::restartmenuSystem(IStack&)
{
  m_owner->ReturnToMenus();
  return 0;
}

int CFrontEndCallBack::reload_campaign(IStack&)
{
  // Only raises a flag on the application; nothing is reloaded during this call.
  App().SetReloadCampaign(true);
  return 0;
}

int CFrontEndCallBack::do_we_continue_campaign(IStack& stream)
{
  return PushBool(stream, m_owner->GetContinueCampaign());
}

int CFrontEndCallBack::isCampaignComplete(IStack& stream)
{
  return PushBool(stream, App().IsCampaignComplete());
}

int CFrontEndCallBack::cheat_can_start_campaign(IStack& stream)
{
  return PushBool(stream, false);
}

int CFrontEndCallBack::unlock_all_campaign(IStack&)
{
  return 0;
}

// ---- front-end screens and display

int CFrontEndCallBack::on_show_start_screen(IStack&)
{
  // The start screen is the one screen among these hooks with a state of its own. The others set
  // kAppFrontEnd, so on_hide_start_screen must run for the application to leave the start-screen
  // state, unless another front-end hook does it.
  App().SetAppState(kAppStartScreen);
  return 0;
}

int CFrontEndCallBack::on_hide_start_screen(IStack&)
{
  App().SetAppState(kAppFrontEnd);
  return 0;
}

// Sets the same state as on_show_main_menu, so moving from the main menu to another front-end
// screen does not change what get_game_state reports.
int CFrontEndCallBack::on_hide_main_menu(IStack&)
{
  App().SetAppState(kAppFrontEnd);
  return 0;
}

int CFrontEndCallBack::on_show_frontend_main_screen(IStack&)
{
  App().SetAppState(kAppFrontEnd);
  return 0;
}

int CFrontEndCallBack::on_show_main_menu(IStack&)
{
  // The logos are let go once the main menu appears, so this hook does more than set the state and
  // is not interchangeable with its neighbours.
  m_owner->ReleaseLogos();
  App().SetAppState(kAppFrontEnd);
  return 0;
}

int CFrontEndCallBack::on_show_war_record(IStack&)
{
  m_owner->SetWarRecordShown(true);
  return 0;
}

int CFrontEndCallBack::on_hide_war_record(IStack&)
{
  m_owner->SetWarRecordShown(false);
  return 0;
}

// A notice from the scripts, not a question, despite how it reads: it switches the online menus on
// and pushes no result. frontend_is_not_online is its counterpart.
int CFrontEndCallBack::frontend_is_online(IStack&)
{
  m_owner->SetOnlineMenus(true);
  return 0;
}

int CFrontEndCallBack::frontend_is_not_online(IStack&)
{
  m_owner->SetOnlineMenus(false);
  return 0;
}

int CFrontEndCallBack::loading_screen_continue(IStack&)
{
  m_owner->SetLoadingScreenContinue();
  return 0;
}

// Made to be polled. It answers false until the first pass is done; the next call starts the wait
// and still answers false; later calls answer true once more than kSplashMs has gone by. A single
// call can therefore never get true for a wait that has not begun.
int CFrontEndCallBack::has_first_splash_been_shown(IStack& stream)
{
  if (!App().HasFirstPass())
    return PushBool(stream, false);
  // The loading image is drawn by the main thread; this row also runs on the loading thread
  // ("loading_screen"), so the release is handed to the main thread there.
  m_owner->RequestLoadingImageRelease();
  // The platform's clock is preferred, with the engine clock standing in when there is no
  // platform.
  const int32_t now = int32_t(App().GetPlatform() ? App().GetPlatform()->Milliseconds() : XK::xk_Time_EngineMs());
  // A negative value means the wait has not begun, so the stored time must be zero or more. As
  // signed 32-bit milliseconds that covers about 24.8 days of clock time.
  if (m_splashSeenMs < 0) {
    m_splashSeenMs = now;
    return PushBool(stream, false);
  }
  // The comparison is strict: with a start at 5000, a poll at 5000 + kSplashMs still answers false
  // and one a millisecond later answers true.
  return PushBool(stream, now - m_splashSeenMs > kSplashMs);
}

int CFrontEndCallBack::blackout_screen(IStack&)
{
  m_owner->SetBlackout();
  return 0;
}

// Both setter and getter: with an argument it changes the setting and refreshes the main menu
// system, without one it only reports. The answer is read back from the owner after any change.
int CFrontEndCallBack::hide_mouse(IStack& stream)
{
  if (stream.Size() > 0) {
    m_owner->SetMouseHidden(PopBool(stream));
    if (XK::CLube* main = m_owner->GetMainSystem())
      main->Refresh();
  }
  return PushBool(stream, m_owner->IsMouseHidden());
}

int CFrontEndCallBack::set_keyboard_capture(IStack& stream)
{
  // The capture setting is stored before the refresh so that the refresh runs with the new value.
  // A call without an argument pops as false and releases the capture.
  m_owner->SetKeyboardCapture(PopBool(stream));
  if (XK::CLube* main = m_owner->GetMainSystem())
    main->Refresh();
  return 0;
}

int CFrontEndCallBack::screen_scale(IStack& stream)
{
  const CGFX* gfx = App().GetGFX();
  const XK::Viewport* viewport = gfx ? gfx->GetViewport() : nullptr;
  // The scale is relative to a height of 720: 1080 gives 1.5 and 360 gives 0.5. Width plays no
  // part, and with no viewport the scale is 1.
  stream.PushScalar(viewport ? float(viewport->height) / 720.0f : 1.0f);
  return 1;
}

int CFrontEndCallBack::get_screen_width(IStack& stream)
{
  const CGFX* gfx = App().GetGFX();
  const XK::Viewport* viewport = gfx ? gfx->GetViewport() : nullptr;
  // With no graphics object or no viewport the canvas width is used, so layout scripts do not
  // receive a zero size. get_screen_height follows the same rule.
  return PushInt(stream, viewport ? int32_t(viewport->width) : CFrontEnd::kCanvasWidth);
}

int CFrontEndCallBack::get_screen_height(IStack& stream)
{
  const CGFX* gfx = App().GetGFX();
  const XK::Viewport* viewport = gfx ? gfx->GetViewport() : nullptr;
  return PushInt(stream, viewport ? int32_t(viewport->height) : CFrontEnd::kCanvasHeight);
}

int CFrontEndCallBack::get_locale(IStack& stream)
{
  stream.PushCString(m_owner->GetLocale());
  return 1;
}

int CFrontEndCallBack::get_region(IStack& stream)
{
  stream.PushCString(m_owner->GetRegion());
  return 1;
}

int CFrontEndCallBack::move_background_camera(IStack& stream)
{
  m_owner->MoveBackgroundCamera(PopS32(stream));
  return 0;
}

// The scripts count boards from 1; the map from 0.
int CFrontEndCallBack::set_map_index_for_3d_map(IStack& stream)
{
  m_owner->SetFrontEndMapIndex(PopS32(stream) - 1);
  return 0;
}

int CFrontEndCallBack::show_3d_map(IStack&)
{
  m_owner->ShowFrontEndMap();
  return 0;
}

int CFrontEndCallBack::hide_3d_map(IStack&)
{
  m_owner->HideFrontEndMap();
  return 0;
}

int CFrontEndCallBack::dialog_ok_default(IStack&)
{
  // The same -3 is passed by update_luas_main_player_index and
  // controller_disconnected_dialog_closed, so the three calls need to stay in step. Without a main
  // menu system there is nothing to set.
  if (XK::CLube* main = m_owner->GetMainSystem())
    main->SetActiveController(-3);
  return 0;
}

int CFrontEndCallBack::return_to_arcade(IStack&)
{
  // Raises a quit request on the owner, while the quit method calls the owner's Quit directly.
  m_owner->SetQuitRequest();
  return 0;
}

int CFrontEndCallBack::launch_sign_in_blade(IStack&)
{
  return 0;
}

int CFrontEndCallBack::lock_profile_index(IStack&)
{
  m_owner->LockProfileIndex(LastInputController());
  return 0;
}

// ---- controllers and the main player

int CFrontEndCallBack::set_main_player_index(IStack& stream)
{
  // Script players start at 1, so 1 selects index 0. Passing 0 gives -1, the value
  // restrict_main_player_index uses.
  m_owner->SetMainPlayerIndex(PopS32(stream) - 1);
  return 0;
}

int CFrontEndCallBack::set_main_player_index_as_last_player(IStack&)
{
  m_owner->SetMainPlayerIndex(LastInputController());
  return 0;
}

// Resets only the owner's index and leaves the control wrapper's main controller as it was.
// clear_main_player_index resets both.
int CFrontEndCallBack::restrict_main_player_index(IStack&)
{
  m_owner->SetMainPlayerIndex(-1);
  return 0;
}

int CFrontEndCallBack::clear_main_player_index(IStack&)
{
  m_owner->SetMainPlayerIndex(-1);
  XK::xk_ControlWrapper_SetMainController(-1);
  return 0;
}

// Compares with the control wrapper's main controller, not the owner's index. LastInputController
// is never negative, so while the wrapper holds -1 the answer is false.
int CFrontEndCallBack::was_last_pressed_main_player(IStack& stream)
{
  return PushBool(stream, LastInputController() == XK::xk_ControlWrapper_GetMainController());
}

int CFrontEndCallBack::update_luas_main_player_index(IStack&)
{
  if (XK::CLube* main = m_owner->GetMainSystem()) {
    // The controllers are cleared before the index and active controller are set, so the two
    // values set afterwards are the ones that remain.
    main->ClearControllers();
    main->SetMainPlayerIndex(XK::xk_ControlWrapper_GetMainController());
    main->SetActiveController(-3);
  }
  return 0;
}

int CFrontEndCallBack::controller_disconnected_dialog_closed(IStack&)
{
  XK::CLube* main = m_owner->GetMainSystem();
  if (!main)
    return 0;
  main->SetActiveController(-3);
  // Only an existing main player is moved to the controller last used. If index 0 was playing and
  // the last input came from controller 1, the main player becomes 1; a negative index means none
  // was chosen, and it stays that way.
  if (main->GetMainPlayerIndex() >= 0)
    m_owner->SetMainPlayerIndex(LastInputController());
  return 0;
}

int CFrontEndCallBack::is_joypad_connected(IStack& stream)
{
  constexpr int kGameControllerDevice = 4;
  // Asks by device type, so it tells that some game controller is connected, not that the main
  // player's own one is.
  return PushBool(stream, XK::xk_Input_IsDeviceTypeConnected(kGameControllerDevice));
}

// ---- profiles

int CFrontEndCallBack::profile_signed_in(IStack& stream)
{
  // The profile bound to the controller signs in (the one chosen on the Profiles screen and
  // kept in its file); a controller without one takes the slot of its number. A profile keeps
  // the name it has; a new one takes the platform user's.
  const int controller = LastInputController();
  XK::CPlayerProfileManager& profiles = App().GetProfileManager();
  XK::CPlayerProfile* bound = profiles.FindProfileOfController(controller);
  // A profile's slot is its distance from profile 0, which needs the manager to keep its profiles
  // in one contiguous array. Without a bound profile the controller number is capped at the last
  // slot: controller 3 with 2 profiles takes slot 1.
  const int slot = bound ? int(bound - profiles.GetProfile(0)) : std::min(controller, profiles.GetProfileCount() - 1);
  // The stored profile is read before UseProfile, so that a profile already on disk is taken up
  // with its kept contents, its name included, instead of being treated as new.
  if (XK::CPlayerProfile* profile = profiles.GetProfile(slot))
    profile->saves.ReadProfile(profile);
  profiles.UseProfile(slot, controller, XK::CPlayerProfileManager::DefaultName(), false);
  // The control wrapper and the owner each keep a main player, so both are set to the same
  // controller; was_last_pressed_main_player reads the wrapper's.
  XK::xk_ControlWrapper_SetMainController(controller);
  m_owner->SetMainPlayerIndex(controller);
  return PushBool(stream, true);
}

int CFrontEndCallBack::current_profile_is_valid(IStack& stream)
{
  const XK::CPlayerProfile* profile = ActiveProfile();
  // A profile object alone is not enough: its status must also be marked valid, so an empty slot
  // answers false.
  return PushBool(stream, profile && profile->status.valid != 0);
}

int CFrontEndCallBack::can_profile_play_online(IStack& stream)
{
  PopS32(stream);
  return PushBool(stream, true);
}

int CFrontEndCallBack::is_profile_online(IStack& stream)
{
  PopS32(stream);
  return PushBool(stream, true);
}

// Pushes no result. A failed write is reported by calling the script function
// "profile_save_failed", from where scripts can use save_failure_reason for the cause and
// continue_without_saving to go on.
int CFrontEndCallBack::save_profile_with_fail_check(IStack&)
{
  XK::CPlayerProfile* profile = ActiveProfile();
  if (!profile)
    return 0;
  profile->saves.WriteProfile(*profile);
  if (!profile->saves.saveOk)
    m_owner->CallScript(m_owner->GetMainSystem(), "profile_save_failed");
  return 0;
}

int CFrontEndCallBack::load_sound_volumes(IStack&)
{
  // The sound system may be absent, in which case nothing happens. Otherwise the volumes are
  // applied for the controller that was used last.
  if (XK::CSound* sound = App().GetSound())
    sound->ApplyProfileVolumes(LastInputController());
  return 0;
}

int CFrontEndCallBack::IsProfileOnCloud(IStack& stream)
{
  XK::CPlayerProfile* profile = ActiveProfile();
  return PushBool(stream, profile && profile->saves.ProfileFileExists());
}

int CFrontEndCallBack::IsSaveGameOnCloud(IStack& stream)
{
  // Passes the question on, so the answer is about the active profile's file and does not tell
  // whether a game is stored in it.
  return IsProfileOnCloud(stream);
}

// Without an argument the active profile's data record goes back to its defaults. With a profile
// number (1-based) that profile, which must not be the active one, is cleared whole and its slot
// reads as empty (the Profiles screen's "Clear profile"); then whether it was cleared and, when
// its file could not be written, why.
int CFrontEndCallBack::PurgeProfile(IStack& stream)
{
  if (stream.Size() == 0) {
    if (XK::CPlayerProfile* profile = ActiveProfile())
      profile->data = XK::CProfileData();
    return 0;
  }
  const int n = PopS32(stream);
  XK::CPlayerProfileManager& profiles = App().GetProfileManager();
  XK::CPlayerProfile* profile = profiles.GetProfile(n - 1);
  // The conditions run in order: the number must name a profile, that profile must not be the
  // active one, and only then is the purge attempted. Moving the purge earlier would let the
  // active profile be cleared.
  const bool cleared = profile && profile != profiles.GetActiveProfile() && profiles.PurgeProfile(n - 1);
  stream.PushBool(cleared);
  // The reason is empty after a success and also when the number names no profile, since there is
  // then no saves object to ask. Two results are pushed in each of these cases.
  stream.PushCString(cleared || !profile ? "" : profile->saves.LastWriteFailure().c_str());
  return 2;
}

// ---- session set-up

int CFrontEndCallBack::cycle_player_faction(IStack& stream)
{
  const int player = PopS32(stream);
  const int direction = PopS32(stream);
  // Only the player number is shifted to 0-based; the direction goes through untouched.
  m_owner->CycleFaction(player - 1, direction);
  return 0;
}

int CFrontEndCallBack::swap_local_player_faction(IStack& stream)
{
  // The argument is passed on as it stands, without the shift by 1 that cycle_player_faction
  // makes, so the two do not share a numbering.
  m_owner->SwapLocalPlayerFaction(PopS32(stream));
  return 0;
}

// Returns a variable number of results, one 1-based index per map on offer, in list order and
// possibly none. Each index can be handed straight to get_map_name_by_index or
// get_num_players_for_map_by_index.
int CFrontEndCallBack::get_map_indices_by_num_players(IStack& stream)
{
  const int players = PopS32(stream);
  // The second argument is optional; anything but a boolean there means false.
  bool all = false;
  if (stream.Size() > 0) {
    // The flag is peeked, not popped, and every remaining argument is then dropped, so the indices
    // pushed below are not mixed with leftovers.
    stream.PeekBool(0, &all);
    stream.DropBottom(stream.Size());
  }
  const CMapList& maps = App().GetMapList();
  const bool classic = App().GetGameSession().gameType == 2;
  // Fetched even for a classic session, where it is not read, so an active data record must exist
  // whenever this method is called.
  const XK::CProfileData& data = ActiveData();
  int results = 0;
  for (int k = 0; k < maps.GetNumMaps(); ++k) {
    // The map list is numbered from 1 while the loop runs from 0, so k + 1 is used both for the
    // lookup here and for the index pushed.
    const CMapEntry* entry = maps.GetMapEntry(k + 1);
    // Both limits are inclusive: a map for 2 to 4 players is kept for 2 and for 4, and skipped for
    // 5.
    if (players < entry->minPlayers || players > entry->maxPlayers)
      continue;
    // A classic session looks only at the map's classic flag and ignores the optional argument.
    // Otherwise a map is offered when the script asked for all, when no mission unlocks it (-1),
    // or when the profile's result for its unlocking mission is 1.
    bool offered = false;
    if (classic)
      offered = entry->classic;
    else
      offered = all || entry->unlockingMission == -1 ||
                (data.GetMissionResult(entry->unlockingMission, 1) == 1);
    if (offered) {
      stream.PushS32(k + 1);
      ++results;
    }
  }
  return results;
}

int CFrontEndCallBack::get_map_name_by_index(IStack& stream)
{
  const int map = PopS32(stream);
  const CMapList& maps = App().GetMapList();
  // An index outside the list reads as an empty name rather than the first map's.
  if (map < 1 || map > maps.GetNumMaps()) {
    stream.PushText(xkText());
    return 1;
  }
  stream.PushText(CFrontEnd::LocalisedText(maps.GetMapEntry(map)->nameId.c_str()));
  return 1;
}

int CFrontEndCallBack::get_num_players_for_map_by_index(IStack& stream)
{
  const int map = PopS32(stream);
  const CMapList& maps = App().GetMapList();
  // The range is checked here because the map list answers an outside index with its first map,
  // which would give believable but wrong numbers. With 10 maps, 0 and 11 give two zeros while 10
  // gives the last map's limits.
  const CMapEntry* entry = map >= 1 && map <= maps.GetNumMaps() ? maps.GetMapEntry(map) : nullptr;
  stream.PushS32(entry ? entry->minPlayers : 0);
  stream.PushS32(entry ? entry->maxPlayers : 0);
  return 2;
}

// ---- time, randomness and computer turns

int CFrontEndCallBack::frame_period(IStack& stream)
{
  stream.PushScalar(XK::xk_Time_FrameSeconds());
  return 1;
}

int CFrontEndCallBack::frame_rate_average(IStack& stream)
{
  stream.PushScalar(XK::xk_Time_FramesPerSecond());
  return 1;
}

int CFrontEndCallBack::get_time_ms(IStack& stream)
{
  // This is the engine clock. The splash wait normally runs on the platform's clock, so times from
  // the two should not be subtracted from each other.
  return PushInt(stream, XK::xk_Time_EngineMs());
}

int CFrontEndCallBack::set_random_seed(IStack& stream)
{
  const uint32_t seed = PopU32(stream);
  // Zero is replaced by 1 before it reaches the generator, so seeds 0 and 1 act as the same seed.
  xk_Random_SetSeed(seed == 0 ? 1 : seed);
  return 0;
}

int CFrontEndCallBack::get_random_int(IStack& stream)
{
  const int32_t a = PopS32(stream);
  const int32_t b = PopS32(stream);
  // The bounds may come in either order: a call with 10 and 1 asks for the same range as one with
  // 1 and 10. get_random_scalar sorts its bounds likewise.
  return PushInt(stream, xk_Random_Int(std::min(a, b), std::max(a, b)));
}

int CFrontEndCallBack::get_random_scalar(IStack& stream)
{
  float a = 0.0f;
  float b = 0.0f;
  stream.PopScalar(a);
  stream.PopScalar(b);
  stream.PushScalar(xk_Random_Float(std::min(a, b), std::max(a, b)));
  return 1;
}

int CFrontEndCallBack::set_ai_skip(IStack& stream)
{
  const bool skip = PopBool(stream);
  // The old setting must be compared before SetAISkipping overwrites it. Setting the value it
  // already has leaves the toggled mark alone, and switching on and back off in one turn leaves
  // the mark set, since nothing here clears it.
  if (skip != App().IsAISkipping())
    App().SetAISkipToggledThisTurn(true);
  App().SetAISkipping(skip);
  return 0;
}

int CFrontEndCallBack::get_ai_skip(IStack& stream)
{
  return PushBool(stream, App().IsAISkipping());
}

int CFrontEndCallBack::toggled_AI_skip_this_turn(IStack& stream)
{
  return PushBool(stream, App().IsAISkipToggledThisTurn());
}

int CFrontEndCallBack::speed_skip(IStack& stream)
{
  // Reports whether a computer turn is being skipped at this moment, a different question from
  // get_ai_skip, which reports the setting.
  return PushBool(stream, App().IsSkippingAITurn());
}

int CFrontEndCallBack::speed_multiply(IStack& stream)
{
  stream.PushScalar(App().GetSpeedMultiplier());
  return 1;
}

int CFrontEndCallBack::set_doing_attack_speech(IStack& stream)
{
  App().SetAttackSpeech(PopBool(stream));
  return 0;
}

// ---- movies

int CFrontEndCallBack::play_movie(IStack& stream)
{
  std::string file;
  // Must be taken before the pop, which removes the argument. It keeps a call without arguments,
  // which hands PlayMovie a null, apart from one with an empty or unreadable name, which hands it
  // an empty string.
  const bool named = stream.Size() > 0;
  if (named) {
    const char* text = nullptr;
    stream.PopCString(text);
    // The text is copied into a local string, so the pointer given to PlayMovie stays valid during
    // the call whatever happens to the popped value.
    file = text ? text : "";
  }
  return PushBool(stream, m_owner->PlayMovie(named ? file.c_str() : nullptr));
}

int CFrontEndCallBack::stop_movie(IStack&)
{
  m_owner->StopMovie();
  return 0;
}

int CFrontEndCallBack::has_movie_finished(IStack& stream)
{
  // The status is read once so that both comparisons see the same value. Idle counts as finished
  // too, so a script waiting on a movie that is not playing at all is not left waiting.
  const int status = XK::xk_Movie_GetStatus();
  return PushBool(stream, status == XK::kMovieStatusFinished || status == XK::kMovieStatusIdle);
}
