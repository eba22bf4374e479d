#pragma once
// What the board cameras need of the board view that owns them.
//
// The in-game camera and the board's camera driver never include the board view: it implements
// IBoardCameraHost and hands itself to both, so the cameras can be built and tested with a small
// stand-in board. Every call is made on the main thread inside the frame.

#include "engine/maths/types.h"

namespace XK {
class Lump;
}

// The board view's camera states.
enum EBoardCameraState : int {
  kCameraStateHome = 0,     // wants its return home
  kCameraStateResting = 1,
  kCameraStateFraming = 2,  // framing a source and its targets, or a special zoom
  kCameraStateZooming = 3,  // zooming to a country
};

class IBoardCameraHost {
public:
  virtual ~IBoardCameraHost() = default;

  // ---- Read by the in-game camera
  // `mapWidth`: the spacing of the map's wrap copies along X.
  virtual float GetMapWidth() const = 0;
  // `highlightedLump`: the country lump under the pointer or the keyboard cursor, or null.
  virtual XK::Lump* GetHighlightedLump() const = 0;
  // `pointerMode`: the pointer (not a keyboard or controller) drives the selection.
  virtual bool IsPointerMode() const = 0;
  // `overviewHeld`: the player holds the whole-board overview.
  virtual bool IsOverviewHeld() const = 0;
  // `cameraState` (EBoardCameraState).
  virtual int GetCameraState() const = 0;
  // Sets `boardReady` to 1 when it is still 0 (the first transition has ended).
  virtual void MarkBoardReady() = 0;
  // The board view's zoomed-out answer (the camera is at, or heading for, the overview).
  virtual bool IsZoomedOut() const = 0;
  // The current player is a human playing on this machine.
  virtual bool IsCurrentPlayerLocalHuman() const = 0;
  // The current player's turn state (ETurnState), TURNSTATE_NONE without a game.
  virtual int GetCurrentTurnState() const = 0;
  // The session's game type.
  virtual int GetGameType() const = 0;
  // Plays an effect of the in-game effect table.
  virtual void PlayEffect(int effect) = 0;

  // ---- Read by the camera driver
  // The application is in the in-game screen mode (application state 11).
  virtual bool IsInGameScreen() const = 0;
  // The current player is human (local or remote).
  virtual bool IsCurrentPlayerHuman() const = 0;
  // A local human's move state, and whether that move already has a source country.
  virtual bool IsLocalHumanInMoveState() const = 0;
  virtual bool MoveHasSource() const = 0;
  // `zoomedIn` and `homeTargetX` of the board view.
  virtual bool IsZoomedIn() const = 0;
  virtual void SetZoomedIn(bool zoomedIn) = 0;
  virtual float GetHomeTargetX() const = 0;
  // The program-wide board-input lock; setting it also makes the current pointer position the
  // previous one.
  virtual bool IsBoardInputLocked() const = 0;
  virtual void SetBoardInputLocked(bool locked) = 0;
  // Board input is allowed: a local human's turn, not in DEFEND, the overview not held.
  virtual bool IsBoardInputAllowed() const = 0;
  // Pointer positions in pixels; the previous one is where the pointer was last frame.
  virtual XK::xkV2 GetPointerPosition() const = 0;
  virtual void SetPointerPreviousToCurrent() = 0;
  virtual bool IsPointerOverHud() const = 0;
  // A drag of the map ended this frame; the move or attack arrows are being dragged.
  virtual bool HasDragJustEnded() const = 0;
  virtual bool AreArrowsDragged() const = 0;
  // In ATTACK at rest: clears `dragArmed` when no click was cancelled, no target confirmed, no
  // drag runs and the game has no current attack.
  virtual void ClearIdleDragArm() = 0;
  // Picks the map scene (background made pickable) under a pixel; false when nothing is hit in
  // front of the camera.
  virtual bool PickMapPoint(XK::xkV2 pixel, XK::xkV3* hit) = 0;
  // `mapMinX`, `mapMaxX`, `mapMinZ`, `mapMaxZ`: the map scene's bounds without its background.
  virtual void GetMapBounds(float* minX, float* maxX, float* minZ, float* maxZ) const = 0;
  // The board's EndFrame hook and the board model's country marks.
  virtual void EndFrame() = 0;
  virtual void ClearCountryMarks() = 0;
};
