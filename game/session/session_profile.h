// The session list's view of a local player profile (ISessionProfile over
// CPlayerProfile): its name record, guest flag, options and achievements; for
// the game's rules its war record, awards and the vibration of its controller.
// Main thread only.
#pragma once

#include "game/session/session_services.h"

namespace XK {
class CPlayerProfile;
}

class CSessionProfile : public ISessionProfile {
public:
    explicit CSessionProfile(XK::CPlayerProfile& profile) : m_profile(profile) {}

    std::string GetProfileName() const override;
    // Replaces the name text; the in-use marker and controller stay.
    void SetProfileName(const std::string& name) override;
    int GetProfileController() const override;
    void SetGuest(bool guest) override;
    bool HasOptions(int mask) const override;
    bool HasAchievement(int bit) const override;
    XK::CProfileData* GetProfileData() override;
    void AwardAchievement(std::int32_t bits) override;
    bool IsGuest() const override;
    bool HasControllerDevice() const override;
    void Rumble(ERumbleChannel channel, float seconds, float strength) override;

private:
    XK::CPlayerProfile& m_profile;
};
