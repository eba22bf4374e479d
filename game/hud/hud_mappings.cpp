/*
 * Decides from plain numbers what the HUD shows, with no state kept between calls, so equal inputs
 * give equal answers. The turn state drives the phase, the action button and the troop bounds; for
 * the button and the bounds a player who is not a local human gets 1 before the state is looked
 * at. TroopMin and TroopRange split the turn states the same way and belong together, so a state
 * added to one usually needs adding to the other.
 */
#include "game/hud/hud_mappings.h"

#include "game/rules/turn_state.h"

#include <cmath>
#include <cstdlib>

namespace HudMap {

namespace {
// TURNSTATE_MOVE_AFTER_ATTACK is left out, so the troop bounds name it beside this test.
bool IsMoveState(int state)
{
  return state == TURNSTATE_REWARD_STARTING_MOVE || state == TURNSTATE_MOVE || state == TURNSTATE_REWARD_ADDITIONAL_MOVE;
}

// The test comes before the cast, since a negative int made unsigned would become a huge troop
// count.
uint32_t AtLeastOne(int value) { return value < 1 ? 1u : static_cast<uint32_t>(value); }
} // namespace

int ObjectivePositionFromId(int id)
{
  // Must come first: -1 is also below 5 and would otherwise name position 2.
  if (id < 0) return -1;
  return id < 5 ? id + 3 : id - 5;
}

int MinorSlotPosition(int slot)
{
  if (slot >= 1 && slot <= 4) return slot - 1;
  if (slot >= 5 && slot <= 8) return slot - 5;
  return slot;
}

// The slot is not checked: 5 gives 8, already past the last of the kObjectiveSlots positions.
int MajorSlotPosition(int slot) { return slot + 3; }

int HumanPhase(int turnState)
{
  switch (turnState) {
  case TURNSTATE_PLACE_CAPITAL: case TURNSTATE_PICK_TERRITORIES: case TURNSTATE_POPULATE_TERRITORIES:
  case TURNSTATE_SELECT_FREEZE_TERRITORY: case TURNSTATE_FREEZE_TERRITORY:
  case TURNSTATE_SELECT_CAPTURE_TERRITORY: case TURNSTATE_CAPTURE_TERRITORY:
    return 1;
  case TURNSTATE_TRADE: case TURNSTATE_REINFORCE:
    return 2;
  case TURNSTATE_ATTACK: case TURNSTATE_OBJECTIVE_EARNED_ANIM: case TURNSTATE_DEFEND:
  case TURNSTATE_ATTACK_SELECT_ATTACKERS: case TURNSTATE_ATTACK_WAITING_FOR_DEFENDER:
    return 3;
  case TURNSTATE_MOVE: case TURNSTATE_MOVE_AFTER_ATTACK:
    return 4;
  case TURNSTATE_REWARD_STARTING_MOVE: case TURNSTATE_REWARD_ADDITIONAL_MOVE:
    return 5;
  case TURNSTATE_PLACE_AIRFIELD:
    return 6;
  // States not listed above, such as TURNSTATE_SPECIAL_ZOOM, have no phase.
  default:
    return 0;
  }
}

int HudButtonToShow(const ButtonInput& in)
{
  if (!in.localHuman) return 1;
  switch (in.turnState) {
  case TURNSTATE_PLACE_CAPITAL: case TURNSTATE_PICK_TERRITORIES: case TURNSTATE_POPULATE_TERRITORIES:
  case TURNSTATE_REINFORCE:
    return 0;
  case TURNSTATE_REWARD_STARTING_MOVE: case TURNSTATE_MOVE: case TURNSTATE_REWARD_ADDITIONAL_MOVE:
    return in.moveHasSource ? 3 : 2;
  // TURNSTATE_ATTACK_SELECT_ATTACKERS is kept apart because it answers 3 without a selected
  // country.
  case TURNSTATE_ATTACK: case TURNSTATE_ATTACK_WAITING_FOR_DEFENDER:
    return in.hasSelectedCountry ? 3 : 1;
  case TURNSTATE_MOVE_AFTER_ATTACK:
    return 4;
  case TURNSTATE_ATTACK_SELECT_ATTACKERS:
    return 3;
  default:
    return 1;
  }
}

uint32_t TroopMin(const TroopInput& in)
{
  if (!in.localHuman) return 1;
  // The floor is what the country held when the phase began, so only troops placed since can be
  // taken back.
  if (in.turnState == TURNSTATE_REINFORCE) return AtLeastOne(in.hasCurrentCountry ? in.currentTroopsAtStart : 0);
  if (IsMoveState(in.turnState) || in.turnState == TURNSTATE_MOVE_AFTER_ATTACK)
    return AtLeastOne(in.hasPendingMove && in.hasCurrentCountry ? in.currentTroops : 0);
  return 1;
}

uint32_t TroopRange(const TroopInput& in)
{
  if (!in.localHuman) return 1;
  if (in.turnState == TURNSTATE_REINFORCE) {
    if (!in.hasCurrentCountry) return AtLeastOne(0);
    // Troops already placed are added back, so the range stays put while the player places them.
    // From 4 troops, now 6 with 3 left, it is 3 + 2 = 5; after one more it is 2 + 3 = 5.
    return AtLeastOne(in.reinforcementsLeft + std::abs(in.currentTroops - in.currentTroopsAtStart));
  }
  // One troop stays behind: a source of 7 gives 6. A source of 1 gives 0, which is raised to 1.
  if (IsMoveState(in.turnState) || in.turnState == TURNSTATE_MOVE_AFTER_ATTACK)
    return AtLeastOne(in.hasPendingMove ? in.moveSourceTroops - 1 : 0);
  return 1;
}

bool PointInConvexPolygon(const float (*corners)[2], int count, float qx, float qy)
{
  if (count < 3) return false;
  float reference = 0.0f;
  float previous = 0.0f;
  for (int i = 0; i < count; ++i) {
    const int j = i + 1 == count ? 0 : i + 1;
    // The sign tells on which side of the edge q lies; inside, it is the same for each edge. For
    // the square (0,0), (2,0), (2,2), (0,2), the point (3,1) gives 2, then -2, and is refused.
    float cross = (qy - corners[i][1]) * (corners[j][0] - corners[i][0]) -
                  (qx - corners[i][0]) * (corners[j][1] - corners[i][1]);
    if (cross == 0.0f) cross = previous;
    // The first nonzero side becomes the reference, so leading edges that run through q decide
    // nothing.
    if (reference == 0.0f) reference = cross;
    if ((cross < 0.0f) != (reference < 0.0f)) return false;
    previous = cross;
  }
  return true;
}

bool RotatedRectangleQuery(float x, float y, float w, float h, float angleDegrees)
{
  // The standard functions take radians. The results are narrowed to float, so at 90 degrees c is
  // close to zero, not exactly zero.
  const double radians = angleDegrees * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(radians));
  const float s = static_cast<float>(std::sin(radians));
  const float corners[4][2] = {{x, y},
                               {x + w * c, y + w * s},
                               {x + w * c - h * s, y + w * s - h * c},
                               {x + h * s, y + h * c}};
  return PointInConvexPolygon(corners, 4, corners[3][0], corners[3][1]);
}

} // namespace HudMap
