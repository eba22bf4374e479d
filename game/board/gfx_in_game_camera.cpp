// The in-game camera's start-up, transition step, orbit, sideways clamp and follow rules.
#include "game/board/gfx_in_game_camera.h"

#include "engine/foundation/core/asserts.h"
#include "engine/maths/vector.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/board/board_camera_host.h"
#include "game/board/camera_clock.h"

#include <algorithm>
#include <cmath>

using namespace XK;

namespace {

constexpr float kRadiansToDegrees = 57.29577951308232f;
// Below this a length or a height gap is treated as zero (no direction, no fraction).
constexpr float kTiny = 1e-6f;

xkV3 Flat(const xkV3& v) { return {v.x, 0.0f, v.z}; }

} // namespace

// Leaves m_t at 0 with start and target apart, so the first UpdateTransition calls fly the opening
// move although m_moving is false. The host is only stored here; later calls need it non-null.
void CGFX_InGameCamera::Init(Viewport* viewport, ScriptFile* file, IBoardCameraHost* host, const CCameraClock* clock)
{
  m_viewport = viewport;
  m_cameraLump = viewport ? viewport->camera : nullptr;
  m_host = host;
  m_clock = clock ? clock : CCameraClock::Engine();
  CCameraSettings settings;
  settings.Read(file);
  m_settings = settings;
  m_heightOut = 6.0f * settings.zoomOut;
  m_heightIn = 6.0f * settings.zoomIn;
  m_centre = {settings.centreX, 0.0f, settings.centreZ};

  m_position = m_startPosition = {-1.25f, kOverviewHeight, -4.2f - settings.centreZ};
  m_lookAt = m_startLookAt = {-1.25f, 0.0f, 0.0f};
  m_targetPosition = {0.0f, m_heightOut, -4.2f - settings.centreZ};
  m_targetLookAt = {0.0f, 0.0f, 0.0f};
  // Set back by half the height so that the usual tilt looks at the centre: height 9 and centreZ
  // 0.5 give z = -4, and -4 + 9 * 0.5 is 0.5 again.
  m_homePosition = {settings.centreX, m_heightOut, settings.centreZ - m_heightOut * kTilt};
  m_homeLookAt = m_centre;

  // A new map starts a new flight: nothing of the last board's camera carries over.
  m_t = 0.0f;
  m_moving = false;
  m_followSpeed = 0.0f;
  m_zoomFraction = 1.0f;
  m_fitHeight = 0.0f;
  m_zoomingIn = m_zoomingOut = false;
  m_orbitMode = 0.0f;
  m_orbitSide = false;
  m_notStarted = false;
  keepZoom = specialZoom = arrivedByte = secondStateByte = 0;
  m_lastHovered = m_lastFollowed = nullptr;
  WriteLump(m_position, m_lookAt);
}

bool CGFX_InGameCamera::UpdateTransition(float speedScale, bool orbit)
{
  // A speedScale of 2 halves the rate; 0.01 or less counts as 1.
  const float k = speedScale > 0.01f ? 1.0f / speedScale : 1.0f;
  if (m_t < 1.0f) {
    m_notStarted = m_t == 0.0f;
    if (m_notStarted)
      m_followSpeed = 0.0f;
    // Full rate for the first half, then an ease-out; the floor keeps the last bit finite.
    float rate = m_t < 0.5f ? 1.0f : std::cos((m_t * 180.0f - 90.0f) / kRadiansToDegrees);
    // At speedScale 1 the first half takes half a second. At m_t = 0.75 the rate is cos 45, about
    // 0.71, and it nears 0 at the end, where only the floor still carries m_t to 1.
    rate = std::max(std::min(rate, 1.0f) * k, 0.01f);
    m_t += m_clock->FrameSeconds() * rate;
  }
  // A held overview or a special zoom keeps the flight open after m_t reaches 1; the view then
  // stays at t = 1 and arrival waits.
  if (m_t < 1.0f || Host().IsOverviewHeld() || specialZoom) {
    const float t = std::min(m_t, 1.0f);
    if (Host().GetCameraState() == kCameraStateZooming || orbit)
      Orbit(t, orbit);
    else
      Interpolate(t);
    return false;
  }
  // While m_t stays at 1, later calls come through here too and return true again. Copying the
  // target each time is also how FollowHover's changes to it reach a resting camera.
  m_t = 1.0f;
  m_moving = false;
  m_notStarted = false;
  m_position = m_startPosition = m_targetPosition;
  m_lookAt = m_startLookAt = m_targetLookAt;
  // keepZoom works once: it spares m_zoomingIn for one arrival and is then used up.
  if (keepZoom)
    keepZoom = 0;
  else
    m_zoomingIn = false;
  arrivedByte = 1;
  secondStateByte = 0;
  Host().MarkBoardReady();
  m_zoomingOut = false;
  return true;
}

void CGFX_InGameCamera::ApplyToLump() const { WriteLump(m_position, m_lookAt); }

// Starting from the current view lets a request made in mid-flight carry on without a jump.
// Progress is untouched, so a caller wanting a flight must also set m_t to 0.
void CGFX_InGameCamera::StartTransition(const xkV3& position, const xkV3& lookAt)
{
  m_startPosition = m_position;
  m_startLookAt = m_lookAt;
  m_targetPosition = position;
  m_targetLookAt = {lookAt.x, 0.0f, lookAt.z};
}

void CGFX_InGameCamera::StartTransitionLookingDown(const xkV3& position)
{
  StartTransition(position, {position.x, 0.0f, position.y * kTilt + position.z});
}

void CGFX_InGameCamera::BeginTransition()
{
  m_t = 0.0f;
  m_moving = true;
}

void CGFX_InGameCamera::Interpolate(float t)
{
  // Runs first because it may move start and target to a new view, which the lines below must then
  // use.
  if (!Host().IsOverviewHeld())
    UpdateFollow(false);
  xkV3 d;
  xk_V3_SubtractInto(&d, m_targetPosition, m_startPosition);
  xk_V3_AddScaledInto(&m_position, m_startPosition, d, t);
  xk_V3_SubtractInto(&d, m_targetLookAt, m_startLookAt);
  xk_V3_AddScaledInto(&m_lookAt, m_startLookAt, d, t);
}

void CGFX_InGameCamera::Orbit(float t, bool keepSide)
{
  // Supplies the height, the look-at point and a straight x and z; the swing below replaces only
  // the x and z.
  Interpolate(t);
  const xkV3 L = m_targetLookAt;
  xkV3 u, v;
  xk_V3_SubtractInto(&u, Flat(m_startPosition), Flat(L));
  xk_V3_SubtractInto(&v, Flat(m_targetPosition), Flat(L));
  const float lu = xk_V3_Length(u);
  const float lv = xk_V3_Length(v);
  // A start or target straight above the look-at point has no bearing to swing from: the
  // straight interpolation stands.
  if (lu < kTiny || lv < kTiny) {
    if (keepSide)
      FollowHover();
    return;
  }
  // Clamped because rounding can push the quotient just past 1, where acos has no result.
  const float cosine = std::clamp(xk_V3_Dot(u, v) / (lu * lv), -1.0f, 1.0f);
  float theta = std::acos(cosine) * kRadiansToDegrees;
  // The start's side of the line from L to the target.
  const float side = -v.z * u.x + v.x * u.z;
  bool negative = side < 0.0f;
  // A plain swing takes the short way and remembers its side. With keepSide, a start on the
  // remembered side goes the long way: 90 degrees becomes 270 the other way round, ending on the
  // same bearing.
  if (!keepSide) {
    m_orbitSide = negative;
  } else if (negative == m_orbitSide) {
    negative = !negative;
    theta = 360.0f - theta;
  }
  if (!keepSide || m_orbitMode != 0.0f) {
    if (negative)
      theta = -theta;
    // Distance and angle change together: from radius 3 to 4 through 90 degrees, t = 0.5 gives
    // radius 3.5 at 45 degrees.
    xk_V3_Scale(&u, (lu + t * (lv - lu)) / lu);
    xk_V3_RotateY(&u, theta * t);
    m_position.x = u.x + L.x;
    m_position.z = u.z + L.z;
  }
  // Done after the position is set, so the shifted target first counts on the next call.
  if (keepSide)
    FollowHover();
}

// With heights 9 and 4.5, a height of 6.75 gives 0.5 and 12 gives 0.
float CGFX_InGameCamera::ZoomInFraction(float height) const
{
  const float gap = m_heightOut - m_heightIn;
  if (std::fabs(gap) < kTiny)
    return 0.0f;
  // Above the overview height the fraction would turn negative and the clamp's bounds cross.
  return std::clamp(1.0f - (height - m_heightIn) / gap, 0.0f, 1.0f);
}

// Freedom 0.2 on a map 10 wide allows x up to 2 either way zoomed out, 6 halfway in and 10 fully
// in. The absolute value keeps the clamp's bounds in order.
void CGFX_InGameCamera::ClampX(xkV3* position, float f) const
{
  const float e = m_settings.freedom;
  const float limit = std::fabs((e + f * (1.0f - e)) * Host().GetMapWidth());
  position->x = std::clamp(position->x, -limit, limit);
}

xkV3 CGFX_InGameCamera::FollowOffset(Lump* lump, const xkV3& lookAt, bool zoomedOut, Lump** lastSeen)
{
  xkV3 T = Flat(lump->world.t);
  xkV3 L = lookAt;
  if (zoomedOut)
    T.z = L.z = 0.0f;
  xkV3 s = {T.x - L.x, 0.0f, T.z - L.z};
  const float d = xk_V3_Length(s);
  // Radius within which the follow slows down: 1.575 at height 4.5, or 0.63 once the z gap exceeds
  // 0.63.
  float r = m_position.y * 0.35f;
  if (!zoomedOut && std::fabs(T.z - L.z) > r * 0.4f)
    r *= 0.4f;
  // Speed is the share of the offset moved per call. It gains 0.07 a second, so the cap of 0.05 is
  // reached in about 0.7 seconds.
  const float step = 0.07f * m_clock->FrameSeconds();
  if (r < d) {
    m_followSpeed += step;
  } else if (r > d && d > 0.01f) {
    m_followSpeed = std::max(m_followSpeed - step, 0.0f);
    if (lump != *lastSeen && d < 2.0f && m_followSpeed < 0.075f)
      m_followSpeed = 0.0f;
  } else {
    m_followSpeed = 0.0f;
  }
  m_followSpeed = std::min(m_followSpeed, 0.05f);
  *lastSeen = lump;
  return s;
}

void CGFX_InGameCamera::FollowHover()
{
  Lump* lump = Host().GetHighlightedLump();
  if (!lump || Host().IsPointerMode())
    return;
  // The exact comparison works because a full zoom out assigns m_heightOut itself to the target's
  // height.
  const bool zoomedOut = m_zoomingOut || m_targetPosition.y == m_heightOut;
  const xkV3 s = FollowOffset(lump, m_targetLookAt, zoomedOut, &m_lastHovered);
  xk_V3_AddScaled(&m_targetPosition, s, m_followSpeed);
  xk_V3_AddScaled(&m_targetLookAt, s, m_followSpeed);
  ClampX(&m_targetPosition, ZoomInFraction(m_targetPosition.y));
  // The clamp may have cut the x, so the look-at point is lined up again to keep the view from
  // turning sideways.
  m_targetLookAt.x = m_targetPosition.x;
}

bool CGFX_InGameCamera::FollowLump(Lump* lump, bool zoomedOut, float x)
{
  if (!lump)
    return false;
  // Too far off the overview's middle line to drift back: a full step out is started instead, and
  // the host's zoom state is passed through a local for StepOut to change.
  if (zoomedOut && std::fabs(m_lookAt.z) > 0.001f) {
    bool zoomState = Host().IsZoomedIn();
    StepOut(&zoomState, Host().GetCameraState(), lump, x, false);
    Host().SetZoomedIn(zoomState);
    return true;
  }
  const bool flatten = m_zoomingOut || m_targetPosition.y == m_heightOut;
  const xkV3 s = FollowOffset(lump, m_lookAt, flatten, &m_lastFollowed);
  xkV3 p = m_position;
  xk_V3_AddScaled(&p, s, m_followSpeed);
  if (m_zoomingIn) {
    p.y = m_heightIn;
    // Dropping from 9 to 4.5 moves z forward by 2.25, so an eye at z = -4.5 goes to -2.25 and
    // still looks at z = 0.
    p.z += std::fabs(m_position.y - m_heightIn) * kTilt;
  } else if (m_zoomingOut) {
    p.y = m_heightOut;
    p.z = m_settings.centreZ - m_heightOut * kTilt;
  }
  ClampX(&p, ZoomInFraction(m_position.y));
  StartTransitionLookingDown(p);
  // Start, current and target become one view, so the move shows at once and Interpolate yields it
  // at any t.
  m_position = m_startPosition = m_targetPosition;
  m_lookAt = m_startLookAt = m_targetLookAt;
  return true;
}

bool CGFX_InGameCamera::UpdateFollow(bool force)
{
  Lump* lump = Host().GetHighlightedLump();
  if (!lump || Host().IsPointerMode())
    return false;
  if (m_zoomingIn || m_zoomingOut) {
    xkV3 p = Flat(lump->world.t);
    // Clamped as the finished zoom would be, so a lump beyond the limit doesn't count as still
    // away from the target.
    ClampX(&p, m_zoomingIn ? 1.0f : 0.0f);
    const bool xDiffers = std::fabs(p.x - m_targetLookAt.x) > 0.001f;
    const bool zDiffers = std::fabs(p.z - m_targetLookAt.z) > 0.001f;
    if (m_zoomingIn ? (xDiffers && zDiffers) : xDiffers)
      FollowLump(lump, false);
  } else if (force) {
    // Interpolate passes false, so a flight that isn't a zoom is not steered by the highlighted
    // lump.
    FollowLump(lump, Host().IsZoomedOut());
  }
  return false;
}

void CGFX_InGameCamera::SnapToLump()
{
  if (!m_cameraLump)
    return;
  // Start, target and progress stay as they were, so the next UpdateTransition still works from
  // those.
  m_position = m_cameraLump->local.t;
  m_lookAt.x = m_position.x;
}

void CGFX_InGameCamera::PlayEffect(int effect) const { Host().PlayEffect(effect); }

IBoardCameraHost& CGFX_InGameCamera::Host() const
{
  XK_ASSERT(m_host);
  return *m_host;
}
