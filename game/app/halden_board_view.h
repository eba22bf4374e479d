#pragma once
// CHaldenBoardView: the game's board-view service (IBoardView of game_services.h) in the running
// program, forwarding to the graphics root's PC board once it exists. Only the battle dice are
// forwarded so far; every other request keeps the service's default (nothing shown).
// Main thread.

#include "game/rules/game_services.h"

class CHalden;

class CHaldenBoardView final : public IBoardView {
public:
  explicit CHaldenBoardView(CHalden& app) : m_app(app) {}

  // The HUD's "start_dice_animation" and the game's remote attacks throw the dice on the board.
  void StartDiceAnimation() override;

private:
  CHalden& m_app;
};
