// One entry of the session player list: a local or remote human or computer
// player of the session being set up or played. The game's rules see it as the
// CSessionPlayer seat it extends (type, real faction, name, network player id,
// controller, in-game player); the entry adds what the lobby keeps: the profile
// it came from, the lobby faction, the message sequence and the lobby flags.
// Main thread only.
#pragma once

#include "game/rules/game_session.h"

#include <cstdint>
#include <string>

class ISessionProfile;
class ISessionServices;

class CSessionPlayerEntry : public CSessionPlayer {
public:
    static constexpr int kNoFaction = kSeatNoFaction;
    static constexpr std::size_t kMaxName = 32;

    // A reset entry: local human "NO NAME" without controller, profile or
    // players, factions 99. The services answer whether a network game runs.
    explicit CSessionPlayerEntry(ISessionServices& services);
    ~CSessionPlayerEntry();

    CSessionPlayerEntry(const CSessionPlayerEntry&) = delete;
    CSessionPlayerEntry& operator=(const CSessionPlayerEntry&) = delete;

    // Type 0 with the profile's name and controller; factions 99, lobby flags clear.
    void InitFromProfile(ISessionProfile* profile);
    // Type, name and both factions; computers are ready at once.
    void InitNamed(int playerType, const std::string& playerName, int factionId);

    // Longer names are cut to kMaxName characters.
    void SetName(const std::string& playerName);
    // The name as a text of its own (never a shared object).
    std::string GetNameText() const { return name; }
    // Sets both the lobby and the real faction.
    void SetFaction(int factionId);
    // The real faction, 99 until assigned.
    int GetFaction() const { return faction; }
    int GetLobbyFaction() const { return m_lobbyFaction; }
    void SetRealFaction(int factionId) { faction = factionId; }
    void SetInGamePlayer(CInGamePlayer* player) { inGamePlayer = player; }
    CInGamePlayer* GetInGamePlayer() const { return inGamePlayer; }
    int GetNetPlayerIndex() const { return netPlayerIndex; }
    ISessionProfile* GetProfile() const { return m_profile; }

    // Stores a changed flag; a local entry sends its status, and the menus refresh.
    void SetReady(bool flag);
    // During a network game the ready flag, otherwise true.
    bool IsReady() const;
    bool HasHeadset() const;
    std::uint16_t NextSequence() { return ++m_sequence; }
    // Hands the seat to the computer when its machine left or the host changed.
    void TransferToAI();

    bool transferred = false;
    bool gone = false;

private:
    ISessionServices& m_services;
    ISessionProfile* m_profile = nullptr;
    int m_lobbyFaction = kNoFaction;
    std::uint16_t m_sequence = 0;
    bool m_ready = false;
};
