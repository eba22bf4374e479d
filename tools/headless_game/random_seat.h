#pragma once
// CRandomSeat: a scripted seat that plays random legal actions through the local human player's
// actions, as a person clicking the HUD would. It also stands in for the HUD and the board
// presentation where they end a step of the turn: in the states listed by IsPresentationStep it
// submits the advance-turn-state decision that the HUD or the presentation would submit once its
// dialog or animation was over, and it finishes each battle round once the dice are rolled.
//
// Its choices come from a private generator seeded at construction, never from the engine's
// shared random state, so a seat's play does not change the game's own draws.
//
// Two styles: a biased seat attacks from a stronger country into a weaker one (at most about 30
// times a turn) and reinforces its borders, so games come to an end quickly; a uniform seat
// chooses uniformly among the legal actions of each step, ending the step being one of them.

#include <cstdint>
#include <utility>
#include <vector>

#include "game/rules/country_ref.h"

class CCountry;

class CGameRevised;
class CLocalHumanPlayer;

class CRandomSeat {
public:
  enum class Style { Biased, Uniform };

  CRandomSeat(CGameRevised& game, CLocalHumanPlayer& player, uint32_t seed, Style style = Style::Biased)
      : m_game(game), m_player(player), m_state(seed ? seed : 1), m_style(style) {}

  // Takes one action when it is this seat's turn and its state asks for one; false otherwise.
  bool Act();
  // The states in which the HUD or the board presentation, not the player, ends the step.
  static bool IsPresentationStep(int turnState);

private:
  int Draw(int n);  // uniform in 0 .. n-1
  bool Chance(int percent) { return Draw(100) < percent; }
  void Reinforce();
  void PlaceCapital();
  void Trade();
  void TradeClassic();
  void Attack();
  void ContinueAttack();
  void Move();
  void AttackUniform();
  void ContinueAttackUniform();
  void MoveUniform();
  // Every (from, to) pair of the seat's country with two troops or more and a linked country
  // passing `accept`.
  template <class Accept>
  std::vector<std::pair<CCountryRef, CCountryRef>> Pairs(Accept accept) const;
  void ChooseReward();
  void PlaceAirfield();
  void ChooseCountry(int turnState);
  CCountryRef RandomCountry(bool own, bool requireTroops);
  // One of the seat's countries; on the border with an enemy (or inside, away from every enemy)
  // when it has such a country.
  CCountryRef RandomOwnCountry(bool border);
  bool IsBorder(const CCountry& country) const;

  CGameRevised& m_game;
  CLocalHumanPlayer& m_player;
  uint32_t m_state;
  Style m_style;
};
