#include "game/hud/hud_app.h"

#include "engine/input/control_wrapper.h"
#include "game/state/app_state.h"
#include "game/sound/game_sound.h"
#include "game/state/application.h"

void CHaldenHudApplication::EnterGameOver() { m_app.SetAppState(kAppGameOver); }

void CHaldenHudApplication::RequestLeaveGame() { m_app.RequestLeaveGame(); }

// The application keeps no separate next-mission request: the game is left like any other and
// the front end's continue-campaign flag, set beside this call, takes the player on.
void CHaldenHudApplication::RequestNextMission() { m_app.RequestLeaveGame(); }

void CHaldenHudApplication::SetContinueCampaign(bool doContinue)
{
  if (m_setContinueCampaign) m_setContinueCampaign(doContinue);
}

void CHaldenHudApplication::FadeMusicVolume(float volume, float seconds)
{
  if (XK::CSound* sound = m_app.GetSound()) sound->FadeMusicVolume(volume, seconds);
}

int CHaldenHudApplication::GetActiveController() const { return XK::xk_ControlWrapper_GetActiveController(); }

CNetVoiceState* CHaldenHudApplication::GetVoiceState(int netPlayerIndex) { return m_app.FindVoiceState(netPlayerIndex); }

bool CHaldenHudApplication::IsVoiceEnabled(int netPlayerIndex) const
{
  return m_app.IsVoiceEnabled(netPlayerIndex);
}

bool CHaldenHudApplication::IsTalking(int netPlayerIndex) const
{
  return m_app.IsTalking(netPlayerIndex);
}
