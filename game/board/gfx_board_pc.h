#pragma once
// CGFX_Board_PC: the board view of a running game on the PC. The graphics root makes one per
// game: Init (effects, HUD images), then LoadBoard (the shared board CGFX_Board for the game's
// map, and the continents' images). Each frame the graphics root runs Update (input), then
// UpdateFrame (opening sweep, ambience, camera, lights that follow the camera), then Draw
// (country labels and looks). Input and hover wait for boardReady, which the camera's opening
// flight sets once the opening sweep is over.
//
// Threads: Init and LoadBoard run on the game-start thread while the main loop waits; the rest
// on the main thread.

#include <vector>

#include "game/board/gfx_board.h"

class CBoard;
class CGame;
class CGFX;
class CHalden;
struct xkImage;

namespace XK {
struct Font;
}

class CGFX_Board_PC : public CGFX_Board {
public:
  static constexpr int kTroopIcons = 10;
  static constexpr float kOpeningFlightSpeed = 1.0f;

  explicit CGFX_Board_PC(CHalden* application);
  // Releases the troop-number texture and stops the ambience; the base releases the rest.
  ~CGFX_Board_PC() override;

  // Keeps the graphics root, loads the five win effects and the HUD images.
  void Init(CGFX* graphics) override;
  // Loads the board for the game's board file and the continents' images; true when the map
  // can be shown.
  bool LoadBoard(CGame* game, const char* boardFile);
  // Pointer, keyboard and controller input.
  void Update() override {}
  // The board's per-frame steps; the map scene stays the first child of the scene root.
  void UpdateFrame(CBoard* board);
  // The board's looks for this frame; 0.
  int Draw(CBoard* board, XK::Font* font);
  // The ambient loops and channels, and their volume from the game and the camera.
  void UpdateAmbientSound();
  // Every light of the lights scene stands at the camera's x.
  void MoveLightsWithCamera();
  void OnGameOver() {}

  // HUD images in load order (null where an image is missing), and the troop-number texture.
  const std::vector<xkImage*>& GetHudImages() const { return hudImages; }
  xkImage* GetTroopNumberTexture() const { return troopNumberTexture; }

  float nextNavigationTime = 0.0f;
  int fastAttackMode = 0;
  float glowAngle = 0.0f;
  int selectedLabel[4] = {};

private:
  void LoadHudImages();
  // The frame step once the opening sweep is over.
  void UpdateAfterSweep();

  std::vector<xkImage*> hudImages;
  xkImage* troopNumberTexture = nullptr;
};
