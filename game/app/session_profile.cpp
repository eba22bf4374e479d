/*
 * Reads and changes a session's player through m_profile, which holds the name, controller, guest
 * mark, options and achievements.
 */
#include "game/app/session_profile.h"

#include "game/app/profiles/player_profile.h"

std::string CSessionProfile::GetProfileName() const { return m_profile.name.Text(); }

void CSessionProfile::SetProfileName(const std::string& name) { m_profile.name.SetText(name); }

int CSessionProfile::GetProfileController() const { return m_profile.name.controller; }

void CSessionProfile::SetGuest(bool guest) { m_profile.status.guest = guest ? 1 : 0; }

// Only the low eight bits of mask are asked about: 0x101 becomes 0x01.
bool CSessionProfile::HasOptions(int mask) const { return m_profile.data.HasOption(static_cast<std::uint8_t>(mask)); }

bool CSessionProfile::HasAchievement(int bit) const
{
    return XK::HasAchievement(&m_profile.achievements, m_profile.name.controller, bit, false);
}
