// CPlayerSessionManager: the players of the session being set up or played,
// in seat order, and their script face "player_session_manager" (type
// "PlayerSessionManager_CallBack"). The lobby scripts and the network layer
// edit it, the game start turns each entry into an in-game player, the HUD
// reads it. One instance, owned by the application. Main thread only.
//
// Script rows pop their arguments first to last and push their results. Index
// arguments are checked against the list and a bad one raises a script error
// naming it; rows the lobby polls for possibly missing seats (get_is_human and
// the like) answer their documented defaults instead.
#pragma once

#include "engine/script/lua_class.h"
#include "game/session/session_player.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CFactionList;
class CSessionProfile;
class ISessionProfile;
class ISessionServices;
struct CNetVoiceState;
struct CGameSession;
namespace XK {
class CPlayerProfile;
}

class CPlayerSessionManager : public XK::CLuaClass<CPlayerSessionManager> {
public:
    static const char* const kLuaTypeName;
    static const XK::LuaMethodRow<CPlayerSessionManager> kLuaMethods[];

    // The session gives the game type that chooses faction display names; the
    // faction list and services outlive the manager.
    CPlayerSessionManager(ISessionServices& services, const CGameSession& session, const CFactionList& factions);
    ~CPlayerSessionManager() override;

    CSessionPlayerEntry* GetPlayer(int index) const;
    int GetPlayerCount() const { return static_cast<int>(m_players.size()); }
    CSessionPlayerEntry* GetFirstLocalHuman() const;
    CSessionPlayerEntry* FindPlayerByFaction(int factionId) const;
    // Name empty: the display name of faction 99. Slot -1 appends, else the
    // entry goes before that 0-based position (clamped to the list).
    CSessionPlayerEntry* AddPlayer(int playerType, const char* playerName, int slot);
    CSessionPlayerEntry* AddProfilePlayer(ISessionProfile* profile, int slot);
    // The list's view of a local profile (made on first use, kept while the list lives).
    ISessionProfile* GetProfileView(XK::CPlayerProfile* profile);
    // Removes and deletes an entry of the list; nothing for any other.
    void RemovePlayer(CSessionPlayerEntry* entry);
    void Clear();
    void SortPlayers();
    // Lobby faction := the next faction no entry holds, in that direction.
    void CycleFaction(CSessionPlayerEntry* entry, int direction);
    // The next faction after factionId, in that direction, that no entry holds.
    int NextAvailableFaction(int factionId, int direction) const;
    // At game start (not on a network client): gives each entry without one a
    // real faction drawn from the playable factions no entry holds. Refuses,
    // changing nothing, when there are fewer such factions than entries that
    // need one; the reason goes to error.
    bool AssignRealFactions(std::string* error = nullptr);
    // The name a computer seat of this faction goes by, in the running language: Classic's
    // faction name, another game type's commander, "Computer" without a faction.
    std::string FactionDisplayName(int factionId) const;
    int CountHumanPlayers() const;
    int CountActivePlayers() const;
    int CountActiveHumanPlayers() const;

    int GetMainController() const { return m_mainController; }

    // Script rows.
    int get_player_names(IStack& stream);
    int get_player_factions(IStack& stream);
    int get_player_faction(IStack& stream);
    int get_is_human(IStack& stream);
    int get_is_local(IStack& stream);
    int get_is_localHuman(IStack& stream);
    int get_player_name(IStack& stream);
    int set_player_name(IStack& stream);
    int Rename_unset_hotseat_players(IStack& stream);
    int get_number_of_players(IStack& stream);
    int get_number_of_human_players(IStack& stream);
    int get_number_local_human_players(IStack& stream);
    int get_number_active_players(IStack& stream);
    int get_number_active_human_players(IStack& stream);
    int get_number_AI_players(IStack& stream);
    int get_available_faction(IStack& stream);
    int get_next_available_faction(IStack& stream);
    int get_player_type(IStack& stream);
    int get_player_by_faction(IStack& stream);
    int get_first_local_human(IStack& stream);
    int get_is_ready(IStack& stream);
    int set_is_ready(IStack& stream);
    int get_all_ready(IStack& stream);
    int add_ai_player(IStack& stream);
    int add_ai_playerAtSlot(IStack& stream);
    int add_human_player(IStack& stream);
    int add_player_from_profile(IStack& stream);
    int is_player_in_session(IStack& stream);
    int replace_player_with_human_from_profile(IStack& stream);
    int replace_player_with_ai(IStack& stream);
    int set_player_to_remove(IStack& stream);
    int remove_player(IStack& stream);
    int set_faction(IStack& stream);
    int show_gamer_card_in_lobby(IStack& stream);
    int show_player_review(IStack& stream);
    int show_community_sessions(IStack& stream);
    int get_voice_enabled_in_lobby(IStack& stream);
    int get_head_set_present_in_lobby(IStack& stream);
    int get_is_talking_in_lobby(IStack& stream);
    int main_player_pressed(IStack& stream);
    int get_first_player_index(IStack& stream);
    int get_player_making_input(IStack& stream);
    int input_from_active_player(IStack& stream);
    int is_player_muted(IStack& stream);
    int Toggle_Mute(IStack& stream);
    int is_player_PTT(IStack& stream);
    int PushedintoTalking(IStack& stream);
    int all_controllers_are_connected(IStack& stream);
    int reset(IStack& stream);

private:
    bool IsHeld(int factionId) const;
    bool CarriesProfile(const ISessionProfile* profile) const;
    bool IsStillInGame(const CSessionPlayerEntry& entry) const;
    void Insert(CSessionPlayerEntry* entry, int slot);
    // Forgets the main controller when the entry is the local human holding it.
    void ReleaseMainController(const CSessionPlayerEntry& entry);
    int IndexOf(const CSessionPlayerEntry* entry) const;
    // The entry at a script's index, raising a script error when there is none.
    CSessionPlayerEntry& EntryArgument(IStack& stream, int index);
    // Pops a 1-based index and answers the entry, or null when out of range.
    CSessionPlayerEntry* PopOptionalEntry(IStack& stream);
    // A profile object argument, always consumed: nil or a non-profile value
    // gives null; a table without a live object raises "Invalid object
    // reference passed to C++".
    ISessionProfile* PopProfile(IStack& stream);
    // A local human's voice state when voice chat can reach it, else null.
    CNetVoiceState* VoiceOf(const CSessionPlayerEntry* entry) const;

    ISessionServices& m_services;
    const CGameSession& m_session;
    const CFactionList& m_factions;
    std::vector<std::unique_ptr<CSessionPlayerEntry>> m_players;
    int m_mainController = -1;
    CSessionPlayerEntry* m_playerToRemove = nullptr;
    // The session view of each player profile a script passed in, one a
    // profile, so entries made from one profile carry the same view.
    std::map<const void*, std::unique_ptr<CSessionProfile>> m_profileViews;
};
