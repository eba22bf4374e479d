/*
 * Keeps the session's players in seat order and owns their entries. Players come in through
 * AddPlayer or AddProfilePlayer, both ending in Insert, and leave through RemovePlayer or Clear;
 * with a network session the services are told of local players, computer player counts and
 * detached players. Two faction values matter: the lobby choice, used while seats are set up, and
 * the real faction, which AssignRealFactions fills in at game start. The main controller and the
 * player marked for removal refer to entries of the list, so they are reset when those entries go.
 */
#include "game/session/player_session_manager.h"

#include "game/session/session_profile.h"
#include "game/session/session_services.h"
#include "game/rules/faction_list.h"
#include "game/rules/in_game_player.h"
#include "game/script/localised_text.h"

#include "engine/foundation/data/text_table.h"
#include "engine/foundation/random/random.h"
#include "engine/input/control_wrapper.h"

#include <algorithm>

// The session is kept by reference, so a later change of game type affects the next display name
// asked for.
CPlayerSessionManager::CPlayerSessionManager(ISessionServices& services, const CGameSession& session,
                                             const CFactionList& factions)
    : m_services(services), m_session(session), m_factions(factions)
{
}

// Defined here, where session_profile.h is included, because destroying the map of profile views
// needs the complete CSessionProfile type.
CPlayerSessionManager::~CPlayerSessionManager() = default;

// The list keeps ownership; the pointer is good until the entry is removed or the list cleared.
// Negative indices are accepted and give null, which lets rows pass a 1-based index minus one
// unchecked.
CSessionPlayerEntry* CPlayerSessionManager::GetPlayer(int index) const
{
    return index >= 0 && index < GetPlayerCount() ? m_players[index].get() : nullptr;
}

CSessionPlayerEntry* CPlayerSessionManager::GetFirstLocalHuman() const
{
    for (const auto& entry : m_players)
        if (entry->IsLocalHuman())
            return entry.get();
    return nullptr;
}

// Looks at the lobby faction, not the real one. Several seats may share the no-faction id, in
// which case the first is returned.
CSessionPlayerEntry* CPlayerSessionManager::FindPlayerByFaction(int factionId) const
{
    for (const auto& entry : m_players)
        if (entry->GetLobbyFaction() == factionId)
            return entry.get();
    return nullptr;
}

std::string CPlayerSessionManager::FactionDisplayName(int factionId) const
{
    const CFaction* faction = m_factions.FindById(factionId);
    // The no-faction id passes this lookup too, so it must be in the faction list to get its
    // computer player name.
    if (!faction)
        return {};
    // A computer seat still without a faction is just a computer player; Classic names the
    // others after their factions, whose names the text tables hold in every language (the
    // playable ids 0 to 5 are "FE_FACTION_1" to "FE_FACTION_6"). The other game types' computer
    // players carry their commanders' own names.
    if (factionId == CSessionPlayerEntry::kNoFaction)
        return InTheRunningLanguage("FE_LOBBY_COMPUTER", faction->GetName());
    // The text keys count from 1: id 2 reads "FE_FACTION_3".
    if (m_session.gameType == GAMETYPE_CLASSIC)
        return InTheRunningLanguage("FE_FACTION_" + std::to_string(factionId + 1), faction->GetAltName());
    return faction->GetName();
}

// Takes ownership of the entry.
void CPlayerSessionManager::Insert(CSessionPlayerEntry* entry, int slot)
{
    // Slots are 8-bit, so 255 becomes -1 and appends.
    const int position = static_cast<std::int8_t>(slot);
    // Anything out of range goes to the end, not to the nearest seat: with three entries, slot 1
    // inserts second, while 7 and -5 both append.
    const auto where = position < 0 || position > GetPlayerCount() ? m_players.end() : m_players.begin() + position;
    m_players.insert(where, std::unique_ptr<CSessionPlayerEntry>(entry));
}

CSessionPlayerEntry* CPlayerSessionManager::AddPlayer(int playerType, const char* playerName, int slot)
{
    auto entry = std::make_unique<CSessionPlayerEntry>(m_services);
    // Only a null name gets the default; an empty string is passed on as it is.
    entry->InitNamed(playerType, playerName ? playerName : FactionDisplayName(CSessionPlayerEntry::kNoFaction),
                     CSessionPlayerEntry::kNoFaction);
    CSessionPlayerEntry* added = entry.release();
    Insert(added, slot);
    // Runs once the entry is in the list. RemovePlayer passes -1 under the same key, so the two
    // must stay paired.
    if (m_services.IsHost() && playerType == PLAYERTYPE_LOCAL_AI) {
        m_services.SetupLocalPlayers();
        m_services.AddToLobbyDataInt("CURRENT_AIPLAYERS", 1);
    }
    return added;
}

CSessionPlayerEntry* CPlayerSessionManager::AddProfilePlayer(ISessionProfile* profile, int slot)
{
    auto entry = std::make_unique<CSessionPlayerEntry>(m_services);
    entry->InitFromProfile(profile);
    CSessionPlayerEntry* added = entry.release();
    Insert(added, slot);
    // With a session, a local human is left to SetupLocalPlayers and no controller is assigned
    // here.
    if (added->IsLocalHuman() && m_services.IsSessionAvailable()) {
        m_services.SetupLocalPlayers();
        return added;
    }
    if (added->IsLocalHuman()) {
        added->controller = XK::xk_ControlWrapper_GetActiveController();
        // The first local human added offline sets the main controller; later ones leave it alone
        // until it is reset to -1.
        if (m_mainController == -1)
            m_mainController = added->controller;
    }
    return added;
}

int CPlayerSessionManager::IndexOf(const CSessionPlayerEntry* entry) const
{
    for (int i = 0; i < GetPlayerCount(); ++i)
        if (m_players[i].get() == entry)
            return i;
    return -1;
}

// Compares by address, so an entry that has already gone is ignored without being dereferenced.
void CPlayerSessionManager::RemovePlayer(CSessionPlayerEntry* entry)
{
    const int index = IndexOf(entry);
    if (index < 0)
        return;
    const bool network = m_services.IsSessionAvailable();
    if (network && entry->type == PLAYERTYPE_LOCAL_AI)
        m_services.AddToLobbyDataInt("CURRENT_AIPLAYERS", -1);
    // Moved out before the erase to keep the entry alive for DetachNetPlayer; it is deleted when
    // the function returns. The menus refresh against the shortened list.
    std::unique_ptr<CSessionPlayerEntry> removed = std::move(m_players[index]);
    m_players.erase(m_players.begin() + index);
    if (m_playerToRemove == entry)
        m_playerToRemove = nullptr;
    m_services.RefreshMenus();
    if (network)
        m_services.DetachNetPlayer(*removed);
}

// The profile views are kept, so a profile added again later still maps to the same view.
void CPlayerSessionManager::Clear()
{
    m_players.clear();
    m_playerToRemove = nullptr;
    m_mainController = -1;
}

// Seats move, so indices taken earlier no longer name the same players. Entries with equal network
// indices end up in no guaranteed order.
void CPlayerSessionManager::SortPlayers()
{
    std::sort(m_players.begin(), m_players.end(), [](const auto& a, const auto& b) {
        return a->GetNetPlayerIndex() < b->GetNetPlayerIndex();
    });
}

// Any number of seats may be without a faction, so that id never counts as held.
bool CPlayerSessionManager::IsHeld(int factionId) const
{
    return factionId != CSessionPlayerEntry::kNoFaction && FindPlayerByFaction(factionId) != nullptr;
}

// Identity is the view's address, which works because GetProfileView returns one view per profile.
// Check for null first: null would match an entry without a profile.
bool CPlayerSessionManager::CarriesProfile(const ISessionProfile* profile) const
{
    return std::any_of(m_players.begin(), m_players.end(),
                       [profile](const auto& entry) { return entry->GetProfile() == profile; });
}

int CPlayerSessionManager::NextAvailableFaction(int factionId, int direction) const
{
    const CFaction* faction = m_factions.FindById(factionId);
    // The bound stops the walk when every faction is held; the id passed in is then returned
    // unchanged.
    for (int step = 0; step < m_factions.GetNumFactions(); ++step) {
        faction = direction < 0 ? m_factions.GetPrevious(faction, true) : m_factions.GetNext(faction, true);
        if (!faction)
            break;
        if (!IsHeld(faction->GetId()))
            return faction->GetId();
    }
    return factionId;
}

void CPlayerSessionManager::CycleFaction(CSessionPlayerEntry* entry, int direction)
{
    entry->SetFaction(NextAvailableFaction(entry->GetLobbyFaction(), direction));
    // Computer players are named after their faction, so the name must follow the change; humans
    // keep theirs.
    if (entry->IsAI())
        entry->SetName(FactionDisplayName(entry->GetLobbyFaction()));
}

bool CPlayerSessionManager::AssignRealFactions(std::string* error)
{
    if (m_services.IsClient())
        return true;
    // The free playable ids, shuffled with the engine's random state so that
    // host and replays draw alike.
    std::vector<int> free;
    for (int position = 0; position < m_factions.GetNumFactions(); ++position) {
        const int id = m_factions.GetAt(position)->GetId();
        // Compares real factions, so a lobby choice alone does not reserve an id here.
        const bool taken = std::any_of(m_players.begin(), m_players.end(),
                                       [id](const auto& entry) { return entry->GetFaction() == id; });
        if (m_factions.IsPlayableAt(position) && id != CSessionPlayerEntry::kNoFaction && !taken)
            free.push_back(id);
    }
    const auto needing = std::count_if(m_players.begin(), m_players.end(), [](const auto& entry) {
        return entry->GetFaction() == CSessionPlayerEntry::kNoFaction;
    });
    // Checked before any entry is touched, so a refusal leaves all of them as they were. It also
    // keeps the iterator below within the free list.
    if (needing > static_cast<std::ptrdiff_t>(free.size())) {
        if (error)
            *error = std::to_string(needing) + " players need a faction but only " + std::to_string(free.size()) +
                     " playable factions are free";
        return false;
    }
    // Shuffles the whole free list even if one player needs a faction, so five free ids cost four
    // random draws. Drawing fewer would shift the random sequence that follows.
    for (int i = static_cast<int>(free.size()) - 1; i > 0; --i)
        std::swap(free[i], free[xk_Random_Int(0, i)]);
    auto next = free.begin();
    for (const auto& entry : m_players) {
        if (entry->GetFaction() == CSessionPlayerEntry::kNoFaction)
            entry->SetRealFaction(*next++);
        // Done for computer players that already had a faction too, and each entry is sent, not
        // just the ones assigned here.
        if (entry->IsAI())
            entry->SetName(FactionDisplayName(entry->GetFaction()));
        m_services.SendRealFaction(*entry);
    }
    return true;
}

int CPlayerSessionManager::CountHumanPlayers() const
{
    return static_cast<int>(
        std::count_if(m_players.begin(), m_players.end(), [](const auto& entry) { return !entry->IsAI(); }));
}

// Passive play rules out only computer players. Before an in-game player exists the answer is
// false, so the active counts are 0.
bool CPlayerSessionManager::IsStillInGame(const CSessionPlayerEntry& entry) const
{
    const CInGamePlayer* player = entry.GetInGamePlayer();
    return player && player->IsAlive() && !player->IsTooSlow() && !(entry.IsAI() && player->IsPassive());
}

int CPlayerSessionManager::CountActivePlayers() const
{
    return static_cast<int>(std::count_if(m_players.begin(), m_players.end(),
                                          [this](const auto& entry) { return IsStillInGame(*entry); }));
}

int CPlayerSessionManager::CountActiveHumanPlayers() const
{
    return static_cast<int>(std::count_if(m_players.begin(), m_players.end(), [this](const auto& entry) {
        // Humanity is asked of the in-game player, not the entry. The test on the left guarantees
        // that pointer is not null.
        return IsStillInGame(*entry) && entry->GetInGamePlayer()->IsHuman();
    }));
}

// Reads the entry, so it must run before RemovePlayer deletes it.
void CPlayerSessionManager::ReleaseMainController(const CSessionPlayerEntry& entry)
{
    if (entry.IsLocalHuman() && entry.controller == m_mainController)
        m_mainController = -1;
}
