#pragma once
// CGFX_Board_PC: the 3D board view of a running game. The board issue builds it out; until
// then the graphics root gets an empty board that loads and draws nothing, so a game can be
// started and its HUD shown without a map scene.
//
// Threads: Init and LoadBoard run on the game-start thread; the rest on the main thread.

class CBoard;
class CGame;
class CGFX;
class CHalden;

namespace XK {
struct Font;
}

class CGFX_Board_PC {
public:
  explicit CGFX_Board_PC(CHalden* application) : m_application(application) {}
  virtual ~CGFX_Board_PC() = default;

  void Init(CGFX* gfx) { m_gfx = gfx; }
  // The set-up for the game and its board file (map scene); 0 when loaded.
  int LoadBoard(CGame*, const char*) { return 0; }
  // Pointer, keyboard and controller input.
  void Update() {}
  void UpdateFrame(CBoard*) {}
  int Draw(CBoard*, XK::Font*) { return 0; }
  void OnGameOver() {}

private:
  CHalden* m_application;
  CGFX* m_gfx = nullptr;
};
