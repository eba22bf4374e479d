// The in-game camera's requests: zooms, box framing, arrow views and the home view.
#include "game/board/gfx_in_game_camera.h"

#include "engine/maths/vector.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/board/board_camera_host.h"
#include "game/rules/turn_state.h"

#include <algorithm>
#include <cmath>

using namespace XK;

namespace {

constexpr float kDegreesPerRadian = 57.29577951308232f;
constexpr float kLowestFrame = 2.5f;
// Game type whose arrow views use the flatter pitch.
constexpr int kFlatArrowGameType = 2;

// Where a zoom step goes: the lump's (x, z), else (x, 0).
void StepGoal(Lump* lump, float x, float* X, float* Z)
{
  *X = lump ? lump->world.t.x : x;
  *Z = lump ? lump->world.t.z : 0.0f;
}

} // namespace

void CGFX_InGameCamera::ZoomOut(float x, bool withSound)
{
  if (withSound && std::fabs(m_position.y - m_heightOut) > (m_heightOut - m_heightIn) / 2.0f && !m_zoomingOut)
    PlayEffect(kEffectZoomOut);
  xkV3 p = {x, m_heightOut, -m_heightOut * kTilt};
  xk_V3_Add(&p, m_centre);
  ClampX(&p, 0.0f);
  StartTransitionLookingDown(p);
  BeginTransition();
}

void CGFX_InGameCamera::FlyTo(const xkV3& position, const xkV3& lookAt)
{
  m_orbitMode = 0.0f;
  m_zoomingIn = m_zoomingOut = false;
  m_followSpeed = 0.0f;
  StartTransition(position, lookAt);
  BeginTransition();
}

void CGFX_InGameCamera::ZoomAbout(const xkV3& point, float height)
{
  const xkV3 from = m_moving ? m_targetPosition : m_position;
  const xkV3 fromLook = m_moving ? m_targetLookAt : m_lookAt;
  height = std::clamp(height, m_heightIn, m_heightOut);
  m_orbitMode = 0.0f;
  m_zoomingIn = m_zoomingOut = false;
  m_followSpeed = 0.0f;
  if (height >= m_heightOut || !(from.y > 0.0f)) {
    StartTransition({m_centre.x, m_heightOut, m_centre.z - m_heightOut * kTilt}, m_centre);
    BeginTransition();
    return;
  }
  // The eye scaled about a ground point keeps that point on the same pixel.
  const float s = height / from.y;
  xkV3 eye, look;
  xk_V3_SubtractInto(&eye, from, point);
  xk_V3_AddScaledInto(&eye, point, eye, s);
  xk_V3_SubtractInto(&look, fromLook, point);
  xk_V3_AddScaledInto(&look, point, look, s);
  eye.y = height;
  float minX, maxX, minZ, maxZ;
  Host().GetMapBounds(&minX, &maxX, &minZ, &maxZ);
  const float dx = std::max(minX, std::min(look.x, maxX)) - look.x;
  const float dz = std::max(minZ, std::min(look.z, maxZ)) - look.z;
  eye.x += dx;
  look.x += dx;
  eye.z += dz;
  look.z += dz;
  StartTransition(eye, look);
  BeginTransition();
}

void CGFX_InGameCamera::SetOverview(float heightOut, float centreX, float centreZ)
{
  if (!(heightOut > m_heightIn) || !std::isfinite(centreX) || !std::isfinite(centreZ))
    return;
  const float width = Host().GetMapWidth();
  m_heightOut = heightOut;
  m_settings.zoomOut = heightOut / 6.0f;
  m_settings.centreX = centreX;
  m_settings.centreZ = centreZ;
  if (width > 0.0f)
    m_settings.freedom = std::clamp(std::max(m_settings.freedom, std::fabs(centreX) / width + 0.001f), 0.0f, 1.0f);
  m_centre = {centreX, 0.0f, centreZ};
  m_homePosition = m_targetPosition = {centreX, m_heightOut, centreZ - m_heightOut * kTilt};
  m_homeLookAt = m_targetLookAt = m_centre;
}

void CGFX_InGameCamera::StepOut(bool* zoomState, int count, Lump* lump, float x, bool partial)
{
  if (count >= 2) {
    m_zoomingIn = m_zoomingOut = false;
    return;
  }
  const float gap = m_heightOut - m_heightIn;
  if (!partial && std::fabs(m_position.y - m_heightOut) > gap * 0.1f)
    PlayEffect(kEffectZoomOut);
  m_followSpeed = 0.0f;
  if (m_position.y > m_heightOut) {
    m_zoomingOut = false;
    *zoomState = false;
    return;
  }
  m_zoomingOut = true;
  BeginTransition();
  float X, Z;
  StepGoal(lump, x, &X, &Z);
  float h, zPosition;
  if (partial) {
    const float f = m_zoomFraction;
    h = m_heightIn + gap * f;
    zPosition = (1.0f - f) * Z - h * kTilt;
    X = x + (X - x) * f;
  } else {
    h = m_heightOut;
    zPosition = -m_heightOut * kTilt;
    m_zoomFraction = 1.0f;
  }
  xkV3 p = {X, h, zPosition};
  xk_V3_Add(&p, m_centre);
  ClampX(&p, 0.0f);
  StartTransitionLookingDown(p);
  if (!partial || m_zoomFraction >= 1.0f)
    *zoomState = false;
}

void CGFX_InGameCamera::StepIn(bool* zoomState, int count, Lump* lump, float, bool partial)
{
  if (count >= 2) {
    m_zoomingIn = m_zoomingOut = false;
    return;
  }
  if (!partial)
    PlayEffect(kEffectZoomIn);
  m_followSpeed = 0.0f;
  if (m_position.y > m_heightIn) {
    m_zoomingIn = true;
    BeginTransition();
    float X, Z;
    StepGoal(lump, m_position.x, &X, &Z);
    float h, zPosition;
    if (partial) {
      const float f = m_zoomFraction;
      h = m_heightIn + (m_heightOut - m_heightIn) * f;
      zPosition = Z * (1.0f - f) - h * kTilt;
      X = m_position.x + (X - m_position.x) * f;
    } else {
      h = m_heightIn;
      zPosition = Z - m_heightIn * kTilt;
      m_zoomFraction = 0.0f;
    }
    StartTransitionLookingDown({X, h, zPosition});
  } else {
    m_zoomingIn = false;
  }
  *zoomState = true;
}

void CGFX_InGameCamera::FrameBox(const xkBox& box, float pullBack, bool tilt)
{
  FrameBoxDirect(box, tilt);
  xkV3 away;
  xk_V3_SubtractInto(&away, m_targetPosition, m_targetLookAt);
  xk_V3_Normalise(&away);
  xk_V3_AddScaled(&m_targetPosition, away, pullBack);
}

void CGFX_InGameCamera::FrameBoxDirect(const xkBox& box, bool tilt)
{
  float viewHeight = 0.0f, viewWidth = 0.0f;
  if (m_viewport)
    xk_Viewport_GetViewSize(m_viewport, &viewHeight, &viewWidth, 1.0f);
  m_orbitMode = 0.0f;
  const float w = box.max.x - box.min.x;
  const float e = box.max.z - box.min.z;
  // A viewport without a field of view (or none at all) sees nothing at any height: the box is
  // framed from the lowest height rather than from infinitely far.
  float height = kLowestFrame;
  if (w > e * 1280.0f / 720.0f) {
    if (viewWidth > 0.0f)
      height = (w + 0.5f) / viewWidth;
  } else if (viewHeight > 0.0f) {
    height = (e + 0.5f + 0.2f) / viewHeight;
  }
  if (!std::isfinite(height) || height < kLowestFrame)
    height = kLowestFrame;
  m_fitHeight = height;
  const xkV3 centre = {(box.min.x + box.max.x) * 0.5f, 0.0f, (box.min.z + box.max.z) * 0.5f};
  xkV3 eye = {centre.x, height, centre.z};
  if (tilt)
    eye.z -= height * kTilt;
  StartTransition(eye, centre);
  BeginTransition();
  m_zoomingIn = m_zoomingOut = false;
}

void CGFX_InGameCamera::ViewAlong(const xkV3& point, const xkV3& direction, bool reverse, bool close)
{
  m_orbitMode = reverse ? 1.0f : 0.0f;
  m_orbitSide = (reverse && direction.z < 0.0f) || (!reverse && direction.z > 0.0f);
  xkV3 flat = {direction.x, 0.0f, direction.z};
  // An arrow without a bearing (straight up, or zero) is viewed as one pointing along X.
  float phi = 0.0f;
  const float length = xk_V3_Length(flat);
  if (length > 1e-6f) {
    xk_V3_Scale(&flat, 1.0f / length);
    const float cosine = std::clamp(-flat.z, -1.0f, 1.0f);
    phi = -(90.0f - std::acos(cosine) * kDegreesPerRadian);
  }
  if (reverse)
    phi -= 180.0f;
  while (phi <= -180.0f)
    phi += 360.0f;
  while (phi > 180.0f)
    phi -= 360.0f;
  const bool flatter = close || Host().GetGameType() == kFlatArrowGameType;
  xkV3 offset = {0.0f, 1.0f, 0.0f};
  xk_V3_RotateX(&offset, -kArrowPitch * (flatter ? 0.85f : 1.0f));
  xk_V3_RotateY(&offset, phi);
  xk_V3_Scale(&offset, close ? kArrowDistance * 1.3f : kArrowDistance);
  xkV3 eye;
  xk_V3_AddInto(&eye, point, offset);
  StartTransition(eye, point);
  BeginTransition();
}

void CGFX_InGameCamera::StoreHome()
{
  m_orbitMode = 0.0f;
  if (Host().GetCurrentTurnState() == TURNSTATE_SPECIAL_ZOOM)
    return;
  if (Host().IsCurrentPlayerLocalHuman()) {
    // A view still on its way is kept as where it goes: a point on the way (the camera flying
    // back from one special zoom as the next begins) was never the player's view, and the
    // overview came back shifted to it.
    const bool flying = m_t < 1.0f;
    m_homePosition = flying ? m_targetPosition : m_position;
    m_homeLookAt = flying ? m_targetLookAt : m_lookAt;
    return;
  }
  m_homePosition = {0.0f, m_heightOut, -m_heightOut * kTilt};
  xk_V3_Add(&m_homePosition, m_centre);
  m_homeLookAt = {m_targetPosition.x, 0.0f, m_targetPosition.y * kTilt + m_targetPosition.z};
}

void CGFX_InGameCamera::ReturnHome(bool zoomedIn)
{
  // Zoomed in, the view is the one the player left: the wheel stops at any height, and an eye
  // put down to the zoomed-in height over the same point tilted it towards the old look-at
  // point. Zoomed out, the overview over the home's x, looking down as the overview does.
  if (!zoomedIn) {
    m_homePosition = {m_homePosition.x, m_heightOut, m_settings.centreZ - m_heightOut * kTilt};
    m_homeLookAt = {m_homePosition.x, 0.0f, m_settings.centreZ};
  }
  StartTransition(m_homePosition, m_homeLookAt);
  m_t = 0.0f;
}
