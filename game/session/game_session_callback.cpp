/*
 * Holds the game settings and lets scripts read and change them, keeping a network game's shared
 * settings text in step. A script row pops its argument and calls a setter; the setter compares,
 * stores, and then asks for the text to be rewritten. The text is built from the application's own
 * settings record, which for a copy is a different object from the one just changed. Player count
 * and private slots bypass this path, and career mission and tutorial trigger a rewrite although
 * the text does not contain them.
 */
#include "game/session/game_session_callback.h"

#include "game/script/script_type_names.h"
#include "game/script/script_stack_args.h"
#include "game/session/session_services.h"

#include <cstdio>

// The field order is the wire format, so reordering it changes what the other machines read. Game
// type 1, setup type 0, animations on, roll all off, map 3 and length 2 give "1,0,1,0,3,2".
std::string FormatSessionSettings(const CGameSession& session)
{
    // Four full ints of at most 11 characters, two single digits, five commas and the terminator
    // need 52 bytes, so the text is not cut.
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", session.gameType, session.setupType,
                  (session.options & CGameSession::OPTION_ANIMATIONS) ? 1 : 0,
                  (session.options & CGameSession::OPTION_ROLL_ALL) ? 1 : 0, session.mapIndex, session.gameLength);
    return text;
}

// Passes itself as the source of the text. Only a reference is bound at this point; no field is
// read before construction.
CGameSessionCallBack::CGameSessionCallBack(ISessionServices& services) : CGameSessionCallBack(services, *this) {}

// The settings are held by reference and read again at each update, so they must outlive this
// object.
CGameSessionCallBack::CGameSessionCallBack(ISessionServices& services, const CGameSession& applicationSettings)
    : m_services(services), m_applicationSettings(applicationSettings)
{
}

// On a client, or with no session, the change stays local and nothing is queued. The next changed
// value on a host writes the whole text, which then includes the earlier change.
void CGameSessionCallBack::UpdateSessionSettings()
{
    if (m_services.IsHost() && m_services.IsSessionAvailable())
        m_services.WriteSessionSettings(FormatSessionSettings(m_applicationSettings));
}

// Compares at int width, so setters for narrower values must narrow before calling.
void CGameSessionCallBack::Change(int& field, int value)
{
    if (field == value)
        return;
    // The store comes first because the text is formatted from the fields; updating first would
    // send the old value.
    field = value;
    UpdateSessionSettings();
}

void CGameSessionCallBack::SetGameType(int value) { Change(gameType, value); }
void CGameSessionCallBack::SetSetupType(int value) { Change(setupType, value); }
void CGameSessionCallBack::SetGameLengthType(int value) { Change(gameLength, value); }
// Narrowed before the comparison: 300 becomes 44, and setting 300 again is then seen as no change.
void CGameSessionCallBack::SetMapIndex(int value) { Change(mapIndex, static_cast<std::int8_t>(value)); }
// Missions are 0-based and -1 means none. Values above 127 wrap to negative, for example 200 to
// -56, which IsCareerMission answers as false.
void CGameSessionCallBack::SetCareerMission(int value) { Change(careerMission, static_cast<std::int8_t>(value)); }

void CGameSessionCallBack::SetIsTutorial(bool value)
{
    if (tutorial == value)
        return;
    tutorial = value;
    UpdateSessionSettings();
}

// Expects a single flag. HasOptions is true only when every bit of the mask is set, so clearing a
// half-set pair would look already done and return early.
void CGameSessionCallBack::SetOption(int bit, bool on)
{
    if (HasOptions(bit) == on)
        return;
    // Touches only the given bit; the other options keep their state.
    options = on ? (options | bit) : (options & ~bit);
    UpdateSessionSettings();
}

void CGameSessionCallBack::SetPlayAnimations(bool value) { SetOption(OPTION_ANIMATIONS, value); }
void CGameSessionCallBack::SetRollAll(bool value) { SetOption(OPTION_ROLL_ALL, value); }

namespace {

// An optional boolean argument that defaults to false.
bool PopFlag(IStack& stream)
{
    bool value = false;
    // The size check makes a call without an argument mean false, so set_roll_all() switches the
    // option off.
    if (stream.Size() > 0)
        stream.PopBool(value);
    return value;
}

}  // namespace

constinit const char* const CGameSessionCallBack::kLuaTypeName = ScriptTypeName::kGameSession;

int CGameSessionCallBack::get_game_type(IStack& stream) { return PushInt(stream, GetGameType()); }
int CGameSessionCallBack::get_setup_type(IStack& stream) { return PushInt(stream, GetSetupType()); }
int CGameSessionCallBack::get_play_animations(IStack& stream) { return PushBool(stream, GetPlayAnimations()); }
int CGameSessionCallBack::get_roll_all(IStack& stream) { return PushBool(stream, GetRollAll()); }
int CGameSessionCallBack::get_map_index(IStack& stream) { return PushInt(stream, GetMapIndex()); }
// Scripts count missions from 1: stored 0 is reported as 1, and the stored -1 for no mission as 0.
int CGameSessionCallBack::get_career_mission(IStack& stream) { return PushInt(stream, GetCareerMission() + 1); }
int CGameSessionCallBack::get_is_tutorial(IStack& stream) { return PushBool(stream, IsTutorial()); }
int CGameSessionCallBack::get_game_length_type(IStack& stream) { return PushInt(stream, GetGameLengthType()); }
int CGameSessionCallBack::get_number_of_players(IStack& stream) { return PushInt(stream, GetNumberOfPlayers()); }
int CGameSessionCallBack::get_number_of_private_slots(IStack& stream) { return PushInt(stream, GetPrivateSlots()); }

// The comma operator runs the void setter first and then yields 0, the number of results handed to
// the script.
int CGameSessionCallBack::set_game_type(IStack& stream) { return SetGameType(PopInt(stream)), 0; }
int CGameSessionCallBack::set_setup_type(IStack& stream) { return SetSetupType(PopInt(stream)), 0; }
int CGameSessionCallBack::set_play_animations(IStack& stream) { return SetPlayAnimations(PopFlag(stream)), 0; }
int CGameSessionCallBack::set_roll_all(IStack& stream) { return SetRollAll(PopFlag(stream)), 0; }
int CGameSessionCallBack::set_map_index(IStack& stream) { return SetMapIndex(PopInt(stream)), 0; }
int CGameSessionCallBack::set_private_slots(IStack& stream) { return SetPrivateSlots(PopInt(stream)), 0; }
int CGameSessionCallBack::set_number_of_players(IStack& stream) { return SetNumberOfPlayers(PopInt(stream)), 0; }
// Reverses the getter's shift: 1 stores mission 0, and 0 stores -1, no mission.
int CGameSessionCallBack::set_career_mission(IStack& stream) { return SetCareerMission(PopInt(stream) - 1), 0; }
int CGameSessionCallBack::set_is_tutorial(IStack& stream) { return SetIsTutorial(PopFlag(stream)), 0; }
int CGameSessionCallBack::set_game_length_type(IStack& stream) { return SetGameLengthType(PopInt(stream)), 0; }

// The null pair ends the table, so new rows go before it.
constinit const XK::LuaMethodRow<CGameSessionCallBack> CGameSessionCallBack::kLuaMethods[] = {
    {"get_game_type", &CGameSessionCallBack::get_game_type},
    {"get_setup_type", &CGameSessionCallBack::get_setup_type},
    {"get_play_animations", &CGameSessionCallBack::get_play_animations},
    {"get_roll_all", &CGameSessionCallBack::get_roll_all},
    {"get_map_index", &CGameSessionCallBack::get_map_index},
    {"get_career_mission", &CGameSessionCallBack::get_career_mission},
    {"get_is_tutorial", &CGameSessionCallBack::get_is_tutorial},
    {"get_game_length_type", &CGameSessionCallBack::get_game_length_type},
    {"get_number_of_players", &CGameSessionCallBack::get_number_of_players},
    {"get_number_of_private_slots", &CGameSessionCallBack::get_number_of_private_slots},
    {"set_game_type", &CGameSessionCallBack::set_game_type},
    {"set_setup_type", &CGameSessionCallBack::set_setup_type},
    {"set_play_animations", &CGameSessionCallBack::set_play_animations},
    {"set_roll_all", &CGameSessionCallBack::set_roll_all},
    {"set_map_index", &CGameSessionCallBack::set_map_index},
    {"set_private_slots", &CGameSessionCallBack::set_private_slots},
    {"set_number_of_players", &CGameSessionCallBack::set_number_of_players},
    {"set_career_mission", &CGameSessionCallBack::set_career_mission},
    {"set_is_tutorial", &CGameSessionCallBack::set_is_tutorial},
    {"set_game_length_type", &CGameSessionCallBack::set_game_length_type},
    {nullptr, nullptr},
};
