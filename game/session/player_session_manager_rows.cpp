// The script rows of "player_session_manager".
#include "game/session/player_session_manager.h"

#include "game/profiles/player_profile.h"
#include "game/script/script_type_names.h"
#include "game/script/script_stack_args.h"
#include "game/session/session_profile.h"
#include "game/session/session_services.h"

#include "engine/foundation/core/text.h"
#include "engine/foundation/system/system_info.h"
#include "engine/input/control_wrapper.h"
#include "engine/script/localised_text.h"
#include "platform/online/online_startup.h"
#include "game/rules/faction_list.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

namespace {

// The localised text of a key as 8-bit text of at most 31 characters (the key
// itself when no text table is current).
std::string LocalisedAscii(const char* key)
{
    xkText text;
    xk_Text_AssignAscii(&text, key);
    const xkText* found = xk_Lua_LookupLocalisedText(text);
    char buffer[32];
    // The 32-byte buffer sets the 31-character limit, with one byte for the terminator.
    xk_Text_ToBuffer(found ? found : &text, buffer, sizeof buffer);
    return buffer;
}

// An optional boolean argument, consumed when present.
bool PopOptionalBool(IStack& stream, bool fallback)
{
    bool value = fallback;
    // With nothing on the stack the fallback stands, so each row decides what a missing flag
    // means.
    if (stream.Size() > 0)
        stream.PopBool(value);
    return value;
}

}  // namespace

constinit const char* const CPlayerSessionManager::kLuaTypeName = ScriptTypeName::kPlayerSessionManager;

// Takes a 0-based index, so rows using it count seats from 0, unlike those using PopOptionalEntry.
// The dereference at the end relies on Error leaving the function.
CSessionPlayerEntry& CPlayerSessionManager::EntryArgument(IStack& stream, int index)
{
    CSessionPlayerEntry* entry = GetPlayer(index);
    if (!entry)
        stream.Error("player index %d is outside the session's %d players", index, GetPlayerCount());
    return *entry;
}

// Script index 1 is seat 0. An index of 0 becomes -1, which GetPlayer answers with null.
CSessionPlayerEntry* CPlayerSessionManager::PopOptionalEntry(IStack& stream) { return GetPlayer(PopInt(stream) - 1); }

// A player profile is swapped for its list view; an object that already implements ISessionProfile
// is used directly. Casting a null object gives null, so nil needs no case of its own.
ISessionProfile* CPlayerSessionManager::PopProfile(IStack& stream)
{
    XK::CLuaClassBase* object = xk_Lua_PopObject(static_cast<XK::CLuaStack&>(stream));
    if (auto* profile = dynamic_cast<XK::CPlayerProfile*>(object))
        return GetProfileView(profile);
    return dynamic_cast<ISessionProfile*>(object);
}

// Keyed by the profile's address and not erased by Clear, so repeated calls give the same pointer
// and CarriesProfile can compare addresses. The profile must not be null, as the first call
// dereferences it.
ISessionProfile* CPlayerSessionManager::GetProfileView(XK::CPlayerProfile* profile)
{
    // A reference into the map: the first lookup creates an empty slot, which is filled through it
    // below.
    std::unique_ptr<CSessionProfile>& view = m_profileViews[profile];
    if (!view)
        view = std::make_unique<CSessionProfile>(*profile);
    return view.get();
}

// Voice states are looked up by network index, so an entry with a negative one has none. A
// non-null result also proves the entry is not null, which the voice rows rely on.
CNetVoiceState* CPlayerSessionManager::VoiceOf(const CSessionPlayerEntry* entry) const
{
    return entry && entry->GetNetPlayerIndex() >= 0 ? m_services.FindVoiceState(entry->GetNetPlayerIndex()) : nullptr;
}

// Returns one result per seat instead of a table, and no results for an empty list.
int CPlayerSessionManager::get_player_names(IStack& stream)
{
    // A computer seat's name is already in the running language (FactionDisplayName).
    for (const auto& entry : m_players)
        stream.PushCString(entry->name.c_str());
    return GetPlayerCount();
}

int CPlayerSessionManager::get_player_factions(IStack& stream)
{
    for (const auto& entry : m_players)
        stream.PushS32(entry->GetLobbyFaction());
    return GetPlayerCount();
}

// The argument is a 0-based seat; the value is the lobby choice, not the real faction.
int CPlayerSessionManager::get_player_faction(IStack& stream)
{
    return PushInt(stream, EntryArgument(stream, PopInt(stream)).GetLobbyFaction());
}

// Counts seats from 1. A missing seat gives no result at all, which a script reads as nil,
// distinct from false for a computer player.
int CPlayerSessionManager::get_is_human(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    return entry ? PushBool(stream, !entry->IsAI()) : 0;
}

int CPlayerSessionManager::get_is_local(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    return entry ? PushBool(stream, entry->IsLocal()) : 0;
}

int CPlayerSessionManager::get_is_localHuman(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    return entry ? PushBool(stream, entry->IsLocalHuman()) : 0;
}

// Counts from 0, but answers a missing seat with an empty string where set_player_name raises an
// error.
int CPlayerSessionManager::get_player_name(IStack& stream)
{
    const CSessionPlayerEntry* entry = GetPlayer(PopInt(stream));
    stream.PushCString(entry ? entry->name.c_str() : "");
    return 1;
}

int CPlayerSessionManager::set_player_name(IStack& stream)
{
    CSessionPlayerEntry& entry = EntryArgument(stream, PopInt(stream));
    // With the index popped, the name is now the first argument. Anything but a string leaves the
    // player's name alone.
    if (stream.Size() > 0 && stream.IsString(1)) {
        const char* text = nullptr;
        stream.PopCString(text);
        entry.SetName(text);
    } else {
        // Drains the unused arguments so that none stay on the stack.
        stream.DropBottom(stream.Size());
    }
    return 0;
}

int CPlayerSessionManager::Rename_unset_hotseat_players(IStack&)
{
    const std::string unset = LocalisedAscii("CLICK_TO_RENAME");
    const std::string hotSeat = LocalisedAscii("HOT_SEAT_MSG1");
    // Counts seats, not renamed players: if only the third seat is unset, it becomes number 3.
    int n = 1;
    for (const auto& entry : m_players) {
        // Unset seats are recognised by the placeholder text itself, the same one
        // replace_player_with_human_from_profile stores. A change of language between the two
        // calls would stop them matching.
        if (strcasecmp(entry->name.c_str(), unset.c_str()) == 0) {
            char numbered[64];
            std::snprintf(numbered, sizeof numbered, "%s %d", hotSeat.c_str(), n);
            // Cut to 31 characters after the number is added, so a translation of 30 or more
            // characters loses its number.
            entry->SetName(std::string(numbered).substr(0, 31));
        }
        ++n;
    }
    return 0;
}

int CPlayerSessionManager::get_number_of_players(IStack& stream) { return PushInt(stream, GetPlayerCount()); }

int CPlayerSessionManager::get_number_of_human_players(IStack& stream) { return PushInt(stream, CountHumanPlayers()); }

int CPlayerSessionManager::get_number_local_human_players(IStack& stream)
{
    return PushInt(stream, static_cast<int>(std::count_if(m_players.begin(), m_players.end(),
                                                          [](const auto& entry) { return entry->IsLocalHuman(); })));
}

int CPlayerSessionManager::get_number_active_players(IStack& stream) { return PushInt(stream, CountActivePlayers()); }

int CPlayerSessionManager::get_number_active_human_players(IStack& stream)
{
    return PushInt(stream, CountActiveHumanPlayers());
}

// Everyone who is not human is a computer player, so the two counts add up to the list size.
int CPlayerSessionManager::get_number_AI_players(IStack& stream)
{
    return PushInt(stream, GetPlayerCount() - CountHumanPlayers());
}

// Answers the first free faction in list order, or -1 when all candidates are held.
int CPlayerSessionManager::get_available_faction(IStack& stream)
{
    for (int position = 0; position < m_factions.GetNumFactions(); ++position) {
        // Position 0 is tried even when it is not playable; later positions must be playable.
        if (position > 0 && !m_factions.IsPlayableAt(position))
            continue;
        const int id = m_factions.GetAt(position)->GetId();
        if (!IsHeld(id))
            return PushInt(stream, id);
    }
    return PushInt(stream, -1);
}

// Searches forward from the given id and returns that same id if no other is free, so an unchanged
// value means there was nothing to move to.
int CPlayerSessionManager::get_next_available_faction(IStack& stream)
{
    return PushInt(stream, NextAvailableFaction(PopInt(stream), 1));
}

int CPlayerSessionManager::get_player_type(IStack& stream)
{
    return PushInt(stream, EntryArgument(stream, PopInt(stream)).type);
}

// The result is a 0-based seat, or -1 when no lobby choice matches; IndexOf handles the null.
int CPlayerSessionManager::get_player_by_faction(IStack& stream)
{
    return PushInt(stream, IndexOf(FindPlayerByFaction(PopInt(stream))));
}

// The seat is reported from 1, yet a missing one is -1, not 0.
int CPlayerSessionManager::get_first_local_human(IStack& stream)
{
    const int index = IndexOf(GetFirstLocalHuman());
    return PushInt(stream, index < 0 ? -1 : index + 1);
}

// A missing seat counts as ready, so a script polling a fixed number of seats is not held up by
// empty ones.
int CPlayerSessionManager::get_is_ready(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    return PushBool(stream, !entry || entry->IsReady());
}

int CPlayerSessionManager::set_is_ready(IStack& stream)
{
    CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    // Popped even when the seat is missing, so both arguments are consumed. Left out, the flag
    // means ready.
    const bool flag = PopOptionalBool(stream, true);
    if (entry)
        entry->SetReady(flag);
    return 0;
}

// An empty list answers true.
int CPlayerSessionManager::get_all_ready(IStack& stream)
{
    return PushBool(stream, std::all_of(m_players.begin(), m_players.end(),
                                        [](const auto& entry) { return entry->IsReady(); }));
}

int CPlayerSessionManager::add_ai_player(IStack&)
{
    AddPlayer(PLAYERTYPE_LOCAL_AI, nullptr, -1);
    return 0;
}

int CPlayerSessionManager::add_ai_playerAtSlot(IStack& stream)
{
    const int slot = PopInt(stream);
    // A slot equal to the player count is allowed and appends. Insert would quietly append any
    // other bad slot, so the range is checked here first.
    if (slot < 0 || slot > GetPlayerCount())
        stream.Error("slot %d is outside the session's %d players", slot, GetPlayerCount());
    AddPlayer(PLAYERTYPE_LOCAL_AI, nullptr, slot);
    return 0;
}

// This player has no profile and is given no controller here, unlike one added from a profile.
int CPlayerSessionManager::add_human_player(IStack&)
{
    AddPlayer(PLAYERTYPE_LOCAL_HUMAN, nullptr, -1);
    return 0;
}

int CPlayerSessionManager::add_player_from_profile(IStack& stream)
{
    ISessionProfile* profile = PopProfile(stream);
    // A profile already seated is ignored without an error, so a repeated call adds no second
    // entry.
    if (!profile || CarriesProfile(profile))
        return 0;
    // The name is settled before the entry is built from the profile: the Steam persona name
    // first, then the computer's name if that is empty.
    if (profile->GetProfileName().empty()) {
        std::string persona;
        xk_Steam_GetPersonaName(&persona);
        profile->SetProfileName(persona.empty() ? XK::xk_System_GetComputerName() : persona);
    }
    AddProfilePlayer(profile, -1);
    return 0;
}

int CPlayerSessionManager::is_player_in_session(IStack& stream)
{
    // The null test matters: an entry without a profile would otherwise match a null one.
    const ISessionProfile* profile = PopProfile(stream);
    return PushBool(stream, profile && CarriesProfile(profile));
}

// Takes a 0-based seat and then the profile. Both are read before the list changes, so a bad index
// or profile object raises its error with the seat still filled.
int CPlayerSessionManager::replace_player_with_human_from_profile(IStack& stream)
{
    const int index = PopInt(stream);
    CSessionPlayerEntry& entry = EntryArgument(stream, index);
    ISessionProfile* profile = PopProfile(stream);
    ReleaseMainController(entry);
    RemovePlayer(&entry);
    // Checked after the removal, so the profile that sat in this seat can take it again. With no
    // profile, or one seated elsewhere, the seat stays removed and the list is one shorter.
    if (!profile || CarriesProfile(profile))
        return 0;
    // Seat 0 keeps its profile's own name. Later seats get the placeholder that
    // Rename_unset_hotseat_players looks for and are marked as guests.
    if (index != 0) {
        profile->SetProfileName(LocalisedAscii("CLICK_TO_RENAME"));
        profile->SetGuest(true);
    }
    // Removing the old entry closed its gap, so inserting at the same index restores the seat:
    // with four players and index 2, three remain and the new one goes back in third.
    AddProfilePlayer(profile, index);
    return 0;
}

int CPlayerSessionManager::replace_player_with_ai(IStack& stream)
{
    const int index = PopInt(stream);
    CSessionPlayerEntry& entry = EntryArgument(stream, index);
    // Must precede the removal, which deletes the entry. If this player held the main controller,
    // the next local human added offline can take it.
    ReleaseMainController(entry);
    RemovePlayer(&entry);
    AddPlayer(PLAYERTYPE_LOCAL_AI, nullptr, index);
    return 0;
}

int CPlayerSessionManager::set_player_to_remove(IStack& stream)
{
    // A bare pointer into the list. RemovePlayer and Clear reset it, so it does not outlive the
    // entry.
    m_playerToRemove = &EntryArgument(stream, PopInt(stream));
    return 0;
}

int CPlayerSessionManager::remove_player(IStack& stream)
{
    // An explicit 0-based index wins over the marked player. Without either, nothing is removed.
    CSessionPlayerEntry* entry = stream.Size() > 0 ? &EntryArgument(stream, PopInt(stream)) : m_playerToRemove;
    if (entry) {
        ReleaseMainController(*entry);
        RemovePlayer(entry);
    }
    // The mark is dropped even when another player was removed by index, so it has to be set again
    // for a later call.
    m_playerToRemove = nullptr;
    return 0;
}

int CPlayerSessionManager::set_faction(IStack& stream)
{
    CSessionPlayerEntry& entry = EntryArgument(stream, PopInt(stream));
    // Takes the id as given, without checking whether another seat holds it; a script can ask
    // get_next_available_faction first.
    entry.SetFaction(PopInt(stream));
    if (entry.IsAI())
        entry.SetName(FactionDisplayName(entry.GetLobbyFaction()));
    return 0;
}

int CPlayerSessionManager::show_gamer_card_in_lobby(IStack& stream)
{
    // Only consumes its arguments; nothing is shown and no result is returned.
    stream.DropBottom(stream.Size());
    return 0;
}

int CPlayerSessionManager::show_player_review(IStack& stream)
{
    stream.DropBottom(stream.Size());
    return 0;
}

int CPlayerSessionManager::show_community_sessions(IStack&) { return 0; }

// Without a session there is no result; with one, a missing seat or one without a network index
// answers false.
int CPlayerSessionManager::get_voice_enabled_in_lobby(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    if (!m_services.IsSessionAvailable())
        return 0;
    return PushBool(stream, entry && entry->GetNetPlayerIndex() >= 0 &&
                                m_services.IsVoiceEnabled(entry->GetNetPlayerIndex()));
}

int CPlayerSessionManager::get_head_set_present_in_lobby(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    // Unlike the voice row above, a missing seat gives no result instead of false.
    return m_services.IsSessionAvailable() && entry ? PushBool(stream, entry->HasHeadset()) : 0;
}

int CPlayerSessionManager::get_is_talking_in_lobby(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    // Three cases give no result: no session, no such seat, and a seat without a network index.
    if (!m_services.IsSessionAvailable() || !entry || entry->GetNetPlayerIndex() < 0)
        return 0;
    return PushBool(stream, m_services.IsTalking(entry->GetNetPlayerIndex()));
}

int CPlayerSessionManager::main_player_pressed(IStack& stream)
{
    // With no main controller set and no controller active, both sides are -1 and the answer is
    // true.
    return PushBool(stream, XK::xk_ControlWrapper_GetActiveController() == m_mainController);
}

// Reports the main controller's number counted from 1, not a seat; 0 means none is set.
int CPlayerSessionManager::get_first_player_index(IStack& stream) { return PushInt(stream, m_mainController + 1); }

// Returns the 1-based seat of the first entry using the active controller, or nil when no entry
// does.
int CPlayerSessionManager::get_player_making_input(IStack& stream)
{
    const int active = XK::xk_ControlWrapper_GetActiveController();
    for (int i = 0; i < GetPlayerCount(); ++i)
        if (m_players[i]->controller == active)
            return PushInt(stream, i + 1);
    stream.PushNil();
    return 1;
}

int CPlayerSessionManager::input_from_active_player(IStack& stream)
{
    const int active = XK::xk_ControlWrapper_GetActiveController();
    // No active controller also counts as accepted input, so the answer is false only for a
    // controller that belongs to no player.
    return PushBool(stream, active == -1 || std::any_of(m_players.begin(), m_players.end(), [active](const auto& entry) {
                                return entry->controller == active;
                            }));
}

int CPlayerSessionManager::is_player_muted(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    const CNetVoiceState* voice = m_services.IsSessionAvailable() ? VoiceOf(entry) : nullptr;
    if (!voice)
        return PushBool(stream, false);
    // With push to talk, a local human's mute is kept in the voice mode, where 0 is muted, so
    // voiceMuted is not consulted. Toggle_Mute writes the same field.
    if (entry->IsLocalHuman() && entry->GetProfile() &&
        entry->GetProfile()->HasOptions(ISessionProfile::kOptionWantPushToTalk))
        return PushBool(stream, voice->voiceMode == 0);
    return PushBool(stream, voice->voiceMuted != 0);
}

// Sets the state given instead of flipping it: true mutes, and a missing flag unmutes.
int CPlayerSessionManager::Toggle_Mute(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    const bool flag = PopOptionalBool(stream, false);
    CNetVoiceState* voice = m_services.IsSessionAvailable() ? VoiceOf(entry) : nullptr;
    if (!voice)
        return 0;
    if (entry->IsLocalHuman()) {
        const ISessionProfile* profile = entry->GetProfile();
        // A local human without a profile, or whose profile does not want voice chat, is left
        // unchanged.
        if (!profile || !profile->HasOptions(ISessionProfile::kOptionWantVoiceChat))
            return 0;
        // Muting stores mode 0 and unmuting mode 2, the value is_player_PTT tests for. Both must
        // agree with is_player_muted.
        if (profile->HasOptions(ISessionProfile::kOptionWantPushToTalk))
            voice->voiceMode = flag ? 0 : 2;
        else
            voice->voiceMuted = flag;
    } else if (voice->voiceMode != 0) {
        // Other players are changed only while their voice mode is not 0.
        voice->voiceMuted = flag;
    }
    return 0;
}

int CPlayerSessionManager::is_player_PTT(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    const CNetVoiceState* voice = VoiceOf(entry);
    if (!voice)
        return PushBool(stream, false);
    // The mode comes from a different field for a local human than for other players; 2 means push
    // to talk in both.
    return PushBool(stream, (entry->IsLocalHuman() ? voice->humanVoiceMode : voice->voiceMode) == 2);
}

int CPlayerSessionManager::PushedintoTalking(IStack& stream)
{
    const CSessionPlayerEntry* entry = PopOptionalEntry(stream);
    const bool flag = PopOptionalBool(stream, false);
    CNetVoiceState* voice = VoiceOf(entry);
    const ISessionProfile* profile = entry ? entry->GetProfile() : nullptr;
    // Acts only on a local human, and needs a profile to check for voice chat and push to talk.
    if (voice && entry->IsLocalHuman() && profile &&
        profile->HasOptions(ISessionProfile::kOptionWantVoiceChat | ISessionProfile::kOptionWantPushToTalk))
        voice->voiceMuted = flag;
    return 0;
}

// A fixed answer; no controller is queried.
int CPlayerSessionManager::all_controllers_are_connected(IStack& stream) { return PushBool(stream, true); }

int CPlayerSessionManager::reset(IStack&)
{
    // Empties the seats and forgets the main controller and the marked player, but keeps the
    // profile views, so profiles can be added again.
    Clear();
    return 0;
}

// Constant data (constinit): the table exists before any static initialiser
// that might register the type runs.
constinit const XK::LuaMethodRow<CPlayerSessionManager> CPlayerSessionManager::kLuaMethods[] = {
    {"get_player_names", &CPlayerSessionManager::get_player_names},
    {"get_player_factions", &CPlayerSessionManager::get_player_factions},
    {"get_player_faction", &CPlayerSessionManager::get_player_faction},
    {"get_is_human", &CPlayerSessionManager::get_is_human},
    {"get_is_local", &CPlayerSessionManager::get_is_local},
    {"get_is_localHuman", &CPlayerSessionManager::get_is_localHuman},
    {"get_player_name", &CPlayerSessionManager::get_player_name},
    {"set_player_name", &CPlayerSessionManager::set_player_name},
    {"Rename_unset_hotseat_players", &CPlayerSessionManager::Rename_unset_hotseat_players},
    {"get_number_of_players", &CPlayerSessionManager::get_number_of_players},
    {"get_number_of_human_players", &CPlayerSessionManager::get_number_of_human_players},
    {"get_number_local_human_players", &CPlayerSessionManager::get_number_local_human_players},
    {"get_number_active_players", &CPlayerSessionManager::get_number_active_players},
    {"get_number_active_human_players", &CPlayerSessionManager::get_number_active_human_players},
    {"get_number_AI_players", &CPlayerSessionManager::get_number_AI_players},
    {"get_available_faction", &CPlayerSessionManager::get_available_faction},
    {"get_next_available_faction", &CPlayerSessionManager::get_next_available_faction},
    {"get_player_type", &CPlayerSessionManager::get_player_type},
    {"get_player_by_faction", &CPlayerSessionManager::get_player_by_faction},
    {"get_first_local_human", &CPlayerSessionManager::get_first_local_human},
    {"get_is_ready", &CPlayerSessionManager::get_is_ready},
    {"set_is_ready", &CPlayerSessionManager::set_is_ready},
    {"get_all_ready", &CPlayerSessionManager::get_all_ready},
    {"add_ai_player", &CPlayerSessionManager::add_ai_player},
    {"add_ai_playerAtSlot", &CPlayerSessionManager::add_ai_playerAtSlot},
    {"add_human_player", &CPlayerSessionManager::add_human_player},
    {"add_player_from_profile", &CPlayerSessionManager::add_player_from_profile},
    {"is_player_in_session", &CPlayerSessionManager::is_player_in_session},
    {"replace_player_with_human_from_profile", &CPlayerSessionManager::replace_player_with_human_from_profile},
    {"replace_player_with_ai", &CPlayerSessionManager::replace_player_with_ai},
    {"set_player_to_remove", &CPlayerSessionManager::set_player_to_remove},
    {"remove_player", &CPlayerSessionManager::remove_player},
    {"set_faction", &CPlayerSessionManager::set_faction},
    {"show_gamer_card_in_lobby", &CPlayerSessionManager::show_gamer_card_in_lobby},
    {"show_player_review", &CPlayerSessionManager::show_player_review},
    {"show_community_sessions", &CPlayerSessionManager::show_community_sessions},
    {"get_voice_enabled_in_lobby", &CPlayerSessionManager::get_voice_enabled_in_lobby},
    {"get_head_set_present_in_lobby", &CPlayerSessionManager::get_head_set_present_in_lobby},
    {"get_is_talking_in_lobby", &CPlayerSessionManager::get_is_talking_in_lobby},
    {"main_player_pressed", &CPlayerSessionManager::main_player_pressed},
    {"get_first_player_index", &CPlayerSessionManager::get_first_player_index},
    {"get_player_making_input", &CPlayerSessionManager::get_player_making_input},
    {"input_from_active_player", &CPlayerSessionManager::input_from_active_player},
    {"is_player_muted", &CPlayerSessionManager::is_player_muted},
    {"Toggle_Mute", &CPlayerSessionManager::Toggle_Mute},
    {"is_player_PTT", &CPlayerSessionManager::is_player_PTT},
    {"PushedintoTalking", &CPlayerSessionManager::PushedintoTalking},
    {"all_controllers_are_connected", &CPlayerSessionManager::all_controllers_are_connected},
    {"reset", &CPlayerSessionManager::reset},
    {nullptr, nullptr},
};
