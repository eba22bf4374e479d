/*
 * Adapts one player profile to the interface used by the session list and the rules. Each call
 * goes straight to the wrapped profile's records, so nothing is cached and a change shows at once.
 * The object holds a reference, so the profile must outlive it. Achievements, device checks and
 * rumble go by the controller number kept in the profile's name record.
 */
#include "game/session/session_profile.h"

#include "game/profiles/player_profile.h"

#include "engine/foundation/time/clock.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/rumble.h"

std::string CSessionProfile::GetProfileName() const { return m_profile.name.Text(); }

void CSessionProfile::SetProfileName(const std::string& name) { m_profile.name.SetText(name); }

int CSessionProfile::GetProfileController() const { return m_profile.name.controller; }

void CSessionProfile::SetGuest(bool guest) { m_profile.status.guest = guest ? 1 : 0; }

bool CSessionProfile::HasOptions(int mask) const { return m_profile.data.HasOption(static_cast<std::uint8_t>(mask)); }

bool CSessionProfile::HasAchievement(int bit) const
{
    return XK::HasAchievement(&m_profile.achievements, m_profile.name.controller, bit, false);
}

XK::CProfileData* CSessionProfile::GetProfileData() { return &m_profile.data; }

void CSessionProfile::AwardAchievement(std::int32_t bits)
{
    XK::AwardAchievement(&m_profile.achievements, m_profile.name.controller, bits);
}

bool CSessionProfile::IsGuest() const { return m_profile.status.guest != 0; }

bool CSessionProfile::HasControllerDevice() const
{
    // Device 0 counts as present; a negative answer means the controller number has no device.
    return XK::xk_ControlWrapper_GetControllerDevice(m_profile.name.controller) >= 0;
}

// The patterns fade out over their time, as the profile's own test vibration does.
void CSessionProfile::Rumble(ERumbleChannel channel, float seconds, float strength)
{
    const int device = XK::xk_ControlWrapper_GetControllerDevice(m_profile.name.controller);
    const auto now = static_cast<std::int32_t>(XK::xk_Time_GameMs());
    // Each channel other than RUMBLE_B drives A, with the same start time, strength and duration.
    if (channel == RUMBLE_B)
        XK::xk_Input_SetRumbleB(device, true, now, strength, seconds);
    else
        XK::xk_Input_SetRumbleA(device, true, now, strength, seconds);
}
