/*
 * Holds the name-to-number lists that scripts read and hands them to menu systems. Each list is an
 * array of pairs, and one master table gives every list its script name and a flag for the loading
 * screen. The main menu registration walks the whole master table and adds one integer global,
 * while the loading screen registration walks the same table and keeps the flagged rows. A new
 * list therefore needs its array, a master row, and the array size raised both here and in the
 * header.
 */
#include "game/script/script_constants.h"

namespace {

using XK::LubeConstant;

// Two names may share a number: y_button and c_button are both 15, x_button and d_button both 16,
// so a script comparing numbers cannot tell them apart. The null key marks the end of the list,
// not the -1 beside it.
constexpr LubeConstant kIid[] = {
    {"up", 2}, {"down", 3}, {"left", 4}, {"right", 5}, {"select", 6}, {"back", 7}, {"l_button", 8},
    {"r_button", 9}, {"l_trigger", 10}, {"r_trigger", 11}, {"look_left", 17}, {"look_right", 18},
    {"look_up", 19}, {"look_down", 20}, {"look_select", 21}, {"tab", 22}, {"start", 1}, {"a_button", 12},
    {"b_button", 13}, {"b_button_noesc", 14}, {"y_button", 15}, {"x_button", 16}, {"c_button", 15},
    {"d_button", 16}, {"PushToTalk", 47}, {"swap", 46}, {"end_text_entry", 48}, {"AnyKey", 49},
    {"kb_controls1", 50}, {"kb_controls2", 51}, {"controller_controls1", 53}, {"controller_controls2", 54}, {nullptr, -1},
};

// Each value is a single bit, so choices can be combined and still told apart: OK with CANCEL is
// 4096 + 8192 = 12288.
constexpr LubeConstant kDialogBtn[] = {
    {"OK", 4096}, {"CANCEL", 8192}, {"RETRY", 16384}, {nullptr, -1},
};

constexpr LubeConstant kLanguage[] = {
    {"en_US", 1}, {"fr_FR", 4}, {"it_IT", 7}, {"de_DE", 5}, {"es_ES", 6}, {"nl_NL", 8}, {nullptr, -1},
};

// Each option has its own bit: animations and rumble together are 2 + 4 = 6. The next bit not used
// in this list is 128.
constexpr LubeConstant kOption[] = {
    {"skip_attack_anim", 1}, {"animations", 2}, {"rumble", 4}, {"want_training", 8}, {"tutorial", 16},
    {"want_voicechat", 32}, {"want_pushtotalk", 64}, {nullptr, -1},
};

constexpr LubeConstant kPlayerType[] = {
    {"LOCAL_HUMAN", 0}, {"REMOTE_HUMAN", 1}, {"LOCAL_AI", 2}, {nullptr, -1},
};

// Rows are not sorted by value: ATTACK_SELECT_ATTACKERS is 21 but follows ATTACK at 12. The values
// cover 0 to 32 once each, so a number for a new state has to lie outside that range.
constexpr LubeConstant kTurnState[] = {
    {"NONE", 0}, {"PLACE_CAPITAL", 1}, {"PICK_TERRITORIES", 2}, {"POPULATE_TERRITORIES", 3},
    {"START_FIRST_TURN", 4}, {"START_TURN", 5}, {"TRADE", 6}, {"TRADE_FINISH", 7}, {"TRADE_CLASSIC", 8},
    {"TRADE_CLASSIC_FINISH", 9}, {"REINFORCE", 10}, {"REWARD_STARTING_MOVE", 11}, {"ATTACK", 12},
    {"ATTACK_SELECT_ATTACKERS", 21}, {"ATTACK_WAITING_FOR_DEFENDER", 22}, {"MOVE_AFTER_ATTACK", 20},
    {"OBJECTIVE_EARNED_ANIM", 15}, {"PLACE_AIRFIELD", 13}, {"MOVE", 14}, {"REWARD_ADDITIONAL_MOVE", 16},
    {"DEFEND", 17}, {"CHOOSE_REWARD", 18}, {"CHOOSE_REWARD_FINISH", 19}, {"SPECIAL_ZOOM", 23},
    {"NO_ZOOM_DIALOG", 24}, {"ERUPT_VOLCANO", 26}, {"SHOW_MINE", 25}, {"SHOW_DAM", 27},
    {"FLOOD_CONTINENT", 28}, {"SELECT_CAPTURE_TERRITORY", 31}, {"CAPTURE_TERRITORY", 32},
    {"SELECT_FREEZE_TERRITORY", 29}, {"FREEZE_TERRITORY", 30}, {nullptr, -1},
};

constexpr LubeConstant kFeatureDialog[] = {
    {"NONE", 0}, {"MISSILE", 1}, {"BARRACKS", 2}, {"FLOOD", 3}, {"CITIES", 4}, {"MINERALS", 5}, {"CRYPTS", 6},
    {"TEMPLE", 7}, {"ENERGY", 8}, {"VOLCANO", 9}, {"SOLAR", 10}, {"PRE_DAM", 11}, {"PRE_MINE", 12},
    {"PRE_CRYPT", 13}, {"PRE_TEMPLE", 14}, {"PRE_GEOTHERMAL", 15}, {"PRE_CITY", 16}, {"BARRACKS_AI", 17}, {nullptr, -1},
};

constexpr LubeConstant kZoomText[] = {
    {"NONE", 0}, {"OBJECTIVE_GENERIC", 1}, {"BARRACKS_OTHER", 2}, {"MISSILE_OTHER", 3}, {"FLOOD_OTHER", 4},
    {"MINERALS_OTHER", 5}, {"ENERGY_OTHER", 6}, {"DAM_CONTROL_PARTIAL", 7}, {"DAM_CONTROL_FULL", 8},
    {"DAM_CONTROL_LOST", 9}, {"VOLCANO_OTHER", 10}, {"VOLCANO_ERUPTED_OTHER", 11}, {"CRYPTS_OTHER", 12},
    {"FREEZE", 13}, {"TEMPLE_CONTROL_PARTIAL", 14}, {"TEMPLE_CONTROL_FULL", 15}, {"TEMPLE_CONTROL_LOST", 16},
    {"CONVERT", 17}, {"AIRFIELD", 18}, {"DRAFTING_TUTORIAL", 19}, {nullptr, -1},
};

constexpr LubeConstant kGameState[] = {
    {"NONE", 0}, {"OPENING_ANIMATIONS", 1}, {"SETTING_UP_BOARD", 2}, {"STATE_PLAYING", 3}, {"STATE_ENDED", 4}, {nullptr, -1},
};

constexpr LubeConstant kSaveGame[] = {
    {"SG_SINGLE", 0}, {"SG_CUSTOM", 1}, {nullptr, -1},
};

constexpr LubeConstant kLbFilter[] = {
    {"LBF_ME", 0}, {"LBF_FRIENDS", 2}, {"LBF_OVERALL", 1}, {nullptr, -1},
};

// After ca_none the numbers jump to 60. Each _in name has an odd number and its _out the next one,
// as with ca_angry_in 61 and ca_angry_out 62.
constexpr LubeConstant kCommanderAnim[] = {
    {"ca_none", 0}, {"ca_default", 60}, {"ca_angry_in", 61}, {"ca_angry_out", 62}, {"ca_angry_shock_in", 63},
    {"ca_angry_shock_out", 64}, {"ca_angry_anticipation_in", 65}, {"ca_angry_anticipation_out", 66},
    {"ca_angry_disappointed_in", 67}, {"ca_angry_disappointed_out", 68}, {"ca_angry_evil_smile_in", 69},
    {"ca_angry_evil_smile_out", 70}, {"ca_angry_glee_in", 71}, {"ca_angry_glee_out", 72},
    {"ca_angry_happy_shock_in", 73}, {"ca_angry_happy_shock_out", 74}, {nullptr, -1},
};

constexpr LubeConstant kCommanderType[] = {
    {"current", 0}, {"attack", 1}, {"defense", 2}, {nullptr, -1},
};

// Numbering starts at 1, so 0 matches no card name.
constexpr LubeConstant kCardType[] = {
    {"infantry", 1}, {"cavalry", 2}, {"artillery", 3}, {"wild", 4}, {nullptr, -1},
};

constexpr LubeConstant kOnlineScreen[] = {
    {"OS_NONE", 0}, {"OS_MODE_SELECT", 1}, {"OS_LEADERBOARDS", 2}, {"OS_GAMERCARD", 3}, {"OS_TROPHIES", 4}, {nullptr, -1},
};

}  // namespace

// constinit makes the compiler reject an initialiser that needs run time, so the table is ready
// before dynamically initialised statics run. The size must equal the row count: too few rows
// would leave zeroed entries with a null name, and the main menu loop would still pass them on.
constinit const CScriptConstantTable kScriptConstantTables[15] = {
    {"iid", kIid, true},
    {"dialog_btn", kDialogBtn, false},
    {"language", kLanguage, true},
    {"option", kOption, false},
    {"player_type", kPlayerType, false},
    {"turn_state", kTurnState, false},
    {"feature_dialog", kFeatureDialog, false},
    {"zoom_text", kZoomText, false},
    {"game_state", kGameState, false},
    {"save_game", kSaveGame, false},
    {"lb_filter", kLbFilter, false},
    {"commander_anim", kCommanderAnim, false},
    {"commander_type", kCommanderType, false},
    {"card_type", kCardType, false},
    {"online_screen", kOnlineScreen, false},
};

void RegisterMainMenuConstants(XK::IMenuSystem& system)
{
    for (const CScriptConstantTable& table : kScriptConstantTables)
        system.RegisterConstantTable(table.name, table.pairs);
    system.SetGlobalInteger(kControlFrontEndUpName, kControlFrontEndUp);
}

void RegisterLoadingScreenConstants(XK::IMenuSystem& system)
{
    for (const CScriptConstantTable& table : kScriptConstantTables)
        if (table.loadingScreen)
            system.RegisterConstantTable(table.name, table.pairs);
}
