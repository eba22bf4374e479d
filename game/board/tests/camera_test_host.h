#pragma once
// A stand-in board for the camera tests: every answer is a plain field, the clock is stepped by
// hand and the ground under a pixel is a fixed linear map.

#include "engine/foundation/data/script_file.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/board/board_camera_host.h"
#include "game/board/camera_clock.h"
#include "game/rules/turn_state.h"

#include <memory>
#include <string>
#include <vector>

class CManualClock final : public CCameraClock {
public:
  float FrameSeconds() const override { return seconds; }
  float PreviousFrameSeconds() const override { return previousSeconds; }
  // The two times are independent: a test that wants a steady rate other than the default 60
  // frames a second sets both.
  float seconds = 1.0f / 60.0f;
  float previousSeconds = 1.0f / 60.0f;
};

class CFakeCameraBoard final : public IBoardCameraHost {
public:
  float GetMapWidth() const override { return mapWidth; }
  XK::Lump* GetHighlightedLump() const override { return highlighted; }
  bool IsPointerMode() const override { return pointerMode; }
  bool IsOverviewHeld() const override { return overviewHeld; }
  int GetCameraState() const override { return cameraState; }
  void MarkBoardReady() override
  {
    // Only 0 turns into 1, so repeated calls change nothing and another value set by the test is
    // kept.
    if (boardReady == 0)
      boardReady = 1;
  }
  bool IsZoomedOut() const override { return zoomedOut; }
  bool IsCurrentPlayerLocalHuman() const override { return localHuman; }
  int GetCurrentTurnState() const override { return turnState; }
  int GetGameType() const override { return gameType; }
  void PlayEffect(int effect) override { effects.push_back(effect); }

  bool IsInGameScreen() const override { return inGame; }
  bool IsCurrentPlayerHuman() const override { return human; }
  bool IsLocalHumanInMoveState() const override { return moveState; }
  bool MoveHasSource() const override { return moveHasSource; }
  bool IsZoomedIn() const override { return zoomedIn; }
  // Writes zoomedIn alone; zoomedOut is a separate field and keeps its value, so a test needing a
  // consistent pair sets both.
  void SetZoomedIn(bool on) override { zoomedIn = on; }
  float GetHomeTargetX() const override { return homeTargetX; }
  bool IsBoardInputLocked() const override { return inputLocked; }
  void SetBoardInputLocked(bool locked) override { inputLocked = locked; }
  bool IsBoardInputAllowed() const override { return inputAllowed; }
  XK::xkV2 GetPointerPosition() const override { return pointer; }
  void SetPointerPreviousToCurrent() override {}
  bool IsPointerOverHud() const override { return overHud; }
  bool HasDragJustEnded() const override { return dragJustEnded; }
  bool AreArrowsDragged() const override { return false; }
  void ClearIdleDragArm() override {}
  // One pixel is 0.01 of board to the right and 0.01 towards -z downwards.
  bool PickMapPoint(XK::xkV2 pixel, XK::xkV3* hit) override
  {
    *hit = {pixel.x * 0.01f, 0.0f, -pixel.y * 0.01f};
    // Every pixel hits, with no clamp to the map bounds: the default pointer (640, 360) lands at x
    // 6.4, z -3.6, outside the bounds given below.
    return true;
  }
  // Fixed at 8 by 6 around the origin; changing mapWidth does not move these bounds.
  void GetMapBounds(float* minX, float* maxX, float* minZ, float* maxZ) const override
  {
    *minX = -4.0f;
    *maxX = 4.0f;
    *minZ = -3.0f;
    *maxZ = 3.0f;
  }
  void EndFrame() override { ++endFrames; }
  void ClearCountryMarks() override {}

  float mapWidth = 20.0f;
  // Not owned: the test keeps the lump alive while it is set here.
  XK::Lump* highlighted = nullptr;
  bool pointerMode = true;
  bool overviewHeld = false;
  int cameraState = 1;
  int boardReady = 0;
  bool zoomedOut = true;
  bool localHuman = true;
  int turnState = TURNSTATE_ATTACK;
  int gameType = 0;
  std::vector<int> effects;
  bool inGame = true;
  bool human = true;
  bool moveState = false;
  bool moveHasSource = false;
  bool zoomedIn = false;
  float homeTargetX = -1.0f;
  bool inputLocked = false;
  bool inputAllowed = true;
  XK::xkV2 pointer{640.0f, 360.0f};
  bool overHud = false;
  bool dragJustEnded = false;
  int endFrames = 0;
};

// A tokenised file held in memory, closed with its owner.
using CameraScript = std::unique_ptr<XK::ScriptFile, void (*)(XK::ScriptFile*)>;
inline CameraScript MakeCameraScript(const std::string& text)
{
  // unique_ptr does not call its deleter on null, so a null script is never passed to the close
  // call.
  return CameraScript(xk_Script_CreateFromMemory(text.data(), int(text.size()), 0), xk_Script_Close);
}

// A 1280x720 viewport with a 45-degree camera lump, both freed with the owner.
class CCameraViewport {
public:
  CCameraViewport()
  {
    lump = XK::Lump_CreateCamera(nullptr, 45.0f);
    viewport = XK::xk_Viewport_Create(lump, 0, nullptr, 0, 0, 1280, 720, 0, true, nullptr);
  }
  ~CCameraViewport()
  {
    // The viewport was made from the lump, so it goes first; the lump is then unlinked before it
    // is deleted.
    XK::xk_Viewport_Destroy(viewport);
    XK::Lump_Unlink(lump);
    delete lump;
  }
  // A copy would hold the same two pointers and free them a second time.
  CCameraViewport(const CCameraViewport&) = delete;
  CCameraViewport& operator=(const CCameraViewport&) = delete;

  XK::Lump* lump;
  XK::Viewport* viewport;
};
