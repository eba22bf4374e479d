#pragma once
// CBoardCameraDriver: what the board does with its in-game camera every frame — whether a
// transition runs and how fast, when the camera returns home, the pan when the player drags the
// map and its glide afterwards, keeping the view within the map, following the highlighted
// country — and the zoom operations used by the input and the HUD.
//
// The board view owns one beside its camera and forwards CGFX_Board::UpdateCamera, ZoomOut,
// ZoomStep, ZoomByWheel and ToggleZoom to it; `cameraState`, `cameraFollowsComputer`,
// `pointerDelta` and `panViewPoint` live here, `panSpeed` once for the whole program.
// Threads: main thread only.

#include "engine/maths/types.h"
#include "game/board/board_camera_host.h"

class CCameraClock;
class CGFX_InGameCamera;

class CBoardCameraDriver {
public:
  // Neither is owned and neither may be null; the clock defaults to the engine's frame clock.
  CBoardCameraDriver(CGFX_InGameCamera* camera, IBoardCameraHost* host, const CCameraClock* clock = nullptr);

  // Once per frame.
  void UpdateCamera();
  // Zooms out to the whole-board view at `homeTargetX`, with its sound while the overview is held.
  void ZoomOut();
  // One zoom step in or out, whether or not board input is allowed; keeps the zoom afterwards.
  void ZoomStep(bool in);
  // Mouse wheel, when board input is allowed and no battle is being viewed: each notch (positive
  // in, negative out) is one steady step towards the ground under the pointer, out as far as
  // the overview.
  void ZoomByWheel(float notches);
  // Steps in when not zoomed in (and not already zooming in), out when zoomed in (and not already
  // zooming out), when board input is allowed.
  void ToggleZoom();

  int GetCameraState() const { return m_cameraState; }
  // Setting 0 also sets the camera's first state byte, so that it returns home.
  void SetCameraState(int state);
  bool DoesCameraFollowComputer() const { return m_cameraFollowsComputer; }
  // Pointer travel (pixels) still to be turned into a pan; the pointer input writes it.
  XK::xkV2 pointerDelta{};
  const XK::xkV3& GetPanViewPoint() const { return m_panViewPoint; }

private:
  void Step(bool in);
  void Pan();
  void Glide();
  void WriteCamera();

  CGFX_InGameCamera* m_camera;
  IBoardCameraHost* m_host;
  const CCameraClock* m_clock;
  int m_cameraState = kCameraStateResting;
  // The current player's turn state seen by the last frame (a turn's start is its change).
  int m_lastTurnState = -1;
  bool m_cameraFollowsComputer = false;
  XK::xkV3 m_panViewPoint{};
};
