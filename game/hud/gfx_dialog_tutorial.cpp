// The steps the tutorial waits for the player to make once: whether the current local human has
// an attack or a move worth making now (without a game or a local human in its turn, false);
// and its tips over the board, which hold the board's pointer while they stand.
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"
#include "game/players/local_human_player.h"
#include "game/rules/board.h"
#include "game/rules/game.h"

#include <functional>

namespace {
// Whether a neighbour of the country over an open link passes the test.
bool AnyNeighbour(const CBoard& board, const CCountry& country, const std::function<bool(const CCountry&)>& test)
{
  for (const CCountryRef& link : country.GetLinks()) {
    const CCountry* other = board.FindCountry(link);
    if (other && country.IsLinkOpen(link) && test(*other))
      return true;
  }
  return false;
}

// Whether a country of the board passes the test.
bool AnyCountry(const CBoard& board, const std::function<bool(const CCountry&)>& test)
{
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries())
      if (test(country))
        return true;
  return false;
}
} // namespace

// An attack with the odds: a country of the player's that holds more troops than an enemy
// neighbour.
int CGFX_Dialog::has_attack_to_make(IStack& stream)
{
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  if (!human) return HudRow::PushFlag(stream, false);
  const CBoard& board = m_game->GetBoard();
  const int me = human->GetIndex();
  return HudRow::PushFlag(stream, AnyCountry(board, [&](const CCountry& c) {
                            return c.GetOwner() == me && c.GetTroops() > 1 && AnyNeighbour(board, c, [&](const CCountry& n) {
                                     return n.GetOwner() >= 0 && n.GetOwner() != me && n.GetTroops() < c.GetTroops();
                                   });
                          }));
}

// A move that brings troops up to the front: a country of the player's with more than one troop
// and no enemy neighbour, from which they may move to one of the player's that faces an enemy.
int CGFX_Dialog::has_move_to_make(IStack& stream)
{
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  if (!human) return HudRow::PushFlag(stream, false);
  const CBoard& board = m_game->GetBoard();
  const int me = human->GetIndex();
  const auto enemy = [me](const CCountry& c) { return c.GetOwner() >= 0 && c.GetOwner() != me; };
  const auto front = [&](const CCountry& c) { return c.GetOwner() == me && AnyNeighbour(board, c, enemy); };
  return HudRow::PushFlag(stream, AnyCountry(board, [&](const CCountry& from) {
                            return from.GetOwner() == me && from.GetTroops() > 1 && !front(from) && AnyCountry(board, [&](const CCountry& to) {
                                     return front(to) && board.IsMovePossible(from.GetRef(), to.GetRef(), me);
                                   });
                          }));
}

// A tip opened over the board: the countries it points at (0 none, 1 the player's, 2 the
// player's and their enemy neighbours) and the tip box's foot in canvas pixels.
int CGFX_Dialog::tutorial_tip_shown(IStack& stream)
{
  const int framing = HudRow::PopInt(stream);
  const int foot = HudRow::PopInt(stream);
  if (m_game) Board().ShowTip(framing, foot);
  return 0;
}

int CGFX_Dialog::tutorial_tip_closed(IStack&)
{
  if (m_game) Board().CloseTip();
  return 0;
}
