/*
 * Answers the sound manager's questions by reading the application, the active profile and the
 * engine afresh at each call, with nothing remembered between calls.
 */
#include "game/app/halden_sound.h"

#include "game/app/halden.h"
#include "game/profiles/player_profile.h"
#include "game/rules/game.h"

#include "engine/foundation/system/window.h"
#include "engine/foundation/time/clock.h"
#include "engine/input/control_wrapper.h"
#include "engine/net/voice/voice_chat.h"

int CHaldenSoundApplication::GetScreenMode() const
{
  switch (m_app.GetAppState()) {
  case kAppInGame:
    return XK::kScreenInGame;
  case kAppPaused:
    return XK::kScreenPaused;
  case kAppStartScreen:
  case kAppFrontEnd:
    return XK::kScreenFrontEnd;
  default:
    return 0;
  }
}

bool CHaldenSoundApplication::IsWindowActive() const
{
  return XK::xk_Window_IsActive();
}

// Both outputs are written only when a profile is active; on false they keep what the caller put
// there, so the result must be tested first.
bool CHaldenSoundApplication::GetProfileVolumes(int* effects, int* music) const
{
  const XK::CPlayerProfile* profile = m_app.GetProfileManager().GetActiveProfile();
  if (!profile)
    return false;
  *effects = profile->data.GetSoundVolume(false);
  *music = profile->data.GetMusicVolume(false);
  return true;
}

int CHaldenSoundApplication::GetMainController() const
{
  return XK::xk_ControlWrapper_GetMainController();
}

// The game is replaced only outside the in-game states, and this is asked on the main thread.
int CHaldenSoundApplication::GetTensionLevel() const
{
  // The state is tested as well as the pointer: a game that still exists at game over gives 0.
  const int state = m_app.GetAppState();
  const CGame* game = m_app.GetCurrentGame();
  return game && (state == kAppInGame || state == kAppPaused) ? game->GetTensionLevel() : 0;
}

bool CHaldenSoundApplication::IsAnyoneTalking() const
{
  return XK::xk_VoiceChat_IsVoiceActive();
}

float CHaldenSoundApplication::GetFrameSeconds() const
{
  // Milliseconds become seconds: a 16 ms frame gives 0.016.
  return float(XK::xk_Time_FrameMs()) / 1000.0f;
}
