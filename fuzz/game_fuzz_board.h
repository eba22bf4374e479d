#pragma once
// The game the decision and message targets play on: three seats on five countries
// (E - A - B - C - D), player 1 to move, as a host or a client sees it.

#include "game/rules/tests/test_game.h"

#include <vector>

namespace XK::Fuzz {

class CGameUnderTest {
public:
  // state: the turn state player 1 starts in, chosen from those that take remote decisions.
  CGameUnderTest(bool host, uint8_t state)
      : m_network(host),
        m_f(3,
            {{TestBoard::Country{{{0, 1}, {0, 4}}}, TestBoard::Country{{{0, 0}, {0, 2}}},
              TestBoard::Country{{{0, 1}, {0, 3}}}, TestBoard::Country{{{0, 2}}}, TestBoard::Country{{{0, 0}}}}},
            GAMETYPE_WORLD_CONQUEST, &m_network) {
    static const int kStates[] = {TURNSTATE_REINFORCE, TURNSTATE_TRADE, TURNSTATE_ATTACK, TURNSTATE_MOVE,
                                  TURNSTATE_TRADE_CLASSIC};
    m_f.Own({0, 0}, 1, 5);
    m_f.Own({0, 4}, 1, 3);
    m_f.Own({0, 1}, 2, 1);
    m_f.Own({0, 2}, 0, 2);
    m_f.Own({0, 3}, 0, 2);
    m_f.Game().SetCurrentPlayer(&m_f.Player(1));
    m_f.Player(1).SetTurnState(kStates[state % 5]);
    m_f.Player(1).AddReinforcements(5);
  }

  TestGame::CFixture& Fixture() { return m_f; }

  // Owners, troops and preview troops of every country, in board order.
  std::vector<int> Board() {
    std::vector<int> values;
    for (const CContinent& continent : m_f.Board().GetContinents())
      for (const CCountry& country : continent.GetCountries())
        values.insert(values.end(), {country.GetOwner(), country.GetTroops(), country.GetTemporaryTroops()});
    return values;
  }

private:
  TestGame::CNetworkStandIn m_network;
  TestGame::CFixture m_f;
};

} // namespace XK::Fuzz
