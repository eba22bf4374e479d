#include "game/board/board_camera_driver.h"

#include "engine/foundation/core/asserts.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "game/board/board_camera_host.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/turn_state.h"

#include <algorithm>
#include <cmath>

using namespace XK;

namespace {

// One pair for the whole program, as the pointer's drag state is.
xkV2 s_panSpeed{};

// Never undefined when the bounds cross (a map narrower than its clamp): the lower one wins.
float KeepWithin(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

// Moves v towards 0 by step, never past it.
float TowardsZero(float v, float step) { return v > 0.0f ? std::max(v - step, 0.0f) : std::min(v + step, 0.0f); }

} // namespace

CBoardCameraDriver::CBoardCameraDriver(CGFX_InGameCamera* camera, IBoardCameraHost* host, const CCameraClock* clock)
  : m_camera(camera), m_host(host), m_clock(clock ? clock : CCameraClock::Engine())
{
  XK_ASSERT(camera && host);
}

void CBoardCameraDriver::SetCameraState(int state)
{
  m_cameraState = state;
  if (state == kCameraStateHome)
    m_camera->arrivedByte = 1;
}

void CBoardCameraDriver::UpdateCamera()
{
  if (!m_host->IsInGameScreen())
    return;
  const int turn = m_host->GetCurrentTurnState();
  const bool localHuman = m_host->IsCurrentPlayerLocalHuman();
  if (turn == TURNSTATE_REINFORCE && localHuman && m_cameraState > kCameraStateResting)
    m_cameraState = kCameraStateResting;
  // A local human's turn begins (after the others' turns, a hand-over or a load) at the
  // overview: the whole map beside the HUD, wherever the last turn left the camera.
  const bool turnBegins = localHuman && turn != m_lastTurnState &&
                          (turn == TURNSTATE_START_FIRST_TURN || turn == TURNSTATE_START_TURN);
  m_lastTurnState = turn;
  if (turnBegins) {
    m_camera->ZoomAbout(m_camera->GetLookAt(), m_camera->GetZoomedOutHeight());
    m_host->SetZoomedIn(false);
    m_cameraState = kCameraStateResting;
  }

  if (!m_host->IsCurrentPlayerHuman() || turn == TURNSTATE_DEFEND) {
    // Someone else's turn is watched from the overview, where every country's number shows
    // beside the HUD: what they highlight brings a drawn-in view back to it, and the overview
    // no longer drifts after it (its battles are framed by the attack view).
    Lump* lump = m_host->GetHighlightedLump();
    const bool held = m_host->IsOverviewHeld();
    if (lump && !held && !m_camera->keepZoom && m_camera->GetGoalHeight() < m_camera->GetZoomedOutHeight())
      m_camera->ZoomAbout(m_camera->GetLookAt(), m_camera->GetZoomedOutHeight());
    if (!held)
      m_camera->UpdateTransition(0.0f, false);
    m_cameraFollowsComputer = true;
    m_host->SetBoardInputLocked(true);
  } else {
    m_camera->secondStateByte = 0;
    if (m_cameraFollowsComputer) {
      m_host->SetZoomedIn(false);
      m_cameraFollowsComputer = false;
      m_host->SetBoardInputLocked(false);
    }
  }
  if (localHuman && m_host->IsLocalHumanInMoveState())
    m_host->SetBoardInputLocked(m_host->MoveHasSource());

  if (Lump* lump = m_camera->GetCameraLump())
    lump->local.t.y = m_camera->GetPosition().y;

  if (m_camera->IsMovingFlagSet()) {
    m_host->SetPointerPreviousToCurrent();
    pointerDelta = {0.0f, 0.0f};
    float speed = 1.0f;
    bool orbit = false;
    if (m_cameraState == kCameraStateHome) {
      m_cameraState = kCameraStateResting;
      orbit = true;
    } else if (m_cameraState != kCameraStateFraming && m_cameraState != kCameraStateZooming) {
      if ((m_camera->IsZoomingIn() || m_camera->IsZoomingOut()) && !m_camera->keepZoom)
        speed = 0.5f;
      else if (m_host->IsOverviewHeld())
        speed = 0.3f;
    }
    m_camera->UpdateTransition(speed, orbit);
    WriteCamera();
    return;
  }

  if (!m_host->IsBoardInputLocked()) {
    // The attack's framing ends with the attacks: the move step starts from the player's view.
    if (m_cameraState == kCameraStateFraming && m_host->IsLocalHumanInMoveState())
      SetCameraState(kCameraStateHome);
    if (m_cameraState == kCameraStateZooming || m_cameraState == kCameraStateHome) {
      if (m_camera->arrivedByte) {
        m_camera->ReturnHome(m_host->IsZoomedIn());
        m_camera->arrivedByte = 0;
        m_host->EndFrame();
      }
      m_cameraState = kCameraStateResting;
      m_host->ClearCountryMarks();
    }
    if (m_cameraState == kCameraStateResting && !m_camera->arrivedByte) {
      m_camera->UpdateTransition(localHuman ? 0.0f : 1.0f, localHuman);
      WriteCamera();
      return;
    }
    if (turn == TURNSTATE_ATTACK && m_cameraState == kCameraStateResting)
      m_host->ClearIdleDragArm();
  }

  Pan();
  Glide();
  // The view follows a selection the keyboard or a controller moves; under the mouse the board
  // stays where the player left it, so a second click lands where the first did.
  if (!m_host->IsPointerMode() && !m_host->AreArrowsDragged() && m_cameraState < kCameraStateFraming &&
      !m_host->IsBoardInputLocked() && !m_host->IsPointerOverHud() && !m_camera->IsMovingFlagSet())
    m_camera->FollowLump(m_host->GetHighlightedLump(), m_host->IsZoomedOut(), m_host->GetHomeTargetX());
  WriteCamera();
}

void CBoardCameraDriver::Pan()
{
  // The framed source and its targets may be panned as well, and a move's (the lock a move's
  // source sets holds the view's flights, not the player's pan); a battle's view may not.
  if (m_cameraState >= kCameraStateZooming || m_host->IsPointerOverHud() ||
      (m_host->IsBoardInputLocked() && !m_host->IsLocalHumanInMoveState()))
    return;
  const xkV2 pointer = m_host->GetPointerPosition();
  // Without travel the two picks meet at one point: nothing to pan, and two picks saved.
  if (pointer.x < 0.0f || pointer.y < 0.0f || (pointerDelta.x == 0.0f && pointerDelta.y == 0.0f))
    return;
  xkV3 from, to;
  if (!m_host->PickMapPoint({pointer.x - pointerDelta.x, pointer.y - pointerDelta.y}, &from) ||
      !m_host->PickMapPoint(pointer, &to))
    return;
  // The map point that was under the pointer comes under it again.
  xkV3 p = m_camera->GetTargetPosition();
  p.x += from.x - to.x;
  p.z += from.z - to.z;
  float minX, maxX, minZ, maxZ;
  m_host->GetMapBounds(&minX, &maxX, &minZ, &maxZ);
  p.x = KeepWithin(p.x, minX, maxX);
  const float lift = p.y * CGFX_InGameCamera::kTilt;
  p.z = KeepWithin(p.z + lift, minZ, maxZ) - lift;
  m_camera->StartTransitionLookingDown(p);
  m_camera->Interpolate(1.0f);
}

void CBoardCameraDriver::Glide()
{
  if (m_host->HasDragJustEnded()) {
    s_panSpeed = {std::fabs(pointerDelta.x), std::fabs(pointerDelta.y)};
    return;
  }
  const float seconds = m_clock->PreviousFrameSeconds();
  pointerDelta.x = TowardsZero(pointerDelta.x, s_panSpeed.x * seconds);
  pointerDelta.y = TowardsZero(pointerDelta.y, s_panSpeed.y * seconds);
}

void CBoardCameraDriver::WriteCamera()
{
  m_camera->ApplyToLump();
  if (!m_host->IsCurrentPlayerLocalHuman())
    return;
  const Lump* lump = m_camera->GetCameraLump();
  m_panViewPoint = m_camera->GetPosition();
  if (lump)
    xk_V3_Add(&m_panViewPoint, lump->local.t);
}

void CBoardCameraDriver::Step(bool in)
{
  bool zoomState = m_host->IsZoomedIn();
  Lump* lump = m_host->GetHighlightedLump();
  const float x = m_host->GetHomeTargetX();
  if (in)
    m_camera->StepIn(&zoomState, m_cameraState, lump, x, false);
  else
    m_camera->StepOut(&zoomState, m_cameraState, lump, x, false);
  m_host->SetZoomedIn(zoomState);
}

void CBoardCameraDriver::ZoomOut() { m_camera->ZoomOut(m_host->GetHomeTargetX(), m_host->IsOverviewHeld()); }

void CBoardCameraDriver::ZoomStep(bool in)
{
  pointerDelta = {0.0f, 0.0f};
  Step(in);
  m_camera->keepZoom = 1;
}

void CBoardCameraDriver::ZoomByWheel(float notches)
{
  if (!m_host->IsBoardInputAllowed() || notches == 0.0f || m_cameraState >= kCameraStateZooming)
    return;
  // A notch is a fifth of the way between the zoomed-in height and the overview, towards (or
  // away from) the ground under the pointer.
  constexpr float kNotch = 0.2f;
  m_camera->keepZoom = 0;
  pointerDelta = {0.0f, 0.0f};
  const float range = m_camera->GetZoomedOutHeight() - m_camera->GetZoomedInHeight();
  const float height = m_camera->GetGoalHeight() - notches * kNotch * range;
  xkV3 point = m_camera->GetLookAt();
  const xkV2 pointer = m_host->GetPointerPosition();
  if (pointer.x >= 0.0f && pointer.y >= 0.0f)
    m_host->PickMapPoint(pointer, &point);
  point.y = 0.0f;
  m_camera->ZoomAbout(point, height);
  m_host->SetZoomedIn(m_camera->GetGoalHeight() < m_camera->GetZoomedOutHeight());
}

void CBoardCameraDriver::ToggleZoom()
{
  if (!m_host->IsBoardInputAllowed())
    return;
  m_camera->keepZoom = 0;
  pointerDelta = {0.0f, 0.0f};
  const bool zoomedIn = m_host->IsZoomedIn();
  if (!zoomedIn && !m_camera->IsZoomingIn())
    Step(true);
  else if (zoomedIn && !m_camera->IsZoomingOut())
    Step(false);
}
