#pragma once
// CGFX_Board_PC: the board view of a running game on the PC. It loads the shared board
// (CGFX_Board) for the game's map, keeps its map scene under the graphics root's scene root and
// gives the countries their looks each drawn frame. Pointer input, navigation, the opening sweep
// and the HUD icons come with the board's input and frame parts.
//
// Threads: Init and LoadBoard run on the game-start thread; the rest on the main thread.

#include "game/board/gfx_board.h"

class CBoard;
class CGame;
class CGFX;
class CHalden;

namespace XK {
struct Font;
}

class CGFX_Board_PC : public CGFX_Board {
public:
  explicit CGFX_Board_PC(CHalden* application) : CGFX_Board(application) {}
  ~CGFX_Board_PC() override = default;

  // Loads the board for the game's board file (map scene); true when the map can be shown.
  bool LoadBoard(CGame* game, const char* boardFile);
  // Pointer, keyboard and controller input.
  void Update() override {}
  // Keeps the map scene under the scene root; the board's per-frame steps.
  void UpdateFrame(CBoard* board);
  // The board's looks for this frame.
  int Draw(CBoard* board, XK::Font* font);
  void OnGameOver() {}
};
