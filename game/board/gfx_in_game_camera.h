#pragma once
// CGFX_InGameCamera: the board's camera during a game. It flies between the zoomed-out overview
// and zoomed-in views, frames boxes and attack arrows, drifts after the hovered country, keeps
// its sideways travel within the wrapped map, and can swing round its target (orbit).
//
// Model: a transition runs from the start values (position, look-at point) to the target values
// with progress t from 0 to 1, set back to 0 by every zoom, framing, arrow view and home request
// and stepped once a frame by UpdateTransition; between transitions the current values stay put
// except for the hover follow. Every target look-at point lies at y = 0.
// Heights: Hout = 6·B when zoomed out, Hin = 6·A when zoomed in (CCameraSettings); a camera
// looking down its usual tilt looks at z + y·K with K = 0.5.
//
// The board view owns one, hands itself in as the host (board_camera_host.h) and calls Init at
// every map load, before any other call. Threads: main thread only.

#include "game/board/camera_settings.h"
#include "game/board/gfx_camera.h"

#include <cstdint>

class CCameraClock;
class IBoardCameraHost;

class CGFX_InGameCamera final : public CGFX_Camera {
public:
  // Height-to-depth ratio of the usual tilt.
  static constexpr float kTilt = 0.5f;
  // The arrow view's distance sqrt(6² + 3²) × 0.4 and pitch 90 − atan(6 / 3) + 18 degrees.
  static constexpr float kArrowDistance = 2.6832816f;
  static constexpr float kArrowPitch = 44.565051f;
  static constexpr float kOverviewHeight = 8.4f;
  // Effects of the in-game effect table.
  static constexpr int kEffectZoomIn = 4;
  static constexpr int kEffectZoomOut = 5;

  CGFX_InGameCamera() = default;

  // Reads the "CAMERA" section of the map's file (null keeps the defaults; a refused section
  // keeps them too) and places the camera at the overview, with a first transition pending
  // towards the zoomed-out view. The clock defaults to the engine's frame clock.
  void Init(XK::Viewport* viewport, XK::ScriptFile* file, IBoardCameraHost* host,
            const CCameraClock* clock = nullptr);

  // Per-frame step of the running transition; true on the frame it ends. speedScale divides the
  // rate (above 0.01); orbit asks for the swing round the target.
  bool UpdateTransition(float speedScale, bool orbit);
  // Writes the current position and look-at point into the camera lump.
  void ApplyToLump() const;
  bool IsMoving() const { return m_t > 0.0f && m_t < 1.0f; }

  // Zooms out to the overview at x (clamped to the travel the freedom allows).
  void ZoomOut(float x, bool withSound);
  // Flies to `height` (kept between the zoomed-in height and the overview's) so that the ground
  // point stays where it is drawn; steps taken while a flight runs add up on its target. Reaching
  // the overview's height flies to the overview itself; elsewhere the look-at point is kept
  // within the map's bounds.
  void ZoomAbout(const XK::xkV3& point, float height);
  // Flies straight to a view (a framing worked out by the board), without the zoom's sound.
  void FlyTo(const XK::xkV3& position, const XK::xkV3& lookAt);
  // The height the camera rests at or is flying to.
  float GetGoalHeight() const { return m_moving ? m_targetPosition.y : m_position.y; }
  // One zoom step out or in. zoomState is the board's zoomed-in byte; count is its camera state
  // (2 or more cancels both zooms); the lump (or x without one) is where to go.
  void StepOut(bool* zoomState, int count, XK::Lump* lump, float x, bool partial);
  void StepIn(bool* zoomState, int count, XK::Lump* lump, float x, bool partial);
  // Frames an axis-aligned box from above (with tilt, looking down the usual tilt); FrameBox also
  // pulls the eye back by pullBack along its view line.
  void FrameBox(const XK::xkBox& box, float pullBack, bool tilt);
  void FrameBoxDirect(const XK::xkBox& box, bool tilt);
  // Views a point along a direction (attack and move arrows); reverse looks from the far end.
  void ViewAlong(const XK::xkV3& point, const XK::xkV3& direction, bool reverse, bool close);
  // Moves the overview (the zoomed-out view, its home and the opening flight's end) to the
  // height and centre given, letting the overview travel sideways as far as the centre lies
  // off the middle: the board fitted beside the HUD.
  void SetOverview(float heightOut, float centreX, float centreZ);
  // Remember the view to come back to; fly back to it.
  void StoreHome();
  void ReturnHome(bool zoomedIn);
  // Drifts towards a lump at once; false without one. x is where a required step out goes.
  bool FollowLump(XK::Lump* lump, bool zoomedOut, float x = 0.0f);
  // Hover follow of the target values (keyboard or controller navigation).
  void FollowHover();
  // Asks for a follow of the highlighted lump; always false.
  bool UpdateFollow(bool force);
  // Takes the current position from the camera lump and the look-at x from it.
  void SnapToLump();

  // Clamps the position's x to ±(E + f·(1 − E))·mapWidth; f is the zoom-in fraction (1 fully in).
  void ClampX(XK::xkV3* position, float f) const;
  // Starts a transition from the current values; the target look-at point is put at y = 0.
  void StartTransition(const XK::xkV3& position, const XK::xkV3& lookAt);
  // The same, looking down the usual tilt from the position.
  void StartTransitionLookingDown(const XK::xkV3& position);
  void Interpolate(float t);
  void Orbit(float t, bool keepSide);

  const CCameraSettings& GetSettings() const { return m_settings; }
  float GetZoomedOutHeight() const { return m_heightOut; }
  float GetZoomedInHeight() const { return m_heightIn; }
  const XK::xkV3& GetCentreOffset() const { return m_centre; }
  const XK::xkV3& GetStartPosition() const { return m_startPosition; }
  const XK::xkV3& GetTargetPosition() const { return m_targetPosition; }
  const XK::xkV3& GetTargetLookAt() const { return m_targetLookAt; }
  const XK::xkV3& GetHomePosition() const { return m_homePosition; }
  const XK::xkV3& GetHomeLookAt() const { return m_homeLookAt; }
  float GetProgress() const { return m_t; }
  bool IsMovingFlagSet() const { return m_moving; }
  // The selection reset stops a flight where it is.
  void ClearMovingFlag() { m_moving = false; }
  float GetFollowSpeed() const { return m_followSpeed; }
  float GetZoomFraction() const { return m_zoomFraction; }
  void SetZoomFraction(float f) { m_zoomFraction = f; }
  float GetFitHeight() const { return m_fitHeight; }
  bool IsZoomingIn() const { return m_zoomingIn; }
  bool IsZoomingOut() const { return m_zoomingOut; }
  float GetOrbitMode() const { return m_orbitMode; }
  bool IsNotStarted() const { return m_notStarted; }

  // Bytes the board view reads and writes: keep-zoom (a zoom step keeps the zoom flags), the
  // special-zoom flag, and the two state bytes of the camera driver (the first tells it the
  // camera has arrived; the second, the special transition byte, is set by the board while its
  // special zoom runs and cleared when it ends, when a zoom ends and when a transition ends).
  uint8_t keepZoom = 0;
  uint8_t specialZoom = 0;
  uint8_t arrivedByte = 0;
  uint8_t secondStateByte = 0;

private:
  // 1 − (height − Hin) / (Hout − Hin), kept in 0..1; 0 when the two heights agree.
  float ZoomInFraction(float height) const;
  // The shared follow rule: the offset from a look-at point to a lump's (x, z), with the follow
  // speed updated for this frame; the caller moves by offset x speed.
  XK::xkV3 FollowOffset(XK::Lump* lump, const XK::xkV3& lookAt, bool zoomedOut, XK::Lump** lastSeen);
  void PlayEffect(int effect) const;
  void BeginTransition();
  // The owning board; Init must have been called.
  IBoardCameraHost& Host() const;

  IBoardCameraHost* m_host = nullptr;
  const CCameraClock* m_clock = nullptr;
  CCameraSettings m_settings;
  float m_heightOut = 9.0f;
  float m_heightIn = 4.5f;
  XK::xkV3 m_centre{-1.0f, 0.0f, 0.0f};
  XK::xkV3 m_startPosition{};
  XK::xkV3 m_targetPosition{};
  XK::xkV3 m_startLookAt{};
  XK::xkV3 m_targetLookAt{};
  XK::xkV3 m_homePosition{};
  XK::xkV3 m_homeLookAt{};
  float m_t = 0.0f;
  bool m_moving = false;
  float m_followSpeed = 0.0f;
  float m_zoomFraction = 1.0f;
  float m_fitHeight = 0.0f;
  bool m_zoomingIn = false;
  bool m_zoomingOut = false;
  float m_orbitMode = 0.0f;
  bool m_orbitSide = false;
  bool m_notStarted = false;
  XK::Lump* m_lastHovered = nullptr;
  XK::Lump* m_lastFollowed = nullptr;
};
