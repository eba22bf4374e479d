// CGameSessionCallBack: the game session settings as the application keeps
// them, and their script face "game_session" (type "GameSession_CallBack").
// The game's rules read the CGameSession record it extends; the lobby scripts,
// a joining client and a loaded saved game change it through the setters. A
// setter that changes a value rewrites the network session's settings text
// when this machine hosts. Main thread only.
#pragma once

#include "engine/script/lua_class.h"
#include "game/rules/game_session.h"

#include <string>

class ISessionServices;

// "game type,setup type,animations,roll all,map index,game length type" (the
// two options as 0 or 1): what the other machines of a network game read.
std::string FormatSessionSettings(const CGameSession& session);

class CGameSessionCallBack : public XK::CLuaClass<CGameSessionCallBack>, public CGameSession {
public:
    static const char* const kLuaTypeName;
    static const XK::LuaMethodRow<CGameSessionCallBack> kLuaMethods[];

    // The application's own settings: the settings text is built from them.
    explicit CGameSessionCallBack(ISessionServices& services);
    // A copy filled through the same setters (a saved-game record's): its
    // changes still rewrite the text from the application's settings.
    CGameSessionCallBack(ISessionServices& services, const CGameSession& applicationSettings);

    // Each stores a changed value (compared at the field's stored width) and
    // then updates the session settings; an equal value changes nothing.
    void SetGameType(int value);
    void SetSetupType(int value);
    void SetGameLengthType(int value);
    void SetMapIndex(int value);
    void SetCareerMission(int value);
    void SetIsTutorial(bool value);
    void SetPlayAnimations(bool value);
    void SetRollAll(bool value);
    // Stored as 8-bit values without updating the settings text.
    void SetNumberOfPlayers(int value) { numberOfPlayers = static_cast<std::int8_t>(value); }
    void SetPrivateSlots(int value) { privateSlots = static_cast<std::int8_t>(value); }

    int GetGameType() const { return gameType; }
    int GetSetupType() const { return setupType; }
    int GetGameLengthType() const { return gameLength; }
    int GetMapIndex() const { return mapIndex; }
    int GetCareerMission() const { return careerMission; }
    bool IsCareerMission() const { return careerMission >= 0; }
    bool HasNoCareerMission() const { return careerMission == -1; }
    bool IsTutorial() const { return tutorial; }
    bool GetPlayAnimations() const { return HasOptions(OPTION_ANIMATIONS); }
    bool GetRollAll() const { return HasOptions(OPTION_ROLL_ALL); }
    bool HasOptions(int mask) const { return (options & mask) == mask; }
    int GetNumberOfPlayers() const { return numberOfPlayers; }
    int GetPrivateSlots() const { return privateSlots; }

    // Script rows.
    int get_game_type(IStack& stream);
    int get_setup_type(IStack& stream);
    int get_play_animations(IStack& stream);
    int get_roll_all(IStack& stream);
    int get_map_index(IStack& stream);
    int get_career_mission(IStack& stream);
    int get_is_tutorial(IStack& stream);
    int get_game_length_type(IStack& stream);
    int get_number_of_players(IStack& stream);
    int get_number_of_private_slots(IStack& stream);
    int set_game_type(IStack& stream);
    int set_setup_type(IStack& stream);
    int set_play_animations(IStack& stream);
    int set_roll_all(IStack& stream);
    int set_map_index(IStack& stream);
    int set_private_slots(IStack& stream);
    int set_number_of_players(IStack& stream);
    int set_career_mission(IStack& stream);
    int set_is_tutorial(IStack& stream);
    int set_game_length_type(IStack& stream);

private:
    // Stores a changed value and updates the session settings.
    void Change(int& field, int value);
    void SetOption(int bit, bool on);
    void UpdateSessionSettings();

    ISessionServices& m_services;
    const CGameSession& m_applicationSettings;
};
