// The missile base: turns towards its target, launches in its owner's colour and tells the
// computer players how long a launch still runs.
#include "game/board/map_feature.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "game/sound/game_sound.h"
#include "game/board/gfx_board_local.h"

namespace {

constexpr float kMissileDegreesPerRadian = 57.29577951308232f;
constexpr float kMissileSnapAngle = 1.0f;
// Aiming is restarted at this point of the launch timer: the launch waits 0.75 s after the turn.
constexpr float kMissileAimingTimer = 2.25f;
constexpr uint32_t kMissileMissileEffectFlags = 0x40000;
constexpr int kMissileEffectMissileMove = 55;
constexpr int kMissileEffectMissileLaunch = 56;

// Identifier 5 has no colour of its own and shares the blue launch of identifier 4.
constexpr const char* kMissileLaunchEffects[6] = {
    "\\effects\\missile_activated_green", "\\effects\\missile_activated_yellow", "\\effects\\missile_activated_red",
    "\\effects\\missile_activated_black", "\\effects\\missile_activated_blue",  "\\effects\\missile_activated_blue",
};

// acos in degrees of a cosine that rounding may have pushed past +-1.
float MissileAcosDegrees(float cosine) { return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * kMissileDegreesPerRadian; }

XK::xkV3 MissileHeadingVector(float heading)
{
  XK::xkM34 turn;
  XK::xk_M34_SetRotationY(&turn, heading);
  XK::xkV3 f;
  XK::xk_M34_RotateVector(&f, {0.0f, 0.0f, -1.0f}, turn);
  return f;
}

float MissileWrapDegrees(float degrees)
{
  degrees = std::fmod(degrees, 360.0f);
  return degrees < 0.0f ? degrees + 360.0f : degrees;
}

} // namespace

float CMissile::TurnStep(const XK::xkV3& missile, const XK::xkV3& target, float heading, float seconds, bool* aimed)
{
  const XK::xkV3 f = MissileHeadingVector(heading);
  XK::xkV3 d = {missile.x - target.x, missile.y - target.y, missile.z - target.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length <= 0.0f) {
    // A target on the missile itself has no bearing: count it as aimed where it points.
    *aimed = true;
    return 0.0f;
  }
  d = {d.x / length, d.y / length, d.z / length};
  const float offAngle = MissileAcosDegrees(f.x * d.x + f.y * d.y + f.z * d.z);
  float bearing = MissileAcosDegrees(-d.z);
  if (d.x > 0.0f)
    bearing = 360.0f - bearing;
  // n is the heading turned a quarter in the ground plane; the target's side of it picks the sign.
  const float side = -f.z * (target.x - missile.x) + f.x * (target.z - missile.z);
  float rate = side < 0.0f ? -kTurnRate : kTurnRate;
  if (std::fabs(offAngle) < kSlowingAngle)
    rate *= offAngle / kSlowingAngle;
  if (std::fabs(offAngle) > kMissileSnapAngle) {
    float step = rate * seconds;
    if (std::fabs(bearing - heading) < std::fabs(step)) {
      step = bearing - heading;
      *aimed = true;
    }
    return step;
  }
  *aimed = true;
  return bearing - heading;
}

CMissile::~CMissile()
{
  if (m_moveSound) {
    if (XK::CSound* sound = Sound())
      sound->StopAndRelease(&m_moveSound);
  }
  for (XK::Lump*& effect : m_launchEffects)
    BoardReleaseLump(&effect);
}

void CMissile::Attach(CGFX_Board* boardView, XK::Lump* parent, XK::Lump* feature)
{
  CMapFeature::Attach(boardView, parent, feature);
  for (int player = 0; player < 6; ++player) {
    if (!m_launchEffects[player])
      m_launchEffects[player] = xk_MapFeature_LoadEffect(kMissileLaunchEffects[player], parent, kMissileMissileEffectFlags);
  }
  if (!m_lump)
    return;
  XK::Lump_SetFlagsOnTree(m_lump, kMissileMissileEffectFlags);
  ShowRange(false);
  m_heading = kStartHeading;
  const XK::xkV3 kept = m_lump->local.t;
  XK::xk_M34_SetRotationY(&m_lump->local, kStartHeading);
  m_lump->local.t = kept;
}

XK::Lump* CMissile::GetLaunchEffect(int player) const
{
  return player >= 0 && player < 6 ? m_launchEffects[player] : nullptr;
}

void CMissile::ShowRange(bool show)
{
  for (const char* name : {"W_range", "W_Reticulum"}) {
    if (XK::Lump* lump = m_lump ? XK::Lump_FindByName(m_lump, name) : nullptr)
      show ? lump->Show() : lump->Hide();
  }
}

void CMissile::SetHideLump(bool show)
{
  if (XK::Lump* lump = m_lump ? XK::Lump_FindByName(m_lump, "HIDE") : nullptr)
    show ? lump->Show() : lump->Hide();
}

void CMissile::PlayMoveSound()
{
  XK::CSound* sound = Sound();
  if (!sound)
    return;
  // One turning sound at a time: an earlier one still playing would clear the handle when it
  // ends and leave the new one untracked.
  if (m_moveSound)
    sound->StopAndRelease(&m_moveSound);
  sound->PlayEffectTracked(kMissileEffectMissileMove, &m_moveSound);
}

void CMissile::OnOwnerSet() { ShowRange(false); }

void CMissile::OnTransitionEnd()
{
  ShowRange(true);
  if (!m_target)
    PlayMoveSound();
}

void CMissile::SetTarget(XK::Lump* target)
{
  if (target && target != m_target) {
    PlayMoveSound();
    m_aimed = false;
  }
  m_target = target;
}

float CMissile::GetWaitSeconds() const { return std::max(0.0f, kLaunchSeconds - GetLaunchTimer()); }

void CMissile::Refresh()
{
  const float seconds = FrameSeconds();
  if (GetLaunchTimer() < kLaunchSeconds) {
    SetLaunchTimer(GetLaunchTimer() + seconds);
  } else {
    SetHideLump(true);
    // The launch has run: its effect goes out of view.
    for (XK::Lump* effect : m_launchEffects) {
      if (effect)
        effect->Hide();
    }
  }
  Update();
  m_turnStep = 0.0f;
  if (IsDone() && GetOwner() != -1 && m_lump) {
    if (m_target) {
      m_turnStep = TurnStep(BoardWorldPosition(m_lump), BoardWorldPosition(m_target), m_heading, seconds, &m_aimed);
    } else {
      m_turnStep = kIdleTurnRate * seconds;
      m_aimed = false;
    }
  }
  if (!m_aimed && m_target)
    SetLaunchTimer(kMissileAimingTimer);
  if (m_lump && m_turnStep != 0.0f)
    XK::xk_M34_PreRotateY(&m_lump->local, m_turnStep);
  m_heading = MissileWrapDegrees(m_heading + m_turnStep);
  if (m_fireRequested && (m_aimed || !m_target))
    Launch();
}

void CMissile::Launch()
{
  if (GetOwner() == -1) {
    m_fireRequested = false;
    return;
  }
  if (!m_target)
    SetLaunchTimer(kLaunchSeconds);
  if (GetLaunchTimer() < kLaunchSeconds)
    return;
  if (XK::CSound* sound = Sound())
    sound->PlayEffectOneShot(kMissileEffectMissileLaunch);
  XK::Lump* effect = GetLaunchEffect(FactionOf(GetOwner()));
  if (effect && m_lump)
    effect->local = m_lump->local;
  SetLaunchTimer(0.0f);
  SetHideLump(false);
  xk_MapFeature_RestartEffect(effect);
  m_fireRequested = false;
  m_target = nullptr;
}
