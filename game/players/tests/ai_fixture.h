#pragma once
// A game without files for the computer player's tests: a board built in code, one computer
// player (index 0) and plain seats for the other indices, and the brain's copy of the board.

#include <memory>
#include <vector>

#include "game/players/ai_brain.h"
#include "game/players/local_ai_player.h"
#include "game/rules/game.h"
#include "game/rules/tests/test_board.h"

class CAIFixture {
public:
  explicit CAIFixture(std::initializer_list<std::vector<TestBoard::Country>> continents, int players = 2, int gameType = GAMETYPE_WORLD_CONQUEST,
                      const CGameServices& services = {}) {
    m_session.gameType = gameType;
    m_game = std::make_unique<CGameRevised>(services, &m_session);
    m_game->GetBoard() = TestBoard::Make(continents, m_game.get());
    m_game->GetBoard().UpdateBorderDistances();
    for (int i = 0; i < players; ++i) {
      auto seat = std::make_unique<CSessionPlayer>();
      seat->faction = i;
      seat->type = i == 0 ? PLAYERTYPE_LOCAL_AI : PLAYERTYPE_REMOTE_HUMAN;
      CInGamePlayer* player = i == 0 ? new CLocalAIPlayer(seat.get(), m_game.get(), "no such weights file")
                                     : new CInGamePlayer(seat.get(), m_game.get());
      m_game->AddPlayer(player);
      m_seats.push_back(std::move(seat));
    }
    Sync();
  }

  CGameRevised& Game() { return *m_game; }
  CLocalAIPlayer& AI() { return static_cast<CLocalAIPlayer&>(*m_game->GetPlayers()[0]); }
  CLocalAIPlayer_Brain& Brain() { return AI().GetBrain(); }
  // The brain's board: what every function under test reads.
  CBoard& Board() { return Brain().GetBoard(); }
  CCountry& Country(int continent, int country) { return Board().GetCountry(continent, country); }
  void Set(int continent, int country, int owner, int troops) { Country(continent, country).SetTroops(troops, owner); }
  // Copies the live board into the brain (after changing the live board).
  void Sync() { Brain().CopyBoard(m_game->GetBoard()); }

private:
  CGameSession m_session;
  std::vector<std::unique_ptr<CSessionPlayer>> m_seats;
  std::unique_ptr<CGameRevised> m_game;
};
