// What the session player list and the game session settings need of parts of
// the application that stand above or beside them: the network game (hosting,
// lobby values, messages, voice chat, the session settings text, the menus'
// refresh) and the player profiles. Each is a narrow interface the owning part implements; the
// defaults of ISessionServices are the offline answers, so a list without a
// network game runs on the base class as it stands. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "game/rules/seat_profile.h"

class CSessionPlayerEntry;

// The voice bytes of an engine network player: modes 0 off, 1 open microphone,
// 2 push-to-talk. The voice chat reads voiceMode.
struct CNetVoiceState {
    std::uint8_t voiceMode = 0;
    std::uint8_t humanVoiceMode = 0;
    std::uint32_t voiceMuted = 0;
};

class ISessionServices {
public:
    virtual ~ISessionServices() = default;

    // A network game is in progress (its session is usable).
    virtual bool IsSessionAvailable() const { return false; }
    virtual bool IsHost() const { return false; }
    virtual bool IsClient() const { return false; }
    // Makes the engine network players of the local entries that lack one.
    virtual void SetupLocalPlayers() {}
    // Detaches and releases the entry's engine network player.
    virtual void DetachNetPlayer(CSessionPlayerEntry&) {}
    // Adds delta to an integer value of the online lobby.
    virtual void AddToLobbyDataInt(const char*, int) {}
    virtual void SendStatus(const CSessionPlayerEntry&) {}
    virtual void SendRealFaction(const CSessionPlayerEntry&) {}
    // The host tells every member the entry's faction (with its next sequence number).
    virtual void SendPlayerInfoTo(CSessionPlayerEntry&) {}
    // A client asks the host to swap the entry to that faction.
    virtual void SendPlayerInfo(const CSessionPlayerEntry&, int) {}
    // A client asks the host to set the entry's faction to that value.
    virtual void SendPlayerValue(const CSessionPlayerEntry&, int) {}
    // Rewrites the network session's settings text; called only while this
    // machine hosts.
    virtual void WriteSessionSettings(const std::string&) {}
    // Voice chat, by engine network player id. The state is null when the
    // player has none (always offline).
    virtual CNetVoiceState* FindVoiceState(int) { return nullptr; }
    virtual bool HasHeadset(int) const { return false; }
    virtual bool IsVoiceEnabled(int) const { return false; }
    virtual bool IsTalking(int) const { return false; }
    // Asks the menus to refresh what they show of the list.
    virtual void RefreshMenus() {}
    // Sets the board view's camera state to 0, which sends its camera home
    // (a seat handed to the computer during its own turn).
    virtual void ReturnBoardCameraHome() {}
};

// A local player profile as the session list uses it. The profile's script
// object is what scripts pass to add_player_from_profile, so implementers are
// also bound classes. The game's rules reach the same profile as the seat's ISeatProfile.
class ISessionProfile : public ISeatProfile {
public:
    // Profile option bits (the "option" script table).
    static constexpr int kOptionWantVoiceChat = 32;
    static constexpr int kOptionWantPushToTalk = 64;

    virtual ~ISessionProfile() = default;

    virtual std::string GetProfileName() const = 0;
    virtual void SetProfileName(const std::string& name) = 0;
    // The controller number kept with the profile's name, -1 none.
    virtual int GetProfileController() const = 0;
    virtual void SetGuest(bool guest) = 0;
    virtual bool HasOptions(int mask) const = 0;
    bool HasAchievement(int bit) const override = 0;
};
