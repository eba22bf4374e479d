#pragma once
// CComputerSeat: the headless stand-in for what the HUD and the board presentation do around a
// computer player's own decisions: it ends the steps that a dialog or an animation would end
// (IsPresentationStep, except those the computer player decides itself), finishes each battle
// round once the dice are rolled and then the attack step of the round, and lets the turn go on
// once a placed airfield or a flood has been shown.
// It acts only while no think runs, since a think may be making the player's pending decision.

class CGameRevised;
class CLocalAIPlayer;

class CComputerSeat {
public:
  CComputerSeat(CGameRevised& game, CLocalAIPlayer& player) : m_game(game), m_player(player) {}

  // Takes one presentation step when it is this seat's turn and its state asks for one.
  bool Act();
  // The player's airfield or flood was applied: the presentation shows it.
  void OnEventStarted() { m_eventShown = true; }
  CLocalAIPlayer& GetPlayer() { return m_player; }

private:
  CGameRevised& m_game;
  CLocalAIPlayer& m_player;
  bool m_eventShown = false;
};
