#pragma once
// A game of plain players (CInGamePlayer itself: no brain, no HUD) on a small board built in
// code, for the rules tests that need the game around them. Each seat belongs to the network
// member of its own number.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/rules/game.h"
#include "game/rules/game_session.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"
#include "game/rules/tests/test_board.h"

namespace TestGame {

// The network game of one machine: the host is member 0; a client is member 1. Sent messages
// are kept; the session layer is up, so battles roll from the attack's seed.
class CNetworkStandIn : public INetworkGame {
public:
  explicit CNetworkStandIn(bool host) : m_host(host) {}
  bool IsHost() const override { return m_host; }
  bool IsClient() const override { return !m_host; }
  int SendDecision(const std::vector<uint8_t>& message) override
  {
    sent.push_back(message);
    return 0;
  }
  int GetHostMemberId() const override { return 0; }
  int GetLocalMemberId() const override { return m_host ? 0 : 1; }

  std::vector<std::vector<uint8_t>> sent;

private:
  bool m_host;
};

// `prepareSeat` finishes each seat before its player is made.
class CFixture {
public:
  CFixture(int players, std::initializer_list<std::vector<TestBoard::Country>> continents,
           int gameType = GAMETYPE_WORLD_CONQUEST, INetworkGame* network = nullptr,
           IGameApplication* application = nullptr, const std::function<void(CSessionPlayer&)>& prepareSeat = {},
           IBoardView* boardView = nullptr, IGameSound* sound = nullptr, IPlayerFactory* factory = nullptr)
      : m_session(MakeSession(gameType)), m_game(Services(network, application, boardView, sound), &m_session)
  {
    for (int i = 0; i < players; ++i) {
      auto seat = std::make_unique<CSessionPlayer>();
      seat->type = PLAYERTYPE_REMOTE_HUMAN;
      seat->faction = i;
      seat->name = "P" + std::to_string(i);
      seat->netPlayerIndex = i;
      seat->member = i;
      if (prepareSeat) prepareSeat(*seat);
      m_game.AddSessionPlayer(seat.get(), factory);
      m_seats.push_back(std::move(seat));
    }
    m_game.GetBoard().SetContinents(TestBoard::Continents(continents));
  }

  CGameRevised& Game() { return m_game; }
  CGameSession& Session() { return m_session; }
  CBoard& Board() { return m_game.GetBoard(); }
  CGame_RulesRevised& Rules() { return m_game.GetRules(); }
  CInGamePlayer& Player(int i) { return *m_game.GetPlayers().at(i); }

  // Gives a country to a player with exactly that many troops.
  void Own(const CCountryRef& ref, int player, int troops)
  {
    CCountry& country = Board().GetCountryByRef(ref);
    country.RemoveTroops(country.GetTroops());
    country.AddTroops(troops, player);
  }

  // Loads a map file and its continents file into the board, deals the countries round the
  // seats in turn (1 to 7 troops each) and gives the turn to seat 0, a local human; false when
  // the map does not load.
  bool LoadAndDeal(const std::string& mapFile, const std::string& continentsFile)
  {
    if (Board().LoadMap(mapFile.c_str(), continentsFile.c_str()) != 0)
      return false;
    const int seats = int(m_game.GetPlayers().size());
    int n = 0;
    for (int c = 0; c < Board().GetNumContinents(); ++c)
      for (int k = 0; k < Board().GetContinent(c).GetNumCountries(); ++k, ++n)
        Own({c, k}, n % seats, 1 + n % 7);
    Player(0).GetSessionPlayer()->type = PLAYERTYPE_LOCAL_HUMAN;
    m_game.SetCurrentPlayer(&Player(0));
    return true;
  }

private:
  static CGameSession MakeSession(int gameType)
  {
    CGameSession session;
    session.gameType = gameType;
    session.setupType = 1;
    return session;
  }
  static CGameServices Services(INetworkGame* network, IGameApplication* application, IBoardView* boardView,
                                IGameSound* sound)
  {
    CGameServices services;
    services.network = network;
    services.application = application;
    services.boardView = boardView;
    services.sound = sound;
    return services;
  }

  CGameSession m_session;
  // The seats outlive the game's players, which point back at them.
  std::vector<std::unique_ptr<CSessionPlayer>> m_seats;
  CGameRevised m_game;
};

} // namespace TestGame
