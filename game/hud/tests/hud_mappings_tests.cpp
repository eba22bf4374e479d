// The HUD's pure mappings as tables: objective ids and panel slots, turn phases, the action
// button, the troop selector's bounds and the convex-polygon test.
#include "game/hud/hud_mappings.h"

#include "game/rules/turn_state.h"

#include <gtest/gtest.h>

namespace {

// Calls the HudMap functions directly, with no game, Lua or fixture, so a failure here points at
// the mapping itself. The tests mostly share one shape: a local table of inputs and expected
// results, and a loop that names the failing case. Turn states are the common input; the button
// and troop functions take them inside small input structs together with the few facts they need.
TEST(HudMappings, ObjectiveIdsAndSlotsNamePositions)
{
  struct Case {
    int id;
    int position;
  } const ids[] = {{-1, -1}, {-7, -1}, {0, 3}, {2, 5}, {4, 7}, {5, 0}, {6, 1}, {7, 2}, {8, 3}};
  // Ids 0 to 4 map to id + 3 and ids 5 to 8 to id - 5, so 0 and 8 both give position 3. Negative
  // ids give -1.
  for (const Case& c : ids) EXPECT_EQ(HudMap::ObjectivePositionFromId(c.id), c.position) << "id " << c.id;

  const Case minors[] = {{1, 0}, {4, 3}, {5, 0}, {6, 1}, {8, 3}, {0, 0}, {9, 9}};
  // Slots 1 to 4 lose 1 and slots 5 to 8 lose 5, so 4 and 8 both give 3. The values 0 and 9,
  // outside both ranges, come back unchanged.
  for (const Case& c : minors) EXPECT_EQ(HudMap::MinorSlotPosition(c.id), c.position) << "minor slot " << c.id;
  EXPECT_EQ(HudMap::MajorSlotPosition(0), 3);
  EXPECT_EQ(HudMap::MajorSlotPosition(2), 5);
}

TEST(HudMappings, HumanPhaseOfEveryTurnState)
{
  // Index: turn state; value: phase.
  const int phases[TURNSTATE_COUNT] = {
      0,                   // NONE
      1, 1, 1,             // PLACE_CAPITAL, PICK_TERRITORIES, POPULATE_TERRITORIES
      0, 0,                // START_FIRST_TURN, START_TURN
      2, 0, 0, 0,          // TRADE, TRADE_FINISH, TRADE_CLASSIC, TRADE_CLASSIC_FINISH
      2,                   // REINFORCE
      5,                   // REWARD_STARTING_MOVE
      3,                   // ATTACK
      6,                   // PLACE_AIRFIELD
      4,                   // MOVE
      3,                   // OBJECTIVE_EARNED_ANIM
      5,                   // REWARD_ADDITIONAL_MOVE
      3,                   // DEFEND
      0, 0,                // CHOOSE_REWARD, CHOOSE_REWARD_FINISH
      4,                   // MOVE_AFTER_ATTACK
      3, 3,                // ATTACK_SELECT_ATTACKERS, ATTACK_WAITING_FOR_DEFENDER
      0, 0, 0, 0, 0, 0,    // SPECIAL_ZOOM .. FLOOD_CONTINENT
      1, 1, 1, 1,          // freeze and capture states
      0,                   // FINISHING_TURN
  };
  // The array is indexed by the enum value, so a state inserted in the middle needs its entry at
  // the same place. A state added at the end without an entry is filled with 0.
  for (int state = 0; state < TURNSTATE_COUNT; ++state)
    EXPECT_EQ(HudMap::HumanPhase(state), phases[state]) << GetTurnStateName(state);
  // Numbers outside the enum must give phase 0 and not be used as an index.
  EXPECT_EQ(HudMap::HumanPhase(-1), 0);
  EXPECT_EQ(HudMap::HumanPhase(200), 0);
}

TEST(HudMappings, ActionButton)
{
  struct Case {
    bool localHuman;
    int state;
    bool moveSource;
    bool selected;
    int button;
  } const cases[] = {
      {false, TURNSTATE_MOVE_AFTER_ATTACK, false, false, 1},
      {true, TURNSTATE_PLACE_CAPITAL, false, false, 0},
      {true, TURNSTATE_REINFORCE, true, true, 0},
      {true, TURNSTATE_MOVE, false, false, 2},
      {true, TURNSTATE_REWARD_ADDITIONAL_MOVE, true, false, 3},
      {true, TURNSTATE_ATTACK, false, false, 1},
      {true, TURNSTATE_ATTACK_WAITING_FOR_DEFENDER, false, true, 3},
      {true, TURNSTATE_MOVE_AFTER_ATTACK, false, false, 4},
      {true, TURNSTATE_ATTACK_SELECT_ATTACKERS, false, false, 3},
      {true, TURNSTATE_CHOOSE_REWARD, true, true, 1},
  };
  // A remote player gets button 1 even in MOVE_AFTER_ATTACK, where a local human gets 4. In the
  // move states a chosen source turns 2 into 3.
  for (const Case& c : cases) {
    HudMap::ButtonInput in;
    in.localHuman = c.localHuman;
    in.turnState = c.state;
    in.moveHasSource = c.moveSource;
    in.hasSelectedCountry = c.selected;
    EXPECT_EQ(HudMap::HudButtonToShow(in), c.button) << GetTurnStateName(c.state) << " local " << c.localHuman;
  }
}

TEST(HudMappings, TroopSelectorBounds)
{
  struct Case {
    const char* name;
    HudMap::TroopInput in;
    uint32_t min;
    uint32_t range;
  };
  auto input = [](bool human, int state, bool country, int troops, int atStart, int left, bool move, int source) {
    HudMap::TroopInput in;
    in.localHuman = human;
    in.turnState = state;
    in.hasCurrentCountry = country;
    in.currentTroops = troops;
    in.currentTroopsAtStart = atStart;
    in.reinforcementsLeft = left;
    in.hasPendingMove = move;
    in.moveSourceTroops = source;
    return in;
  };
  // In "placed 2 of 5" the country went from 4 to 6 troops with 3 left: the minimum is the
  // starting 4 and the range is 2 + 3 = 5. A pending move from 5 troops has range 5 - 1 = 4. From
  // a single troop that would be 0, which is raised to 1.
  const Case cases[] = {
      {"remote player", input(false, TURNSTATE_REINFORCE, true, 9, 4, 3, false, 0), 1, 1},
      {"reinforce, no country: 0 raised to 1", input(true, TURNSTATE_REINFORCE, false, 0, 0, 3, false, 0), 1, 1},
      {"reinforce, placed 2 of 5", input(true, TURNSTATE_REINFORCE, true, 6, 4, 3, false, 0), 4, 5},
      {"move with a pending move", input(true, TURNSTATE_MOVE, true, 7, 7, 0, true, 5), 7, 4},
      {"move without a pending move", input(true, TURNSTATE_MOVE, true, 7, 7, 0, false, 0), 1, 1},
      {"after attack, one troop left behind", input(true, TURNSTATE_MOVE_AFTER_ATTACK, true, 1, 1, 0, true, 1), 1, 1},
      {"attack", input(true, TURNSTATE_ATTACK, true, 7, 7, 0, true, 5), 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HudMap::TroopMin(c.in), c.min) << c.name;
    EXPECT_EQ(HudMap::TroopRange(c.in), c.range) << c.name;
  }
}

TEST(HudMappings, PointInConvexPolygon)
{
  const float square[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  // The same corners in the opposite direction; the answer must not depend on the winding.
  const float reversed[4][2] = {{0, 4}, {4, 4}, {4, 0}, {0, 0}};
  struct Case {
    float x, y;
    bool inside;
  } const cases[] = {{2, 2, true}, {0, 0, true}, {4, 2, true}, {5, 2, false}, {-0.1f, 2, false}, {2, 4.5f, false}};
  // Corners and edges count as inside, as (0, 0) and (4, 2) show.
  for (const Case& c : cases) {
    EXPECT_EQ(HudMap::PointInConvexPolygon(square, 4, c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(HudMap::PointInConvexPolygon(reversed, 4, c.x, c.y), c.inside) << "reversed " << c.x << "," << c.y;
  }
  // Two corners enclose nothing. The point (1, 0) lies on the line between them, so an edge test
  // alone would accept it.
  EXPECT_FALSE(HudMap::PointInConvexPolygon(square, 2, 1, 0));
}

} // namespace
