// A host and a client over the in-process network: the host's seats play, every decision the
// host applies reaches the client, and both machines end with the same board.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "game/players/local_human_player.h"
#include "game/players/player_factory.h"
#include "game/rules/in_game_player.h"
#include "game/rules/map_list.h"
#include "tools/headless_game/headless_services.h"
#include "tools/headless_game/random_seat.h"

namespace {

std::string DataPath(std::string relative)
{
  // The paths below are written with backslashes, which POSIX systems take as ordinary filename
  // characters, so Board\maps.txt becomes Board/maps.txt under the data root.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return std::string(XK_TEST_DATA_ROOT) + "/" + relative;
}

// One machine: the game, its application and network, and its seats (member 0 owns them all).
struct Machine {
  Machine(CLoopbackNetwork& wire, int member, int players, uint32_t seed) : network(wire, member, member == CLoopbackNetwork::kHostMember)
  {
    wire.AddMember(member);
    application.SetPacingScale(0.0f);
    // Both machines must be given the same seed, since the test compares their boards before any
    // message has been delivered.
    application.SetSharedSeed(seed, true);
    CGameServices services;
    services.application = &application;
    services.boardView = &boardView;
    services.network = &network;
    game = std::make_unique<CGameRevised>(services, &session);
    CMapList maps;
    EXPECT_EQ(maps.Load(DataPath("Board\\maps.txt").c_str()), 0);
    const CMapEntry& map = *maps.GetMapEntry(1);
    CGameLoadSettings settings;
    settings.mapFile = DataPath(map.mapFile);
    settings.continentFile = DataPath(map.continentFile);
    settings.cardFile = DataPath("Cards\\reinvented_cards.txt");
    std::copy(map.startingTroops.begin(), map.startingTroops.end(), settings.ruleValues);
    settings.objectivesFile = DataPath("Board\\All_objectives.txt");
    settings.objectiveSetFile = DataPath(map.objectiveSetFile);
    EXPECT_EQ(game->Load(settings), 0);
    for (int i = 0; i < players; ++i) {
      auto seat = std::make_unique<CSessionPlayer>();
      // Both machines build the same seats with the same indexes; they differ in type alone, local
      // on the host and remote on the client.
      seat->type = member == CLoopbackNetwork::kHostMember ? PLAYERTYPE_LOCAL_HUMAN : PLAYERTYPE_REMOTE_HUMAN;
      seat->faction = i;
      seat->name = "Seat " + std::to_string(i + 1);
      seat->netPlayerIndex = i;
      seat->member = CLoopbackNetwork::kHostMember;
      seat->controller = i;
      game->AddSessionPlayer(seat.get(), &factory);
      // The game was given the raw pointer above; moving the unique_ptr does not move the seat
      // itself, so that pointer stays valid.
      seats.push_back(std::move(seat));
    }
    EXPECT_EQ(game->SetUpNewGame(map.randomCities), 0);
    if (game->StartGame(nullptr, false, false)) game->BeginSetup(false);
  }

  // Lists the owner and troops of each country in board order, as in "0:3 2:1 ", so equal strings
  // mean equal ownership and troops; cards and turn state are not compared.
  std::string Board() const
  {
    std::ostringstream out;
    for (const CContinent& continent : game->GetBoard().GetContinents())
      for (const CCountry& country : continent.GetCountries()) out << country.GetOwner() << ':' << country.GetTroops() << ' ';
    return out.str();
  }

  CHeadlessApplication application;
  IBoardView boardView;
  CLoopbackNetworkGame network;
  CGameSession session;
  CPlayerFactory factory;
  std::vector<std::unique_ptr<CSessionPlayer>> seats;
  // Declared last so that it is destroyed first, while the services, session, factory and seats it
  // was given pointers to still exist.
  std::unique_ptr<CGameRevised> game;
};

} // namespace

TEST(NetworkGame, AClientFedTheHostsDecisionsEndsWithTheSameBoard)
{
  CLoopbackNetwork wire;
  Machine host(wire, CLoopbackNetwork::kHostMember, 3, 21);
  Machine client(wire, 1, 3, 21);
  ASSERT_EQ(host.Board(), client.Board());

  std::vector<CRandomSeat> drivers;
  // The cast relies on the host's seats being PLAYERTYPE_LOCAL_HUMAN. The three drivers get
  // different seeds: 77, 78 and 79.
  for (size_t i = 0; i < host.seats.size(); ++i)
    drivers.emplace_back(*host.game, static_cast<CLocalHumanPlayer&>(*host.seats[i]->inGamePlayer), 77u + static_cast<uint32_t>(i));
  int delivered = 0;
  // The frame cap turns a stalled game into a failed assertion below instead of an endless loop.
  for (int frame = 0; frame < 200000 && !host.game->IsFinished(); ++frame) {
    // Stops at the first driver whose Act returns true, so the game is updated before another seat
    // acts.
    for (CRandomSeat& driver : drivers)
      if (driver.Act()) break;
    host.application.AdvanceClock(1.0f / 30.0f);
    host.game->Update(1.0f / 30.0f);
    CLoopbackNetwork::CMessage message;
    // Empties the client's queue before its Update, so it steps with what the host has sent so
    // far.
    while (wire.Receive(1, message)) {
      ASSERT_EQ(client.game->ReceiveDecisionMessage(message.from, message.bytes.data(), message.bytes.size()), 0) << delivered;
      ++delivered;
    }
    client.game->Update(1.0f / 30.0f);
    if (const int reason = host.application.GetLeaveReason()) {
      host.game->EndGame(reason);
      host.application.ClearLeaveReason();
    }
  }
  ASSERT_TRUE(host.game->IsFinished());
  // The boards were equal at the start too, so this count shows that decisions really crossed the
  // wire.
  EXPECT_GT(delivered, 100);
  EXPECT_EQ(client.Board(), host.Board());
  ASSERT_NE(client.game->GetWinner(), nullptr);
  EXPECT_EQ(client.game->GetWinner()->GetIndex(), host.game->GetWinner()->GetIndex());
  CLoopbackNetwork::CMessage stray;
  EXPECT_FALSE(wire.Receive(CLoopbackNetwork::kHostMember, stray)) << "the client sent nothing of its own";
}
