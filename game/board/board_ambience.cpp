/*
 * Keeps four sound handles filled and sets their common volume once per frame. Update clears
 * finished channels, restarts missing loops, advances the timers of idle channels and then applies
 * the volume rule to whatever is playing. That rule feeds on its own last result, so m_volume
 * carries a fade from frame to frame.
 */
#include "game/board/board_ambience.h"

#include "engine/sound/sound.h"
#include "engine/sound/sound_types.h"
#include "game/sound/game_sound.h"
#include "game/rules/turn_state.h"

float xk_Board_AmbientVolume(float v, const CAmbienceView& view)
{
  const float p = view.zoomProgress;
  const bool moving = p > 0.0f && p < 1.0f;
  if (!view.currentPlayerHuman || view.cameraState == kCameraStateFraming)
    return 1.0f;
  if (view.cameraZoomingIn || view.cameraZoomingOut)
    return v;
  switch (view.turnState) {
  case TURNSTATE_MOVE_AFTER_ATTACK:
  case TURNSTATE_ATTACK_SELECT_ATTACKERS:
  case TURNSTATE_ATTACK_WAITING_FOR_DEFENDER:
    // Fades out as the zoom advances: p = 0.25 gives 0.75. Once v is 0.01 or less it is held, so
    // the sound stays down.
    return v > 0.01f && p < 1.0f ? 1.0f - p : v;
  case TURNSTATE_ATTACK:
    if (view.cameraState == kCameraStateHome)
      return (moving || v < 0.01f) && v < 1.0f ? 0.001f : v;
    if (view.cameraState == kCameraStateResting || view.cameraState == kCameraStateZooming) {
      // At rest an audible volume snaps to full; otherwise a quiet one rises with p, so 0.001 at p
      // = 0.3 becomes 0.3.
      if (!moving && v >= 0.01f)
        return 1.0f;
      return p < 1.0f && v < 1.0f ? p : v;
    }
    return v;
  default:
    return 1.0f;
  }
}

CBoardAmbience& xk_Board_Ambience()
{
  static CBoardAmbience ambience;
  return ambience;
}

void CBoardAmbience::Reset()
{
  StopAll();
  m_volume = 1.0f;
  m_timers[0] = m_timers[1] = 0.0f;
  m_intervalsDrawn = false;
}

void CBoardAmbience::StopAll()
{
  for (XK::SoundInstance** handle : {&m_loops[0], &m_loops[1], &m_channels[0], &m_channels[1]})
    Stop(handle);
}

float CBoardAmbience::DrawInterval(int channel)
{
  std::uniform_real_distribution<float> interval(kIntervals[channel][0], kIntervals[channel][1]);
  return interval(m_random);
}

void CBoardAmbience::Update(bool paused, float previousFrameSeconds, const CAmbienceView& view)
{
  if (paused) {
    // Timers, intervals and volume survive the pause, so an idle channel's wait continues where it
    // stood.
    StopAll();
    return;
  }
  // Must precede the timer loop, which skips occupied channels: the next wait is counted from the
  // effect's end, not its start.
  for (XK::SoundInstance*& channel : m_channels)
    if (channel && HasFinished(channel))
      channel = nullptr;
  for (int i = 0; i < 2; ++i)
    if (!m_loops[i])
      Play(kLoopEffects[i], true, &m_loops[i]);
  if (!m_intervalsDrawn) {
    m_intervals[0] = DrawInterval(0);
    m_intervals[1] = DrawInterval(1);
    m_intervalsDrawn = true;
  }
  for (int i = 0; i < 2; ++i) {
    if (m_channels[i])
      continue;
    m_timers[i] += previousFrameSeconds;
    if (m_timers[i] <= m_intervals[i])
      continue;
    m_timers[i] = 0.0f;
    m_intervals[i] = DrawInterval(i);
    const int pick = std::uniform_int_distribution<int>(0, 3)(m_random);
    if (pick < 3)
      Play(kChannelEffects[i][pick], false, &m_channels[i]);
  }
  // Runs after the starts above, so a new instance gets this frame's volume at once.
  m_volume = xk_Board_AmbientVolume(m_volume, view);
  for (XK::SoundInstance* instance : {m_loops[0], m_loops[1], m_channels[0], m_channels[1]})
    if (instance)
      SetVolume(instance, m_volume);
}

XK::SoundInstance* CBoardAmbience::Play(int effect, bool loop, XK::SoundInstance** handle)
{
  XK::CSound* sound = XK::CSound::Instance();
  XK::SoundData* data = sound ? sound->Effect(effect) : nullptr;
  if (!data)
    return nullptr;
  return loop ? sound->PlayLooping(data, handle) : sound->PlayIntoHandle(data, handle);
}

void CBoardAmbience::Stop(XK::SoundInstance** handle)
{
  if (XK::CSound* sound = XK::CSound::Instance())
    sound->StopAndRelease(handle);
  *handle = nullptr;
}

bool CBoardAmbience::HasFinished(const XK::SoundInstance* instance) const
{
  // An end of 0 or less never counts as finished.
  return instance->end > 0.0f && instance->position >= instance->end;
}

void CBoardAmbience::SetVolume(XK::SoundInstance* instance, float volume)
{
  XK::xk_SoundInstance_SetVolume(instance, volume, false);
}
