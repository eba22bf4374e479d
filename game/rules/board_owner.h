#pragma once
// IBoardOwner: what the board needs to know of the game that holds it. The game implements it
// and hands it to its board; a board without an owner (tests, tools, a computer player's copy
// before its first fill) plays as a non-Classic game outside board set-up with no players.

#include "game/rules/country_ref.h"

class CGFX_Board;

class IBoardOwner {
public:
  virtual ~IBoardOwner() = default;

  // The game type is Classic: moves go only between linked countries.
  virtual bool IsClassicGame() const = 0;
  // The game is in its board set-up state.
  virtual bool IsSettingUpBoard() const = 0;
  // Records the country as the capital of the player with that index; false when the game has
  // no such player (nothing is placed then).
  virtual bool RecordPlayerCapital(int player, CCountryRef capital) = 0;
  // A frozen country has thawed: the presentation removes its frozen look.
  virtual void OnCountryThawed(CCountryRef country) = 0;
  // The board presentation, or null while there is none.
  virtual CGFX_Board* GetBoardView() = 0;
};
