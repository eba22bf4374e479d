/*
 * Keeps a seat's type, name, factions and ready flag together, and swaps its in-game player for a
 * computer one during play. The constructor leaves a reset seat; InitFromProfile or InitNamed then
 * gives it an identity through SetName and SetFaction. Changes of the ready flag go out through
 * the services. TransferToAI builds the replacement, copies the old player's state into it and
 * puts it into the game before the old one is deleted.
 */
#include "game/session/session_player.h"

#include "game/session/session_services.h"
#include "game/players/local_ai_player.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include <memory>

CSessionPlayerEntry::CSessionPlayerEntry(ISessionServices& services) : m_services(services)
{
    type = PLAYERTYPE_LOCAL_HUMAN;
    name = "NO NAME";
    controller = -1;
    faction = kNoFaction;
}

CSessionPlayerEntry::~CSessionPlayerEntry()
{
    if (inGamePlayer)
        inGamePlayer->DetachSession();
}

void CSessionPlayerEntry::InitFromProfile(ISessionProfile* profile)
{
    type = PLAYERTYPE_LOCAL_HUMAN;
    SetName(profile->GetProfileName());
    controller = profile->GetProfileController();
    m_profile = profile;
    this->profile = profile;
    SetFaction(kNoFaction);
    m_sequence = 0;
    m_ready = transferred = gone = false;
}

void CSessionPlayerEntry::InitNamed(int playerType, const std::string& playerName, int factionId)
{
    type = playerType;
    SetName(playerName);
    SetFaction(factionId);
    m_sequence = 0;
    transferred = gone = false;
    m_ready = IsAI();
}

void CSessionPlayerEntry::SetName(const std::string& playerName)
{
    name = playerName.substr(0, kMaxName);
    // A reset seat answers -1 here; naming it, even with an empty text, makes the value 0.
    nameValue = 0;
}

void CSessionPlayerEntry::SetFaction(int factionId) { m_lobbyFaction = faction = factionId; }

void CSessionPlayerEntry::SetReady(bool flag)
{
    // An unchanged flag sends no status and refreshes no menu.
    if (flag == m_ready)
        return;
    m_ready = flag;
    if (IsLocal())
        m_services.SendStatus(*this);
    m_services.RefreshMenus();
}

bool CSessionPlayerEntry::IsReady() const { return !m_services.IsSessionAvailable() || m_ready; }

bool CSessionPlayerEntry::HasHeadset() const
{
    return IsLocal() && netPlayerIndex >= 0 && m_services.HasHeadset(netPlayerIndex);
}


void CSessionPlayerEntry::TransferToAI()
{
    // The new player links itself to this entry as it is made.
    CInGamePlayer* const old = inGamePlayer;
    const bool wasAI = IsAI();
    std::unique_ptr<CInGamePlayer> made;
    if (m_services.IsClient()) {
        if (type == PLAYERTYPE_REMOTE_AI)
            return;
        // Without an in-game player, as in the lobby, just the type changes and the method ends at
        // the check of made.
        if (old)
            made = std::make_unique<CInGamePlayer>(this, old->GetGame());
        type = PLAYERTYPE_REMOTE_AI;
    } else if (m_services.IsHost()) {
        if (type == PLAYERTYPE_LOCAL_AI)
            return;
        if (old)
            made = std::make_unique<CLocalAIPlayer>(this, old->GetGame());
        type = PLAYERTYPE_LOCAL_AI;
    }
    if (!made)
        return;
    made->CopyFrom(*old);
    if (!wasAI)
        made->SetPassive(true);
    CGame* game = old->GetGame();
    inGamePlayer = made.release();
    // The game looks up the old player by its pointer, so the swap must come before the delete.
    game->ReplacePlayer(old, inGamePlayer);
    old->DetachSession();
    delete old;
    if (game->GetCurrentPlayer() == inGamePlayer && game->HasStarted()) {
        if (inGamePlayer->GetTurnState() == TURNSTATE_NONE)
            game->AdvanceTurnState(inGamePlayer);
        m_services.ReturnBoardCameraHome();
    }
}
