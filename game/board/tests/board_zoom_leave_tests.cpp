// Leaving a special zoom in a network game. Every machine shows a map-feature zoom by itself and
// leaves it by itself, for any player, sending nothing; the board zooms out unless a local human
// goes back to a country. A decision the player made on another machine, once its zoom ended
// there, ends the zoom still shown (or not yet begun) here first, so the host judges it in the
// step it was made in and refuses nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/feature_board_fixture.h"
#include "game/rules/byte_record.h"
#include "game/rules/decision.h"
#include "game/rules/turn_state.h"

namespace BoardTest {
namespace {

// The running program's board-view service, as far as a zoom's end reaches it.
class CZoomBoardView final : public IBoardView {
public:
  void ZoomOut() override
  {
    ++zoomOuts;
    board->ZoomOut();
  }
  void ChooseFeatureDialog() override { board->ChooseFeatureDialog(); }
  bool HasSelectedCountry() const override { return board->HasCountryToReturnTo(); }
  void EndSpecialZoom() override { board->EndSpecialZoomForDecision(); }

  CGFX_Board_PC* board = nullptr;
  int zoomOuts = 0;
};

// The machine's network game and board-view service, made before the game that uses them.
struct CZoomMachine {
  explicit CZoomMachine(bool host) : network(host) {}
  TestGame::CNetworkStandIn network;
  CZoomBoardView service;
};

// Player 0 is the local human of this machine, player 1 a human of member 1.
class CZoomLeaveFixture : protected CZoomMachine, public CFeatureBoardFixture {
protected:
  explicit CZoomLeaveFixture(bool host) : CZoomMachine(host), CFeatureBoardFixture(&network, &service) {}

  void SetUp() override
  {
    CFeatureBoardFixture::SetUp();
    service.board = &board;
    for (CCountryRef ref : {CCountryRef{0, 0}, CCountryRef{0, 1}})
      Own(ref.continent, ref.country, 0, 3);
    for (CCountryRef ref : {CCountryRef{1, 0}, CCountryRef{1, 1}, CCountryRef{1, 2}})
      Own(ref.continent, ref.country, 1, 3);
    // Each player has a mineral mine for the zoom to fly to.
    for (CCountryRef ref : {CCountryRef{0, 0}, CCountryRef{1, 0}})
      game.Board().GetCountryByRef(ref).SetFeature(EMapFeature::MineralMine);
    LoadFeatures(false);
    clock.seconds = clock.previousSeconds = 0.05f;
  }
  // The player's mines pay out in `state`: the minerals' zoom is chosen, not yet begun.
  void ChooseMineZoom(CInGamePlayer& player, int state)
  {
    game.Game().SetCurrentPlayer(&player);
    player.SetTurnState(state);
    board.NoteMineralsChanged();
    board.ChooseFeatureDialog();
    ASSERT_EQ(board.specialZoomSequence, CGFX_Board::kZoomMine);
  }
  // One frame of the zoom with the camera's flight stepped (no application drives the camera);
  // a feature dialog is closed at once, as the HUD would (the fixture's game, never started, does
  // not count itself a network game, which raises none).
  void ZoomFrame()
  {
    board.GetCamera()->UpdateTransition(1.0f, false);
    board.UpdateSpecialZoom();
    board.featureDialog = 0;
  }
  // Frames until the zoom shows (`until` SPECIAL_ZOOM) or is over (bounded).
  void ZoomUntil(bool shown)
  {
    for (int frame = 0; frame < 400 && (game.Game().GetCurrentPlayer()->GetTurnState() == TURNSTATE_SPECIAL_ZOOM) != shown; ++frame)
      ZoomFrame();
  }
  // A decision message of player 1 as its machine sends it.
  static std::vector<uint8_t> Message(int kind, std::initializer_list<int32_t> fields)
  {
    std::vector<uint8_t> bytes(8 + 4 * fields.size(), 0);
    bytes[4] = 1;
    bytes[5] = static_cast<uint8_t>(kind);
    bytes[6] = 1;
    CByteWriter writer(bytes.data() + 8, bytes.size() - 8);
    for (int32_t field : fields)
      writer.I32(field);
    return bytes;
  }
  int Receive(const std::vector<uint8_t>& message) { return game.Game().ReceiveDecisionMessage(1, message.data(), message.size()); }
};

class ZoomLeave : public CZoomLeaveFixture {
protected:
  ZoomLeave() : CZoomLeaveFixture(false) {}
};

class ZoomLeaveOnTheHost : public CZoomLeaveFixture {
protected:
  ZoomLeaveOnTheHost() : CZoomLeaveFixture(true) {}
};

// On a client, the mines' zoom of its own player and of another machine's ends here by itself:
// nothing is sent or queued, and the player is past the mine step, at the trade. The board
// zooms out, unless the local human goes back to its selected country.
TEST_F(ZoomLeave, EveryMachineLeavesAZoomByItselfAndSendsNothing)
{
  struct Case {
    const char* name;
    int player;
    bool selected;
    bool zoomsOut;
  } const cases[] = {
      {"this machine's human", 0, false, true},
      {"this machine's human back to its country", 0, true, false},
      {"another machine's human", 1, false, true},
      {"another machine's human with a country selected here", 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInGamePlayer& player = game.Player(c.player);
    ChooseMineZoom(player, TURNSTATE_SHOW_MINE);
    board.lastSelectedCountryData = c.selected ? &game.Board().GetCountryByRef({c.player, 0}) : nullptr;
    service.zoomOuts = 0;
    ZoomUntil(true);
    ASSERT_EQ(player.GetTurnState(), TURNSTATE_SPECIAL_ZOOM);
    ZoomUntil(false);
    EXPECT_EQ(board.specialZoomSequence, 0);
    EXPECT_EQ(board.GetCamera()->specialZoom, 0);
    EXPECT_EQ(player.GetTurnState(), TURNSTATE_TRADE);
    EXPECT_TRUE(network.sent.empty());
    EXPECT_EQ(game.Game().GetQueuedDecisionCount(), 0);
    EXPECT_EQ(service.zoomOuts > 0, c.zoomsOut);
  }
}

// The host shows a client's zoom on its own time: shown still, not begun yet, or begun late in a
// later step. The client's next decision, made after its own zoom, ends the host's zoom first
// and is applied in the step it was made in: none is refused, and each is passed on.
TEST_F(ZoomLeaveOnTheHost, AClientsDecisionAfterItsZoomEndsTheZoomShownHereAndIsNeverRefused)
{
  struct Case {
    const char* name;
    int state;  // the step the host's zoom comes in
    bool shown;
    std::vector<uint8_t> message;
    int after;  // player 1's step once the decision is applied
    int troops; // troops on (1, 0) then
  } const cases[] = {
      {"the trade's end while the mines' zoom shows", TURNSTATE_SHOW_MINE, true, Message(DECISION_ADVANCE_TURN_STATE, {}),
       TURNSTATE_TRADE_FINISH, 3},
      {"the trade's end before the mines' zoom has begun", TURNSTATE_SHOW_MINE, false, Message(DECISION_ADVANCE_TURN_STATE, {}),
       TURNSTATE_TRADE_FINISH, 3},
      {"a placement while a zoom begun late shows", TURNSTATE_REINFORCE, true, Message(DECISION_REINFORCE, {1, 0, 1}),
       TURNSTATE_REINFORCE, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Own(1, 0, 1, 3);
    CInGamePlayer& player = game.Player(1);
    player.SetReinforcements(2);
    network.sent.clear();
    ChooseMineZoom(player, c.state);
    if (c.shown) {
      ZoomUntil(true);
      ASSERT_EQ(player.GetTurnState(), TURNSTATE_SPECIAL_ZOOM);
    }
    EXPECT_EQ(Receive(c.message), 0);
    EXPECT_EQ(player.GetTurnState(), c.after);
    EXPECT_EQ(game.Board().GetTroops(1, 0), c.troops);
    EXPECT_EQ(board.specialZoomSequence, 0);
    EXPECT_EQ(board.GetCamera()->specialZoom, 0);
    EXPECT_EQ(network.sent.size(), 1u) << "the decision is passed on, and nothing else";
    // The zoom is over here: later frames begin nothing again.
    for (int frame = 0; frame < 10; ++frame)
      ZoomFrame();
    EXPECT_EQ(player.GetTurnState(), c.after);
  }
}

// The seat of a machine that left, handed to this machine's computer while its zoom shows (the
// new host after a host's leave), leaves the zoom once, past the mine step, and never enters it
// again.
TEST_F(ZoomLeaveOnTheHost, ASeatHandedToTheComputerDuringItsZoomLeavesItOnceAndGoesOn)
{
  CInGamePlayer& seat = game.Player(1);
  ChooseMineZoom(seat, TURNSTATE_SHOW_MINE);
  ZoomUntil(true);
  seat.GetSessionPlayer()->type = PLAYERTYPE_LOCAL_AI;
  ZoomUntil(false);
  EXPECT_EQ(seat.GetTurnState(), TURNSTATE_TRADE);
  for (int frame = 0; frame < 100; ++frame) {
    ZoomFrame();
    board.ChooseFeatureDialog();
    ASSERT_EQ(seat.GetTurnState(), TURNSTATE_TRADE) << "frame " << frame;
  }
  EXPECT_EQ(board.specialZoomSequence, 0);
  EXPECT_TRUE(network.sent.empty());
}

} // namespace
} // namespace BoardTest
