/*
 * Passes what a running game asks for on to the application, its front end and its sound manager.
 * The methods keep no results between calls: each reaches its target anew through m_app, so a
 * change of front end or sound manager takes effect at the next call. Sound requests do nothing
 * while there is no sound manager, and the two message methods accept a missing front end; the
 * other calls that reach the front end need one to exist.
 */
#include "game/app/halden_game_services.h"

#include "game/app/app_platform.h"
#include "game/state/front_end.h"
#include "game/app/halden.h"
#include "game/session/player_session_manager.h"
#include "game/profiles/player_profile.h"
#include "game/session/session_services.h"
#include "game/sound/game_sound.h"

float CHaldenGameServices::GetSpeedMultiplier() const
{
  return m_app.GetSpeedMultiplier();
}

float CHaldenGameServices::GetPacingScale() const
{
  return m_app.GetPacingScale();
}

bool CHaldenGameServices::IsSkippingAITurn() const
{
  return m_app.IsSkippingAITurn();
}

void CHaldenGameServices::ClearAISkipToggledThisTurn()
{
  m_app.SetAISkipToggledThisTurn(false);
}

void CHaldenGameServices::SetExitReason(int reason)
{
  m_app.SetExitReason(reason);
}

int CHaldenGameServices::GetLeaveReason() const
{
  return m_app.GetLeaveReason();
}

// Opens the bracket around a shared random draw, and SaveRandomSeed closes it. A draw made outside
// the pair leaves the stored network seed as it was.
void CHaldenGameServices::RestoreRandomSeed()
{
  m_app.RestoreRandomSeed();
}

void CHaldenGameServices::SaveRandomSeed()
{
  m_app.SaveRandomSeed();
}

int CHaldenGameServices::GetScreenMode() const
{
  return m_app.GetAppState();
}

int32_t CHaldenGameServices::GetMilliseconds() const
{
  // The platform's count is narrowed to a signed 32-bit value, so a count above 2147483647 does
  // not come back unchanged.
  return static_cast<int32_t>(m_app.GetPlatform()->Milliseconds());
}

void CHaldenGameServices::SetAirfieldPlacedFlag(bool placed)
{
  m_app.SetAirfieldPlacement(placed);
}

void CHaldenGameServices::RecordLocalPlayerEnd(const CInGamePlayer&, bool winner, int endType)
{
  // The player argument is dropped: the application learns only whether the player won and how the
  // game ended.
  m_app.RecordLocalPlayerEnd(winner, endType);
}

ISeatProfile* CHaldenGameServices::GetViewingProfile() const
{
  XK::CPlayerProfile* profile = m_app.GetProfileManager().GetActiveProfile();
  // Without an active profile the game gets null, so callers must test the result.
  return profile ? m_app.GetSessionPlayers().GetProfileView(profile) : nullptr;
}

void CHaldenGameServices::QueueLeaderboardScore(int board, int score)
{
  m_app.GetFrontEnd()->QueueLeaderboardScore(board, score);
}

bool CHaldenGameServices::DoesViewingProfileSkipAttackAnimation() const
{
  const XK::CPlayerProfile* profile = m_app.GetProfileManager().GetActiveProfile();
  return profile && profile->data.HasOption(XK::kOptionSkipAttackAnim);
}

void CHaldenGameServices::CallLua(const char* function, bool hasArgument, int argument)
{
  // The argument counts only when hasArgument is set; otherwise its value is ignored and the
  // function is called without one.
  if (hasArgument)
    m_app.GetFrontEnd()->CallMenuFunctionWith(function, argument);
  else
    m_app.GetFrontEnd()->CallMenuFunction(function);
}

void CHaldenGameServices::SetHudBody(const char* name)
{
  m_app.GetFrontEnd()->SetHudBody(name);
}

void CHaldenGameServices::RequestAttackDialog(int maxAttackers, int maxDefenders, bool repeat)
{
  m_app.GetFrontEnd()->SetAttackDialog(maxAttackers, maxDefenders, repeat);
}

void CHaldenGameServices::SetMoveMax(int troops)
{
  m_app.GetFrontEnd()->SetMoveMax(troops);
}

void CHaldenGameServices::OpenMenu(const char* menu)
{
  m_app.GetFrontEnd()->OpenMenu(menu);
}

bool CHaldenGameServices::IsMessageShown() const
{
  IFrontEnd* frontEnd = m_app.GetFrontEnd();
  return frontEnd && frontEnd->IsMessageActive();
}

void CHaldenGameServices::CloseMessages()
{
  if (IFrontEnd* frontEnd = m_app.GetFrontEnd())
    frontEnd->DestroyAllDialogs();
}

void CHaldenGameServices::PlayEffect(int effect)
{
  if (XK::CSound* sound = m_app.GetSound())
    sound->PlayEffect(effect);
}

void CHaldenGameServices::PlayEffectOneShot(int effect)
{
  if (XK::CSound* sound = m_app.GetSound())
    sound->PlayEffectOneShot(effect);
}

void CHaldenGameServices::PlayEffectIntoHandle(int effect, GameSoundHandle* handle)
{
  // With no sound manager the handle is left exactly as the caller passed it.
  if (XK::CSound* sound = m_app.GetSound())
    sound->PlayEffectIntoHandle(effect, handle);
}

void CHaldenGameServices::StopAndRelease(GameSoundHandle* handle)
{
  if (XK::CSound* sound = m_app.GetSound())
    sound->StopAndRelease(handle);
}
